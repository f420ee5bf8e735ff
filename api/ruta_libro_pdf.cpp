/*
 * Prints the HTML of a request to PDF, looking for a browser only once there is HTML to print.
 */
#include "api/ruta_libro_pdf.h"

#include <exception>

#include "engine/claves_json.h"
#include "engine/base64.h"
#include "engine/fijado.h"
#include "engine/navegador_impresion.h"
#include "engine/navegador.h"

namespace velarix {

Respuesta ruta_libro_pdf(const std::string& cuerpo) {
    try {
        const ordered_json pedido = _cuerpo_json(cuerpo, true);
        const ordered_json& o = _objeto(pedido);
        const ordered_json* html = _clave(o, "html");
        if (!_fijado(html)) return _json({{"ok", false}, {"error", "sin-html"}});
        // Reached by a value that is set but not text, such as 5, which is a faulty request and
        // gets the 500 reply.
        if (!html->is_string()) throw std::runtime_error("html no es un texto");
        const std::string exe = _chromium_exe();
        if (exe.empty()) return _json({{"ok", false}, {"error", "no-browser"}});
        const auto pdf = _imprimir_libro(html->get<std::string>(), exe);
        if (!pdf) return _json({{"ok", false}, {"error", "print-failed"}});
        // JSON text cannot carry the raw bytes of a PDF, hence base64.
        return _json({{"ok", true}, {"pdf", _b64_codificar(*pdf)}});
    } catch (const std::exception& e) {
        return _json({{"ok", false}, {"error", e.what()}}, 500);
    } catch (...) {
        return _json({{"ok", false}, {"error", "fallo inesperado"}}, 500);
    }
}

}  // namespace velarix
