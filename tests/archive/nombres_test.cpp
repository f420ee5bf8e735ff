/*
 * Runs _arch_limpio over a table of raw names and checks two things for each row: the exact
 * cleaned name, and that cleaning the result again changes nothing. A new row in the table gets
 * both checks.
 */
#include "archive/nombres.h"

#include <gtest/gtest.h>

namespace velarix {
namespace {

struct Caso {
    // Becomes the suffix of the test's name, so it must be unique and hold only ASCII letters,
    // digits and underscores.
    const char* nombre;
    ordered_json entrada;
    // Counted in characters, not bytes: with 4, "aaaññ" gives "aaañ", which is 5 bytes long.
    std::size_t maxlen;
    std::string esperado;
};

class Limpio : public ::testing::TestWithParam<Caso> {};

TEST_P(Limpio, LimpiaComoDebe) {
    const Caso& c = GetParam();
    EXPECT_EQ(_arch_limpio(c.entrada, c.maxlen), c.esperado);
}

// Cutting can leave a blank or a dot at the end, so the trimming has to hold after the cut too;
// otherwise a second pass would give a different folder name.
TEST_P(Limpio, UnNombreLimpioSeLimpiaASiMismo) {
    const Caso& c = GetParam();
    const std::string una = _arch_limpio(c.entrada, c.maxlen);
    EXPECT_EQ(_arch_limpio(una, c.maxlen), una);
}

const std::string n95 = std::string(89, 'a') + " bbbbb";  // the 90th character is a blank
// The 90th character is a dot: the cut keeps 89 letters and the dot, which then has to go as well.
const std::string p95 = std::string(89, 'a') + ".bbbbb";

// Blanks at the edges go before control characters turn into dashes, so "\tACME\n" gives "ACME"
// and not "-ACME-". In "../../x" the slashes become dashes and the leading dots are dropped, which
// leaves "-..-x". Literals are split after a hex escape because a following b, c or d would be
// read as one more hex digit, and the text with a NUL passes its length because a plain literal
// would end there.
INSTANTIATE_TEST_SUITE_P(
    Casos, Limpio,
    ::testing::Values(
        Caso{"nulo", nullptr, 90, "Sin nombre"}, Caso{"vacio", "", 90, "Sin nombre"},
        Caso{"blancos", "   ", 90, "Sin nombre"}, Caso{"puntos", "...", 90, "Sin nombre"},
        Caso{"blancos_y_puntos", " . . ", 90, "Sin nombre"}, Caso{"cero", 0, 90, "Sin nombre"},
        Caso{"falso", false, 90, "Sin nombre"},
        Caso{"lista_vacia", ordered_json::array(), 90, "Sin nombre"},
        Caso{"numero", 2024, 90, "2024"}, Caso{"dos_puntos_y_punto_final", "a:b.c.", 90, "a-b.c"},
        Caso{"barras", "a/b\\c", 90, "a-b-c"},
        Caso{"prohibidos", "a*b?c\"d<e>f|g", 90, "a-b-c-d-e-f-g"},
        Caso{"tab_y_salto_en_los_bordes", "\tACME\n", 90, "ACME"},
        Caso{"tab_dentro", "uno\tdos", 90, "uno-dos"},
        Caso{"blancos_dentro",
             "uno  \xC2\xA0"
             "dos",
             90, "uno dos"},
        Caso{"control_dentro",
             std::string("a\x01"
                         "b\x1F"
                         "c\x7F"
                         "d",
                         7),
             90, "a-b-c-d"},
        Caso{"nul_dentro", std::string("a\0b", 3), 90, "a-b"},
        Caso{"separador_de_archivo_dentro",
             "a\x1C"
             "b",
             90, "a-b"},
        Caso{"dos_puntos_arriba", "..", 90, "Sin nombre"},
        Caso{"subir_y_bajar", "../../x", 90, "-..-x"},
        Caso{"absoluta", "/etc/passwd", 90, "-etc-passwd"},
        Caso{"acentos", "Ñandú S.A. de C.V.", 90, "Ñandú S.A. de C.V"},
        Caso{"corte_90", std::string(95, 'x'), 90, std::string(90, 'x')},
        Caso{"corte_40", std::string(60, 'y'), 40, std::string(40, 'y')},
        Caso{"corte_en_blanco", n95, 90, std::string(89, 'a')},
        Caso{"corte_en_punto", p95, 90, std::string(89, 'a')},
        Caso{"corte_en_letras", std::string(3, 'a') + "\xC3\xB1\xC3\xB1", 4, "aaa\xC3\xB1"},
        Caso{"utf8_invalido",
             "a\xFF"
             "b",
             90,
             "a\xEF\xBF\xBD"
             "b"}),
    [](const auto& i) { return std::string(i.param.nombre); });

}  // namespace
}  // namespace velarix
