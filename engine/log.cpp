#include "engine/log.h"

#include <ctime>

#include "engine/estado.h"

namespace velarix {

void _log_anexar(std::vector<std::string>& lineas, std::string linea) {
    lineas.push_back(std::move(linea));
    if (lineas.size() > 500) lineas.erase(lineas.begin(), lineas.end() - 400);
}

void _log(std::string_view msg) {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char hora[16];
    std::strftime(hora, sizeof hora, "%H:%M:%S", &local);
    std::string linea = "[" + std::string(hora) + "] " + std::string(msg);
    std::lock_guard<std::mutex> g(STATE_LOCK);
    _log_anexar(STATE.descarga_log, std::move(linea));
}

}  // namespace velarix
