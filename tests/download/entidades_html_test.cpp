#include "download/entidades_html.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string_view>

#include "download/tabla_entidades_html.h"

namespace velarix {
namespace {

TEST(TablaEntidadesHtml, OrdenadaPorNombreSinRepetidos) {
    // The look-up is a binary search: one name out of order hides its neighbours.
    for (auto it = std::begin(ENTIDADES_HTML) + 1; it != std::end(ENTIDADES_HTML); ++it) {
        EXPECT_LT(std::string_view((it - 1)->nombre), std::string_view(it->nombre)) << it->nombre;
    }
    EXPECT_EQ(std::size(ENTIDADES_HTML), 2125u);
}

struct Caso {
    const char* entrada;
    const char* salida;
};

class Referencias : public ::testing::TestWithParam<Caso> {};

TEST_P(Referencias, SeLeenComoLasLeeUnNavegador) {
    EXPECT_EQ(_html_unescape(GetParam().entrada), GetParam().salida) << GetParam().entrada;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Referencias,
    ::testing::Values(
        // Named, with their ";".
        Caso{"Caf&eacute; &amp; t&eacute;", "Caf\xC3\xA9 & t\xC3\xA9"},
        Caso{"&Ntilde;", "\xC3\x91"}, Caso{"&zwnj;", "\xE2\x80\x8C"},
        Caso{"&NotNestedGreaterGreater;", "\xE2\xAA\xA2\xCC\xB8"}, Caso{"&fjlig;", "fj"},
        // A legacy name also stands without ";", and the longest one that starts the run wins.
        Caso{"&eacute", "\xC3\xA9"}, Caso{"&ampx", "&x"}, Caso{"&notit;", "\xC2\xACit;"},
        Caso{"&notin;", "\xE2\x88\x89"}, Caso{"&nbsp&nbsp", "\xC2\xA0\xC2\xA0"},
        // Lookalikes: a name that is no entity, a newer name without its ";", case that differs.
        Caso{"&eacutee;",
             "\xC3\xA9"
             "e;"},
        Caso{"&zwnj", "&zwnj"}, Caso{"&noentity;", "&noentity;"}, Caso{"&EACUTE;", "&EACUTE;"},
        Caso{"& amp;", "& amp;"}, Caso{"&;", "&;"},
        // Numeric: decimal, hexadecimal, 0x80..0x9F as Windows-1252, nothing out of range.
        Caso{"&#241;&#xF1;&#XF1", "\xC3\xB1\xC3\xB1\xC3\xB1"}, Caso{"&#128;", "\xE2\x82\xAC"},
        Caso{"&#x81;", "\xC2\x81"},
        Caso{"&#0;&#xD800;&#x110000;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        Caso{"&#;&#x;", "&#;&#x;"}));

}  // namespace
}  // namespace velarix
