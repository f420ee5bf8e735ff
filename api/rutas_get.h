// The GET half of the local API: the page, its libraries, the keep-alive routes, the download
// status and the document list, and the routes other areas add to the table.
#pragma once
#include <functional>
#include <string_view>

#include "api/peticion.h"
#include "api/respuesta.h"

namespace velarix {

// The GET router: the first row of the table that matches the path answers; a path that
// matches none gets 404 with no body.
Respuesta do_GET(const Peticion& p);

// How a row of the table matches a path.
enum class Coincide { exacta, prefijo };

struct FilaGet {
    Coincide modo;
    std::string_view ruta;
    std::string_view excepto;  // a prefix row does not take this exact path
    std::function<Respuesta(const Peticion&)> ruta_get;
};

// A route written over the path alone.
std::function<Respuesta(const Peticion&)> por_ruta(Respuesta (*f)(const std::string&));

// The twelve month options that replace ">MESES<" in the page, in month order.
const std::string& _opciones_meses();

// The routes of this file.
Respuesta _ruta_pagina(const Peticion& p);
Respuesta _ruta_libreria(const Peticion& p);
Respuesta _ruta_iconos(const Peticion& p);
Respuesta _ruta_cerrar_ventana_get(const Peticion& p);
Respuesta _ruta_ping(const Peticion& p);
Respuesta _ruta_status(const Peticion& p);
Respuesta _ruta_docs(const Peticion& p);

}  // namespace velarix
