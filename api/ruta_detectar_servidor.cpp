/*
 * Takes the address from the request, trims it and hands it to _detectar_imap, whose result is the
 * reply.
 */
#include "api/ruta_detectar_servidor.h"

#include <exception>

#include "engine/texto.h"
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
        // A missing address is not refused here: it goes on as "" and the detection decides what
        // to answer.
        return _json(_detectar_imap(std::string(_recortar(email))));
    } catch (const std::exception& e) {
        return _json({{"ok", false}, {"msg", std::string("Error: ") + e.what()}}, 500);
    }
}

}  // namespace velarix
