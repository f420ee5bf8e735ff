#include "archive/restos.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "archive/carpetas_archivo.h"
#include "archive/datos.h"
#include "archive/marca_restauracion.h"
#include "engine/log.h"
#include "platform/archivos.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

// Leftovers of dir and, in its real subfolders, of theirs; the depth is the archive's own
// (taxpayer, year, month, subfolder, kind), a little more is allowed.
std::size_t quitar_en(const fs::path& dir, int profundidad) {
    if (profundidad > 12) return 0;
    std::vector<fs::path> restos, carpetas;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code ec2;
        const fs::file_type t = it->symlink_status(ec2).type();
        if (_es_temporal(it->path().filename().string()))
            restos.push_back(it->path());
        else if (t == fs::file_type::directory)
            carpetas.push_back(it->path());
    }
    std::size_t n = 0;
    for (const fs::path& r : restos) {
        std::error_code ec2;
        if (fs::remove_all(r, ec2) > 0 && !ec2) ++n;
    }
    for (const fs::path& c : carpetas) n += quitar_en(c, profundidad + 1);
    return n;
}

}  // namespace

std::size_t _arch_quitar_restos() {
    std::size_t n = 0;
    try {
        n = quitar_en(_arch_base(), 0) + quitar_en(_resp_dir(), 11);
    } catch (...) {
        // What could not be looked at waits for the next start.
    }
    if (n > 0)
        _log("Se quitaron " + std::to_string(n) + (n == 1 ? " resto" : " restos") +
             " de un guardado, una copia o una restauración que no terminaron.");
    return n;
}

void _arch_al_arrancar() {
    // A first start has no data folder yet, and makes none.
    std::error_code ec;
    if (!fs::is_directory(_datos_ruta(), ec)) return;
    _arch_quitar_restos();
    if (const auto inicio = _marca_restauracion_inicio())
        _log("⚠ La restauración de una copia de seguridad" +
             (inicio->empty() ? std::string() : " empezada el " + *inicio) +
             " no terminó: el archivo puede tener archivos anteriores y restaurados mezclados. "
             "Vuelva a restaurar esa copia.");
}

}  // namespace velarix
