// The user's folders and the environment, as the engine needs them.
#pragma once
#include <string>

namespace velarix {

// The value of an environment variable; "" when it is unset.
std::string _variable_entorno(const char* nombre);

// The user's home folder: VELARIX_HOME when set (tests), else the system's idea of it.
std::string _carpeta_home();

// Something exists at the path (a file or a folder).
bool _existe(const std::string& ruta);

// The path is an existing folder.
bool _es_carpeta(const std::string& ruta);

}  // namespace velarix
