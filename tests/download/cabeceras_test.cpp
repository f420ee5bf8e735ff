/*
 * Checks two steps of reading mail headers: decoding encoded words, and deciding from the subject,
 * sender and attachment names whether a mail may carry a DTE. The decoder takes plain pairs of
 * input and expected text. The decision takes whole messages, which are built by the shared
 * helpers and parsed before _es_dte sees them.
 */
#include "download/cabeceras.h"

#include <gtest/gtest.h>

#include "download/mime.h"
#include "tests/download/correo_prueba.h"

namespace velarix {
namespace {

using namespace prueba;

struct CasoHdr {
    const char* entrada;
    const char* esperado;
};

class DecodeHdr : public ::testing::TestWithParam<CasoHdr> {};

TEST_P(DecodeHdr, Decodifica) {
    EXPECT_EQ(_decode_hdr(std::string(GetParam().entrada)), GetParam().esperado);
}

// Space between two adjacent encoded words disappears, while space next to plain text stays. A
// byte that is invalid in its charset becomes U+FFFD, but a word with an unknown charset or
// unreadable base64 is left exactly as written. Base64 without its padding is still decoded.
INSTANTIATE_TEST_SUITE_P(
    Casos, DecodeHdr,
    ::testing::Values(CasoHdr{"", ""},
                      CasoHdr{"=?utf-8?q?Comprobante_electr=C3=B3nico?=",
                              "Comprobante electrónico"},
                      CasoHdr{"Antes =?utf-8?q?medio?= despues", "Antes medio despues"},
                      CasoHdr{"=?utf-8?q?Fac?= =?utf-8?q?tura?=", "Factura"},
                      CasoHdr{"Factura sin codificar", "Factura sin codificar"},
                      CasoHdr{"=?utf-8?q?a=FFb?=",
                              "a\xEF\xBF\xBD"
                              "b"},
                      CasoHdr{"=?x-desconocido?q?hola?= mundo", "=?x-desconocido?q?hola?= mundo"},
                      // A character split across two B-words of one charset comes out whole, and a
                      // B-word after a padded one is kept.
                      CasoHdr{"=?utf-8?b?w6E=?= =?utf-8?b?w6k=?=", "áé"},
                      CasoHdr{"=?UTF-8?B?RmFjdHVyYQ?=", "Factura"},
                      CasoHdr{"=?iso-8859-1?q?Cr=E9dito?=", "Crédito"},
                      CasoHdr{"=?windows-1252?q?=80_1?=", "€ 1"},
                      CasoHdr{"=?utf-8?b?!!!?=", "=?utf-8?b?!!!?="}));

// A missing header is a different input from an empty one, yet both must give empty text.
TEST(DecodeHdr, AusenteEsVacio) { EXPECT_EQ(_decode_hdr(std::nullopt), ""); }

struct CasoDte {
    std::string nombre;
    std::string mensaje;
    bool esperado;
};

std::vector<CasoDte> casos_dte() {
    // This subject and sender do not count by themselves, so in the rows that use them the
    // attachment decides the result.
    const std::string neutro = cabeceras("Hola", "Ana <ana@example.com>");
    // A spreadsheet counts only when its name points to a DTE, and a bare ".json" does not count.
    // The encoded sender name decodes to "Factura" and must still give false, so a word that may
    // count in a subject does not count there. Attachments of an embedded mail count like the
    // outer ones.
    return {
        {"asunto codificado",
         mensaje(cabeceras("=?utf-8?q?Comprobante_electr=C3=B3nico?=", "Ana <ana@example.com>"),
                 {texto("x")}),
         true},
        {"fiscalia",
         mensaje(cabeceras("Citación de la fiscalía", "Ana <ana@example.com>"), {texto("x")}),
         true},
        {"remitente de hacienda",
         mensaje(cabeceras("Hola", "Sistema <noreply@mh.gob.sv>"), {texto("x")}), true},
        {"pdf en mayusculas",
         mensaje(neutro, {texto("x"), adjunto("REPORTE.PDF", "application/pdf", "%PDF")}), true},
        {"hoja neutra",
         mensaje(neutro, {texto("x"), adjunto("cuentas.xlsx", "application/octet-stream", "PK")}),
         false},
        {"hoja con dte",
         mensaje(neutro, {texto("x"), adjunto("dte_enero.xlsx", "application/octet-stream", "PK")}),
         true},
        {"punto json", mensaje(neutro, {texto("x"), adjunto(".json", "application/json", "{}")}),
         false},
        {"nombre base64 del remitente",
         mensaje(cabeceras("Hola", "=?utf-8?b?RmFjdHVyYQ==?= <a@example.com>"), {texto("x")}),
         false},
        {"json dentro de correo adjunto",
         mensaje(neutro, {texto("x"),
                          correo_adjunto(mensaje(
                              cabeceras("Reenvio", "b@example.com"),
                              {texto("y"), adjunto("x.json", "application/json", "{}")}, "otra"))}),
         true},
        {"sin nada", mensaje(neutro, {texto("x")}), false},
    };
}

TEST(EsDte, Tabla) {
    for (const auto& c : casos_dte()) {
        MensajeMime m = _parsear_mensaje(c.mensaje);
        // Stops here if parsing gave nothing, because the next line passes the raw pointer on.
        ASSERT_TRUE(m) << c.nombre;
        EXPECT_EQ(_es_dte(m.get()), c.esperado) << c.nombre;
    }
}

}  // namespace
}  // namespace velarix
