/*
 * Reads the secreto text from the request body and answers with what _proteger_secreto makes of
 * it; a failure while parsing or protecting becomes one of two fixed messages.
 */
#include "api/ruta_proteger_secreto.h"

#include "mail/secreto_protegido.h"

namespace velarix {

namespace {

Respuesta fallo(const char* mensaje) { return _json({{"ok", false}, {"mensaje", mensaje}}); }

}  // namespace

Respuesta ruta_proteger_secreto(const std::string& cuerpo) {
    std::string secreto;
    try {
        ordered_json j = _cuerpo_json(cuerpo, false);
        if (!j.is_object()) return fallo(FALTA_SECRETO);
        auto it = j.find("secreto");
        if (it == j.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
            return fallo(FALTA_SECRETO);
        secreto = it->get<std::string>();
    } catch (...) {
        // The exception's own text is dropped, since a JSON parser's message can quote part of the
        // body.
        return fallo(FALTA_SECRETO);
    }
    try {
        return _json({{"ok", true}, {"protegido", _proteger_secreto(secreto)}});
    } catch (...) {
        return fallo(NO_SE_PUDO_PROTEGER);
    }
}

}  // namespace velarix
