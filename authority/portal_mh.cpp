/*
 * Performs one HTTPS request with libcurl and folds its outcome into a RespuestaMh, without
 * throwing for network failures. Environment variables can replace the host and the time limits,
 * and a value that cannot be used falls back to the default. The body is collected by a callback
 * straight into the result, and `estado` stays 0 unless the transfer finishes, which is how
 * callers tell a missing reply from an HTTP error.
 */
#include "authority/portal_mh.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "engine/conexion_https.h"
#include "engine/log.h"
#include "platform/carpetas.h"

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

// A setting of whole or fractional seconds above zero, else nothing.
std::optional<double> segundos(const char* variable) {
    const std::string t = _variable_entorno(variable);
    if (t.empty()) return std::nullopt;
    char* fin = nullptr;
    const double v = std::strtod(t.c_str(), &fin);
    // The whole text has to be a number, so "30s" is refused. Writing the test as !(v > 0) also
    // refuses NaN, and the upper bound refuses infinity.
    if (!fin || *fin != '\0' || !(v > 0) || v > 86400) return std::nullopt;
    return v;
}

std::string texto_segundos(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", s);
    return b;
}

}  // namespace

double _mh_plazo() { return segundos("VELARIX_MH_PLAZO").value_or(90.0); }

long _mh_espera(long espera) {
    // Rounded to whole seconds with a minimum of one: 0.3 becomes 1.
    if (const auto v = segundos("VELARIX_MH_ESPERA")) return std::max(1L, std::lround(*v));
    return espera;
}

std::string _mh_host() {
    const char* h = std::getenv("VELARIX_MH_HOST");
    // A variable that is set but empty counts as not set.
    return (h && *h) ? h : MH_HOST;
}

RespuestaMh _mh_http(const std::string& metodo, const std::string& url,
                     const std::vector<std::pair<std::string, std::string>>& cabeceras,
                     const std::string& cuerpo, long espera, double plazo) {
    RespuestaMh r;
    if (!(plazo > 0)) plazo = _mh_plazo();
    ManejadorCurl c = _curl_nuevo();
    if (!c) {
        r.error = "no se pudo iniciar el cliente HTTPS";
        return r;
    }
    const auto raices = _raices_https();
    // Starts empty so that the check after a failure can tell whether curl wrote any detail.
    char detalle[CURL_ERROR_SIZE] = {0};
    CURL* h = c.get();
    espera = std::max(1L, _mh_espera(espera));
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detalle);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    _verificar_tls(h, *raices);
    _esperas_curl(h, espera);
    // curl takes a limit of 0 as no limit at all, so a tiny `plazo` is raised to 1 ms.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, std::max(1L, std::lround(plazo * 1000)));
    // curl does not copy the header list, so it is held in a local that outlives the transfer.
    const ListaCurl lista = _cabeceras_curl(h, cabeceras);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, guardar);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.cuerpo);
    _metodo_curl(h, metodo, cuerpo);
    const auto inicio = std::chrono::steady_clock::now();
    CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_OPERATION_TIMEDOUT) {
        // curl gives this one code for a connect, low-speed or total limit, so the message reports
        // the time measured, not a setting.
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        r.error = "el portal de Hacienda (" + _mh_host() + ") no respondió en " +
                  texto_segundos(s) + " s";
        _log("⏱ El portal de Hacienda (" + _mh_host() + ") no respondió en " + texto_segundos(s) +
             " s.");
        return r;
    }
    if (rc != CURLE_OK) {
        // The bytes that came before the failure are dropped, among them those of a body that grew
        // past the size limit.
        r.cuerpo.clear();
        r.error = curl_easy_strerror(rc);
        if (detalle[0]) r.error += std::string(": ") + detalle;
        return r;
    }
    // `error` stays empty once a reply has come, so callers judge it by `estado`.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.estado);
    return r;
}

std::optional<std::string> _mh_pedir(
    const std::string& metodo, const std::string& url,
    const std::vector<std::pair<std::string, std::string>>& cabeceras, const std::string& cuerpo,
    double plazo) {
    RespuestaMh r = _mh_http(metodo, url, cabeceras, cuerpo, 10, plazo);
    if (r.estado < 200 || r.estado > 299) return std::nullopt;
    // A member is not moved implicitly on return; without the move, a body of up to 32 MiB would
    // be copied.
    return std::move(r.cuerpo);
}

}  // namespace velarix
