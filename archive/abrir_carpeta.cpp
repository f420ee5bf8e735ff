/*
 * Makes sure a folder exists, turns its path into an absolute one and asks the platform layer to
 * show it. Each outcome becomes a JSON answer carrying the path as the caller gave it, with a
 * message cut to 120 characters on failure.
 */
#include "archive/abrir_carpeta.h"

#include <filesystem>
#include <system_error>

#include "engine/texto_valor.h"
#include "engine/fijado.h"
#include "engine/texto.h"
#include "platform/carpetas.h"
#include "platform/navegador.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

ordered_json fallo(const std::string& mensaje, const std::string& ruta) {
    return ordered_json{{"ok", false},
                        {"mensaje", std::string(_primeros_caracteres(mensaje, 120))},
                        {"carpeta", ruta}};
}

}  // namespace

ordered_json _abrir_carpeta(const std::string& ruta) {
    std::error_code ec;
    // The error of this call is not looked at: the directory test below decides, and it also
    // covers a path that names a file.
    if (!ruta.empty()) fs::create_directories(ruta, ec);
    if (ruta.empty() || !fs::is_directory(ruta, ec))
        return fallo("La carpeta todavía no existe.", ruta);
    // An absolute path in normal form: never read as an option by the opener.
    fs::path normal = fs::absolute(ruta, ec).lexically_normal();
    if (ec) return fallo(ec.message(), ruta);
    std::string arg = normal.string();
    // "/a/b/" becomes "/a/b"; the size test keeps the root "/" from turning empty.
    if (arg.size() > 1 && arg.back() == '/') arg.pop_back();
    const std::string abridor = _abridor_de_carpetas();
    switch (_abrir_carpeta_en_sistema(arg)) {
        case AperturaCarpeta::sin_abridor:
            return fallo("No se encontró el programa " + abridor + " para mostrar la carpeta.",
                         ruta);
        case AperturaCarpeta::no_iniciada:
            return fallo("No se pudo iniciar " + abridor + ".", ruta);
        case AperturaCarpeta::iniciada:
            break;
    }
    return ordered_json{{"ok", true}, {"carpeta", ruta}};
}

}  // namespace velarix
