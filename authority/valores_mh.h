// How the completion reads the values of requests, page keys and the authority's answers.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// Set: not null, false, 0, "", [] or {}.
bool _valor_fijado_mh(const ordered_json& v);
// The member is present and set; false when obj is no object.
bool _fijado_mh(const ordered_json& obj, const char* clave);
// Text form of a value: a text is itself, null is empty, anything else as the log writes it.
std::string _texto_mh(const ordered_json& v);
// The member as text when it is set, else the empty text.
std::string _texto_fijado_mh(const ordered_json& obj, const char* clave);
// ASCII letters and the Latin-1 small letters in capitals, the rest unchanged.
std::string _mayusculas_mh(std::string_view t);

}  // namespace velarix
