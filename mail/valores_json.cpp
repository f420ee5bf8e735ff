#include "mail/valores_json.h"

namespace velarix {

bool _presente(const nlohmann::ordered_json* v) {
    if (!v || v->is_null()) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    if (v->is_string()) return !v->get_ref<const std::string&>().empty();
    if (v->is_array() || v->is_object()) return !v->empty();
    return true;
}

const nlohmann::ordered_json* _miembro(const nlohmann::ordered_json& o, const char* clave) {
    if (!o.is_object()) return nullptr;
    // The members in their order, compared by length first: the document records hold some
    // forty keys and are searched thousands of times per download.
    const std::string_view k(clave);
    for (const auto& [nombre, valor] : o.get_ref<const nlohmann::ordered_json::object_t&>())
        if (nombre.size() == k.size() && nombre == k) return &valor;
    return nullptr;
}

std::string _forma_texto(const nlohmann::ordered_json& v) {
    if (v.is_string()) return v.get<std::string>();
    return v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace velarix
