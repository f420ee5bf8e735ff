// Boost.Beast parses the head once it is complete; the body is read by the server, so that the
// origin rule runs before any body byte is read.
#include "api/lector_cabecera.h"

#include <utility>
#include <vector>

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>

#include "api/manejador.h"

namespace velarix {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;

// Parses a complete head (it ends with an empty line). falta when Beast still wants more, as
// for empty lines before the request line.
EstadoCabecera analizar(LecturaCabecera& l, std::size_t fin) {
    http::request_parser<http::empty_body> parser;
    parser.header_limit(LIMITE_CABECERA);
    parser.body_limit(CUERPO_MAXIMO);
    parser.eager(false);
    beast::error_code ec;
    try {
        std::size_t hecho = 0;
        while (hecho < fin && !parser.is_header_done()) {
            std::size_t n =
                parser.put(boost::asio::buffer(l.recibido.data() + hecho, fin - hecho), ec);
            hecho += n;
            if (ec || n == 0) break;
        }
    } catch (const std::exception&) {
        // Beast refuses a field it cannot store (a name or value past 64 KiB) by throwing.
        return EstadoCabecera::mal_formada;
    }
    if (ec == http::error::need_more) return EstadoCabecera::falta;
    // A length that is no whole number, or a body over the limit: dropped without a reply.
    if (ec == http::error::bad_content_length || ec == http::error::body_limit)
        return EstadoCabecera::sin_respuesta;
    if (ec || !parser.is_header_done()) return EstadoCabecera::mal_formada;

    const auto& h = parser.get();
    std::vector<std::pair<std::string, std::string>> cabeceras;
    for (const auto& campo : h)
        cabeceras.emplace_back(std::string(campo.name_string()), std::string(campo.value()));
    l.peticion =
        _peticion(std::string(h.method_string()), std::string(h.target()), std::move(cabeceras));
    const auto largo = parser.content_length();
    // A chunked body is not read: the route sees an empty body.
    l.troceado = parser.chunked();
    l.largo = largo.has_value() && !l.troceado ? *largo : 0;
    if (l.largo > CUERPO_MAXIMO) return EstadoCabecera::sin_respuesta;
    l.largo_cabecera = fin;
    return EstadoCabecera::lista;
}

}  // namespace

EstadoCabecera _poner_bytes(LecturaCabecera& l, const char* datos, std::size_t n) {
    l.recibido.append(datos, n);
    const std::string& r = l.recibido;
    for (std::size_t i = l.revisado; i < r.size(); ++i) {
        if (r[i] != '\n') {
            if (++l.linea >= LIMITE_LINEA) return EstadoCabecera::mal_formada;
            continue;
        }
        // An empty line ("\n" or "\r\n" right after the previous line) may end the head.
        const bool vacia = l.linea == 0 || (l.linea == 1 && r[i - 1] == '\r');
        l.linea = 0;
        if (!vacia) continue;
        l.revisado = i + 1;
        const EstadoCabecera e = analizar(l, i + 1);
        if (e != EstadoCabecera::falta) return e;
    }
    l.revisado = r.size();
    if (r.size() >= LIMITE_CABECERA) return EstadoCabecera::mal_formada;
    return EstadoCabecera::falta;
}

std::string_view _inicio_cuerpo(const LecturaCabecera& l) {
    return std::string_view(l.recibido).substr(l.largo_cabecera);
}

}  // namespace velarix
