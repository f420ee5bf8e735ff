// POST /api/rescatar-json: a second reading, by the engine's tolerant reader, of JSON files
// that the page's own reader rejected.
#pragma once
#include <string>

#include "api/respuesta.h"

namespace velarix {

// Body {"archivos": [{"nombre", "texto"}, ...]} (empty counts as {}); the first 400 items are
// read. Answers {"resultados": [...]}, one item per file in order: {"ok": true, "archivo",
// "doc"} or {"ok": false, "archivo", "mensaje"}. A request that fails as a whole (body not a
// JSON object, archivos not a list, an item not an object) answers {"resultados": [],
// "error": its description cut to 200 characters}, status 200 either way. The body is taken
// over, and freed as soon as it has been parsed.
Respuesta ruta_rescatar_json(std::string cuerpo);

}  // namespace velarix
