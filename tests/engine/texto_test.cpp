#include "engine/texto.h"

#include <gtest/gtest.h>

namespace velarix {
namespace {

TEST(Texto, SecuenciasBienFormadasYSusPartesMalas) {
    struct Caso {
        std::string s;
        size_t largo, malos;
    };
    for (const Caso& c : {Caso{"a", 1, 1}, Caso{"\xC3\xB1", 2, 1}, Caso{"\xE2\x82\xAC", 3, 1},
                          Caso{"\xF0\x9F\x98\x80", 4, 1}, Caso{"\xC0\x80", 0, 1},
                          Caso{"\xED\xA0\x80", 0, 1}, Caso{"\xF4\x90\x80\x80", 0, 1},
                          Caso{"\xE2\x82", 0, 2}, Caso{"\xF0\x9F\x98", 0, 3}, Caso{"\x80", 0, 1}}) {
        size_t malos = 0;
        EXPECT_EQ(_secuencia_utf8(c.s, 0, &malos), c.largo) << c.s;
        EXPECT_EQ(malos, c.malos) << c.s;
    }
    EXPECT_TRUE(_utf8_valido("ñandú € 😀 and plenty of ASCII around it"));
    EXPECT_FALSE(_utf8_valido("ASCII first, then a cut \xE2\x82"));
}

TEST(Texto, CaracteresContadosYCortados) {
    EXPECT_EQ(_n_caracteres("año€😀"), 5u);
    EXPECT_EQ(_n_caracteres("a\xFF\xE2\x82"), 4u);  // each stray byte is a character
    EXPECT_EQ(_primeros_caracteres("año€😀", 3), "año");
    EXPECT_EQ(_primeros_caracteres("ab", 5), "ab");
    EXPECT_EQ(_desde_latin1("a\xF1\xA0"), "añ\xC2\xA0");
}

TEST(Texto, RecortesDeBlancos) {
    EXPECT_EQ(_recortar("\xE2\x80\x83 x y\xC2\xA0\n"), "x y");
    EXPECT_EQ(_recortar("\x1C\xC2\x85x\xE3\x80\x80"), "x");
    EXPECT_EQ(_recortar(" \xE2\x82"), "\xE2\x82");  // a cut sequence is no blank
    EXPECT_EQ(_recortar_de("-: Nombre :-", " :-"), "Nombre");
    // Protocol fields know only the ASCII blanks: a no-break space is kept.
    EXPECT_EQ(_recortar_ascii("\t\v\f 993\r\n"), "993");
    EXPECT_EQ(_recortar_ascii("\xC2\xA0"
                              "993"),
              "\xC2\xA0"
              "993");
    EXPECT_EQ(_recortar_ascii(" \t "), "");
}

// Case is folded on both sides, and only for ASCII letters.
TEST(Texto, IgualSinCaso) {
    EXPECT_TRUE(_igual_sin_caso("Infinity", "INFINITY"));
    EXPECT_TRUE(_igual_sin_caso("dec", "Dec"));
    EXPECT_FALSE(_igual_sin_caso("dec", "decs"));
    EXPECT_FALSE(_igual_sin_caso("\xC3\xB1", "\xC3\x91"));  // ñ and Ñ differ beyond ASCII
    EXPECT_FALSE(_igual_sin_caso("[", "{"));
}

// Descriptions are compared in upper case by the engine and by the page (toUpperCase): both
// must give the same capitals, or one tax line lands in two places.
TEST(Texto, MayusculasComoLasDelNavegador) {
    struct Caso {
        const char *entrada, *latina, *ascii;
    };
    for (const Caso& c :
         {Caso{"fovial", "FOVIAL", "FOVIAL"}, Caso{"contribución", "CONTRIBUCIÓN", "CONTRIBUCIóN"},
          Caso{"capıtal", "CAPITAL", "CAPıTAL"}, Caso{"straße", "STRASSE", "STRAßE"},
          Caso{"\xEF\xAC\x81n", "FIN", "\xEF\xAC\x81N"}, Caso{"ÿ ł ž", "Ÿ Ł Ž", "ÿ ł ž"},
          Caso{"a\xFF", "A\xFF", "A\xFF"}}) {
        EXPECT_EQ(_mayusculas(c.entrada), c.latina) << c.entrada;
        EXPECT_EQ(_mayusculas_ascii(c.entrada), c.ascii) << c.entrada;
    }
}

}  // namespace
}  // namespace velarix
