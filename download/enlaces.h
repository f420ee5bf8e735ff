// JSON files linked in a mail's body text, fetched and added to the mail's JSON files.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "download/cliente_enlace.h"
#include "download/correo_en_curso.h"

namespace velarix {

inline constexpr size_t ENLACES_POR_CORREO = 8;

// The links of a text that look like links to JSON files, trimmed, first occurrences only,
// in text order (character references are replaced first).
std::vector<std::string> _enlaces_candidatos(const std::string& texto_cuerpo);

// The last segment of a link's path, without query, fragment or ";" parameters, not
// percent-decoded; empty when the path is empty or ends with "/".
std::string _segmento_final(const std::string& url);

// Fetches one link, cut at the time point given (what the links have left).
using Descargador =
    std::function<ResultadoEnlace(const std::string&, std::chrono::steady_clock::time_point)>;

// The stage: up to eight candidate links fetched one after the other; each that answers a
// JSON object joins adjuntos_json under its name, with the stage's log lines. The links of
// the mail share one time budget, and those of the download another: a link met once either
// has run out is named and skipped, and one under way is cut when it runs out.
void _paso_enlaces(CorreoEnCurso& correo,
                   const Descargador& descargar = Descargador(_descargar_enlace));

}  // namespace velarix
