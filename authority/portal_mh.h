// HTTPS requests to the tax authority's portal, with its certificate checked.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velarix {

// The portal's host name; VELARIX_MH_HOST replaces it (tests point it at a local stand-in).
std::string _mh_host();

// The outcome of one HTTPS request: `estado` is the final reply's status (0 when no reply came:
// no connection, a time-out, a TLS or certificate failure), `error` the client's words for a
// failure without a reply.
struct RespuestaMh {
    long estado = 0;
    std::string cuerpo;
    std::string error;
};

// Largest reply body read; a longer one is a failure.
inline constexpr size_t MH_MAX_CUERPO = 32u << 20;

// Seconds that one look-up or status check may take in all, its requests, retries and pauses
// together: VELARIX_MH_PLAZO, else 90. A server that drips its answer a few bytes at a time
// never trips the wait for data; this ends it.
double _mh_plazo();

// Seconds of each wait for the portal (to connect, and without data while reading):
// VELARIX_MH_ESPERA when set (tests shorten it), else `espera`.
long _mh_espera(long espera);

// One request over HTTPS only, certificate chain and host name always verified against the
// system's roots plus the CA file named by VELARIX_CA_FILE; `espera` seconds to connect and at
// most `espera` seconds without data while reading (see _mh_espera), and `plazo` seconds for
// the whole request (0: _mh_plazo()); at most 5 redirects, each to https only. A request that
// runs out of time says in the log which server did not answer in how long.
RespuestaMh _mh_http(const std::string& metodo, const std::string& url,
                     const std::vector<std::pair<std::string, std::string>>& cabeceras,
                     const std::string& cuerpo, long espera, double plazo = 0);

// _mh_http with 10 s waits and `plazo` seconds in all. Answers the body of a final 2xx reply,
// nothing on any failure.
std::optional<std::string> _mh_pedir(
    const std::string& metodo, const std::string& url,
    const std::vector<std::pair<std::string, std::string>>& cabeceras, const std::string& cuerpo,
    double plazo = 0);

}  // namespace velarix
