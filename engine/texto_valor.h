// The written form of JSON values that the log lines and the tax readers' text tests use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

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
