// HTTPS requests to the tax authority's portal, with its certificate checked.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velarix {

// The portal's host name; VELARIX_MH_HOST replaces it (tests point it at a local stand-in).
std::string _mh_host();

// One request over HTTPS only, certificate chain and host name verified against the system's
// roots plus the CA file named by VELARIX_CA_FILE, 10 s to connect and at most 10 s without
// data while reading, redirects followed. Answers the body of a final 2xx reply, nothing on
// any failure.
std::optional<std::string> _mh_pedir(
    const std::string& metodo, const std::string& url,
    const std::vector<std::pair<std::string, std::string>>& cabeceras, const std::string& cuerpo);

}  // namespace velarix
