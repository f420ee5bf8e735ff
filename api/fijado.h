// Whether a value in a request or a stored record counts as given: the page sends and stores
// null, false, 0, "", [] and {} for "none", so these and an absent key all count as unset.
#pragma once
#include <nlohmann/json.hpp>

namespace velarix {

// Set unless null, false, 0, "", [] or {}.
bool _fijado(const nlohmann::ordered_json& v);
// The member clave of obj is present and set; false when obj is no object.
bool _fijado(const nlohmann::ordered_json& obj, const char* clave);

}  // namespace velarix
