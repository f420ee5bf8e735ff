// Key look-up in a parsed JSON map, exact and case-sensitive, as every area reads records.
#pragma once
#include <string_view>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// The value of key k in m, nullptr when m is not a map or has no such key. Exact,
// case-sensitive; with a repeated key the value the parser kept.
const ordered_json* _clave(const ordered_json& m, std::string_view k);

// The value of key k in m with the case of ASCII letters ignored, for names that issuing
// systems write as they please; a key written exactly as k wins over the others.
const ordered_json* _clave_sin_caso(const ordered_json& m, std::string_view k);

// The same look-up answering a null value where _clave answers nullptr.
const ordered_json& _valor_de(const ordered_json& m, std::string_view k);

}  // namespace velarix
