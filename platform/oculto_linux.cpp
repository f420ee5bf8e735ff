#include "platform/oculto.h"

namespace velarix {

// The data folder lies in a dot folder of the home folder, or under LOCALAPPDATA or APPDATA
// when a user has set them: there is no attribute to set.
void _ocultar_carpeta(const std::string&) {}

}  // namespace velarix
