// Texts as the DTE reader handles them: UTF-8 character counts and cuts, white space, and the
// written form of JSON values that the log lines and the tax readers' text tests use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// Number of characters (code points) of a UTF-8 text.
std::size_t _n_caracteres(std::string_view s);

// The first n characters of a UTF-8 text (the whole text when it is shorter).
std::string_view _primeros_caracteres(std::string_view s, std::size_t n);

// True for the characters that count as white space when a text is trimmed (the ASCII blanks,
// the separators, no-break spaces, NEL).
bool _es_blanco(std::uint32_t c);

// The text without white space at both ends.
std::string_view _sin_blancos(std::string_view s);

// ASCII letters in capitals, the rest unchanged.
std::string _mayusculas(std::string_view s);

// A double as the log writes it: shortest round-trip digits, "100.0", "1e+16", "1.5e-05".
std::string _texto_double(double d);

// Text form of a value: a text is itself; any other value is written as the log writes it
// (None, True, 12.5, ['a', 1], {'k': 'v'}).
std::string _texto_valor(const ordered_json& v);

// Appends the written form of v (texts quoted) to out, stopping once out holds at least
// `limite` characters more than it did; nesting is walked only as far as the output needs.
void _escribir_valor(const ordered_json& v, std::string& out, std::size_t limite);

// The first n keys of a map as a list: ['a', 'b']; anything else gives [].
std::string _lista_claves(const ordered_json& m, std::size_t n = 10);

}  // namespace velarix
