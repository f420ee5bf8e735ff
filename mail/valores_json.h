// How the mail download reads JSON values: "empty" (absent, null, false, zero, "", [] or {})
// against "present", and the text form of a value.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace velarix {

bool _presente(const nlohmann::ordered_json* v);

// The member of an object, null when `o` is not an object or lacks it.
const nlohmann::ordered_json* _miembro(const nlohmann::ordered_json& o, const char* clave);

// A text as itself, an integer as its digits; any other value as its JSON text.
std::string _forma_texto(const nlohmann::ordered_json& v);

}  // namespace velarix
