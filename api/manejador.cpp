/*
 * Decides what can be answered from the request line and headers alone, and turns a finished reply
 * into the bytes to send. _responder_cabeceras tests the method, then the origin, and only then
 * calls do_OPTIONS or do_GET; a POST that passes yields nullopt, so that the caller goes on to its
 * body. _texto_respuesta writes the route's headers in their order and completes the frame rules
 * for markup. The formatted date is kept per thread, so it needs no lock.
 */
#include "api/manejador.h"

#include <ctime>
#include <limits>
#include <string_view>

#include "api/rutas_get.h"

namespace velarix {

namespace {

const char* razon(int codigo) {
    switch (codigo) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Request Entity Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            // An unlisted code gets an empty reason; the status line then ends in the space after
            // the number, which HTTP allows.
            return "";
    }
}

// Markup that a browser renders: a page of another site must not show it in a frame, from
// where it could drive it.
bool es_marcado(const Respuesta& r) {
    for (const auto& [k, v] : r.cabeceras) {
        if (!_mismo_nombre(k, "Content-Type")) continue;
        std::string_view tipo(v);
        // Cuts the parameters off: "text/html ; charset=utf-8" becomes "text/html " and, once the
        // trailing space is gone, "text/html". Without a ';' find gives npos and the whole value
        // is kept.
        tipo = tipo.substr(0, tipo.find(';'));
        while (!tipo.empty() && tipo.back() == ' ') tipo.remove_suffix(1);
        for (const char* m :
             {"text/html", "application/xhtml+xml", "image/svg+xml", "text/xml", "application/xml"})
            if (_mismo_nombre(tipo, m)) return true;
        // The first Content-Type decides; a later one is not looked at.
        return false;
    }
    return false;
}

constexpr std::string_view SIN_MARCOS = "frame-ancestors 'none'";

// The Date header's text for the second fecha. Every reply of one second carries the same
// text, so each serving thread formats it once a second rather than once a reply.
std::string_view fecha_http(std::time_t fecha) {
    // The lowest time_t marks the cache as empty, so that the first call in a thread formats the
    // text.
    thread_local std::time_t segundo = std::numeric_limits<std::time_t>::min();
    thread_local char texto[64] = {};
    thread_local std::size_t largo = 0;
    if (fecha != segundo) {
        std::tm g{};
        gmtime_r(&fecha, &g);
        largo = std::strftime(texto, sizeof texto, "%a, %d %b %Y %H:%M:%S GMT", &g);
        segundo = fecha;
    }
    // The view points into this thread's buffer, which the next second overwrites, so the caller
    // has to copy it at once, as _texto_respuesta does by appending it.
    return {texto, largo};
}

}  // namespace

bool _origen_local(const Peticion& p, int puerto) {
    if (!p.tiene("Host")) return false;
    const std::string host = p.cabecera("Host");
    const std::string sufijo = ":" + std::to_string(puerto);
    // The size test keeps the subtraction from wrapping below zero and refuses a Host that is
    // nothing but the port. With puerto 8080, "localhost:8080" leaves "localhost", while
    // "localhost" alone is refused.
    if (host.size() <= sufijo.size() ||
        host.compare(host.size() - sufijo.size(), sufijo.size(), sufijo) != 0)
        return false;
    const std::string_view nombre(host.data(), host.size() - sufijo.size());
    if (!_mismo_nombre(nombre, "127.0.0.1") && !_mismo_nombre(nombre, "localhost")) return false;
    if (!p.tiene("Origin")) return true;
    const std::string origen = p.cabecera("Origin");
    // Compared exactly, case included, unlike the host name above. Either loopback name will do,
    // whichever of them Host used; an Origin of "null" is refused.
    return origen == "http://127.0.0.1" + sufijo || origen == "http://localhost" + sufijo;
}

Respuesta do_OPTIONS(const Peticion&) {
    Respuesta r;
    r.cabeceras = {{"Access-Control-Allow-Methods", "GET,POST,OPTIONS"},
                   {"Access-Control-Allow-Headers", "Content-Type"}};
    return r;
}

Respuesta _error_estandar(int codigo, const std::string& mensaje) {
    Respuesta r;
    r.codigo = codigo;
    r.cuerpo = "<!DOCTYPE html>\n<html lang=\"es\"><head><meta charset=\"utf-8\"><title>Error " +
               std::to_string(codigo) + "</title></head>\n<body><h1>Error " +
               std::to_string(codigo) + "</h1><p>" + mensaje + "</p></body></html>\n";
    // The length is taken once the body is complete, and in bytes: the "é" of "Método no
    // soportado" counts as two in UTF-8.
    r.cabeceras = {{"Connection", "close"},
                   {"Content-Type", "text/html; charset=utf-8"},
                   {"Content-Length", std::to_string(r.cuerpo.size())}};
    return r;
}

std::optional<Respuesta> _responder_cabeceras(const Peticion& p, int puerto) {
    const bool get = p.metodo == "GET", post = p.metodo == "POST", options = p.metodo == "OPTIONS";
    if (!get && !post && !options) return _error_estandar(501, "Método no soportado");
    // Has to stay ahead of the two calls below, so that a GET with a foreign Host or Origin ends
    // here before do_GET runs.
    if (!_origen_local(p, puerto)) return _vacia(403);
    if (options) return do_OPTIONS(p);
    if (get) return do_GET(p);
    return std::nullopt;
}

std::string _texto_respuesta(const Respuesta& r, std::time_t fecha, bool con_cuerpo) {
    std::string out = "HTTP/1.0 " + std::to_string(r.codigo) + " " + razon(r.codigo) + "\r\n";
    out += "Server: Velarix\r\nDate: ";
    out += fecha_http(fecha);
    out += "\r\n";
    const bool marcado = es_marcado(r);
    bool con_politica = false, con_marcos = false;
    for (const auto& [k, v] : r.cabeceras) {
        out += k + ": " + v;
        // A policy of the route's own gets the frame rule added, never a second policy.
        if (marcado && _mismo_nombre(k, "Content-Security-Policy")) {
            con_politica = true;
            // A route's "default-src 'self'" goes out as "default-src 'self'; frame-ancestors
            // 'none'", and an empty policy gets the rule without the "; ". A policy that already
            // mentions frame-ancestors stays as the route wrote it.
            if (v.find("frame-ancestors") == std::string::npos)
                out += std::string(v.empty() ? "" : "; ") + std::string(SIN_MARCOS);
        }
        if (_mismo_nombre(k, "X-Frame-Options")) con_marcos = true;
        out += "\r\n";
    }
    // Both defaults wait for the end of the loop, when every header of the route has been seen; an
    // X-Frame-Options of its own is kept instead of DENY.
    if (marcado && !con_marcos) out += "X-Frame-Options: DENY\r\n";
    if (marcado && !con_politica)
        out += "Content-Security-Policy: " + std::string(SIN_MARCOS) + "\r\n";
    out += "\r\n";
    if (con_cuerpo) out += r.cuerpo;
    return out;
}

}  // namespace velarix
