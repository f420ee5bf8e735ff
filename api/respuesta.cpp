#include "api/respuesta.h"

#include <stdexcept>

#include "engine/json_acotado.h"

namespace velarix {

ordered_json _cuerpo_json(const std::string& cuerpo, bool vacio_es_objeto) {
    if (cuerpo.empty() && vacio_es_objeto) return ordered_json::object();
    ordered_json v;
    std::string error;
    if (!_parse_json(cuerpo, v, &error)) throw std::runtime_error(error);
    return v;
}

const ordered_json& _objeto(const ordered_json& v) {
    if (!v.is_object()) throw std::runtime_error("se esperaba un objeto JSON, no " + std::string(v.type_name()));
    return v;
}

}  // namespace velarix

namespace velarix {

Respuesta _vacia(int code) {
    Respuesta r;
    r.codigo = code;
    return r;
}

}  // namespace velarix
