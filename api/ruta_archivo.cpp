#include "api/ruta_archivo.h"

#include <exception>

#include "archive/almacen.h"
#include "archive/declarados.h"
#include "archive/listado.h"
#include "archive/titular.h"
#include "engine/texto_valor.h"
#include "engine/fijado.h"
#include "engine/texto.h"
#include "engine/claves_json.h"

namespace velarix {

Respuesta _fallo_archivo(const char* texto) {
    return _json({{"ok", false}, {"mensaje", std::string(_primeros_caracteres(texto, 160))}});
}

Respuesta _fallo_archivo_en_curso() {
    try {
        throw;
    } catch (const std::exception& e) {
        return _fallo_archivo(e.what());
    } catch (...) {
        return _fallo_archivo("fallo inesperado");
    }
}

Respuesta ruta_archivo(const std::string& cuerpo) {
    try {
        const ordered_json pedido = _cuerpo_json(cuerpo, true);
        const ordered_json& o = _objeto(pedido);
        const std::string accion = _accion_de(o);
        const ordered_json& c = _valor_de(o, "contribuyente");
        const ordered_json& y = _valor_de(o, "anio");
        const ordered_json& m = _valor_de(o, "mes");
        // The taxpayer's NIT tells its folder from another taxpayer's of the same cleaned name.
        const std::string nit = _arch_nit(_valor_de(o, "nit"));
        if (accion == "guardar")
            return _json(_arch_guardar(c, y, m, _valor_de(o, "archivos"), nit));
        if (accion == "arbol") return _json(_arch_arbol());
        if (accion == "existe") return _json(_arch_existe(c, y, m, nit));
        if (accion == "abrir") return _json(_arch_abrir(_valor_de(o, "ruta")));
        if (accion == "sesion") return _json(_arch_sesion(c, y, m, nit));
        if (accion == "borrar") return _json(_arch_borrar(c, y, m, nit));
        if (accion == "declarados") return _json(_arch_declarados(c, nit));
        return _accion_no_reconocida();
    } catch (...) {
        return _fallo_archivo_en_curso();
    }
}

}  // namespace velarix
