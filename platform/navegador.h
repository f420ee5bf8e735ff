// Starting programs and the user's default browser.
#pragma once
#include <string>
#include <vector>

namespace velarix {

// Where browsers of the Chromium family usually live on this system, in the order they are
// preferred (Edge, Chrome, Brave, Vivaldi, Chromium).
const std::vector<std::string>& _rutas_navegador_sistema();

// Program names looked up on the search path when no usual location holds a browser.
const std::vector<std::string>& _nombres_navegador_path();

// The first executable file called nombre in the folders of ruta_busqueda (a PATH value);
// "" when none.
std::string _buscar_en_path(const std::string& nombre, const std::string& ruta_busqueda);

// Starts exe with exactly these arguments (no shell), without waiting; the child is reaped in
// the background. False when it could not be started.
bool _lanzar_programa(const std::string& exe, const std::vector<std::string>& argumentos);

// Switches this system needs for a browser to start at all: Chromium refuses to run as root
// unless its sandbox is turned off.
std::vector<std::string> _argumentos_navegador_sistema();

// The program that shows a folder to the user: VELARIX_ABRIDOR when set (tests: a stand-in that
// notes the folder it is given), else the system's opener of folders (xdg-open; explorer on
// Windows).
std::string _abridor_de_carpetas();

// The executable of that program: a name with a "/" as it is, any other looked up on PATH;
// "" when there is none.
std::string _ruta_abridor_de_carpetas();

// Whether a graphical session is there for a window to open on (on Linux an X or Wayland
// display named in the environment; Windows always has its desktop).
bool _hay_pantalla();

// Opens the address in the user's default browser; false when that could not be started.
bool _abrir_url_por_defecto(const std::string& url);

// Shows the folder (an absolute path, given to the opener as its one argument, no shell) in the
// user's file manager through _abridor_de_carpetas: started, no such program, or it did not start.
enum class AperturaCarpeta { iniciada, sin_abridor, no_iniciada };
AperturaCarpeta _abrir_carpeta_en_sistema(const std::string& ruta);

}  // namespace velarix
