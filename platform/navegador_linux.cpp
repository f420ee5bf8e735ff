/*
 * Finds and starts outside programs on Linux: browsers, the folder opener and the default URL
 * handler. Launches go through one helper that starts the child and leaves a detached thread to
 * reap it, so a true result says only that the child was started, not that it did its work.
 * Opening a folder first resolves the opener to an executable path, so a missing opener and a
 * failed start are reported as different outcomes.
 */
#include "platform/navegador.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/carpetas.h"
#include "platform/subprocesos.h"

namespace velarix {

const std::vector<std::string>& _rutas_navegador_sistema() {
    static const std::vector<std::string> v = {
        "/usr/bin/microsoft-edge",   "/usr/bin/microsoft-edge-stable",
        "/usr/bin/google-chrome",    "/usr/bin/google-chrome-stable",
        "/usr/bin/brave-browser",    "/usr/bin/vivaldi",
        "/usr/bin/vivaldi-stable",   "/usr/bin/chromium",
        "/usr/bin/chromium-browser", "/snap/bin/chromium",
    };
    return v;
}

const std::vector<std::string>& _nombres_navegador_path() {
    static const std::vector<std::string> v = {"microsoft-edge", "google-chrome", "chromium",
                                               "chromium-browser"};
    return v;
}

// stat follows symbolic links, so a link to a program passes. The regular-file test is needed
// because X_OK on a directory only means that it can be entered.
static bool ejecutable(const std::string& ruta) {
    struct stat st {};
    return ::stat(ruta.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(ruta.c_str(), X_OK) == 0;
}

std::string _buscar_en_path(const std::string& nombre, const std::string& ruta_busqueda) {
    // A name with a slash is already a path and is not looked up.
    if (nombre.empty() || nombre.find('/') != std::string::npos) return "";
    size_t pos = 0;
    // For "/usr/bin:/bin" the entries start at 0 and 9, and the next pos, 14, is past the size of
    // 13 and ends the loop. An empty list gives one pass with an empty entry.
    while (pos <= ruta_busqueda.size()) {
        size_t fin = ruta_busqueda.find(':', pos);
        if (fin == std::string::npos) fin = ruta_busqueda.size();
        std::string dir = ruta_busqueda.substr(pos, fin - pos);
        // An empty PATH entry traditionally means the current directory; skipping it keeps the
        // working directory out of the search.
        if (!dir.empty()) {
            std::string c = dir + (dir.back() == '/' ? "" : "/") + nombre;
            if (ejecutable(c)) return c;
        }
        pos = fin + 1;
    }
    return "";
}

static bool lanzar(const std::string& exe, const std::vector<std::string>& argumentos,
                   bool buscar) {
    const long hijo = _iniciar_hijo(exe, argumentos, {.buscar_en_path = buscar});
    if (hijo < 0) return false;
    // The engine never looks at the child again; this thread only keeps it from lingering.
    std::thread([pid = static_cast<pid_t>(hijo)] {
        // A signal can interrupt the wait, so EINTR repeats it; any other result ends the thread.
        int estado = 0;
        while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool _lanzar_programa(const std::string& exe, const std::vector<std::string>& argumentos) {
    return lanzar(exe, argumentos, false);
}

std::vector<std::string> _argumentos_navegador_sistema() {
    // Chromium-based browsers refuse to start as root with their sandbox on, so only effective
    // user id 0 gets this flag.
    if (::geteuid() == 0) return {"--no-sandbox"};
    return {};
}

std::string _abridor_de_carpetas() {
    std::string a = _variable_entorno("VELARIX_ABRIDOR");
    return a.empty() ? "xdg-open" : a;
}

std::string _ruta_abridor_de_carpetas() {
    const std::string a = _abridor_de_carpetas();
    // A value with a slash is checked as it stands; a bare name is searched in PATH.
    if (a.find('/') != std::string::npos) return ejecutable(a) ? a : "";
    return _buscar_en_path(a, _variable_entorno("PATH"));
}

bool _hay_pantalla() {
    return !_variable_entorno("DISPLAY").empty() || !_variable_entorno("WAYLAND_DISPLAY").empty();
}

bool _abrir_url_por_defecto(const std::string& url) { return lanzar("xdg-open", {url}, true); }

AperturaCarpeta _abrir_carpeta_en_sistema(const std::string& ruta) {
    const std::string exe = _ruta_abridor_de_carpetas();
    if (exe.empty()) return AperturaCarpeta::sin_abridor;
    if (!_lanzar_programa(exe, {ruta})) return AperturaCarpeta::no_iniciada;
    return AperturaCarpeta::iniciada;
}

}  // namespace velarix
