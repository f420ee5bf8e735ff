// A text member of a JSON object found where it lies in the raw text, so that a body of tens
// of megabytes that carries one file is read without a parsed copy of that file's text.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velarix {

// The raw characters of a JSON string, between its quotes: [ini, fin).
struct TramoJson {
    std::size_t ini = 0, fin = 0;
};

struct MiembrosTexto {
    std::vector<TramoJson> tramos;  // every top-level member of the name whose value is a text
    bool ultimo_es_texto = false;   // the last member of the name (the one a parser keeps) is
};

// The top-level members named `clave` (keys compared with their escapes read) of the JSON
// object `json`. Nothing when the text is not one object as far as the walk can tell: the
// caller then parses it whole, and the parser says what is wrong.
std::optional<MiembrosTexto> _miembros_texto(std::string_view json, std::string_view clave);

// The JSON text with the characters of each span left out: those members become "".
std::string _sin_tramos(std::string_view json, const std::vector<TramoJson>& tramos);

// Reads the escapes of the JSON string `texto`[ini, fin) and leaves its characters at the
// start of `texto`, resized to them: never more than the text already held. False for an
// escape JSON does not know (texto then spoiled).
bool _texto_json_al_frente(std::string& texto, std::size_t ini, std::size_t fin);

}  // namespace velarix
