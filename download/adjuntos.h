// The files and body text of one mail: attachments, attached mails, ZIP members.
#pragma once
#include <optional>
#include <string>

#include "download/correo_en_curso.h"

namespace velarix {

// A part's file name: the parser's, else a name= or filename= piece of the raw
// Content-Disposition, else "adjunto_<i>_<num>.pdf" for an application/pdf part; none.
std::optional<std::string> _get_fn(GMimeObject* part, long long i, const std::string& num);

// Fills adjuntos_json and adjuntos_pdf from the nested walk of correo.msg. Throws when the
// mail's files pass CORREO_MAX_ADJUNTOS or a ZIP passes its inflation cap.
void _paso_adjuntos(CorreoEnCurso& correo);

// The members of one ZIP attachment, at its place in the lists, with the archives inside it
// opened down to ZIP_MAX_NIVELES under the caps of the one attachment; the "📦" line, and a
// line for each archive or member of interest not read, which counts as an unreadable file.
void _entradas_zip(CorreoEnCurso& correo, const std::string& fn, const std::string& payload);

// Fills cuerpos and texto_cuerpo: the text/plain and text/html parts without a file name.
void _paso_cuerpo(CorreoEnCurso& correo);

// "data:application/pdf;base64," + base64 of the bytes.
std::string _url_pdf(const std::string& bytes);

}  // namespace velarix
