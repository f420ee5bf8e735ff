// The handler core every request passes through: methods, the local-origin rule, OPTIONS,
// and the bytes of a reply.
#pragma once
#include <ctime>
#include <optional>
#include <string>

#include "api/peticion.h"
#include "api/respuesta.h"

namespace velarix {

// Whether the request comes from the engine's own page or from the loopback host itself:
// Host is 127.0.0.1:port or localhost:port, and Origin, when present, is the matching
// http:// origin.
bool _origen_local(const Peticion& p, int puerto);

// OPTIONS on any path: the two Access-Control-Allow headers, no body.
Respuesta do_OPTIONS(const Peticion& p);

// The HTTP server's own error reply (400, 501): a short HTML page.
Respuesta _error_estandar(int codigo, const std::string& mensaje);

// The reply that the request line and headers already decide: 501 for other methods, 403 from
// the origin rule, OPTIONS, every GET. Nothing for a POST that passes, whose body is read
// next and handed to do_POST.
std::optional<Respuesta> _responder_cabeceras(const Peticion& p, int puerto);

// The reply as written: "HTTP/1.0" status line, Server, Date, the route's headers, the blank
// line and (unless con_cuerpo is false, for HEAD) the body. A reply of markup also forbids
// every frame: X-Frame-Options DENY and the policy frame-ancestors 'none' (added to the
// route's own Content-Security-Policy when it has one).
std::string _texto_respuesta(const Respuesta& r, std::time_t fecha, bool con_cuerpo = true);

// Largest request body the engine reads; a request declaring more is dropped unread.
constexpr unsigned long long CUERPO_MAXIMO = 1ULL << 30;

}  // namespace velarix
