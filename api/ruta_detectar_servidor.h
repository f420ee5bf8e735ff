// POST /api/detectar-servidor: the mail server of an address, for the account form.
#pragma once
#include <string>

#include "api/respuesta.h"

namespace velarix {

// Body {"email": text} (empty counts as {}; absent or null email is ""). Status 200 with the
// ResultadoDeteccion of the trimmed address, also when its ok is false; any failure (not a
// JSON object, email not a text): 500 {"ok": false, "msg": "Error: " + the failure's text}.
Respuesta ruta_detectar_servidor(const std::string& cuerpo);

}  // namespace velarix
