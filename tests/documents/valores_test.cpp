/*
 * Checks how loosely typed JSON values are read as amounts, tested for being set, and written out
 * as text. Each table turns its inputs into ordered_json values and compares what _importe,
 * _fijado or the text functions return. Empty values read as 0.0 and count as not set, while a
 * non-empty array counts as set but makes _importe throw.
 */
#include "documents/valores.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/texto_valor.h"
#include "engine/fijado.h"
#include "engine/texto.h"

namespace velarix {
namespace {

TEST(Importe, TextosQueSonNumeros) {
    const std::vector<std::pair<std::string, double>> buenos = {
        {"12", 12},
        {" 12.50 ", 12.5},
        {"-3", -3},
        {"+.5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"1E-2", 0.01},
        {"1_000", 1000},
        {"1_0.2_5", 10.25},
        {"0.00", 0},
        {"\xC2\xA0"
         "7\t",
         7},
        {"1e-999", 0},
    };
    for (const auto& [t, v] : buenos) {
        ordered_json j = t;
        EXPECT_DOUBLE_EQ(_importe(&j), v) << t;
    }
    // An underscore is accepted only singly and between digits. An exponent too large, as in
    // 1e999, throws, whereas 1e-999 in the table above sinks to 0.
    for (const char* t : {"1,234.56", "$10.00", "N/A", "   ", "1__0", "_1", "1_", ".", "e5", "1e",
                          "12abc", "nan", "NaN", "inf", "-Infinity", "1e999", "0x10", "١٢"}) {
        ordered_json j = t;
        EXPECT_THROW(_importe(&j), ErrorLectura) << t;
    }
}

TEST(Importe, OtrosValores) {
    EXPECT_EQ(_importe(nullptr), 0.0);
    for (const char* t : {"null", "false", "0", "\"\"", "[]", "{}"}) {
        auto j = ordered_json::parse(t);
        EXPECT_EQ(_importe(&j), 0.0) << t;
    }
    auto v = ordered_json::parse("true");
    EXPECT_EQ(_importe(&v), 1.0);
    // This is the largest unsigned 64-bit integer: it must convert as unsigned, rounded to the
    // nearest double, and not wrap to -1.
    v = ordered_json::parse("18446744073709551615");
    EXPECT_EQ(_importe(&v), 18446744073709551615.0);
    v = ordered_json::parse("[0]");
    EXPECT_THROW(_importe(&v), ErrorLectura);
}

TEST(EsSet, CeroYVaciosNoCuentan) {
    for (const char* t : {"null", "false", "0", "0.0", "-0.0", "\"\"", "[]", "{}"}) {
        auto j = ordered_json::parse(t);
        EXPECT_FALSE(_fijado(&j)) << t;
    }
    // Text counts as set by its length alone, so "0" and a single space are set although the
    // number 0 is not.
    for (const char* t : {"true", "1", "-1", "0.5", "\"0\"", "\" \"", "[0]", "{\"a\": null}"}) {
        auto j = ordered_json::parse(t);
        EXPECT_TRUE(_fijado(&j)) << t;
    }
}

TEST(TextoValor, FormaEscrita) {
    EXPECT_EQ(_texto_double(100.0), "100.0");
    EXPECT_EQ(_texto_double(35.23), "35.23");
    // Exponent form starts at 1e16; 1e15 is still written in full with its ".0".
    EXPECT_EQ(_texto_double(1e16), "1e+16");
    EXPECT_EQ(_texto_double(1e15), "1000000000000000.0");
    EXPECT_EQ(_texto_double(1.5e-5), "1.5e-05");
    EXPECT_EQ(_texto_double(0.0001), "0.0001");
    EXPECT_EQ(_texto_double(-0.0), "-0.0");
    EXPECT_EQ(_texto_valor(ordered_json::parse(R"({"a": [1, 2.0, null, true, "it's"], "b": {}})")),
              R"({'a': [1, 2.0, None, True, "it's"], 'b': {}})");
    EXPECT_EQ(_texto_valor(ordered_json("x\n\u00a0y")), "x\n\u00a0y");
    // Inside a list a string is quoted and escaped; alone, as above, it comes out untouched.
    EXPECT_EQ(_texto_valor(ordered_json::array({"x\n\u00a0y\\"})), R"(['x\n\xa0y\\'])");
    EXPECT_EQ(_lista_claves(ordered_json::parse(R"({"a": 1, "b'\"": 2})")), R"(['a', 'b\'"'])");
    EXPECT_EQ(_lista_claves(ordered_json::parse("[1]")), "[]");
    EXPECT_EQ(_recortar("\xE2\x80\x83 x y\xC2\xA0\n"), "x y");
    std::string corto;
    // The limit of 5 counts characters, not bytes: {, ', ñ, a and n take six bytes in UTF-8.
    _escribir_valor(ordered_json::parse(R"({"ñandú": "ñañañaña"})"), corto, 5);
    EXPECT_EQ(corto, "{'ñan");
}

}  // namespace
}  // namespace velarix
