// Percent-encoding of text put into URLs, forms and header parameters, and its decoding.
#pragma once
#include <string>
#include <string_view>

namespace velarix {

// Byte by byte: ASCII letters and digits and the characters of `libres` stay as they are, a
// blank becomes "+" when `blanco_mas` (form bodies), and every other byte becomes %XX in
// capitals (UTF-8 text thus byte by byte).
std::string _codificar_pct(std::string_view texto, std::string_view libres,
                           bool blanco_mas = false);

// The bytes a percent-encoded text stands for: %XX with two hexadecimal digits of either case
// becomes its byte, "+" a blank when `mas_blanco` (form bodies and queries), and everything
// else, a "%" without two digits after it included, stays as it is.
std::string _decodificar_pct(std::string_view texto, bool mas_blanco = false);

}  // namespace velarix
