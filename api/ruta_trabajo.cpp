#include "api/ruta_trabajo.h"

#include <exception>
#include <utility>

#include "api/ruta_archivo.h"
#include "archive/trabajo_pendiente.h"
#include "engine/claves_json.h"
#include "engine/json_acotado.h"

namespace velarix {

namespace {

constexpr std::size_t BYTES_POR_CONTENEDOR = 32;

// A reply already written as JSON text, as _json would send it.
Respuesta texto_json(std::string texto) {
    Respuesta r;
    r.cuerpo = std::move(texto);
    r.cabeceras = {{"Content-Type", "application/json; charset=utf-8"},
                   {"Content-Length", std::to_string(r.cuerpo.size())}};
    return r;
}

}  // namespace

Respuesta ruta_trabajo(std::string cuerpo) {
    try {
        if (cuerpo.size() > MAX_TRABAJO_BYTES)
            return _json({{"ok", false},
                          {"mensaje", "El trabajo de este período ocupa más de " +
                                          std::to_string(MAX_TRABAJO_BYTES / (1024 * 1024)) +
                                          " MB y no se guardó en el disco: archive el período "
                                          "para conservarlo."}});
        // A list or map costs the parsed value tens of bytes whatever its text, so a body of
        // empty lists would cost many times its size: one per BYTES_POR_CONTENEDOR bytes is
        // far more than the page's records need and keeps the parse within a bound of its size.
        ordered_json pedido;
        if (cuerpo.empty())
            pedido = ordered_json::object();
        else if (!_parse_json_acotado(cuerpo, pedido, cuerpo.size() / BYTES_POR_CONTENEDOR + 64))
            return _json({{"ok", false},
                          {"mensaje",
                           "El trabajo de este período no se guardó en el disco: su contenido "
                           "no es el que la página envía."}});
        std::string().swap(cuerpo);
        const ordered_json& o = _objeto(pedido);
        const std::string accion = _accion_de(o);
        if (accion == "guardar") return _json(_trab_guardar(o));
        if (accion == "tramo") return _json(_trab_tramo(o));
        if (accion == "indice") return _json(_trab_indice(o));
        if (accion == "leer") return texto_json(_trab_leer(o));
        if (accion == "lista") return _json(_trab_lista(o));
        if (accion == "descartar") return _json(_trab_descartar(o));
        if (accion == "latido") return _json(_trab_latido(o));
        return _accion_no_reconocida();
    } catch (...) {
        return _fallo_archivo_en_curso();
    }
}

}  // namespace velarix
