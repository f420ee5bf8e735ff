// The issuer of a PDF read from the word positions of page 0.
#pragma once
#include <string_view>

#include "pdfread/emisor_leido.h"
#include "pdfread/pdf.h"

namespace velarix {

EmisorLeido _emisor_por_posicion(std::string_view datos_pdf, std::string_view doc_receptor = {});

// The position reader over the words of a page already extracted.
EmisorLeido _emisor_de_palabras(const PalabrasPagina& pagina, std::string_view doc_receptor = {});

}  // namespace velarix
