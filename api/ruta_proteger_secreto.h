// POST /api/proteger-secreto: turns one plain secret into its protected text.
#pragma once
#include <string>

#include "api/respuesta.h"

namespace velarix {

// Body {"secreto": text}, taken exactly as sent. Always status 200: {"ok": true, "protegido"},
// or {"ok": false, "mensaje": "Falta el secreto."} (body empty, not a JSON object, secreto
// missing, not a text or empty), or {"ok": false, "mensaje": "No se pudo proteger el secreto."}.
// Neither the reply nor the log ever carries the secret.
Respuesta ruta_proteger_secreto(const std::string& cuerpo);

}  // namespace velarix
