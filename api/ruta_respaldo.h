// POST /api/respaldo: making, listing, opening and restoring backups.
#pragma once
#include <string>

#include "api/respuesta.h"

namespace velarix {

// Body {"accion": "crear" | "auto" | "restaurar" | "info" | "abrir", "configuracion", "zip"}
// (empty counts as {}). Status 200 always; a failure answers {"ok": false, "mensaje": text
// cut to 160}.
Respuesta ruta_respaldo(const std::string& cuerpo);

}  // namespace velarix
