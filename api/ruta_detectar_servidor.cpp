#include "api/ruta_detectar_servidor.h"

#include <cctype>
#include <exception>

#include "mail/deteccion_servidor.h"

namespace velarix {

Respuesta ruta_detectar_servidor(const std::string& cuerpo) {
    try {
        const ordered_json cuerpo_json = _cuerpo_json(cuerpo, true);
        const ordered_json& j = _objeto(cuerpo_json);
        std::string email;
        auto it = j.find("email");
        if (it != j.end() && !it->is_null()) {
            if (!it->is_string()) throw std::runtime_error("email no es un texto");
            email = it->get<std::string>();
        }
        std::size_t a = 0, b = email.size();
        while (a < b && std::isspace(static_cast<unsigned char>(email[a]))) ++a;
        while (b > a && std::isspace(static_cast<unsigned char>(email[b - 1]))) --b;
        return _json(_detectar_imap(email.substr(a, b - a)));
    } catch (const std::exception& e) {
        return _json({{"ok", false}, {"msg", std::string("Error: ") + e.what()}}, 500);
    }
}

}  // namespace velarix
