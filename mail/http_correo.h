// HTTPS requests of the mail subsystem (Microsoft Graph, the Microsoft identity platform):
// certificate chain and host name verified against the system's roots plus VELARIX_CA_FILE.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace velarix {

struct RespuestaHttp {
    long codigo = 0;
    std::string razon;  // the reason phrase of the status line ("Bad Request")
    std::string cuerpo;
};

// One request over HTTPS only, no redirects followed, segundos for the whole exchange. Throws
// ErrorCorreo with the client's text on a network, TLS or time-out failure, and on a body
// larger than an IMAP reply may be (IMAP_MAX_RESPUESTA); any status answers.
// With `detenible` (a request of the mail download) a stop of the download cuts it at once,
// with ErrorDetenido.
RespuestaHttp _https_pedir(const std::string& metodo, const std::string& url,
                           const std::vector<std::pair<std::string, std::string>>& cabeceras,
                           const std::string& cuerpo, long segundos, bool detenible = false);

// Percent-encoding of text put into a URL, byte by byte from UTF-8: letters, digits and
// "_.-~" stay, and "/" too when guardar_barra; every other byte becomes %XX (upper case).
std::string _codificar_url(const std::string& s, bool guardar_barra);

// A form body or query: key=value pairs joined by "&", blanks as "+", reserved bytes %XX.
std::string _formulario(const std::vector<std::pair<std::string, std::string>>& campos);

// The base URL of a web API: the test setting `variable` when it is set, else `defecto`;
// without trailing slashes.
std::string _base_api(const char* variable, const char* defecto);

// The scheme, host and port of an https URL ("https://host:443"), "" when it is not one.
std::string _origen_https(const std::string& url);

}  // namespace velarix
