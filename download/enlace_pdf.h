// The PDFs of a mail: joined to a loaded document by file name, name parts or content,
// skipped as duplicates, joined to a document of the same mail, or kept as a document of
// their own (the PDF-only document).
#pragma once
#include <optional>
#include <string>

#include "download/correo_en_curso.h"

namespace velarix {

// MD5 (32 lower-case hex digits) of the base64 between the data URL's first "," and any
// second one; none when it does not decode.
std::optional<std::string> _hash_pdf(const std::string& pdf_b64);

// The name without its extension (a "." preceded only by dots starts none).
std::string _tallo(const std::string& nombre);

// A name with a piece of 8 or more hexadecimal digits (between "_" or "-"), or holding "DTE".
bool _nombre_parece_dte(const std::string& fn_limpio);

// The 33-key record of a PDF that arrives without its JSON.
DocumentoDte _doc_solo_pdf(const std::string& fn_limpio, const std::string& pdf_b64,
                           const std::optional<std::string>& hash_este, const std::string& tipo_pdf,
                           const std::string& msg_id, const std::string& asunto);

// What a PDF found by name is compared with before it counts as the same PDF: the record's
// hash (or that of its PDF) and the mail it came from.
struct PdfConocido {
    std::optional<std::string> hash;
    std::string pdf_b64;
    std::string msg_id;
};
bool _mismo_pdf(const PdfConocido& k, const std::optional<std::string>& hash_este,
                const std::string& msg_id);

void _primera_pasada_pdf(CorreoEnCurso& correo);
void _segunda_pasada_pdf(CuentaEnCurso& cuenta, CorreoEnCurso& correo);

}  // namespace velarix
