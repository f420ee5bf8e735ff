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
    auto it = o.find(clave);
    return it == o.end() ? nullptr : &*it;
}

std::string _forma_texto(const nlohmann::ordered_json& v) {
    if (v.is_string()) return v.get<std::string>();
    return v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace velarix
