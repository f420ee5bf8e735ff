/*
 * Checks percent-encoding and its decoding with tables of text and expected result, then sends one
 * string through both to see that it returns unchanged.
 */
#include "engine/codificacion_url.h"

#include <gtest/gtest.h>

namespace velarix {
namespace {

// Letters and digits pass without being listed in libres. Apart from a blank written as a plus,
// other bytes pass only if listed, which is why ".." becomes "%2E%2E" when the dot is not.
TEST(CodificarPct, CadaByteFueraDeLosLibresVaComoPorcentaje) {
    struct Caso {
        std::string texto, libres;
        bool blanco_mas;
        std::string esperado;
    } casos[] = {
        {"AbZ09-._~", "-._~", false, "AbZ09-._~"},
        {"a b/c:d", "-._~", false, "a%20b%2Fc%3Ad"},
        {"a b/c:d", "-._~/", false, "a%20b/c%3Ad"},
        {"a b&c=d", "-._~", true, "a+b%26c%3Dd"},
        {"ñ€", "-._~", false, "%C3%B1%E2%82%AC"},
        {"..", "-_~", false, "%2E%2E"},
        {std::string("a\0b", 3), "-._~", false, "a%00b"},
        {"\xff", "", false, "%FF"},
        {"", "-._~", false, ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(_codificar_pct(c.texto, c.libres, c.blanco_mas), c.esperado) << c.texto;
}

// A percent sign without two hex digits is kept and reading resumes at the next character, so
// "%%41" gives "%A".
TEST(DecodificarPct, CadaPorcentajeConDosCifrasEsSuByteYLoDemasQuedaIgual) {
    struct Caso {
        std::string texto;
        bool mas_blanco;
        std::string esperado;
    } casos[] = {
        {"a%20b%2Fc%3ad", false, "a b/c:d"},
        {"a+b%2B", true, "a b+"},
        {"a+b", false, "a+b"},
        {"%C3%B1%e2%82%AC", false, "ñ€"},
        {"a%00b", false, std::string("a\0b", 3)},
        {"%", false, "%"},
        {"%4", false, "%4"},
        {"%41", false, "A"},
        {"%4g%G1%%41", false, "%4g%G1%A"},
        {"", true, ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(_decodificar_pct(c.texto, c.mas_blanco), c.esperado) << c.texto;
    // What the encoder writes, the decoder reads back.
    const std::string todo = "a b&c=d/ñ\xff%+";
    // A real plus is written as %2B, so it cannot be mistaken for a blank on the way back.
    EXPECT_EQ(_decodificar_pct(_codificar_pct(todo, "-._~", true), true), todo);
}

}  // namespace
}  // namespace velarix
