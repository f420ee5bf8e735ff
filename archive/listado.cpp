/*
 * Walks the archive folder by folder and builds the JSON tree from what is on disk at that moment,
 * keeping nothing between calls. Every level reads its folder through the same sorted reader and
 * picks entries by type. One pair of counters per month is passed by reference down to each file,
 * so the month's totals come from the same walk that lists its files. No lock is taken here.
 */
#include "archive/listado.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "archive/carpetas_archivo.h"
#include "archive/titular.h"
#include "platform/archivos.h"

namespace velarix {

namespace fs = std::filesystem;

std::vector<EntradaArchivo> _arch_entradas(const fs::path& dir, bool descendente) {
    std::vector<EntradaArchivo> r;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string n = it->path().filename().string();
        if (_es_temporal(n)) continue;
        std::error_code ec2;
        // The type is the entry's own, not its target's, so a link matches neither the regular nor
        // the directory test of the callers.
        r.push_back({std::move(n), it->symlink_status(ec2).type()});
    }
    // An error halfway also ends the loop; the names read so far are dropped, so a partial listing
    // never passes for a whole one.
    if (ec) return {};
    std::sort(r.begin(), r.end(), [&](const EntradaArchivo& a, const EntradaArchivo& b) {
        return descendente ? b.nombre < a.nombre : a.nombre < b.nombre;
    });
    return r;
}

namespace {

std::uintmax_t tam(const fs::path& p) {
    std::error_code ec;
    const std::uintmax_t t = fs::file_size(p, ec);
    // On error file_size gives the largest uintmax_t, which would wrap the month's sum; the file
    // is still listed and counted, with size 0.
    return ec ? 0 : t;
}

ordered_json archivo(const fs::path& p, const std::string& nombre, std::uintmax_t& total,
                     std::uintmax_t& peso) {
    const std::uintmax_t t = tam(p);
    ++total;
    peso += t;
    return {{"nombre", nombre}, {"tam", t}};
}

ordered_json subcarpeta(const fs::path& dir, const char* nombre, std::uintmax_t& total,
                        std::uintmax_t& peso) {
    ordered_json archivos = ordered_json::array(), hijos = ordered_json::array();
    for (const EntradaArchivo& e : _arch_entradas(dir, false)) {
        const fs::path p = dir / e.nombre;
        if (e.tipo == fs::file_type::regular) {
            archivos.push_back(archivo(p, e.nombre, total, peso));
        } else if (e.tipo == fs::file_type::directory) {
            ordered_json propios = ordered_json::array();
            for (const EntradaArchivo& h : _arch_entradas(p, false))
                if (h.tipo == fs::file_type::regular)
                    propios.push_back(archivo(p / h.nombre, h.nombre, total, peso));
            // A child folder holding only deeper folders is left out, and their files are not
            // counted.
            if (!propios.empty()) hijos.push_back({{"nombre", e.nombre}, {"archivos", propios}});
        }
    }
    return {{"nombre", nombre}, {"archivos", archivos}, {"hijos", hijos}};
}

ordered_json mes(const fs::path& dir, const std::string& nombre) {
    std::uintmax_t total = 0, peso = 0;
    ordered_json subs = ordered_json::array();
    // A missing subfolder reads as empty, so each month still gets an entry for every name in
    // ARCHIVO_SUBS.
    for (const char* s : ARCHIVO_SUBS) subs.push_back(subcarpeta(dir / s, s, total, peso));
    return {{"mes", nombre}, {"subs", subs}, {"total", total}, {"peso", peso}};
}

}  // namespace

// Builds the month's full listing just to read its count, so both follow one rule.
std::uintmax_t _arch_archivos_mes(const fs::path& mes_dir) {
    return mes(mes_dir, "")["total"].get<std::uintmax_t>();
}

ordered_json _arch_arbol() {
    const fs::path raiz = _arch_base();
    ordered_json arbol = ordered_json::array();
    for (const EntradaArchivo& c : _arch_entradas(raiz, false)) {
        if (c.tipo != fs::file_type::directory) continue;
        ordered_json anios = ordered_json::array();
        for (const EntradaArchivo& a : _arch_entradas(raiz / c.nombre, true)) {
            if (a.tipo != fs::file_type::directory) continue;
            ordered_json meses = ordered_json::array();
            for (const EntradaArchivo& m : _arch_entradas(raiz / c.nombre / a.nombre, true))
                if (m.tipo == fs::file_type::directory)
                    meses.push_back(mes(raiz / c.nombre / a.nombre / m.nombre, m.nombre));
            // A month without files is kept; a year without months is not.
            if (!meses.empty()) anios.push_back({{"anio", a.nombre}, {"meses", meses}});
        }
        if (anios.empty()) continue;
        ordered_json entrada = {{"contribuyente", c.nombre}};
        // Folders written before they recorded their owner are listed without a NIT.
        const std::string nit = _arch_titular_de((raiz / c.nombre).string());
        if (!nit.empty()) entrada["nit"] = nit;
        entrada["anios"] = std::move(anios);
        arbol.push_back(std::move(entrada));
    }
    return {{"ok", true}, {"base", raiz.string()}, {"arbol", arbol}};
}

}  // namespace velarix
