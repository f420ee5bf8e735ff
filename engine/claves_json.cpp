/*
 * Finds a key by walking the map's pairs in order, so a call costs time linear in the map's size.
 * The answers point into the map itself, so changing it can leave them dangling.
 */
#include "engine/claves_json.h"

#include "engine/texto.h"

namespace velarix {

const ordered_json* _clave(const ordered_json& m, std::string_view k) {
    if (!m.is_object()) return nullptr;
    for (const auto& par : m.get_ref<const ordered_json::object_t&>())
        if (par.first == k) return &par.second;
    return nullptr;
}

const ordered_json* _clave_sin_caso(const ordered_json& m, std::string_view k) {
    if (!m.is_object()) return nullptr;
    const ordered_json* otro = nullptr;
    for (const auto& par : m.get_ref<const ordered_json::object_t&>()) {
        if (par.first == k) return &par.second;
        // Only the first inexact match is remembered; the walk goes on because an exact key may
        // still follow.
        if (!otro && _igual_sin_caso(par.first, k)) otro = &par.second;
    }
    return otro;
}

const ordered_json& _valor_de(const ordered_json& m, std::string_view k) {
    static const ordered_json nulo = nullptr;
    const ordered_json* v = _clave(m, k);
    return v ? *v : nulo;
}

}  // namespace velarix
