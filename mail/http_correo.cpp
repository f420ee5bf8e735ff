#include "mail/http_correo.h"

#include <cctype>
#include <memory>

#include "engine/conexion_https.h"
#include "mail/conexion_correo.h"

namespace velarix {

namespace {

size_t guardar(char* datos, size_t t, size_t n, void* destino) {
    static_cast<std::string*>(destino)->append(datos, t * n);
    return t * n;
}

// Keeps the reason phrase of the last status line.
size_t cabecera(char* datos, size_t t, size_t n, void* destino) {
    std::string l(datos, t * n);
    if (l.compare(0, 5, "HTTP/") == 0) {
        std::size_t a = l.find(' ');
        std::size_t b = a == std::string::npos ? a : l.find(' ', a + 1);
        std::string r = b == std::string::npos ? "" : l.substr(b + 1);
        while (!r.empty() && (r.back() == '\r' || r.back() == '\n')) r.pop_back();
        *static_cast<std::string*>(destino) = r;
    }
    return t * n;
}

bool sin_reserva(unsigned char c, bool barra) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '.' || c == '-' || c == '~' || (barra && c == '/');
}

void pct(std::string& o, unsigned char c) {
    static const char* hex = "0123456789ABCDEF";
    o += '%';
    o += hex[c >> 4];
    o += hex[c & 15];
}

}  // namespace

std::string _codificar_url(const std::string& s, bool guardar_barra) {
    std::string o;
    for (unsigned char c : s) {
        if (sin_reserva(c, guardar_barra)) o += static_cast<char>(c);
        else pct(o, c);
    }
    return o;
}

std::string _formulario(const std::vector<std::pair<std::string, std::string>>& campos) {
    std::string o;
    auto una = [&](const std::string& s) {
        for (unsigned char c : s) {
            if (c == ' ') o += '+';
            else if (sin_reserva(c, false)) o += static_cast<char>(c);
            else pct(o, c);
        }
    };
    for (const auto& [k, v] : campos) {
        if (!o.empty()) o += '&';
        una(k);
        o += '=';
        una(v);
    }
    return o;
}

std::string _origen_https(const std::string& url) {
    std::unique_ptr<CURLU, void (*)(CURLU*)> u(curl_url(), curl_url_cleanup);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return "";
    char *esquema = nullptr, *host = nullptr, *puerto = nullptr;
    std::string r;
    if (curl_url_get(u.get(), CURLUPART_SCHEME, &esquema, 0) == CURLUE_OK &&
        curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u.get(), CURLUPART_PORT, &puerto, CURLU_DEFAULT_PORT) == CURLUE_OK &&
        std::string(esquema) == "https")
    {
        std::string h = host;
        for (char& c : h) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        r = std::string(esquema) + "://" + h + ":" + puerto;
    }
    curl_free(esquema);
    curl_free(host);
    curl_free(puerto);
    return r;
}

RespuestaHttp _https_pedir(const std::string& metodo, const std::string& url,
                           const std::vector<std::pair<std::string, std::string>>& cabeceras,
                           const std::string& cuerpo, long segundos) {
    ManejadorCurl c = _curl_nuevo();
    if (!c) throw ErrorCorreo("HTTP client could not start");
    CURL* h = c.get();
    RespuestaHttp r;
    const auto raices = _raices_https();
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    _verificar_tls(h, *raices);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, segundos);
    const ListaCurl lista = _cabeceras_curl(h, cabeceras);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, guardar);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.cuerpo);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, cabecera);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &r.razon);
    _metodo_curl(h, metodo, cuerpo);
    CURLcode e = curl_easy_perform(h);
    if (e != CURLE_OK)
        throw ErrorCorreo(std::string(error[0] ? error : curl_easy_strerror(e)));
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.codigo);
    return r;
}

}  // namespace velarix
