// The completion of one PDF or image file (or of a key the page already read) at the tax
// authority: its key, the look-ups over the candidate issue dates, the assembled document.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "authority/armado_mh.h"
#include "pdfread/lectura_aislada.h"

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// llave: the page's key (codigoGen, fecha, fechasAlt, ambiente, via) or null. leida: the PDF
// already read where its reading is bounded (its key, text and first page's words), which is
// then not read again here; null reads it in this thread.
ResultadoMH _mh_recuperar(std::string_view datos, const std::string& nombre,
                          const ordered_json& llave, const LecturaPdfAislada* leida = nullptr);

// The candidate dates of a page key, followed by those read from the file, at most five.
std::vector<std::string> _fechas_de_llave(const ordered_json& llave,
                                          const std::vector<std::string>& del_archivo);

}  // namespace velarix
