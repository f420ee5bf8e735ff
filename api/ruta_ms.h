// The Microsoft sign-in's three routes: its start, the browser's redirect and the result poll.
#pragma once
#include <string>

#include "api/peticion.h"
#include "api/respuesta.h"

namespace velarix {

// POST /api/ms/start {"email", "clientId"?, "tenant"?}: {"url": the authorize address,
// "state"}; 400 {"error": "Falta el correo"}; 500 {"error"} for any other failure.
Respuesta ruta_ms_start(const std::string& cuerpo);

// GET /oauth/callback and /oauth/microsoft/callback: exchanges the code of a pending sign-in,
// keeps the result for the poll and answers a small HTML page.
Respuesta ruta_oauth_callback(const Peticion& p);

// GET /api/ms/result?state=...: the result of that sign-in, handed out once, or
// {"pending": true}.
Respuesta ruta_ms_result(const Peticion& p);

// The first non-empty value of a key of a form-encoded query ("" when none).
std::string _valor_consulta(const std::string& consulta, const std::string& clave);

}  // namespace velarix
