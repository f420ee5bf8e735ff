// Whether a value in a request, a stored record or a document counts as given: the page sends
// and stores null, false, 0, "", [] and {} for "none", so these and an absent key all count
// as unset. A text "0" is set.
#pragma once
#include <nlohmann/json.hpp>

namespace velarix {

// Set unless null, false, 0, "", [] or {}.
bool _fijado(const nlohmann::ordered_json& v);
// Present (not null) and set.
bool _fijado(const nlohmann::ordered_json* v);
// The member clave of obj is present and set; false when obj is no object.
bool _fijado(const nlohmann::ordered_json& obj, const char* clave);

}  // namespace velarix
