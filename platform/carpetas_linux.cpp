/*
 * Looks up environment variables, the home and data folders and the kind of a path, treating a
 * variable set to "" just like an unset one so that the next fallback is tried.
 */
#include "platform/carpetas.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace velarix {

std::string _variable_entorno(const char* nombre) {
    const char* v = std::getenv(nombre);
    return v ? std::string(v) : std::string();
}

std::string _carpeta_home() {
    std::string h = _variable_entorno("VELARIX_HOME");
    if (!h.empty()) return h;
    h = _variable_entorno("HOME");
    if (!h.empty()) return h;
    // The password database is asked only when neither variable gives a home; a user without an
    // entry there ends up with "/".
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::pair<std::string, bool> _raiz_datos() {
    std::string r = _variable_entorno("LOCALAPPDATA");
    if (r.empty()) r = _variable_entorno("APPDATA");
    if (!r.empty()) return {r, false};
    return {_carpeta_home() + "/.velarix", true};
}

bool _existe(const std::string& ruta) {
    struct stat st {};
    // stat follows links, so a link whose target is gone counts as not existing.
    return !ruta.empty() && ::stat(ruta.c_str(), &st) == 0;
}

bool _es_carpeta(const std::string& ruta) {
    struct stat st {};
    return !ruta.empty() && ::stat(ruta.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace velarix
