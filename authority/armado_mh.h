// One look-up answer turned into a complete DocumentoDte: the authority's document read by the
// DTE reader, its type, seal and state, and the supplier read from the PDF when the document
// names none. The result records (ResultadoMH) of a completion are built here too.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "pdfread/pdf.h"

namespace velarix {

using ordered_json = nlohmann::ordered_json;
// ok, then archivo, via, doc, estado, anulado, descripcion; or ok false, motivo, archivo,
// codigoGen and fechasProbadas where they apply, mensaje last.
using ResultadoMH = ordered_json;

// A failure result; codigo and fechas are written only when given.
ResultadoMH _fallo_mh(const std::string& motivo, const std::string& archivo,
                      const std::string& mensaje, const std::optional<std::string>& codigo = {},
                      const ordered_json* fechas = nullptr);

// The issuer by position is read from `palabras_pdf`, the words of the PDF's first page, when
// given, else from `pdf_actual`. An answer about another document than `cod` (or than the
// control number `numctrl`, when given) is refused with "otro_documento".
ResultadoMH _mh_armar_doc(const ordered_json& resp, const std::string& cod,
                          const std::string& fecha, const std::string& via,
                          const std::string& nombre, std::string_view texto_pdf = {},
                          std::optional<std::string_view> pdf_actual = std::nullopt,
                          const PalabrasPagina* palabras_pdf = nullptr,
                          std::string_view numctrl = {});

// The pieces, for the tests.
// The type code of the answer's tipoDte, the record's control number or the answer's nombDte;
// empty when none gives one.
std::string _tipo_de_respuesta(const ordered_json& resp, const ordered_json& doc);
// Whether a supplier name read from a PDF looks cut short.
bool _nombre_cortado(std::string_view nombre);
// Names compared as the position reader's issuer and receptor are: upper case, only A-Z, 0-9
// and blanks, trimmed; equal, or the shorter of 12 or more characters beginning the longer.
bool _mismo_nombre_mh(std::string_view a, std::string_view b);

}  // namespace velarix
