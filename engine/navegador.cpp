/*
 * Probes candidate paths in a fixed order and returns the first that exists. Everything it
 * consults comes in through a BusquedaNavegador, so the same search runs on made-up variables and
 * folders, while _chromium_exe fills one from the real system on each call.
 */
#include "engine/navegador.h"

#include "platform/navegador.h"
#include "platform/carpetas.h"

namespace velarix {

namespace {

// Install folders relative to a program folder, as the Windows installers lay them out.
const char* const RELATIVAS[] = {
    "Microsoft/Edge/Application/msedge.exe",
    "Google/Chrome/Application/chrome.exe",
    "BraveSoftware/Brave-Browser/Application/brave.exe",
    "Vivaldi/Application/vivaldi.exe",
    "Chromium/Application/chrome.exe",
};

const char* const BASES[] = {"ProgramFiles", "ProgramFiles(x86)", "LOCALAPPDATA"};

}  // namespace

BusquedaNavegador _busqueda_navegador_sistema() {
    return {[](const char* n) { return _variable_entorno(n); }, _rutas_navegador_sistema(),
            _nombres_navegador_path(), _variable_entorno("PATH")};
}

std::string _chromium_exe_con(const BusquedaNavegador& b) {
    for (const char* var : BASES) {
        std::string base = b.entorno(var);
        // An unset variable must be skipped: with the slash added below, its candidates would
        // start at the root folder.
        if (base.empty()) continue;
        // RELATIVAS entries have no leading slash, so "D:/Apps" must become "D:/Apps/" first.
        if (base.back() != '/') base += '/';
        for (const char* rel : RELATIVAS)
            if (_existe(base + rel)) return base + rel;
    }
    for (const auto& r : b.rutas_sistema)
        if (_existe(r)) return r;
    for (const auto& n : b.nombres_path) {
        std::string r = _buscar_en_path(n, b.ruta_busqueda);
        if (!r.empty()) return r;
    }
    return "";
}

std::string _chromium_exe() { return _chromium_exe_con(_busqueda_navegador_sistema()); }

}  // namespace velarix
