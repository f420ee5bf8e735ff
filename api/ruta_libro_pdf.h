// POST /api/libro-pdf: a book's print document printed to PDF by a headless browser.
#pragma once
#include <string>

#include "api/respuesta.h"

namespace velarix {

// Body {"html", "nombre"} (empty is {}; "nombre" is not read). {"ok": true, "pdf": base64},
// or {"ok": false, "error": "sin-html" | "no-browser" | "print-failed"}, status 200; any
// other failure status 500 with {"ok": false, "error": its text}.
Respuesta ruta_libro_pdf(const std::string& cuerpo);

}  // namespace velarix
