// The engine's JSON wire form: ", " and ": " separators, members in insertion order,
// floats in their shortest round-trip form (26.0, 0.1, 35.23), letters outside ASCII written
// as themselves in UTF-8 (or as \u escapes with ascii), invalid UTF-8 replaced by U+FFFD.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velarix {

// Writes v as JSON text. Throws std::runtime_error when v cannot be written (a discarded
// value, nesting deeper than the writer allows).
std::string _texto_json(const nlohmann::ordered_json& v, bool ascii = false);

// The JSON text of a downloaded or archived file: the same rules, two blanks per level, one
// member per line, empty lists and maps as [] and {}.
std::string _json_indentado(const nlohmann::ordered_json& v);

// Appends the JSON text of one ASCII byte (c < 0x80) inside a string: the two-character
// escapes, \u00XX for the other controls (and for DEL with ascii), the byte itself otherwise.
void _escapar_ascii_json(std::string& out, unsigned char c, bool ascii = false);

// A double in its shortest round-trip form: "26.0", "0.1", "1e-05", "1e+16", "NaN".
std::string _numero_json(double d);

}  // namespace velarix
