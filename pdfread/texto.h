// Small text helpers over UTF-8 shared by the readers.
#pragma once
#include <string>
#include <string_view>

namespace velarix {

// Each byte taken as the character with the same code (ISO 8859-1), written as UTF-8.
std::string _latin1_a_utf8(std::string_view bytes);

// Removes white space (ASCII and Unicode spaces) at both ends.
std::string_view _recortar(std::string_view s);

// Removes every character of `quitar` (ASCII only) at both ends.
std::string_view _recortar_de(std::string_view s, std::string_view quitar);

// Number of characters (code points) of a UTF-8 text.
size_t _largo(std::string_view s);

// The first n characters of a UTF-8 text.
std::string_view _primeros(std::string_view s, size_t n);

// ASCII letters in upper case; every other byte unchanged.
std::string _mayusculas_ascii(std::string_view s);

// Decodes one code point at s[i] and advances i; invalid bytes give U+FFFD, one byte each.
char32_t _siguiente_cp(std::string_view s, size_t& i);

void _anexar_cp(std::string& out, char32_t cp);

}  // namespace velarix
