/*
 * Carries out single HTTPS requests through libcurl and prepares the URL and form text they need.
 * A request configures one handle, lets small callbacks collect the body, the reason phrase and a
 * stop signal while the transfer runs, then turns what they recorded into a reply or an exception.
 * The callbacks write through bare pointers into locals of the request, so those locals must stay
 * alive until the transfer returns.
 */
#include "mail/http_correo.h"

#include <cctype>
#include <memory>

#include "engine/codificacion_url.h"
#include "engine/conexion_https.h"
#include "mail/conexion_correo.h"
#include "mail/detencion.h"
#include "mail/lector_imap.h"
#include "platform/carpetas.h"

namespace velarix {

namespace {

// The body as it comes, up to its cap: past it the transfer is aborted, so a server that sends
// without end costs no more than one large reply.
struct Cuerpo {
    std::string* texto;
    bool excedido = false;
};

// Returning less than t * n makes libcurl fail the transfer. excedido records that the cap was the
// cause, so _https_pedir can name the limit instead of passing on a generic write error.
size_t guardar(char* datos, size_t t, size_t n, void* destino) {
    auto* c = static_cast<Cuerpo*>(destino);
    if (c->texto->size() + t * n > IMAP_MAX_RESPUESTA) {
        c->excedido = true;
        return 0;  // aborts the transfer
    }
    c->texto->append(datos, t * n);
    return t * n;
}

// Keeps the reason phrase of the last status line.
size_t cabecera(char* datos, size_t t, size_t n, void* destino) {
    std::string l(datos, t * n);
    // Header lines arrive one per call, and an interim reply such as 100 has its own status line,
    // so a later one overwrites it. "HTTP/1.1 400 Bad Request" leaves "Bad Request"; without a
    // second blank the phrase is "".
    if (l.compare(0, 5, "HTTP/") == 0) {
        std::size_t a = l.find(' ');
        std::size_t b = a == std::string::npos ? a : l.find(' ', a + 1);
        std::string r = b == std::string::npos ? "" : l.substr(b + 1);
        while (!r.empty() && (r.back() == '\r' || r.back() == '\n')) r.pop_back();
        *static_cast<std::string*>(destino) = r;
    }
    return t * n;
}

// libcurl calls this periodically even while no data moves, so a silent server does not hold up a
// stop. The flag stays set for _https_pedir to tell a stop from other failures.
int vigilar_detencion(void* detenida, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    *static_cast<bool*>(detenida) = _detencion_pedida();
    return *static_cast<bool*>(detenida) ? 1 : 0;  // non-zero aborts the transfer
}

}  // namespace

std::string _codificar_url(const std::string& s, bool guardar_barra) {
    return _codificar_pct(s, guardar_barra ? "-._~/" : "-._~");
}

std::string _formulario(const std::vector<std::pair<std::string, std::string>>& campos) {
    std::string o;
    for (const auto& [k, v] : campos) {
        // The separator goes before each pair but the first: ("a b", "c&d") and ("e", "") give
        // "a+b=c%26d&e=".
        if (!o.empty()) o += '&';
        o += _codificar_pct(k, "-._~", true);
        o += '=';
        o += _codificar_pct(v, "-._~", true);
    }
    return o;
}

std::string _base_api(const char* variable, const char* defecto) {
    std::string b = _variable_entorno(variable);
    if (b.empty()) b = defecto;
    while (!b.empty() && b.back() == '/') b.pop_back();
    return b;
}

std::string _origen_https(const std::string& url) {
    std::unique_ptr<CURLU, void (*)(CURLU*)> u(curl_url(), curl_url_cleanup);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return "";
    char *esquema = nullptr, *host = nullptr, *puerto = nullptr;
    std::string r;
    if (curl_url_get(u.get(), CURLUPART_SCHEME, &esquema, 0) == CURLUE_OK &&
        curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u.get(), CURLUPART_PORT, &puerto, CURLU_DEFAULT_PORT) == CURLUE_OK &&
        std::string(esquema) == "https") {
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
                           const std::string& cuerpo, long segundos, bool detenible) {
    ManejadorCurl c = _curl_nuevo();
    if (!c) throw ErrorCorreo("HTTP client could not start");
    CURL* h = c.get();
    RespuestaHttp r;
    const auto raices = _raices_https();
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    // A 3xx comes back as an ordinary reply, so the headers and the form, which may carry tokens,
    // go to no host but the one in url.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    _verificar_tls(h, *raices);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, segundos);
    const ListaCurl lista = _cabeceras_curl(h, cabeceras);
    Cuerpo destino{&r.cuerpo};
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, guardar);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &destino);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(IMAP_MAX_RESPUESTA));
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, cabecera);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &r.razon);
    _metodo_curl(h, metodo, cuerpo);
    bool detenida = false;
    if (detenible) {
        // Without this libcurl leaves progress reporting off and never calls vigilar_detencion.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, vigilar_detencion);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &detenida);
    }
    CURLcode e = curl_easy_perform(h);
    // The specific causes come before the general check: a stop and an oversized body also make e
    // an error, and would otherwise surface as libcurl's own abort or write text.
    if (detenida) throw ErrorDetenido("detenido por el usuario");
    if (destino.excedido || e == CURLE_FILESIZE_EXCEEDED)
        throw ErrorCorreo("reply larger than " + _tamano_texto(IMAP_MAX_RESPUESTA));
    if (e != CURLE_OK) throw ErrorCorreo(std::string(error[0] ? error : curl_easy_strerror(e)));
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.codigo);
    return r;
}

}  // namespace velarix
