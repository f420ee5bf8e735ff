// The application window: the engine's page in a browser of its own, with a private profile.
#pragma once
#include <string>
#include <vector>

namespace velarix {

// Downloads inside the home folder when it is a folder, else the home folder itself.
std::string _carpeta_descargas(const std::string& home);

// Makes profile/Default/Preferences send downloads to descargas without asking, keeping every
// other member. A file that does not read as JSON is replaced; one whose top level or whose
// "download" member is not an object is left as it is (false). False on any failure.
bool _preparar_perfil(const std::string& perfil, const std::string& descargas);

// The arguments the browser is started with (plus what this system needs, see
// _argumentos_navegador_sistema).
std::vector<std::string> _argumentos_ventana(const std::string& url, const std::string& perfil);

// Prepares the profile in the home folder and opens url in the application window, or in the
// default browser when no browser is found or it cannot be started. False when nothing could
// be opened: no graphical session, or neither program started.
bool _abrir_ventana_app(const std::string& url);

// What the console says when the window could not be opened: that it was not, and how to open
// the address by hand.
std::string _aviso_sin_ventana(const std::string& url);

}  // namespace velarix
