// The JSON files of one mail become documents: invalidation events set aside, documents
// already invalidated dropped, documents already loaded refreshed in place (keeping their PDF),
// new ones appended; then the rule for a mail that only repeated known documents.
#pragma once
#include <string_view>

#include "download/correo_en_curso.h"

namespace velarix {

// Quick read for the invalidation test: "utf-8-sig", "utf-8", "latin-1" in turn through the
// tolerant reader; null when none reads.
nlohmann::ordered_json _lectura_rapida(std::string_view bytes);

void _paso_json(CuentaEnCurso& cuenta, CorreoEnCurso& correo);

// After the last JSON file: a mail that only repeated known documents loses its PDFs.
void _regla_correo_duplicado(CorreoEnCurso& correo);

}  // namespace velarix
