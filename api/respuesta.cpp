/*
 * Converts between JSON text and the replies that routes return. A body that cannot be read
 * surfaces as an exception for the route to catch, while a value that cannot be written is turned
 * into a 500 reply here.
 */
#include "api/respuesta.h"

#include <stdexcept>

#include "engine/claves_json.h"
#include "engine/json_acotado.h"
#include "engine/json_texto.h"

namespace velarix {

ordered_json _cuerpo_json(const std::string& cuerpo, bool vacio_es_objeto) {
    if (cuerpo.empty() && vacio_es_objeto) return ordered_json::object();
    ordered_json v;
    std::string error;
    if (!_parse_json(cuerpo, v, &error)) throw std::runtime_error(error);
    return v;
}

// Returns its argument and not a copy, so the caller's value must outlive the result.
const ordered_json& _objeto(const ordered_json& v) {
    if (!v.is_object())
        throw std::runtime_error("se esperaba un objeto JSON, no " + std::string(v.type_name()));
    return v;
}

std::string _accion_de(const ordered_json& o) {
    const ordered_json& a = _valor_de(o, "accion");
    return a.is_string() ? a.get<std::string>() : "";
}

Respuesta _accion_no_reconocida() {
    return _json({{"ok", false}, {"mensaje", "Acción no reconocida."}});
}

Respuesta _json(const ordered_json& obj, int code) {
    Respuesta r;
    r.codigo = code;
    try {
        r.cuerpo = _texto_json(obj);
    } catch (const std::exception& e) {
        ordered_json fallo = {{"error", "serializacion"}, {"detalle", e.what()}};
        r.codigo = 500;
        r.cuerpo = _texto_json(fallo, true);
    }
    // Set after the try, so that the length fits whichever body was kept, the value's or the
    // error's.
    r.cabeceras = {{"Content-Type", "application/json; charset=utf-8"},
                   {"Content-Length", std::to_string(r.cuerpo.size())}};
    return r;
}

Respuesta _vacia(int code) {
    Respuesta r;
    r.codigo = code;
    return r;
}

}  // namespace velarix
