// The issuer of a PDF as the two issuer readers give it.
#pragma once
#include <string>

namespace velarix {

struct EmisorLeido {
    std::string nombre;
    std::string nit;       // as printed, hyphens kept
    std::string nrc;       // digits only
    std::string receptor;  // the receptor's name, read by position only
};

}  // namespace velarix
