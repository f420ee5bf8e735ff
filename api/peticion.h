// A request as the handler and the routes see it.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velarix {

struct Peticion {
    std::string metodo;                                          // as sent: "GET", "POST", ...
    std::string destino;                                         // the request target
    std::vector<std::pair<std::string, std::string>> cabeceras;  // in the order received
    std::string ruta;      // path part of the target: no query, no fragment, no scheme or host
    std::string consulta;  // the query without its "?"; "" when none
    // Reads the body by its Content-Length when a route asks for it (set by the server).
    std::function<std::string()> leer_cuerpo;

    std::string cuerpo() const { return leer_cuerpo ? leer_cuerpo() : std::string(); }

    // The first header of that name (compared without regard to case), "" when absent.
    std::string cabecera(std::string_view nombre) const;
    bool tiene(std::string_view nombre) const;
};

// Whether two names are equal but for the case of ASCII letters, as header names and host
// names compare; bytes outside ASCII must be equal.
bool _mismo_nombre(std::string_view a, std::string_view b);

// Splits a request target into its path and query, as a URL parser does: the fragment is
// dropped, and an absolute target ("http://host/p") keeps only its path.
std::string _ruta_de(std::string_view destino, std::string* consulta = nullptr);

// A request made of these parts, with its path and query worked out.
Peticion _peticion(std::string metodo, std::string destino,
                   std::vector<std::pair<std::string, std::string>> cabeceras);

}  // namespace velarix
