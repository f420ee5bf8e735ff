// The text form in which the mail download compares and logs JSON values.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace velarix {

// A text as itself, an integer as its digits; any other value as its JSON text.
std::string _forma_texto(const nlohmann::ordered_json& v);

}  // namespace velarix
