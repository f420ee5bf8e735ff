/*
 * Hands each archive action to its function and sends the result back as JSON. The request's
 * common fields are looked up before the action is compared, but a refused NIT matters only to
 * actions that go through con_nit, so "arbol" and "abrir" still work without one. An exception
 * from the parsing, the look-ups or the action itself ends in the one catch, which answers through
 * _fallo_archivo_en_curso.
 */
#include "api/ruta_archivo.h"

#include <exception>
#include <optional>

#include "archive/almacen.h"
#include "archive/declarados.h"
#include "archive/listado.h"
#include "archive/nit.h"
#include "engine/texto_valor.h"
#include "engine/fijado.h"
#include "engine/texto.h"
#include "engine/claves_json.h"

namespace velarix {

namespace {

constexpr const char* NIT_INVALIDO =
    "El NIT del perfil no es un NIT: lleva más de 20 dígitos, o no es un texto. Corríjalo en "
    "Config → Perfiles de Cliente (14 dígitos, o 9 si es un DUI). El archivo quedó como estaba.";

}  // namespace

Respuesta _fallo_archivo(const char* texto) {
    return _json({{"ok", false}, {"mensaje", std::string(_primeros_caracteres(texto, 160))}});
}

Respuesta _fallo_archivo_en_curso() {
    try {
        // Rethrows the exception in hand to learn its type. With none being handled, a bare throw
        // would end the process through std::terminate.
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
        // o refers into pedido, which therefore has to live until the action has finished.
        const ordered_json& o = _objeto(pedido);
        const std::string accion = _accion_de(o);
        const ordered_json& c = _valor_de(o, "contribuyente");
        const ordered_json& y = _valor_de(o, "anio");
        const ordered_json& m = _valor_de(o, "mes");
        // The taxpayer's NIT finds its folders, whatever they are called, and tells them from
        // another taxpayer's of the same cleaned name; a value that is no NIT is refused.
        const std::optional<std::string> nit = _nit_digitos(_valor_de(o, "nit"));
        // Calls the action only when nit holds a value, so a refused NIT answers before any
        // archive function of that action runs. The auto parameter lets each lambda be passed as
        // it is.
        const auto con_nit = [&](auto accion_con_nit) {
            return nit ? _json(accion_con_nit(*nit))
                       : _json({{"ok", false}, {"mensaje", NIT_INVALIDO}});
        };
        if (accion == "guardar")
            return con_nit([&](const std::string& n) {
                return _arch_guardar(c, y, m, _valor_de(o, "archivos"), n);
            });
        if (accion == "arbol") return _json(_arch_arbol());
        if (accion == "existe")
            return con_nit([&](const std::string& n) { return _arch_existe(c, y, m, n); });
        if (accion == "abrir") return _json(_arch_abrir(_valor_de(o, "ruta")));
        if (accion == "sesion")
            return con_nit([&](const std::string& n) { return _arch_sesion(c, y, m, n); });
        if (accion == "borrar")
            return con_nit([&](const std::string& n) { return _arch_borrar(c, y, m, n); });
        // Concerns the taxpayer as a whole: unlike the other actions with a NIT, it passes on
        // neither year nor month.
        if (accion == "declarados")
            return con_nit([&](const std::string& n) { return _arch_declarados(c, n); });
        return _accion_no_reconocida();
    } catch (...) {
        return _fallo_archivo_en_curso();
    }
}

}  // namespace velarix
