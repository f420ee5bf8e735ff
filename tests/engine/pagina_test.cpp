#include "engine/pagina.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/base64.h"
#include "api/ciclo_vida_pagina.h"
#include "engine/recursos.h"

namespace velarix {
namespace {

TEST(Pagina, ImagenesReemplazadasEnOrden) {
    EXPECT_EQ(
        _preparar_html("<img src=\"__IMG_LOGO__\"><div style=\"url(__IMG_MAP__)\">__IMG_LOGO__",
                       "L", "M"),
        "<img src=\"L\"><div style=\"url(M)\">L");
    // The logo goes first: a logo text holding the map's placeholder is replaced again.
    EXPECT_EQ(_preparar_html("__IMG_LOGO__", "x__IMG_MAP__", "M"), "xM");
}

TEST(Pagina, HtmlAppSinMarcadoresYConSusDataUrl) {
    const std::string& html = HTML_APP();
    ASSERT_FALSE(html.empty());
    EXPECT_EQ(html.find("__IMG_LOGO__"), std::string::npos);
    EXPECT_EQ(html.find("__IMG_MAP__"), std::string::npos);
    EXPECT_NE(html.find(">MESES<"), std::string::npos);  // replaced per request, not here
}

TEST(Base64, IdaYVueltaYTextosInvalidos) {
    for (std::string s : {std::string(""), std::string("a"), std::string("ab"), std::string("abc"),
                          std::string("\x00\xFF\x10 ñ", 6)}) {
        auto d = _b64_decodificar(_b64_codificar(s));
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(*d, s);
    }
    EXPECT_EQ(_b64_codificar("Velarix"), "VmVsYXJpeA==");
    EXPECT_EQ(_b64_decodificar("VmVs\nYXJpeA==").value_or("?"), "Velarix");
    for (const char* malo : {"VmVsYXJpeA=", "VmVs*XJp", "VmVsYXJpeA==QQ", "Vm=s", "A"})
        EXPECT_FALSE(_b64_decodificar(malo).has_value()) << malo;
}

// The libraries are embedded as their bytes, exactly: a text script and a binary font with NUL
// bytes come out as the files they were made from.
TEST(Recursos, LibreriasEmbebidasComoSusBytes) {
    auto leer = [](const std::string& ruta) {
        std::ifstream f(ruta, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    };
    const std::string nm = std::string(VELARIX_TESTS_DIR) + "/../node_modules/";
    EXPECT_EQ(LIB_JSZIP, leer(nm + "jszip/dist/jszip.min.js"));
    EXPECT_EQ(LIB_XLSX, leer(nm + "xlsx-js-style/dist/xlsx.min.js"));
    bool fuente = false;
    for (const auto& rec : LIB_ICONOS()) {
        if (rec.ruta != "/lib/fonts/tabler-icons.woff2") continue;
        fuente = true;
        EXPECT_EQ(rec.bytes, leer(nm + "@tabler/icons-webfont/fonts/tabler-icons.woff2"));
    }
    EXPECT_TRUE(fuente);
}

}  // namespace
}  // namespace velarix
