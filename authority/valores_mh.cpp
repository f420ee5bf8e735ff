/*
 * Turns JSON values into text; the member look-up ends in the same conversion.
 */
#include "authority/valores_mh.h"

#include "engine/texto_valor.h"
#include "engine/fijado.h"

namespace velarix {

std::string _texto_mh(const ordered_json& v) {
    if (v.is_null()) return "";
    if (v.is_string()) return v.get<std::string>();
    return _texto_valor(v);
}

std::string _texto_fijado_mh(const ordered_json& obj, const char* clave) {
    // _fijado goes first: nlohmann leaves indexing a const object by an absent key undefined.
    return _fijado(obj, clave) ? _texto_mh(obj[clave]) : std::string();
}

}  // namespace velarix
