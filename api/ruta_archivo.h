// POST /api/archivo: the page's actions on the period archive.
#pragma once
#include <string>

#include "api/respuesta.h"

namespace velarix {

// Body a JSON object (empty counts as {}) with "accion": "guardar", "arbol", "existe",
// "abrir", "sesion", "borrar" or "declarados", compared exactly; anything else answers
// {"ok": false, "mensaje": "Acción no reconocida."}. Every reply has status 200; a failure of
// the request as a whole answers {"ok": false, "mensaje": its text cut to 160 characters}.
Respuesta ruta_archivo(const std::string& cuerpo);

// The catch-all reply of the archive, export and backup routes.
Respuesta _fallo_archivo(const char* texto);

// The catch-all reply for the exception being handled; called only inside a catch block.
Respuesta _fallo_archivo_en_curso();

}  // namespace velarix
