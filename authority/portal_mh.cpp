#include "authority/portal_mh.h"

#include <cstdlib>
#include <utility>

#include "engine/conexion_https.h"

namespace velarix {

namespace {

const char* const MH_HOST = "admin.factura.gob.sv";
size_t guardar(char* datos, size_t t, size_t n, void* destino) {
    auto* s = static_cast<std::string*>(destino);
    // Returning less than was given makes curl stop with a write error.
    if (s->size() + t * n > MH_MAX_CUERPO) return 0;
    s->append(datos, t * n);
    return t * n;
}

}  // namespace

std::string _mh_host() {
    const char* h = std::getenv("VELARIX_MH_HOST");
    return (h && *h) ? h : MH_HOST;
}

RespuestaMh _mh_http(const std::string& metodo, const std::string& url,
                       const std::vector<std::pair<std::string, std::string>>& cabeceras,
                       const std::string& cuerpo, long espera) {
    RespuestaMh r;
    ManejadorCurl c = _curl_nuevo();
    if (!c) {
        r.error = "no se pudo iniciar el cliente HTTPS";
        return r;
    }
    const auto raices = _raices_https();
    char detalle[CURL_ERROR_SIZE] = {0};
    CURL* h = c.get();
    if (espera < 1) espera = 1;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detalle);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    _verificar_tls(h, *raices);
    _esperas_curl(h, espera);
    const ListaCurl lista = _cabeceras_curl(h, cabeceras);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, guardar);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.cuerpo);
    _metodo_curl(h, metodo, cuerpo);
    CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) {
        r.cuerpo.clear();
        r.error = curl_easy_strerror(rc);
        if (detalle[0]) r.error += std::string(": ") + detalle;
        return r;
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.estado);
    return r;
}

std::optional<std::string> _mh_pedir(
    const std::string& metodo, const std::string& url,
    const std::vector<std::pair<std::string, std::string>>& cabeceras, const std::string& cuerpo) {
    RespuestaMh r = _mh_http(metodo, url, cabeceras, cuerpo, 10);
    if (r.estado < 200 || r.estado > 299) return std::nullopt;
    return std::move(r.cuerpo);
}

}  // namespace velarix
