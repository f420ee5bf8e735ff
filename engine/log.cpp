/*
 * Stamps messages with the local time and appends them to a shared in-memory list under the state
 * lock.
 */
#include "engine/log.h"

#include "engine/estado.h"
#include "engine/hora.h"

namespace velarix {

void _log_anexar(std::vector<std::string>& lineas, std::string linea) {
    lineas.push_back(std::move(linea));
    // Cutting 501 lines to 400 at once spares most appends the shift at the front.
    if (lineas.size() > 500) lineas.erase(lineas.begin(), lineas.end() - 400);
}

void _log(std::string_view msg) {
    std::string linea = "[" + _hora_local("%H:%M:%S") + "] " + std::string(msg);
    std::lock_guard<std::mutex> g(STATE_LOCK);
    _log_anexar(STATE.descarga_log, std::move(linea));
}

}  // namespace velarix
