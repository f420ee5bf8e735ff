// The request head read from the bytes of a connection as they arrive, apart from the socket,
// so that its rules hold (and are tested) on bytes alone.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "api/peticion.h"

namespace velarix {

// Largest request head, and largest line in it (request line or one header): a longer one is
// a malformed request.
constexpr std::size_t LIMITE_CABECERA = 1 << 20;
constexpr std::size_t LIMITE_LINEA = 64 * 1024;

enum class EstadoCabecera {
    falta,          // the head is not complete yet
    lista,          // the head is complete: the request and its body length are known
    sin_respuesta,  // the connection ends without a reply (no request, a bad or too large length)
    mal_formada,    // the handler core's 400
};

struct LecturaCabecera {
    std::string recibido;            // every byte received so far
    std::size_t revisado = 0;        // bytes of recibido already searched for the end of the head
    std::size_t linea = 0;           // bytes of the line being received
    Peticion peticion;               // once lista
    unsigned long long largo = 0;    // once lista: the body bytes to read (Content-Length)
    bool troceado = false;           // once lista: the body comes in chunks, which are not read
    std::size_t largo_cabecera = 0;  // once lista: bytes of recibido that are the head
};

// Adds n received bytes and judges the head so far.
EstadoCabecera _poner_bytes(LecturaCabecera& l, const char* datos, std::size_t n);

// The bytes received past the head: the start of the body.
std::string_view _inicio_cuerpo(const LecturaCabecera& l);

}  // namespace velarix
