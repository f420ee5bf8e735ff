// The per-user data folder: the archive, the backups and whatever else the engine keeps on disk
// for the user live under it.
#pragma once
#include <string>

namespace velarix {

// LOCALAPPDATA, else APPDATA, else ".velarix" in the home folder; then "Velarix" (hidden where
// the system has the attribute) and "Datos", both made readable by the user only. Every call
// reads the environment again and makes sure of the folders; the path is answered even when
// it could not be created.
std::string _datos_base();

// The same path, with nothing created: for a look at what is there already.
std::string _datos_ruta();

}  // namespace velarix
