// POST /api/archivo-zip: an archive level as a ZIP file, or one archived file.
#pragma once
#include <string>

#include "api/respuesta.h"

namespace velarix {

// Body {"contribuyente", "anio", "mes", "sub", "sub2", "nombre"} (all optional, empty counts as
// {}). With "nombre": {"ok": true, "archivo": base64, "nombre": the cleaned name} or "No se
// encontró ese archivo."; without: {"ok": true, "zip": base64} or "No hay nada guardado en
// ese nivel.". Status 200 always; a failure answers {"ok": false, "mensaje": text cut to 160}.
Respuesta ruta_archivo_zip(const std::string& cuerpo);

}  // namespace velarix
