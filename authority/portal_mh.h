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

// One request over HTTPS only, certificate chain and host name always verified against the
// system's roots plus the CA file named by VELARIX_CA_FILE; `espera` seconds to connect and at
// most `espera` seconds without data while reading; at most 5 redirects, each to https only.
RespuestaMh _mh_http(const std::string& metodo, const std::string& url,
                       const std::vector<std::pair<std::string, std::string>>& cabeceras,
                       const std::string& cuerpo, long espera);

// _mh_http with 10 s waits. Answers the body of a final 2xx reply, nothing on any failure.
std::optional<std::string> _mh_pedir(
    const std::string& metodo, const std::string& url,
    const std::vector<std::pair<std::string, std::string>>& cabeceras, const std::string& cuerpo);

}  // namespace velarix
