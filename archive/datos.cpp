/*
 * Joins the per-user data path from the root the platform layer gives. One entry point creates the
 * folders on the way, the other only joins the names.
 */
#include "archive/datos.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/archivos.h"
#include "platform/carpetas.h"
#include "platform/oculto.h"

namespace velarix {

namespace fs = std::filesystem;

static std::pair<fs::path, bool> raiz_datos() {
    auto [raiz, propia] = _raiz_datos();
    return {fs::path(raiz), propia};
}

std::string _datos_base() {
    const auto [raiz, propia] = raiz_datos();
    const fs::path producto = raiz / "Velarix";
    const fs::path datos = producto / "Datos";
    std::error_code ec;
    // A root flagged `propia` is made private itself, once its parents exist; any other root is
    // created plainly and only the folders below it are restricted.
    if (propia) {
        fs::create_directories(raiz.parent_path(), ec);
        _crear_carpeta_privada(raiz.string());
    } else {
        fs::create_directories(raiz, ec);
    }
    // The inner folder is tried only after the outer one succeeded, and hiding waits for both.
    if (_crear_carpeta_privada(producto.string()) && _crear_carpeta_privada(datos.string()))
        _ocultar_carpeta(producto.string());
    return datos.string();
}

std::string _datos_ruta() { return (raiz_datos().first / "Velarix" / "Datos").string(); }

}  // namespace velarix
