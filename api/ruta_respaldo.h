// POST /api/respaldo: making, listing, opening and restoring backups.
#pragma once
#include <string>

#include "api/respuesta.h"

namespace velarix {

// Body {"accion": "crear" | "auto" | "restaurar" | "info" | "abrir", "configuracion", "zip"}
// (empty counts as {}). Status 200 always; a failure answers {"ok": false, "mensaje": text
// cut to 160}. The route takes the body itself: a restore's backup travels in it, and it is
// freed as soon as it is read.
Respuesta ruta_respaldo(std::string cuerpo);

}  // namespace velarix
