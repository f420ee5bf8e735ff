// Strict JSON parsing of untrusted text with a bound on nesting.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// Deepest nesting of lists and maps that the reader accepts. Records keep the parsed value and
// are copied and written out by recursive code, so deeper values are refused at parse time;
// real documents nest fewer than ten levels.
constexpr std::size_t PROFUNDIDAD_JSON_MAX = 512;

// Parses the whole text as one JSON value (blanks around it allowed) into out. A text that
// starts with a byte-order mark, is not JSON, holds a number outside the double range or nests
// deeper than PROFUNDIDAD_JSON_MAX gives false, out null and the failure's text in *error
// when given. Never throws for any text (only std::bad_alloc can escape).
bool _parse_json(std::string_view txt, ordered_json& out, std::string* error = nullptr);

// The same, with at most `contenedores_max` lists and maps in all: each costs the parsed value
// far more memory than its two bytes of text, so a caller that parses a large body of any shape
// bounds its memory by its size through this count. Past it, false as above.
bool _parse_json_acotado(std::string_view txt, ordered_json& out, std::size_t contenedores_max,
                         std::string* error = nullptr);

enum class FormaJson { ninguna, entera, pegada };

// The text as one JSON value (entera, out the value), else as the items of a list, as
// "[" + txt + "]" would parse (pegada, out the list: documents glued with commas), else
// ninguna with out null. The glued form reuses the first value of the failed whole parse, so a
// glued file costs about one parse, not two.
FormaJson _parse_entero_o_pegado(std::string_view txt, ordered_json& out);

}  // namespace velarix
