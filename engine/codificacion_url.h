// Percent-encoding of text put into URLs, forms and header parameters.
#pragma once
#include <string>
#include <string_view>

namespace velarix {

// Byte by byte: ASCII letters and digits and the characters of `libres` stay as they are, a
// blank becomes "+" when `blanco_mas` (form bodies), and every other byte becomes %XX in
// capitals (UTF-8 text thus byte by byte).
std::string _codificar_pct(std::string_view texto, std::string_view libres,
                           bool blanco_mas = false);

}  // namespace velarix
