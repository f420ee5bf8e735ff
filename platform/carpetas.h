// The user's folders and the environment, as the engine needs them.
#pragma once
#include <string>
#include <utility>

namespace velarix {

// The value of an environment variable; "" when it is unset.
std::string _variable_entorno(const char* nombre);

// The user's home folder: VELARIX_HOME when set (tests), else the system's idea of it.
std::string _carpeta_home();

// The application-data root (LOCALAPPDATA, else APPDATA, else the engine's own dot folder in
// the home folder), and whether it is that dot folder, which the engine creates private.
std::pair<std::string, bool> _raiz_datos();

// Something exists at the path (a file or a folder).
bool _existe(const std::string& ruta);

// The path is an existing folder.
bool _es_carpeta(const std::string& ruta);

}  // namespace velarix
