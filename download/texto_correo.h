// Text rules of the mail download: Unicode case, body text decoding, file-name terms.
#pragma once
#include <string>
#include <string_view>

namespace velarix {

// Unicode lower and upper case of a UTF-8 text (invalid bytes become U+FFFD first).
std::string _minusculas_unicode(std::string_view s);
std::string _mayusculas_unicode(std::string_view s);

// Bytes as UTF-8 text when they are valid UTF-8, else read as Latin-1.
std::string _texto_utf8_o_latin1(std::string_view bytes);

// Whether `texto` holds `parte` (plain bytes).
inline bool _contiene(std::string_view texto, std::string_view parte) {
    return texto.find(parte) != std::string_view::npos;
}

}  // namespace velarix
