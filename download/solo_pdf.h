// PDFs of a mail whose JSON files gave no new document: each one that looks like a DTE
// becomes a PDF-only document unless a loaded document is recognised as the same one.
#pragma once
#include <optional>
#include <string>

#include "download/correo_en_curso.h"

namespace velarix {

// Shortest normalised PDF name that may match a control number.
inline constexpr size_t NOMBRE_MIN_NUMCTRL = 10;

// A PDF named after a loaded document (its control number or generation code) is that
// document's: it is joined to it when it has no PDF yet, else dropped; true when so. A
// generation code read inside the PDF that differs from the document's own tells another
// issuer's document with the same control number, which is not taken.
bool _pdf_de_doc_conocido(const std::string& fn_limpio, const std::string& pdf_b64,
                          const std::optional<std::string>& hash_este, const std::string& cg_pdf);

void _pdf_solo(CuentaEnCurso& cuenta, const CorreoEnCurso& correo, const std::string& fn_limpio,
               const std::string& pdf_b64, const std::optional<std::string>& hash_este,
               bool es_dte_pdf, const std::string& tipo_pdf, const std::string& cg_pdf);

}  // namespace velarix
