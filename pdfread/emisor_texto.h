// The issuer of a PDF read from its plain text.
#pragma once
#include <string_view>

#include "pdfread/emisor_leido.h"

namespace velarix {

EmisorLeido _emisor_desde_texto(std::string_view texto, std::string_view doc_receptor = {},
                                std::string_view nombre_receptor = {});

}  // namespace velarix
