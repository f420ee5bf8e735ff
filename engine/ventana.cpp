/*
 * Opens the engine's page in a Chromium-style app window and falls back to the default browser.
 * _abrir_ventana_app first checks for a display, then writes the download settings into a profile
 * under the home folder, and only then starts the browser with that profile. Failures come back as
 * false rather than as exceptions, so the caller can show _aviso_sin_ventana instead.
 */
#include "engine/ventana.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/json_acotado.h"
#include "engine/navegador.h"
#include "engine/json_texto.h"
#include "platform/navegador.h"
#include "platform/archivos.h"
#include "platform/carpetas.h"

namespace velarix {

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

std::string _carpeta_descargas(const std::string& home) {
    std::string d = (fs::path(home) / "Downloads").string();
    return _es_carpeta(d) ? d : home;
}

static ordered_json leer_preferencias(const fs::path& archivo) {
    const auto texto = _leer_archivo(archivo.string());
    ordered_json v;
    // A file that cannot be read or parsed becomes an empty object, so it will be replaced. Valid
    // JSON of another kind, such as an array, is returned as it is and makes _preparar_perfil
    // refuse.
    return texto && _parse_json(*texto, v) ? v : ordered_json::object();
}

bool _preparar_perfil(const std::string& perfil, const std::string& descargas) {
    try {
        const fs::path dir = fs::path(perfil) / "Default";
        fs::create_directories(dir);
        const fs::path archivo = dir / "Preferences";
        ordered_json prefs =
            _existe(archivo.string()) ? leer_preferencias(archivo) : ordered_json::object();
        if (!prefs.is_object()) return false;
        if (!prefs.contains("download")) prefs["download"] = ordered_json::object();
        // A reference into prefs, so the two settings below land in the document that is written
        // out while its other members stay.
        ordered_json& d = prefs["download"];
        if (!d.is_object()) return false;
        d["default_directory"] = descargas;
        d["prompt_for_download"] = false;
        // Written beside and moved into place, so a failed write never leaves half a file.
        const fs::path tmp = dir / "Preferences.velarix-tmp";
        {
            std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
            o << _texto_json(prefs);
            // Flushing here brings a write error, such as a full disk, to light before the old
            // file is replaced. The block then closes the stream, since Windows may refuse to move
            // a file that is still open. A leftover temporary file is truncated on the next run.
            if (!o.flush()) return false;
        }
        fs::rename(tmp, archivo);
        return true;
    } catch (...) {
        return false;
    }
}

std::vector<std::string> _argumentos_ventana(const std::string& url, const std::string& perfil) {
    // --user-data-dir points the browser at the prepared profile, apart from the user's own;
    // without it the download settings would not be read.
    std::vector<std::string> a = {"--app=" + url, "--user-data-dir=" + perfil, "--no-first-run",
                                  "--no-default-browser-check", "--window-size=1280,840"};
    for (auto& extra : _argumentos_navegador_sistema()) a.push_back(extra);
    return a;
}

bool _abrir_ventana_app(const std::string& url) {
    try {
        // Without a graphical session a browser only prints its own errors and the user is
        // left waiting for a window that never comes.
        if (!_hay_pantalla()) return false;
        const std::string home = _carpeta_home();
        const std::string perfil = (fs::path(home) / ".velarix_web").string();
        // The result is ignored on purpose: if the profile cannot be prepared, the window can
        // still open, just without these download settings.
        _preparar_perfil(perfil, _carpeta_descargas(home));
        const std::string exe = _chromium_exe();
        // An empty path means no browser was found; that and a failed start both lead to the
        // default browser, which does not use this profile.
        if (!exe.empty() && _lanzar_programa(exe, _argumentos_ventana(url, perfil))) return true;
        return _abrir_url_por_defecto(url);
    } catch (...) {
        // The window is a convenience: no failure reaches the engine.
        return false;
    }
}

std::string _aviso_sin_ventana(const std::string& url) {
    return "  No se pudo abrir la ventana de Velarix: este equipo no tiene una pantalla gráfica "
           "disponible, o no se pudo iniciar ningún navegador.\n"
           "  Velarix sigue en marcha. Abra a mano esta dirección en un navegador de este mismo "
           "equipo:\n\n    " +
           url + "\n\n";
}

}  // namespace velarix
