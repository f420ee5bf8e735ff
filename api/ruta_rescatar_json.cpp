#include "api/ruta_rescatar_json.h"

#include <exception>

#include "documents/lector_dte.h"
#include "documents/texto_valor.h"
#include "documents/valores.h"

namespace velarix {

namespace {

constexpr std::size_t MAX_ARCHIVOS = 400;
constexpr std::size_t MAX_ERROR = 200;
constexpr const char* SIN_ESTRUCTURA = "El archivo no tiene una estructura DTE reconocible.";

// A set value of the item, or nullptr.
const ordered_json* set_de(const ordered_json& item, const char* k) {
    const ordered_json* v = _clave(item, k);
    return _es_set(v) ? v : nullptr;
}

ordered_json resultado(const ordered_json& item) {
    if (!item.is_object())
        throw std::runtime_error(std::string("un archivo no es un objeto JSON sino ") +
                                 item.type_name());
    const ordered_json* n = set_de(item, "nombre");
    const std::string nombre = n ? _texto_valor(*n) : "archivo.json";
    const ordered_json* t = set_de(item, "texto");
    ordered_json doc;
    // The text travels as UTF-8 in the request; a value that is not text reads as nothing.
    if (!t || t->is_string())
        doc = _parse_dte_json(t ? t->get_ref<const std::string&>() : "", nombre);
    ordered_json r = ordered_json::object();
    if (doc.is_object()) {
        r["ok"] = true;
        r["archivo"] = nombre;
        r["doc"] = std::move(doc);
    } else {
        r["ok"] = false;
        r["archivo"] = nombre;
        r["mensaje"] = SIN_ESTRUCTURA;
    }
    return r;
}

}  // namespace

Respuesta ruta_rescatar_json(const std::string& cuerpo) {
    try {
        const ordered_json pedido = _cuerpo_json(cuerpo, true);
        const ordered_json& o = _objeto(pedido);
        const ordered_json* archivos = set_de(o, "archivos");
        if (archivos && !archivos->is_array())
            throw std::runtime_error(std::string("archivos no es una lista sino ") +
                                     archivos->type_name());
        ordered_json resultados = ordered_json::array();
        if (archivos) {
            std::size_t n = 0;
            for (const auto& item : *archivos) {
                if (n++ == MAX_ARCHIVOS) break;
                resultados.push_back(resultado(item));
            }
        }
        ordered_json respuesta = ordered_json::object();
        respuesta["resultados"] = std::move(resultados);
        return _json(respuesta);
    } catch (const std::exception& e) {
        try {
            return _json({{"resultados", ordered_json::array()},
                          {"error", std::string(_primeros_caracteres(e.what(), MAX_ERROR))}});
        } catch (...) {
        }
    } catch (...) {
        try {
            return _json({{"resultados", ordered_json::array()}, {"error", "error desconocido"}});
        } catch (...) {
        }
    }
    return _vacia(500);
}

}  // namespace velarix
