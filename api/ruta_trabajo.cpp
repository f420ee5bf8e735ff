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
        const ordered_json& nit = _valor_de(o, "nit");
        const ordered_json& anio = _valor_de(o, "anio");
        const ordered_json& mes = _valor_de(o, "mes");
        if (accion == "guardar")
            return _json(_trab_guardar(nit, anio, mes, _valor_de(o, "contribuyente"),
                                       _valor_de(o, "trabajo")));
        if (accion == "leer") return _json(_trab_leer(nit, anio, mes));
        if (accion == "lista") return _json(_trab_lista());
        if (accion == "descartar") return _json(_trab_descartar(nit, anio, mes));
        return _accion_no_reconocida();
    } catch (...) {
        return _fallo_archivo_en_curso();
    }
}

}  // namespace velarix
