// The hidden attribute of a folder, where the system has one.
#pragma once
#include <string>

namespace velarix {

// Marks the folder hidden (and clears its other settable attributes). On Linux a name that
// begins with a dot is what hides a folder, so this does nothing there. Reports nothing.
void _ocultar_carpeta(const std::string& ruta);

}  // namespace velarix
