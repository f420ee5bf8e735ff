// GET "/api/validar_mh": one document's state at the tax authority, from its own seal when the
// engine holds one, else from the portal's three query services in turn.
#pragma once
#include <string>

#include "api/respuesta.h"

namespace velarix {

// cuerpo: the request body read by its Content-Length (a JSON object).
Respuesta ruta_validar_mh(const std::string& cuerpo);

// Helpers open to the tests.
// Percent-encoding of each UTF-8 byte outside A-Z a-z 0-9 - . _ ~; en_ruta also encodes the
// full stop, so that a value placed in a URL path can never form a dot segment.
std::string _mh_pct(const std::string& valor, bool en_ruta = false);
// The query object on one line, every character outside ASCII as \uXXXX.
std::string _mh_consulta_json(const std::string& codigo, const std::string& fecha,
                              const std::string& ambiente);

}  // namespace velarix
