#include "engine/codificacion_url.h"

#include <gtest/gtest.h>

namespace velarix {
namespace {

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

}  // namespace
}  // namespace velarix
