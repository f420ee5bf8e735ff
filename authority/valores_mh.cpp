#include "authority/valores_mh.h"

#include "documents/texto_valor.h"

namespace velarix {

bool _valor_fijado_mh(const ordered_json& v) {
    if (v.is_null()) return false;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer()) return v.get<long long>() != 0;
    if (v.is_number_unsigned()) return v.get<unsigned long long>() != 0;
    if (v.is_number_float()) return v.get<double>() != 0.0;
    if (v.is_string()) return !v.get_ref<const std::string&>().empty();
    if (v.is_array() || v.is_object()) return !v.empty();
    return true;
}

bool _fijado_mh(const ordered_json& obj, const char* clave) {
    if (!obj.is_object()) return false;
    auto it = obj.find(clave);
    return it != obj.end() && _valor_fijado_mh(*it);
}

std::string _texto_mh(const ordered_json& v) {
    if (v.is_null()) return "";
    if (v.is_string()) return v.get<std::string>();
    return _texto_valor(v);
}

std::string _texto_fijado_mh(const ordered_json& obj, const char* clave) {
    return _fijado_mh(obj, clave) ? _texto_mh(obj[clave]) : std::string();
}

std::string _mayusculas_mh(std::string_view t) {
    std::string s(t);
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 'a' && c <= 'z') {
            s[i] = static_cast<char>(c - 32);
        } else if (c == 0xC3 && i + 1 < s.size()) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            if (d >= 0xA0 && d <= 0xBE && d != 0xB7) s[i + 1] = static_cast<char>(d - 0x20);
            ++i;
        }
    }
    return s;
}

}  // namespace velarix
