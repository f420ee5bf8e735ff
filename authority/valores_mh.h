// How the completion reads the values of requests, page keys and the authority's answers.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// Text form of a value: a text is itself, null is empty, anything else as the log writes it.
std::string _texto_mh(const ordered_json& v);
// The member as text when it is set, else the empty text.
std::string _texto_fijado_mh(const ordered_json& obj, const char* clave);

}  // namespace velarix
