#include "archive/marca_restauracion.h"

#include <filesystem>
#include <system_error>

#include "archive/datos.h"
#include "engine/hora.h"
#include "engine/json_acotado.h"
#include "engine/json_texto.h"
#include "platform/archivos.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

// Beside the archive root, never inside it: no backup carries it and no listing shows it.
std::string ruta_marca() {
    return (fs::path(_datos_base()) / "restauracion-en-curso.json").string();
}

}  // namespace

bool _marca_restauracion_poner(std::size_t archivos) {
    const ordered_json m = {{"inicio", _hora_local("%Y-%m-%d %H:%M")}, {"archivos", archivos}};
    return _escribir_archivo_atomico(ruta_marca(), _texto_json(m));
}

void _marca_restauracion_quitar() {
    std::error_code ec;
    fs::remove(ruta_marca(), ec);
}

std::optional<std::string> _marca_restauracion_inicio() {
    const std::string ruta = ruta_marca();
    std::error_code ec;
    if (fs::symlink_status(ruta, ec).type() != fs::file_type::regular) return std::nullopt;
    const auto texto = _leer_archivo(ruta);
    ordered_json m;
    // A mark cut short itself still says that a restore did not end.
    if (!texto || texto->size() > 4096 || !_parse_json(*texto, m) || !m.is_object() ||
        !m.contains("inicio") || !m["inicio"].is_string())
        return std::string();
    return m["inicio"].get<std::string>();
}

}  // namespace velarix
