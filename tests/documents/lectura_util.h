// Shared steps of the reader's tests: read a text with the log cleared, and take the lines
// the reading wrote.
#pragma once
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "documents/lector_dte.h"
#include "engine/estado.h"
#include "tests/registro_prueba.h"

namespace velarix::prueba {

struct Lectura {
    ordered_json doc;
    std::vector<std::string> log;  // without the "[HH:MM:SS] " stamp
};

inline Lectura leer(std::string_view bytes, std::string_view fname = "f.json") {
    limpiar_log();
    Lectura r;
    r.doc = _parse_dte_json(bytes, fname);
    r.log = lineas_log();
    return r;
}

}  // namespace velarix::prueba
