// Fuzzing the HTTP layer on arbitrary bytes: the request head read in pieces of a size the input
// chooses and read whole, the request built from it, the handler core's rules (method, origin,
// OPTIONS) and the reply text. The routes are not part of it: every GET gets the same answer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "api/lector_cabecera.h"
#include "api/manejador.h"
#include "api/rutas_get.h"

namespace velarix {
Respuesta do_GET(const Peticion&) { return _vacia(404); }
}  // namespace velarix

using namespace velarix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::size_t paso = data[0] % 97 + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t n = size - 1;

    LecturaCabecera a;
    EstadoCabecera ea = EstadoCabecera::falta;
    for (std::size_t i = 0; i < n && ea == EstadoCabecera::falta; i += paso)
        ea = _poner_bytes(a, bytes + i, std::min(paso, n - i));
    LecturaCabecera b;
    const EstadoCabecera eb = _poner_bytes(b, bytes, n);
    // How the bytes were split never changes what the head is.
    if (ea != eb) __builtin_trap();
    if (ea != EstadoCabecera::lista) return 0;
    if (a.largo_cabecera > a.recibido.size() || a.largo > CUERPO_MAXIMO) __builtin_trap();
    if (a.peticion.metodo != b.peticion.metodo || a.peticion.destino != b.peticion.destino ||
        a.peticion.cabeceras != b.peticion.cabeceras || a.largo != b.largo ||
        a.largo_cabecera != b.largo_cabecera)
        __builtin_trap();

    const Peticion& p = a.peticion;
    if (p.ruta.find('?') != std::string::npos || p.ruta.find('#') != std::string::npos)
        __builtin_trap();
    std::optional<Respuesta> r = _responder_cabeceras(p, 18765);
    if (!r) {
        // Only a POST that passes the origin rule goes on to have its body read.
        if (p.metodo != "POST" || !_origen_local(p, 18765)) __builtin_trap();
        r = _error_estandar(400, "Petición mal formada");
    }
    const std::string texto = _texto_respuesta(*r, 0, true);
    if (texto.rfind("HTTP/1.0 ", 0) != 0 || texto.find("\r\n\r\n") == std::string::npos)
        __builtin_trap();
    return 0;
}
