/*
 * Turns the parts of a request into a folder inside the archive and hands out what lies there,
 * either one file's bytes or a ZIP of the whole tree. Both start from the same path builder, which
 * answers an empty string when the path would leave the archive, and both read the disk under the
 * archive's mutex. The tree walk takes no lock of its own, so its caller holds it.
 */
#include "archive/exportacion.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "archive/carpetas_archivo.h"
#include "archive/cerrojo.h"
#include "archive/nombres.h"
#include "engine/fijado.h"
#include "platform/archivos.h"

namespace velarix {

namespace fs = std::filesystem;

namespace {

// The file clock's time goes through the system clock to reach `time_t`; when it cannot be read,
// the present moment stands in so the file is still exported.
std::time_t fecha_de(const fs::path& p) {
    std::error_code ec;
    const auto t = fs::last_write_time(p, ec);
    if (ec) return std::time(nullptr);
    return std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            std::chrono::file_clock::to_sys(t)));
}

// `rel` is either empty or ends in "/", so names are made by plain joining; each recursion adds
// its folder's name and a new slash.
void recorrer(const fs::path& dir, const std::string& rel, std::vector<MiembroZip>& out) {
    std::error_code ec;
    std::vector<fs::path> archivos, carpetas;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (_es_temporal(it->path().filename().string())) continue;
        std::error_code ec2;
        // The type is that of the entry itself, not of a link's target: a link matches neither
        // branch, so the walk cannot loop or leave the tree through one.
        const fs::file_type t = it->symlink_status(ec2).type();
        if (t == fs::file_type::regular)
            archivos.push_back(it->path());
        else if (t == fs::file_type::directory)
            carpetas.push_back(it->path());
    }
    // An error while listing drops the whole folder, with the entries already gathered from it,
    // and leaves its siblings untouched.
    if (ec) return;
    for (const fs::path& a : archivos) {
        auto datos = _leer_archivo(a.string());
        if (!datos) continue;
        out.push_back({rel + a.filename().string(), std::move(*datos), fecha_de(a)});
    }
    for (const fs::path& c : carpetas) recorrer(c, rel + c.filename().string() + "/", out);
}

}  // namespace

std::string _arch_ruta_nivel(const ordered_json& contrib, const ordered_json& anio,
                             const ordered_json& mes, const ordered_json& sub,
                             const ordered_json& sub2) {
    fs::path p = _arch_base();
    // Stops at the first unset part: with a taxpayer and a month but no year, the result is the
    // taxpayer's folder and the month is ignored.
    for (const ordered_json* parte : {&contrib, &anio, &mes, &sub, &sub2}) {
        if (!_fijado(*parte)) break;
        p /= _arch_limpio(*parte, 90);
    }
    return _arch_dentro(p.string()) ? p.string() : std::string();
}

std::pair<std::string, std::string> _arch_archivo_suelto(
    const ordered_json& contrib, const ordered_json& anio, const ordered_json& mes,
    const ordered_json& sub, const ordered_json& nombre, const ordered_json& sub2) {
    const std::string nivel = _arch_ruta_nivel(contrib, anio, mes, sub, sub2);
    if (nivel.empty()) return {};
    const std::string limpio = _arch_limpio(nombre, 120);
    const fs::path p = fs::path(nivel) / limpio;
    // A save swaps the month whole under this lock: reading under it gives one save's file.
    std::lock_guard<std::mutex> cerrojo(_cerrojo_archivo());
    std::error_code ec;
    // The level passed the guard without the file name, so the full path is checked again once the
    // name is joined.
    if (!_arch_dentro(p.string()) || fs::symlink_status(p, ec).type() != fs::file_type::regular)
        return {};
    auto datos = _leer_archivo(p.string());
    if (!datos) return {};
    return {std::move(*datos), limpio};
}

std::vector<MiembroZip> _arch_miembros(const std::string& dir, const std::string& base,
                                       const std::string& prefijo) {
    std::vector<MiembroZip> out;
    // For dir "A/2025" and base "A" the names start with "2025/"; when both are the same folder
    // the relative path is "." and only the prefix is left.
    std::string rel = fs::path(dir).lexically_relative(base).generic_string();
    rel = rel == "." || rel.empty() ? prefijo : prefijo + rel + "/";
    recorrer(dir, rel, out);
    return out;
}

std::string _arch_zip(const ordered_json& contrib, const ordered_json& anio,
                      const ordered_json& mes, const ordered_json& sub, const ordered_json& sub2) {
    const std::string nivel = _arch_ruta_nivel(contrib, anio, mes, sub, sub2);
    std::error_code ec;
    if (nivel.empty() || fs::symlink_status(nivel, ec).type() != fs::file_type::directory)
        return "";
    const std::string raiz = _arch_base();
    // Without a taxpayer the level is the archive root, and names are taken relative to it. Any
    // other level is named from its parent, so the ZIP opens with the level's own folder.
    const bool es_raiz = !_fijado(contrib);
    const std::string base = es_raiz ? raiz : fs::path(nivel).parent_path().string();
    std::vector<MiembroZip> miembros;
    {
        // The level is read while no save can swap a month of it, so the ZIP never mixes
        // the files of two saves; it is packed once the lock is free again.
        std::lock_guard<std::mutex> cerrojo(_cerrojo_archivo());
        miembros = _arch_miembros(nivel, base);
    }
    return _zip_escribir(miembros);
}

}  // namespace velarix
