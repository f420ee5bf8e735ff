// The document file routes: each downloaded document's JSON and PDF, one at a time or all of
// them in one ZIP, named by the document's position in STATE docs.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "api/respuesta.h"

namespace velarix {

// GET "/api/json/N": the document's JSON, indented, as a download.
Respuesta ruta_json_doc(const std::string& ruta);
// GET "/api/json/todos": a ZIP of every document's JSON.
Respuesta ruta_json_todos(const std::string& ruta);
// GET "/api/pdf/todos": a ZIP of every document's PDF.
Respuesta ruta_pdf_todos(const std::string& ruta);
// GET "/api/pdfview/N": the document's PDF, shown inline.
Respuesta ruta_pdf_ver(const std::string& ruta);
// GET "/api/pdf/N": the document's PDF, as a download.
Respuesta ruta_pdf_doc(const std::string& ruta);

// Helpers of these routes, open to the tests.

// The index of a single-document route: the text after the last "/" read as a whole decimal
// number with an optional sign. Throws std::invalid_argument when it is none.
long long _indice_ruta(const std::string& ruta);

// Content-Disposition "attachment" for a name: the name itself when it is plain ASCII, else an
// ASCII fallback plus filename*=UTF-8'' so that no name can fail the reply.
std::string _disposicion_adjunto(const std::string& nombre);

}  // namespace velarix
