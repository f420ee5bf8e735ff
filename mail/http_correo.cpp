#include "mail/http_correo.h"

#include <curl/curl.h>

#include <cctype>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "mail/conexion_correo.h"
#include "platform/carpetas.h"

namespace velarix {

namespace {

constexpr const char* BUNDLE_SISTEMA = "/etc/ssl/certs/ca-certificates.crt";

std::string leer_archivo(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// CURLOPT_CAINFO would replace the system's roots; the extra CA is added to them instead.
std::string ca_combinada() {
    std::string extra = _variable_entorno("VELARIX_CA_FILE");
    if (extra.empty()) return "";
    std::string pem = leer_archivo(BUNDLE_SISTEMA);
    if (!pem.empty() && pem.back() != '\n') pem += '\n';
    return pem + leer_archivo(extra);
}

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
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, void (*)(CURL*)> c(curl_easy_init(), curl_easy_cleanup);
    if (!c) throw ErrorCorreo("HTTP client could not start");
    curl_slist* lista = nullptr;
    for (const auto& [k, v] : cabeceras) lista = curl_slist_append(lista, (k + ": " + v).c_str());
    lista = curl_slist_append(lista, "Expect:");
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> guarda(lista, curl_slist_free_all);
    RespuestaHttp r;
    const std::string pem = ca_combinada();
    CURL* h = c.get();
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_blob blob{const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_NOCOPY};
    if (!pem.empty()) curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, segundos);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, lista);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, guardar);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.cuerpo);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, cabecera);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &r.razon);
    if (metodo == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, cuerpo.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(cuerpo.size()));
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    CURLcode e = curl_easy_perform(h);
    if (e != CURLE_OK)
        throw ErrorCorreo(std::string(error[0] ? error : curl_easy_strerror(e)));
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.codigo);
    return r;
}

}  // namespace velarix
