#include "api/ruta_trabajo.h"

#include <exception>
#include <utility>

#include "api/ruta_archivo.h"
#include "archive/trabajo_pendiente.h"
#include "engine/claves_json.h"

namespace velarix {

Respuesta ruta_trabajo(std::string cuerpo) {
    try {
        if (cuerpo.size() > MAX_TRABAJO_BYTES)
            return _json({{"ok", false},
                          {"mensaje", "El trabajo de este período ocupa más de " +
                                          std::to_string(MAX_TRABAJO_BYTES / (1024 * 1024)) +
                                          " MB y no se guardó en el disco: archive el período "
                                          "para conservarlo."}});
        ordered_json pedido = _cuerpo_json(cuerpo, true);
        std::string().swap(cuerpo);
        const ordered_json& o = _objeto(pedido);
        const std::string accion = _accion_de(o);
        if (accion == "guardar") return _json(_trab_guardar(o));
        if (accion == "leer") return _json(_trab_leer(o));
        if (accion == "lista") return _json(_trab_lista(o));
        if (accion == "descartar") return _json(_trab_descartar(o));
        if (accion == "latido") return _json(_trab_latido(o));
        return _accion_no_reconocida();
    } catch (...) {
        return _fallo_archivo_en_curso();
    }
}

}  // namespace velarix
