/*
 * Decides by JSON type whether a value counts as given; the pointer and key forms first deal with
 * absence, then defer to the first form.
 */
#include "engine/fijado.h"

namespace velarix {

using ordered_json = nlohmann::ordered_json;

bool _fijado(const ordered_json& v) {
    switch (v.type()) {
        case ordered_json::value_t::null:
        case ordered_json::value_t::discarded:
            return false;
        case ordered_json::value_t::boolean:
            return v.get<bool>();
        case ordered_json::value_t::number_integer:
            return v.get<long long>() != 0;
        case ordered_json::value_t::number_unsigned:
            return v.get<unsigned long long>() != 0;
        case ordered_json::value_t::number_float:
            return v.get<double>() != 0.0;
        case ordered_json::value_t::string:
            // Only the length counts, so a text of one blank is set.
            return !v.get_ref<const std::string&>().empty();
        case ordered_json::value_t::array:
        case ordered_json::value_t::object:
            return !v.empty();
        // What is left is binary data, set even when it holds no bytes.
        default:
            return true;
    }
}

bool _fijado(const ordered_json* v) { return v && _fijado(*v); }

bool _fijado(const ordered_json& obj, const char* clave) {
    // On anything but an object find answers end(), so a list or a text gives false without
    // throwing.
    auto it = obj.find(clave);
    return it != obj.end() && _fijado(*it);
}

}  // namespace velarix
