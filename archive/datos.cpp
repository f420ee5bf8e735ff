#include "archive/datos.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/archivos.h"
#include "platform/carpetas.h"
#include "platform/oculto.h"

namespace velarix {

namespace fs = std::filesystem;

// The application-data root, and whether it is the engine's own dot folder in the home folder.
static std::pair<fs::path, bool> raiz_datos() {
    std::string r = _variable_entorno("LOCALAPPDATA");
    if (r.empty()) r = _variable_entorno("APPDATA");
    if (!r.empty()) return {fs::path(r), false};
    return {fs::path(_carpeta_home()) / ".velarix", true};
}

std::string _datos_base() {
    const auto [raiz, propia] = raiz_datos();
    const fs::path producto = raiz / "Velarix";
    const fs::path datos = producto / "Datos";
    std::error_code ec;
    if (propia) {
        fs::create_directories(raiz.parent_path(), ec);
        _crear_carpeta_privada(raiz.string());
    } else {
        fs::create_directories(raiz, ec);
    }
    if (_crear_carpeta_privada(producto.string()) && _crear_carpeta_privada(datos.string()))
        _ocultar_carpeta(producto.string());
    return datos.string();
}

std::string _datos_ruta() { return (raiz_datos().first / "Velarix" / "Datos").string(); }

}  // namespace velarix
