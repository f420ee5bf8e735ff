// Names and numbers as the issuer readers accept them.
#pragma once
#include <string>
#include <string_view>

namespace velarix {

std::string _solo_digitos(std::string_view v);

// Whether a text can be a person's or a company's name (not a label, an amount, PDF syntax).
bool _nombre_valido(std::string_view v);

}  // namespace velarix
