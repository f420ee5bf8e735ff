// Reading an unarchived copy back: which form a key's copy is kept in (the whole file of a
// single save or the pieces an index names) and the reply that carries it to the page. The
// caller holds the copy's lock around every call.
#pragma once
#include <string>

#include "archive/clave_trabajo.h"

namespace velarix {

// A real folder at ruta, never a link to one.
bool _trab_carpeta_propia(const std::string& ruta);

// Which of a key's copies "leer" and "lista" see: the whole file of a single save, or the
// pieces its index names. Both lie there only when the engine stopped between writing one
// and removing the other: the later write is the copy.
enum class FormaTrabajo { ninguna, entera, tramos };

FormaTrabajo _trab_forma(const std::string& dir, const ClaveTrabajo& c);

// The reply of "leer" for the key's copy in the folder dir, as JSON text (see _trab_leer).
std::string _trab_leer_copia(const std::string& dir, const ClaveTrabajo& c);

}  // namespace velarix
