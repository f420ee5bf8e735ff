/*
 * Checks how JSON values become text and HTTP responses. _json wraps the text in a Respuesta with
 * its code, type and length in bytes, and turns a value it cannot write into a 500 with a JSON
 * error body. _texto_json writes on one line in insertion order, with an optional ASCII-only form;
 * _json_indentado spreads the same kinds of values over lines. Numbers take the shortest form that
 * reads back as the same double, and invalid UTF-8 is replaced, not refused.
 */
#include "engine/json_texto.h"

#include <gtest/gtest.h>

#include <limits>

#include "api/respuesta.h"
#include "engine/texto.h"

namespace velarix {
namespace {

std::string cabecera(const Respuesta& r, const std::string& nombre) {
    for (const auto& [k, v] : r.cabeceras)
        if (k == nombre) return v;
    // No length in digits equals this mark, so a missing Content-Length fails the comparison
    // instead of passing as an empty string.
    return "<ausente>";
}

TEST(JsonRespuesta, OkEsDoceBytesConSusDosCabeceras) {
    Respuesta r = _json({{"ok", true}});
    EXPECT_EQ(r.codigo, 200);
    EXPECT_EQ(r.cuerpo, "{\"ok\": true}");
    ASSERT_EQ(r.cabeceras.size(), 2u);
    EXPECT_EQ(r.cabeceras[0].first, "Content-Type");
    EXPECT_EQ(r.cabeceras[0].second, "application/json; charset=utf-8");
    EXPECT_EQ(r.cabeceras[1].first, "Content-Length");
    EXPECT_EQ(r.cabeceras[1].second, "12");
}

TEST(JsonRespuesta, CodigoDelLlamador) { EXPECT_EQ(_json({{"error", "x"}}, 404).codigo, 404); }

TEST(JsonRespuesta, ValorNoSerializableDa500ConDetalleEnAscii) {
    ordered_json v = ordered_json::array();
    ordered_json* p = &v;
    // Builds 1,201 nested arrays, too deep for _json to write. p can point into the tree because
    // each array gets a single push_back, made before the address of its element is taken.
    for (int i = 0; i < 1200; ++i) {
        p->push_back(ordered_json::array());
        p = &(*p)[0];
    }
    Respuesta r = _json(v);
    EXPECT_EQ(r.codigo, 500);
    EXPECT_EQ(r.cuerpo.rfind("{\"error\": \"serializacion\", \"detalle\": \"", 0), 0u) << r.cuerpo;
    // Read as unsigned char: where char is signed, a byte from 0x80 up would be negative and pass
    // the check.
    for (unsigned char c : r.cuerpo) EXPECT_LT(c, 0x80);
    EXPECT_EQ(cabecera(r, "Content-Length"), std::to_string(r.cuerpo.size()));

    Respuesta d = _json(ordered_json(ordered_json::value_t::discarded));
    EXPECT_EQ(d.codigo, 500);
}

TEST(JsonTexto, OrdenDeInsercionYSeparadores) {
    ordered_json v;
    // The keys are out of alphabetical order, so a writer that sorts them would fail here.
    v["zeta"] = 1;
    v["alfa"] = ordered_json::array({1, "dos", nullptr, false});
    v["medio"] = ordered_json::object();
    v["vacia"] = ordered_json::array();
    EXPECT_EQ(_texto_json(v),
              "{\"zeta\": 1, \"alfa\": [1, \"dos\", null, false], \"medio\": {}, \"vacia\": []}");
}

struct CasoNumero {
    double valor;
    const char* texto;
};

class JsonNumeros : public testing::TestWithParam<CasoNumero> {};

TEST_P(JsonNumeros, FormaMasCortaQueSeReleeIgual) {
    EXPECT_EQ(_numero_json(GetParam().valor), GetParam().texto);
}

// Whole doubles keep ".0", so they read back as doubles. The exponent form starts at 1e16 and
// below 0.0001, with at least two exponent digits: 1e15 is written in full, 0.00001 becomes 1e-05.
// 0.1 + 0.2 needs 17 digits to differ from 0.3. Infinity and NaN come out as bare words, which
// standard JSON does not have.
INSTANTIATE_TEST_SUITE_P(
    Casos, JsonNumeros,
    testing::Values(CasoNumero{26.0, "26.0"}, CasoNumero{0.1, "0.1"}, CasoNumero{35.23, "35.23"},
                    CasoNumero{0.0, "0.0"}, CasoNumero{-0.0, "-0.0"}, CasoNumero{-4.5, "-4.5"},
                    CasoNumero{1.0 / 3, "0.3333333333333333"},
                    CasoNumero{0.1 + 0.2, "0.30000000000000004"},
                    CasoNumero{1e15, "1000000000000000.0"}, CasoNumero{1e16, "1e+16"},
                    CasoNumero{1.5e16, "1.5e+16"}, CasoNumero{0.0001, "0.0001"},
                    CasoNumero{0.00001, "1e-05"}, CasoNumero{2.5e-7, "2.5e-07"},
                    CasoNumero{123456.789, "123456.789"}, CasoNumero{5e-324, "5e-324"},
                    CasoNumero{1.7976931348623157e308, "1.7976931348623157e+308"},
                    CasoNumero{std::numeric_limits<double>::infinity(), "Infinity"},
                    CasoNumero{std::numeric_limits<double>::quiet_NaN(), "NaN"}));

TEST(JsonTexto, EnterosComoEnteros) {
    // 18446744073709551615 is the largest unsigned 64-bit integer; passing through a double would
    // round it.
    ordered_json v = {{"a", 3}, {"b", -7}, {"c", 18446744073709551615ULL}, {"d", 3.0}};
    EXPECT_EQ(_texto_json(v), "{\"a\": 3, \"b\": -7, \"c\": 18446744073709551615, \"d\": 3.0}");
}

TEST(JsonTexto, LetrasUtf8ComoTalesYEscapesDeControl) {
    ordered_json v = {{"estado", "Autorización"}, {"ctl", std::string("a\"b\\c\n\t\x01\x7f/")}};
    EXPECT_EQ(_texto_json(v),
              "{\"estado\": \"Autorización\", \"ctl\": \"a\\\"b\\\\c\\n\\t\\u0001\x7f/\"}");
    // With true, everything outside ASCII is escaped and so is DEL (0x7f), which the default form
    // leaves as it is. The slash stays bare in both.
    EXPECT_EQ(
        _texto_json(v, true),
        "{\"estado\": \"Autorizaci\\u00f3n\", \"ctl\": \"a\\\"b\\\\c\\n\\t\\u0001\\u007f/\"}");
    // A code point above U+FFFF needs two escapes: U+1F600 less 0x10000 is 0xF600, whose upper and
    // lower ten bits give d83d and de00.
    EXPECT_EQ(_texto_json("\xF0\x9F\x98\x80", true), "\"\\ud83d\\ude00\"");
}

struct CasoUtf8 {
    const char* entrada;
    const char* salida;
};

class Utf8Seguro : public testing::TestWithParam<CasoUtf8> {};

TEST_P(Utf8Seguro, CadaParteInvalidaEsUnReemplazo) {
    EXPECT_EQ(_utf8_seguro(GetParam().entrada), GetParam().salida);
}

// One mark stands for the longest piece that could still begin a character. E2 82 is a good start
// cut short, so it gets one mark. In ED A0 80 the A0 may not follow ED, so each of the three bytes
// gets its own.
INSTANTIATE_TEST_SUITE_P(
    Casos, Utf8Seguro,
    testing::Values(CasoUtf8{"Autorizaci\xF3n", "Autorizaci\xEF\xBF\xBDn"},  // Latin-1 byte
                    CasoUtf8{"a\xC3", "a\xEF\xBF\xBD"},                      // cut at the end
                    CasoUtf8{"\xE2\x82", "\xEF\xBF\xBD"},                    // one part, one mark
                    CasoUtf8{"\xE2\x82x", "\xEF\xBF\xBDx"},
                    CasoUtf8{"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
                    CasoUtf8{"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
                    CasoUtf8{"\xF4\x90\x80\x80",
                             "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                    CasoUtf8{"\xF0\x9F\x98\x80 ok", "\xF0\x9F\x98\x80 ok"}));

TEST(JsonRespuesta, TextoYBytesInvalidosSalenConReemplazo) {
    ordered_json v;
    v["texto"] = std::string("x\xFFy");
    // Binary values are written as strings and go through the same replacement as text.
    v["bytes"] = ordered_json::binary({'a', 0xE9, 'b'});
    Respuesta r = _json(v);
    EXPECT_EQ(r.codigo, 200);
    // The literal is split before the b because a hex escape takes every hex digit after it:
    // "\xBDb" would be read as one escape.
    EXPECT_EQ(r.cuerpo,
              "{\"texto\": \"x\xEF\xBF\xBDy\", \"bytes\": \"a\xEF\xBF\xBD"
              "b\"}");
}

TEST(JsonIndentado, EscribeComoElArchivoOriginal) {
    auto v = ordered_json::parse(
        R"({"z": 1, "a": [1.50, 1E2, 0.00001, -0.0, 1e16, 123456789012345678, 0.0001],
        "t": "é\"\\\n\u0001", "o": {}, "l": [], "n": null, "b": false})");
    // Numbers are rewritten, not copied: 1.50 becomes 1.5 and 1E2 becomes 100.0, while the
    // 18-digit integer stays an integer. Empty containers stay on one line.
    EXPECT_EQ(
        _json_indentado(v),
        "{\n  \"z\": 1,\n  \"a\": [\n    1.5,\n    100.0,\n    1e-05,\n    -0.0,\n    1e+16,\n"
        "    123456789012345678,\n    0.0001\n  ],\n  \"t\": \"é\\\"\\\\\\n\\u0001\",\n  \"o\": "
        "{},\n"
        "  \"l\": [],\n  \"n\": null,\n  \"b\": false\n}");
    EXPECT_EQ(_json_indentado(ordered_json::parse("[9999999999999998.0, 35.23, 0.1]")),
              "[\n  9999999999999998.0,\n  35.23,\n  0.1\n]");
}

}  // namespace
}  // namespace velarix
