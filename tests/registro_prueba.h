// The engine's log as the tests see it: cleared before a step, and its lines without their
// "[hh:mm:ss] " stamp after it.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "engine/estado.h"

namespace velarix::prueba {

inline void limpiar_log() {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    STATE.descarga_log.clear();
}

inline std::vector<std::string> lineas_log() {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    std::vector<std::string> r;
    for (const auto& l : STATE.descarga_log) r.push_back(l.size() > 11 ? l.substr(11) : l);
    return r;
}

}  // namespace velarix::prueba
