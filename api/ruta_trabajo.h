// POST /api/trabajo: the page's unarchived work of a period, kept on disk as it changes.
#pragma once
#include <string>

#include "api/respuesta.h"

namespace velarix {

// Body a JSON object with "accion": "guardar" (nit or perfil, anio, mes, contribuyente,
// trabajo, ventana), "tramo" (the same key, serie, tramo, docs, ventas), "indice" (the same
// key, serie, tramos, saldos, bandejaMH), "leer", "descartar" and "latido" (nit or perfil, anio,
// mes, ventana) or "lista" (ventana); see archive/trabajo_pendiente.h. A body that is not JSON, or
// holds more lists and maps than its size admits for the page's records (the parse stays within a
// bound of its size whatever its shape), is refused with a message that says it was not saved.
// Anything else answers
// {"ok": false, "mensaje": "Acción no reconocida."}. A body larger than MAX_TRABAJO_BYTES is
// refused unread. Every reply has status 200; a failure of the request as a whole answers
// {"ok": false, "mensaje": its text cut to 160 characters}.
Respuesta ruta_trabajo(std::string cuerpo);

}  // namespace velarix
