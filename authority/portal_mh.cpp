#include "authority/portal_mh.h"

#include <curl/curl.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <utility>

namespace velarix {

namespace {

const char* const MH_HOST = "admin.factura.gob.sv";
const char* const BUNDLE_SISTEMA = "/etc/ssl/certs/ca-certificates.crt";

std::string leer_archivo(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return "";
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// CURLOPT_CAINFO would replace the system's roots; the extra CA is added to them instead.
const std::string& ca_combinada() {
    static std::once_flag una;
    static std::string pem;
    std::call_once(una, [] {
        const char* extra = std::getenv("VELARIX_CA_FILE");
        if (!extra || !*extra) return;
        pem = leer_archivo(BUNDLE_SISTEMA);
        if (!pem.empty() && pem.back() != '\n') pem += '\n';
        pem += leer_archivo(extra);
    });
    return pem;
}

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

RespuestaHttp _mh_http(const std::string& metodo, const std::string& url,
                       const std::vector<std::pair<std::string, std::string>>& cabeceras,
                       const std::string& cuerpo, long espera) {
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    RespuestaHttp r;
    std::unique_ptr<CURL, void (*)(CURL*)> c(curl_easy_init(), curl_easy_cleanup);
    if (!c) {
        r.error = "no se pudo iniciar el cliente HTTPS";
        return r;
    }
    curl_slist* lista = nullptr;
    for (const auto& [k, v] : cabeceras) lista = curl_slist_append(lista, (k + ": " + v).c_str());
    lista = curl_slist_append(lista, "Expect:");
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> guarda(lista, curl_slist_free_all);
    char detalle[CURL_ERROR_SIZE] = {0};
    CURL* h = c.get();
    if (espera < 1) espera = 1;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detalle);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string& pem = ca_combinada();
    curl_blob blob{const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_NOCOPY};
    if (!pem.empty()) curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, espera);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, espera);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, lista);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, guardar);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.cuerpo);
    if (metodo == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, cuerpo.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(cuerpo.size()));
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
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
    RespuestaHttp r = _mh_http(metodo, url, cabeceras, cuerpo, 10);
    if (r.estado < 200 || r.estado > 299) return std::nullopt;
    return std::move(r.cuerpo);
}

}  // namespace velarix
