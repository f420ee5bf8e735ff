// UTF-8 text as the whole engine handles it: the well-formed sequence rule, characters
// counted and cut, white space, upper case, and Latin-1 bytes brought to UTF-8.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace velarix {

// Length of the well-formed UTF-8 sequence at s[i] (no overlong form, no surrogate, nothing
// past U+10FFFF), or 0 when it is ill-formed; then *malos, when given, is how many bytes its
// maximal ill-formed part takes (at least 1).
std::size_t _secuencia_utf8(std::string_view s, std::size_t i, std::size_t* malos = nullptr);

// True when the bytes are well-formed UTF-8 throughout.
bool _utf8_valido(std::string_view bytes);

// Bytes as UTF-8 text: each invalid sequence (its maximal ill-formed part) becomes U+FFFD.
std::string _utf8_seguro(std::string_view bytes);

// Decodes the character at s[i] and advances i past it; a byte that starts no well-formed
// sequence gives U+FFFD and counts as one character of its own.
char32_t _siguiente_cp(std::string_view s, std::size_t& i);

// Appends the UTF-8 form of one code point.
void _anexar_cp(std::string& out, char32_t cp);

// Number of characters of a UTF-8 text, as _siguiente_cp counts them.
std::size_t _n_caracteres(std::string_view s);

// The first n characters of a UTF-8 text (the whole text when it is shorter).
std::string_view _primeros_caracteres(std::string_view s, std::size_t n);

// The characters that count as white space when a text is trimmed: the ASCII blanks, the
// information separators, NEL, the no-break and the Unicode spaces, line and paragraph
// separators.
bool _es_blanco(char32_t c);

// The text without white space at both ends.
std::string_view _recortar(std::string_view s);

// The text without any of the ASCII characters of `quitar` at both ends.
std::string_view _recortar_de(std::string_view s, std::string_view quitar);

// The text without the ASCII blanks (space, tab, line feed, vertical tab, form feed, carriage
// return) at both ends: fields of protocols and forms that know no other white space.
std::string_view _recortar_ascii(std::string_view s);

// The two texts are the same but for the case of ASCII letters.
bool _igual_sin_caso(std::string_view a, std::string_view b);

// Upper case as names and descriptions are compared: the letters of the Latin alphabets,
// with the few small letters whose capital is plain ASCII (dotless i, long s, sharp s and
// the ligatures), as a browser's toUpperCase gives them.
std::string _mayusculas(std::string_view s);

// ASCII letters in upper case, every other byte unchanged (codes and hexadecimal keys).
std::string _mayusculas_ascii(std::string_view s);

// The value of a hexadecimal digit of either case; -1 for any other byte.
int _valor_hex(char c);

// Text with hexadecimal escapes decoded: each `marca` followed by two hexadecimal digits becomes
// that byte, and `blanco` (unless '\0') a space; anything else, a bad escape included, stays.
std::string _decodificar_escapes_hex(std::string_view texto, char marca, char blanco);

// Latin-1 to UTF-8: every byte is the character of the same number.
std::string _desde_latin1(std::string_view bytes);

// The Windows-1252 character of a byte 0x80..0x9F; 0 for the five bytes that have none.
char32_t _cp1252_c1(unsigned char b);

}  // namespace velarix
