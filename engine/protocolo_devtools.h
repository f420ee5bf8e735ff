// A client of the browser's DevTools protocol over its debugging pipe (NUL-ended JSON
// messages on descriptors 3 and 4): calls answered by their id, events kept until waited for.
#pragma once
#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velarix {

struct ConexionDevtools {
    int escritura = -1;  // what the browser reads
    int lectura = -1;    // what the browser writes
    long siguiente_id = 1;
    std::string pendiente;               // bytes after the last whole message
    std::size_t revisado = 0;            // how much of pendiente holds no NUL
    std::deque<nlohmann::json> eventos;  // events read while waiting for something else
    bool rota = false;  // the pipe closed, failed, timed out or sent something unreadable
};

using PlazoDevtools = std::chrono::steady_clock::time_point;

// Calls `metodo` (on the page session `sesion`, "" for the browser itself) and waits until
// `plazo` for its answer: the answer's "result", or nothing when the browser answered an
// error. A closed pipe, a time out or a message that is no JSON also give nothing and mark
// the connection broken: nothing more can be trusted on it.
std::optional<nlohmann::json> _devtools_llamar(ConexionDevtools& c, const std::string& metodo,
                                               const nlohmann::json& parametros,
                                               const std::string& sesion, PlazoDevtools plazo);

// Waits until `plazo` for the event `metodo` of the session `sesion`, also among those read
// before; true when it came.
bool _devtools_esperar_evento(ConexionDevtools& c, const std::string& metodo,
                              const std::string& sesion, PlazoDevtools plazo);

}  // namespace velarix
