// Finding a browser of the Chromium family (for the application window and for printing).
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace velarix {

// Where the search looks, so that a test can say it.
struct BusquedaNavegador {
    std::function<std::string(const char*)> entorno;  // an environment variable, "" when unset
    std::vector<std::string> rutas_sistema;           // the system's usual locations, in order
    std::vector<std::string> nombres_path;            // names looked up on the search path
    std::string ruta_busqueda;                        // the PATH value
};

// The search as this system does it.
BusquedaNavegador _busqueda_navegador_sistema();

// The full path of the first browser found, or "". Keeps no state: each call looks again.
// Order: under ProgramFiles, ProgramFiles(x86) and LOCALAPPDATA (base folder first, then
// Edge, Chrome, Brave, Vivaldi, Chromium), then the system's usual locations, then the path.
std::string _chromium_exe_con(const BusquedaNavegador& b);

std::string _chromium_exe();

}  // namespace velarix
