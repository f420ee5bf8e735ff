// Searches inside a parsed DTE for the node that carries its identification and for the
// first value of one key, both bounded in depth.
#pragma once
#include <string_view>

#include <nlohmann/json.hpp>

namespace velarix {

using ordered_json = nlohmann::ordered_json;

// The map, obj itself or one nested in it (maps at depths 0 to 5, a list between two maps not
// counting as a level, lists inside lists passed over), whose "identificacion" is a map with
// a set tipoDte, codigoGeneracion or numeroControl; depth first, in key order. nullptr when
// none.
const ordered_json* _buscar_identificacion(const ordered_json& obj, int depth = 0);

// The first value of key `campo` in obj or the containers below it (every map and list counts
// as a level; depths 0 to 5). A map that has the key answers its value; a null value lets the
// search go on with the next sibling. nullptr when nothing but null was found.
const ordered_json* _buscar_campo(const ordered_json& obj, std::string_view campo, int depth = 0);

}  // namespace velarix
