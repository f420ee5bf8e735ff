/*
 * Prepares curl handles for HTTPS: a handle is made after curl's one global start, and the other
 * functions each set a part of its options. The trusted certificates are kept as one process-wide
 * text, rebuilt when the extra file's name, size or time changes. The handle only borrows the
 * header list, the body and the certificate text, so the caller keeps them alive until the
 * transfer ends.
 */
#include "engine/conexion_https.h"

#include <mutex>

#include "platform/archivos.h"
#include "platform/carpetas.h"

namespace velarix {

namespace {

constexpr const char* BUNDLE_SISTEMA = "/etc/ssl/certs/ca-certificates.crt";

// Which CA file the bundle was built from: its name, and its size and time so that a file
// written again is read again.
struct OrigenRaices {
    std::string ruta;
    // Stays -1 while the file has no stamp, so one that appears later compares as different and is
    // read.
    long long tam = -1;
    long long segundos = 0;
    long long nanos = 0;
    bool operator==(const OrigenRaices&) const = default;
};

OrigenRaices origen_actual() {
    OrigenRaices o;
    o.ruta = _variable_entorno("VELARIX_CA_FILE");
    if (const auto sello = _sello_archivo(o.ruta)) {
        o.tam = sello->tam;
        o.segundos = sello->segundos;
        o.nanos = sello->nanos;
    }
    return o;
}

std::shared_ptr<const std::string> construir(const OrigenRaices& o) {
    if (o.ruta.empty()) return std::make_shared<const std::string>();
    std::string pem = _leer_archivo(BUNDLE_SISTEMA).value_or("");
    // Without this line break the last END line of one bundle would run into the first BEGIN line
    // of the next.
    if (!pem.empty() && pem.back() != '\n') pem += '\n';
    pem += _leer_archivo(o.ruta).value_or("");
    return std::make_shared<const std::string>(std::move(pem));
}

}  // namespace

ManejadorCurl _curl_nuevo() {
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return ManejadorCurl(curl_easy_init(), curl_easy_cleanup);
}

std::shared_ptr<const std::string> _raices_https() {
    static std::mutex cerrojo;
    static OrigenRaices origen;
    static std::shared_ptr<const std::string> raices;
    OrigenRaices ahora = origen_actual();
    std::lock_guard<std::mutex> g(cerrojo);
    if (!raices || !(ahora == origen)) {
        raices = construir(ahora);
        origen = std::move(ahora);
    }
    // A caller still using the earlier text keeps it alive through its own pointer when a changed
    // file replaces it here.
    return raices;
}

void _verificar_tls(CURL* h, const std::string& raices) {
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (raices.empty()) return;
    // curl copies the blob's description; the bytes stay the caller's.
    curl_blob blob{const_cast<char*>(raices.data()), raices.size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
}

ListaCurl _cabeceras_curl(CURL* h,
                          const std::vector<std::pair<std::string, std::string>>& cabeceras) {
    curl_slist* lista = nullptr;
    for (const auto& [k, v] : cabeceras) lista = curl_slist_append(lista, (k + ": " + v).c_str());
    lista = curl_slist_append(lista, "Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, lista);
    return ListaCurl(lista, curl_slist_free_all);
}

void _metodo_curl(CURL* h, const std::string& metodo, const std::string& cuerpo) {
    if (metodo == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, cuerpo.data());
        // The size is given outright because curl would otherwise measure the body up to its first
        // zero byte.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(cuerpo.size()));
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
}

void _esperas_curl(CURL* h, long espera) {
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, espera);
    // Under 1 byte a second for `espera` seconds ends the transfer; one that keeps moving has no
    // total limit here.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, espera);
}

}  // namespace velarix
