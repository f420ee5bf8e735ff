// Fetching one file linked in a mail body: http and https only, at most 5 redirects each
// checked like the first address, never a local or private destination (checked on the
// address actually connected), no cookies, no credentials, no proxy.
#pragma once
#include <chrono>
#include <string>

struct sockaddr;

namespace velarix {

inline constexpr size_t ENLACE_MAX_BYTES = 3000000;
inline constexpr int ENLACE_MAX_REDIRECCIONES = 5;

// Time limits of one link, in seconds: connecting and each wait for data (a link that sends
// less than a byte a second for that long counts as silent), and the whole link, redirects
// included, so that a server trickling bytes holds a mail for a minute at most. Tests shorten
// them: VELARIX_ESPERA_ENLACE, VELARIX_PLAZO_ENLACE.
struct PlazosEnlace {
    double espera = 15;
    double plazo = 60;
    static PlazosEnlace de_entorno();
};

struct ResultadoEnlace {
    bool ok = false;
    std::string cuerpo;  // at most ENLACE_MAX_BYTES, the rest not read
    std::string error;
    bool sin_respuesta = false;  // a time limit ran out; error names the server and the time
};

// GET with User-Agent "Mozilla/5.0"; an HTTP error status is a failure. A stop of the
// download cuts it at once, and so does `limite`, the end of the time its mail's links and the
// download's links have left, when it comes before the link's own time-out.
ResultadoEnlace _descargar_enlace(
    const std::string& url,
    std::chrono::steady_clock::time_point limite = std::chrono::steady_clock::time_point::max());

// Whether a connection to this address is allowed: never loopback, link-local, private,
// shared, unspecified, multicast or broadcast; loopback alone when `locales` (tests).
bool _destino_permitido(const sockaddr* dir, bool locales);

// VELARIX_ENLACES_LOCALES=1: tests let links reach 127.0.0.1.
bool _enlaces_locales();

}  // namespace velarix
