/*
 * Checks that the reader of HTTP heads reaches the same state however the bytes arrive. A table of
 * raw requests is fed to _poner_bytes in one piece and then byte by byte, with a fresh
 * LecturaCabecera for both runs because that object carries the reading from one call to the next.
 * Another test takes the request fields, the body length and the first body bytes out of the
 * reader once the state is lista.
 */
#include "api/lector_cabecera.h"

#include <gtest/gtest.h>

#include <string>

namespace velarix {
namespace {

EstadoCabecera todo_junto(const std::string& bytes, LecturaCabecera& l) {
    return _poner_bytes(l, bytes.data(), bytes.size());
}

// The same bytes one at a time: the first state other than falta.
EstadoCabecera byte_a_byte(const std::string& bytes, LecturaCabecera& l) {
    for (char c : bytes) {
        EstadoCabecera e = _poner_bytes(l, &c, 1);
        if (e != EstadoCabecera::falta) return e;
    }
    return EstadoCabecera::falta;
}

struct Caso {
    const char* nombre;
    std::string bytes;
    EstadoCabecera esperado;
};

// A header line of n bytes plus its CRLF: "X-Largo: " takes 9 of them, so n must be at least 9 or
// the unsigned subtraction wraps.
std::string linea_larga(std::size_t n) { return "X-Largo: " + std::string(n - 9, 'a') + "\r\n"; }

TEST(LectorCabecera, TablaDeCabezas) {
    const std::string host = "Host: 127.0.0.1:18765\r\n";
    // 1073741824 is 2^30, so the two 1 GiB rows sit on either side of the limit by one byte.
    const Caso casos[] = {
        {"GET simple", "GET /api/ping HTTP/1.1\r\n" + host + "\r\n", EstadoCabecera::lista},
        {"HTTP/1.0 sin cabeceras", "GET / HTTP/1.0\r\n\r\n", EstadoCabecera::lista},
        {"aun sin linea vacia", "GET / HTTP/1.1\r\n" + host, EstadoCabecera::falta},
        {"nada", "", EstadoCabecera::falta},
        {"basura", "\x01\x02 nada\r\n\r\n", EstadoCabecera::mal_formada},
        {"fin de linea sin retorno", "GET / HTTP/1.1\nHost: x\n\n", EstadoCabecera::mal_formada},
        {"largo que no es numero", "POST / HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
         EstadoCabecera::sin_respuesta},
        {"largo negativo", "POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
         EstadoCabecera::sin_respuesta},
        {"cuerpo de mas de 1 GiB", "POST / HTTP/1.1\r\nContent-Length: 1073741825\r\n\r\n",
         EstadoCabecera::sin_respuesta},
        {"cuerpo de 1 GiB justo", "POST / HTTP/1.1\r\nContent-Length: 1073741824\r\n\r\n",
         EstadoCabecera::lista},
        {"linea de 64 KiB menos un byte",
         "GET / HTTP/1.1\r\n" + linea_larga(64 * 1024 - 2) + "\r\n", EstadoCabecera::lista},
        {"linea de 64 KiB", "GET / HTTP/1.1\r\n" + linea_larga(64 * 1024) + "\r\n",
         EstadoCabecera::mal_formada},
        {"destino de 64 KiB", "GET /" + std::string(64 * 1024, 'a') + " HTTP/1.1\r\n\r\n",
         EstadoCabecera::mal_formada},
        {"cabeza de mas de 1 MiB en lineas cortas",
         [] {
             std::string s = "GET / HTTP/1.1\r\n";
             while (s.size() <= LIMITE_CABECERA) s += "X-Uno: " + std::string(1000, 'b') + "\r\n";
             return s;
         }(),
         EstadoCabecera::mal_formada},
    };
    for (const Caso& c : casos) {
        LecturaCabecera a, b;
        EXPECT_EQ(todo_junto(c.bytes, a), c.esperado) << c.nombre;
        // The 64 KiB rows still run byte by byte; bigger inputs are only fed whole.
        if (c.bytes.size() < 200000) {
            EXPECT_EQ(byte_a_byte(c.bytes, b), c.esperado) << c.nombre;
        }
    }
}

TEST(LectorCabecera, LaPeticionYElInicioDelCuerpo) {
    LecturaCabecera l;
    const std::string bytes =
        "POST /api/rescatar-json?x=1#f HTTP/1.1\r\nHost: 127.0.0.1:18765\r\n"
        "content-length: 10\r\nOrigin: http://127.0.0.1:18765\r\n\r\n{\"archi";
    ASSERT_EQ(todo_junto(bytes, l), EstadoCabecera::lista);
    EXPECT_EQ(l.peticion.metodo, "POST");
    EXPECT_EQ(l.peticion.ruta, "/api/rescatar-json");
    EXPECT_EQ(l.peticion.consulta, "x=1");
    EXPECT_EQ(l.peticion.cabecera("Content-Length"), "10");
    EXPECT_EQ(l.peticion.cabeceras.size(), 3u);
    EXPECT_EQ(l.largo, 10u);
    // Only 7 of the 10 declared bytes have arrived; lista speaks of the head, not of a complete
    // body.
    EXPECT_EQ(_inicio_cuerpo(l), "{\"archi");

    // A chunked body is not read: the route sees an empty body.
    LecturaCabecera t;
    ASSERT_EQ(todo_junto("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhola\r\n", t),
              EstadoCabecera::lista);
    EXPECT_EQ(t.largo, 0u);
}

}  // namespace
}  // namespace velarix
