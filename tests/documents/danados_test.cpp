// Damaged files of every kind the reader meets: none crashes it, each gives the not-found
// value with a line that names the file.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "documents/json_tolerante.h"
#include "documents/lector_dte.h"
#include "tests/documents/lectura_util.h"

namespace velarix {
namespace {

// Feeds the reader broken input and checks that it answers with a null record and a log line
// instead of crashing. This sound document is the base: it is cut at each byte, cut in half, or
// glued to a second object, while other cases are written out in place. Most checks go through one
// helper that reads the bytes under a fixed file name. Near the limits of depth and number size, a
// few readable documents are checked as well, and the last test runs the reader from several
// threads at once.
const std::string SANO =
    R"({"identificacion": {"tipoDte": "03", "codigoGeneracion": "AB12CD34-0000-0000-0000-000000000001",
 "numeroControl": "DTE-03-00000000-000000000000001", "fecEmi": "2024-03-01"},
 "emisor": {"nombre": "Panadería Señorial", "nit": "06140101011011"},
 "resumen": {"totalGravada": 10.0, "totalIva": 1.3, "totalPagar": 11.3, "tributos": [{"codigo": "20", "valor": 1.3}]},
 "responseMH": {"estado": "PROCESADO", "selloRecibido": "2024AAAABBBBCCCCDDDD"}})";

// Reads the bytes as danado.json and expects a null record and at least one log line. Only lines
// that start with the warning mark must name the file. A failed ASSERT here leaves just this
// helper, so the calling test goes on with its next case.
void espera_nulo(const std::string& bytes, const std::string& que) {
    auto r = prueba::leer(bytes, "danado.json");
    EXPECT_TRUE(r.doc.is_null()) << que;
    ASSERT_FALSE(r.log.empty()) << que;
    for (const auto& l : r.log)
        if (l.rfind("  ⚠", 0) == 0) {
            EXPECT_NE(l.find("danado.json"), std::string::npos) << l;
        }
}

TEST(Danados, TextoCortadoEnCualquierPunto) {
    // The whole text has to be readable first; otherwise the nulls below would prove nothing about
    // the cuts.
    ASSERT_TRUE(prueba::leer(SANO).doc.is_object());
    // Goes from no bytes at all to everything but the last brace. Some cuts fall inside the
    // two-byte letters of the issuer's name and leave invalid UTF-8.
    for (std::size_t n = 0; n < SANO.size(); ++n)
        espera_nulo(SANO.substr(0, n), "corte en " + std::to_string(n));
}

TEST(Danados, MarcasYCodificaciones) {
    espera_nulo("\xEF\xBB\xBF", "solo marca");
    espera_nulo("\xEF\xBB\xBF\xEF\xBB\xBF{\"a\"", "marcas y objeto abierto");
    espera_nulo("\xFF\xFE{\x00\"\x00", "UTF-16 a medias");
    // The length is given because a string built from the bare literal would end at its first zero
    // byte.
    espera_nulo(std::string("\x00\x00\x00", 3), "ceros");
    // Even if the \xE9 bytes are taken as Latin-1 letters, the \x81 stands outside quotes where a
    // value belongs, so the text is still not JSON.
    espera_nulo("{\"identificacion\": {\"codigoGeneracion\": \"\xE9\xE9\"}, \"x\": \x81}",
                "Latin-1 roto");
    // 0x9D can't start a UTF-8 character, and Windows-1252 assigns it none.
    espera_nulo(std::string(5000, '\x9D'), "bytes sin caracter");
}

TEST(Danados, PegadosYSobresSinDocumento) {
    espera_nulo(R"({"status": "OK"}, {"selloRecibido": "SELLO-SIN-DOCUMENTO"})", "pegados sin DTE");
    // Here dteJson is a string holding JSON of its own, and it is that inner text that is cut; the
    // envelope around it is well formed.
    espera_nulo(
        R"({"dteJson": "{\"identificacion\": ", "responseMH": {"selloRecibido": "S-1234567890"}})",
        "sobre con texto cortado");
    // The inner document has its generation code, so only the responseMH of the wrong type makes
    // this one fail.
    espera_nulo(
        R"({"dteJson": {"identificacion": {"codigoGeneracion": "X"}}, "responseMH": "roto"})",
        "respuesta de Hacienda que no es objeto");
    espera_nulo(R"({"dteJson": {"resumen": {}}, "responseMH": {"estado": "RECHAZADO"}})",
                "sobre vacio");
    espera_nulo(R"({"a": 1}})", "llave de mas");
    espera_nulo(R"({"a": 1}, {"b": )", "segundo objeto abierto");
}

TEST(Danados, AnidamientoProfundo) {
    espera_nulo(std::string(200000, '['), "listas abiertas");
    espera_nulo(std::string(200000, '{'), "objetos abiertos");
    // Balanced brackets, so this is valid JSON and depth is the difficulty rather than a missing
    // end.
    espera_nulo(std::string(100000, '[') + std::string(100000, ']'), "listas cerradas");
    std::string objetos;
    for (int i = 0; i < 50000; ++i) objetos += "{\"a\":";
    objetos += "1" + std::string(50000, '}');
    espera_nulo(objetos, "objetos cerrados");
    // Has the same identity as the readable document below; only the depth differs. Together the
    // two place the limit somewhere between 400 and 600 nested lists.
    espera_nulo(R"({"identificacion": {"codigoGeneracion": "C"}, "x": )" + std::string(600, '[') +
                    std::string(600, ']') + "}",
                "documento con un valor demasiado hondo");
    auto r = prueba::leer(R"({"identificacion": {"codigoGeneracion": "C"}, "x": )" +
                          std::string(400, '[') + std::string(400, ']') + "}");
    EXPECT_TRUE(r.doc.is_object()) << "cuatrocientos niveles caben";
}

TEST(Danados, NumerosEnormes) {
    espera_nulo(
        R"({"identificacion": {"codigoGeneracion": "C"}, "resumen": {"totalPagar": 1e999}})",
        "1e999");
    // About 1e400, past the largest double (near 1.8e308), though written as a plain integer.
    espera_nulo(R"({"identificacion": {"codigoGeneracion": "C"}, "resumen": {"totalPagar": )" +
                    std::string(400, '9') + "}}",
                "entero de 400 cifras");
    espera_nulo(
        R"({"identificacion": {"codigoGeneracion": "C"}, "resumen": {"totalPagar": "1e999"}})",
        "texto 1e999");
    espera_nulo(
        R"({"identificacion": {"codigoGeneracion": "C"}, "resumen": {"totalPagar": "nan"}})",
        "nan");
    espera_nulo(
        R"({"identificacion": {"codigoGeneracion": "C"}, "resumen": {"totalPagar": "-inf"}})",
        "-inf");
    // Each amount fits in a double, but their sum, 2e308, doesn't.
    espera_nulo(
        R"({"identificacion": {"codigoGeneracion": "C"}, "resumen": {"totalGravada": 1e308, "totalExenta": 1e308}})",
        "suma que se desborda");
    // Thirty digits are too many for a 64-bit integer but fit in a double, so the record is kept
    // with the nearest value.
    auto r = prueba::leer(
        R"({"identificacion": {"codigoGeneracion": "C"}, "resumen": {"totalPagar": 123456789012345678901234567890}})");
    EXPECT_DOUBLE_EQ(r.doc["totalCompras"].get<double>(), 1.2345678901234568e29);
    // The number is in a field that is no amount, and it still costs the whole document.
    r = prueba::leer(R"({"identificacion": {"codigoGeneracion": "C", "n": 1e999999999999}})");
    EXPECT_TRUE(r.doc.is_null());
}

TEST(Danados, MuchosHilosALaVez) {
    // The reader shares nothing but the log: eight threads reading sound and damaged files.
    std::atomic<int> leidos{0}, nulos{0};
    std::vector<std::thread> hilos;
    for (int h = 0; h < 8; ++h) {
        // h is captured by value because the loop changes it while the threads run; the counters
        // are shared by reference and outlive the threads, which are joined below.
        hilos.emplace_back([&, h] {
            for (int i = 0; i < 200; ++i) {
                // Alternates sound and halved text. Each thread gets 100 of each whatever its h,
                // so eight threads give 800 and 800.
                const std::string t = (i + h) % 2 ? SANO : SANO.substr(0, SANO.size() / 2);
                (_parse_dte_json(t, "hilo.json").is_object() ? leidos : nulos)++;
                // The result is dropped: the call is there to run the tolerant parser on glued
                // objects alongside the other threads.
                _json_dte_tolerante(SANO + ",{\"selloRecibido\":\"SELLO-DE-HILO\"}");
            }
        });
    }
    // Join before reading the counters; destroying a thread that is still joinable would also end
    // the program.
    for (auto& t : hilos) t.join();
    EXPECT_EQ(leidos.load(), 800);
    EXPECT_EQ(nulos.load(), 800);
}

}  // namespace
}  // namespace velarix
