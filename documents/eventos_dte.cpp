/*
 * Tells contingency events from documents by the keys of the root object, and logs the file name
 * of such an event.
 */
#include "documents/eventos_dte.h"

#include "engine/claves_json.h"
#include "engine/fijado.h"
#include "engine/log.h"

namespace velarix {

bool _es_evento_contingencia(const nlohmann::ordered_json& obj) {
    if (!obj.is_object() || _clave(obj, "cuerpoDocumento") || _clave(obj, "resumen")) return false;
    const nlohmann::ordered_json* detalle = _clave(obj, "detalleDTE");
    // The list alone settles it, even when empty; without it, motivo must be an object with a set
    // contingency type or reason.
    if (detalle && detalle->is_array()) return true;
    const nlohmann::ordered_json* motivo = _clave(obj, "motivo");
    return motivo && motivo->is_object() &&
           (_fijado(_clave(*motivo, "tipoContingencia")) ||
            _fijado(_clave(*motivo, "motivoContingencia")));
}

void _anotar_evento_contingencia(const std::string& fn) {
    _log("  ⓘ Evento de contingencia (no es un documento, no se carga): " + fn);
}

}  // namespace velarix
