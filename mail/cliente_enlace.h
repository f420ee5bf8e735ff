// Fetching one file linked in a mail body: http and https only, at most 5 redirects each
// checked like the first address, never a local or private destination (checked on the
// address actually connected), no cookies, no credentials, no proxy.
#pragma once
#include <string>

struct sockaddr;

namespace velarix {

inline constexpr size_t ENLACE_MAX_BYTES = 3000000;
inline constexpr long ENLACE_ESPERA_S = 15;    // connecting, and each wait for data
inline constexpr long ENLACE_PLAZO_S = 60;     // the whole link, redirects included
inline constexpr int ENLACE_MAX_REDIRECCIONES = 5;

struct ResultadoEnlace {
    bool ok = false;
    std::string cuerpo;  // at most ENLACE_MAX_BYTES, the rest not read
    std::string error;
};

// GET with User-Agent "Mozilla/5.0"; an HTTP error status is a failure.
ResultadoEnlace _descargar_enlace(const std::string& url);

// Whether a connection to this address is allowed: never loopback, link-local, private,
// shared, unspecified, multicast or broadcast; loopback alone when `locales` (tests).
bool _destino_permitido(const sockaddr* dir, bool locales);

// VELARIX_ENLACES_LOCALES=1: tests let links reach 127.0.0.1.
bool _enlaces_locales();

}  // namespace velarix
