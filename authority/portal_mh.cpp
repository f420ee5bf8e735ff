#include "authority/portal_mh.h"

#include <curl/curl.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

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
    static_cast<std::string*>(destino)->append(datos, t * n);
    return t * n;
}

}  // namespace

std::string _mh_host() {
    const char* h = std::getenv("VELARIX_MH_HOST");
    return (h && *h) ? h : MH_HOST;
}

std::optional<std::string> _mh_pedir(
    const std::string& metodo, const std::string& url,
    const std::vector<std::pair<std::string, std::string>>& cabeceras, const std::string& cuerpo) {
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, void (*)(CURL*)> c(curl_easy_init(), curl_easy_cleanup);
    if (!c) return std::nullopt;
    curl_slist* lista = nullptr;
    for (const auto& [k, v] : cabeceras) lista = curl_slist_append(lista, (k + ": " + v).c_str());
    lista = curl_slist_append(lista, "Expect:");
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> guarda(lista, curl_slist_free_all);
    std::string respuesta;
    CURL* h = c.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string& pem = ca_combinada();
    curl_blob blob{const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_NOCOPY};
    if (!pem.empty()) curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 10L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, lista);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, guardar);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &respuesta);
    if (metodo == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, cuerpo.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(cuerpo.size()));
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    if (curl_easy_perform(h) != CURLE_OK) return std::nullopt;
    long estado = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &estado);
    if (estado < 200 || estado > 299) return std::nullopt;
    return respuesta;
}

}  // namespace velarix
