/*
 * Answers with a single archived file when "nombre" is set, and otherwise with a zip of the level
 * that the other fields choose. An empty result becomes an "ok": false message.
 */
#include "api/ruta_archivo_zip.h"

#include <exception>

#include "api/ruta_archivo.h"
#include "archive/exportacion.h"
#include "engine/claves_json.h"
#include "engine/base64.h"
#include "engine/fijado.h"

namespace velarix {

Respuesta ruta_archivo_zip(const std::string& cuerpo) {
    try {
        const ordered_json pedido = _cuerpo_json(cuerpo, true);
        const ordered_json& o = _objeto(pedido);
        const ordered_json &c = _valor_de(o, "contribuyente"), &y = _valor_de(o, "anio"),
                           &m = _valor_de(o, "mes"), &s = _valor_de(o, "sub"),
                           &s2 = _valor_de(o, "sub2"), &n = _valor_de(o, "nombre");
        // An empty "nombre" counts as unset and so leads to the zip.
        if (_fijado(n)) {
            // The name goes before s2 here; they have the same type, so a swap would still
            // compile.
            auto [datos, nombre] = _arch_archivo_suelto(c, y, m, s, n, s2);
            if (datos.empty())
                return _json({{"ok", false}, {"mensaje", "No se encontró ese archivo."}});
            // File bytes need not be valid UTF-8, which JSON text requires, hence the Base64.
            return _json({{"ok", true}, {"archivo", _b64_codificar(datos)}, {"nombre", nombre}});
        }
        const std::string zip = _arch_zip(c, y, m, s, s2);
        if (zip.empty())
            return _json({{"ok", false}, {"mensaje", "No hay nada guardado en ese nivel."}});
        return _json({{"ok", true}, {"zip", _b64_codificar(zip)}});
    } catch (...) {
        return _fallo_archivo_en_curso();
    }
}

}  // namespace velarix
