// The issuer of a PDF: name, NIT and NRC, from the plain text or from the word positions
// of page 0; and the name plausibility test both use.
#pragma once
#include <string>
#include <string_view>

#include "pdfread/pdf.h"

namespace velarix {

struct EmisorLeido {
    std::string nombre;
    std::string nit;       // as printed, hyphens kept
    std::string nrc;       // digits only
    std::string receptor;  // the receptor's name, read by position only
};

std::string _solo_digitos(std::string_view v);
bool _nombre_valido(std::string_view v);
EmisorLeido _emisor_desde_texto(std::string_view texto, std::string_view doc_receptor = {},
                                std::string_view nombre_receptor = {});
EmisorLeido _emisor_por_posicion(std::string_view datos_pdf, std::string_view doc_receptor = {});

// The position reader over the words of a page already extracted.
EmisorLeido _emisor_de_palabras(const PalabrasPagina& pagina, std::string_view doc_receptor = {});

}  // namespace velarix
