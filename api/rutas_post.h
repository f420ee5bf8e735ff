// The POST half of the local API: the body is read whole by its Content-Length before the
// path is looked up; the first row whose path is equal answers.
#pragma once
#include <string>
#include <string_view>

#include "api/peticion.h"
#include "api/respuesta.h"

namespace velarix {

// A route that takes the body over, to free it as soon as it has been read.
using RutaPostPropia = Respuesta (*)(std::string cuerpo);

struct FilaPost {
    std::string_view ruta;
    RutaPost ruta_post;
    RutaPostPropia ruta_propia = nullptr;  // in place of ruta_post when set
};

// The POST router over a body already read; 404 with no body for a path that names no route.
Respuesta do_POST(const Peticion& p, std::string cuerpo);

// The close notice: sets cierre_pedido to now; the body is ignored.
Respuesta _ruta_cerrar_ventana_post(const std::string& cuerpo);

// The hand-over: answers {"ok": true}; once that reply is written the process ends 0.2 s later.
Respuesta _ruta_quit(const std::string& cuerpo);

}  // namespace velarix
