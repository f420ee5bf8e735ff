/*
 * Builds a request from its parts and derives path and query from the target. _ruta_de peels the
 * target in a fixed order: fragment, query, scheme, then host. Header look-ups compare through
 * _mismo_nombre, which lowers ASCII letters only and so does not depend on the locale.
 */
#include "api/peticion.h"

#include <cctype>

namespace velarix {

static char minuscula(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool _mismo_nombre(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (minuscula(a[i]) != minuscula(b[i])) return false;
    return true;
}

std::string Peticion::cabecera(std::string_view nombre) const {
    for (const auto& [k, v] : cabeceras)
        if (_mismo_nombre(k, nombre)) return v;
    return "";
}

// Tells an absent header from one with an empty value, which cabecera answers alike with "".
bool Peticion::tiene(std::string_view nombre) const {
    for (const auto& kv : cabeceras)
        if (_mismo_nombre(kv.first, nombre)) return true;
    return false;
}

static size_t largo_esquema(std::string_view d) {
    if (d.empty() || !std::isalpha(static_cast<unsigned char>(d[0]))) return 0;
    size_t i = 1;
    while (i < d.size() && (std::isalnum(static_cast<unsigned char>(d[i])) || d[i] == '+' ||
                            d[i] == '-' || d[i] == '.'))
        ++i;
    return i < d.size() && d[i] == ':' ? i + 1 : 0;
}

std::string _ruta_de(std::string_view d, std::string* consulta) {
    // The fragment goes first, so that a '?' behind the '#' is not taken for a query: "/a#b?c"
    // gives the path "/a" and no query.
    if (size_t f = d.find('#'); f != std::string_view::npos) d = d.substr(0, f);
    std::string_view q;
    if (size_t p = d.find('?'); p != std::string_view::npos) {
        q = d.substr(p + 1);
        d = d.substr(0, p);
    }
    d.remove_prefix(largo_esquema(d));
    if (d.substr(0, 2) == "//") {
        size_t fin = d.find('/', 2);
        d = fin == std::string_view::npos ? std::string_view() : d.substr(fin);
    }
    if (consulta) *consulta = std::string(q);
    return std::string(d);
}

Peticion _peticion(std::string metodo, std::string destino,
                   std::vector<std::pair<std::string, std::string>> cabeceras) {
    Peticion p;
    p.metodo = std::move(metodo);
    p.destino = std::move(destino);
    p.cabeceras = std::move(cabeceras);
    // Reads p.destino, because the parameter destino has already been moved from.
    p.ruta = _ruta_de(p.destino, &p.consulta);
    return p;
}

}  // namespace velarix
