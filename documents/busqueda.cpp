/*
 * Two depth-first searches over a parsed JSON tree, each handing its first hit straight up the
 * recursion as a pointer into the caller's tree, which must outlive that pointer unchanged.
 */
#include "documents/busqueda.h"

#include "engine/claves_json.h"
#include "engine/fijado.h"

namespace velarix {

namespace {

constexpr int PROFUNDIDAD_BUSQUEDA = 5;

bool tiene_identidad(const ordered_json& idf) {
    for (const char* k : {"tipoDte", "codigoGeneracion", "numeroControl"})
        if (_fijado(_clave(idf, k))) return true;
    return false;
}

}  // namespace

const ordered_json* _buscar_identificacion(const ordered_json& obj, int depth) {
    if (depth > PROFUNDIDAD_BUSQUEDA || !obj.is_object()) return nullptr;
    const ordered_json* idf = _clave(obj, "identificacion");
    // The answer is the map that holds the identification, not the identification itself. One
    // without a set identity field does not end the search: the loop below enters it like the
    // other children.
    if (idf && idf->is_object() && tiene_identidad(*idf)) return &obj;
    for (const auto& par : obj.get_ref<const ordered_json::object_t&>()) {
        const ordered_json& v = par.second;
        if (v.is_object()) {
            if (const ordered_json* r = _buscar_identificacion(v, depth + 1)) return r;
        } else if (v.is_array()) {
            for (const auto& item : v)
                if (item.is_object())
                    if (const ordered_json* r = _buscar_identificacion(item, depth + 1)) return r;
        }
    }
    return nullptr;
}

const ordered_json* _buscar_campo(const ordered_json& obj, std::string_view campo, int depth) {
    if (depth > PROFUNDIDAD_BUSQUEDA) return nullptr;
    if (obj.is_object()) {
        // A null ends the search of this map without entering its other children: for campo "x",
        // {"a": {"x": null, "b": {"x": 1}}, "c": {"x": 2}} gives 2, not 1.
        if (const ordered_json* v = _clave(obj, campo)) return v->is_null() ? nullptr : v;
        for (const auto& par : obj.get_ref<const ordered_json::object_t&>())
            if (const ordered_json* r = _buscar_campo(par.second, campo, depth + 1)) return r;
    } else if (obj.is_array()) {
        for (const auto& item : obj)
            if (const ordered_json* r = _buscar_campo(item, campo, depth + 1)) return r;
    }
    return nullptr;
}

}  // namespace velarix
