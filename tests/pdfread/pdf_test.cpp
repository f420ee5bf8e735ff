#include "pdfread/pdf.h"

#include <gtest/gtest.h>

#include "comun.h"

namespace velarix {
namespace {

std::vector<CaracterPdf> caracteres(const std::string& s, double x, double top, double ancho = 5) {
    std::vector<CaracterPdf> r;
    for (char c : s) {
        r.push_back({static_cast<char32_t>(c), x, x + ancho, top});
        x += ancho;
    }
    return r;
}

std::vector<std::string> textos(const std::vector<PalabraPdf>& ws) {
    std::vector<std::string> r;
    for (const auto& w : ws) r.push_back(w.text);
    return r;
}

TEST(PalabrasDeCaracteres, BlancosYSeparaciones) {
    auto cs = caracteres("NIT: 12", 30, 100);
    auto mas = caracteres("34", 30 + 35 + 3.0, 100);  // a gap of exactly 3 points joins
    cs.insert(cs.end(), mas.begin(), mas.end());
    auto lejos = caracteres("56", 30 + 45 + 3.0 + 3.1, 100);  // 3.1 points apart: a new word
    cs.insert(cs.end(), lejos.begin(), lejos.end());
    auto ws = _palabras_de_caracteres(cs);
    EXPECT_EQ(textos(ws), (std::vector<std::string>{"NIT:", "1234", "56"}));
    EXPECT_DOUBLE_EQ(ws[1].x0, 55);
    EXPECT_DOUBLE_EQ(ws[1].top, 100);
}

TEST(PalabrasDeCaracteres, SaltoVerticalYOrdenDeLectura) {
    // The extractor may give a right column first; words come back line by line.
    auto cs = caracteres("DER", 300, 100);
    auto izq = caracteres("IZQ", 30, 101);
    auto baja = caracteres("ABC", 30, 120);
    auto sube = caracteres("X", 315, 103.5);  // right after DER but 3.5 points lower
    cs.insert(cs.end(), sube.begin(), sube.end());
    cs.insert(cs.end(), baja.begin(), baja.end());
    cs.insert(cs.end(), izq.begin(), izq.end());
    auto ws = _palabras_de_caracteres(cs);
    EXPECT_EQ(textos(ws), (std::vector<std::string>{"IZQ", "DER", "X", "ABC"}));
}

TEST(PdfExtractor, PaginaDePruebaEnPuntosDesdeArriba) {
    std::string datos = prueba::fixture("emisor_lado_a_lado.pdf");
    Pdf pdf = _pdf_abrir(datos);
    ASSERT_TRUE(pdf);
    auto p = _pdf_palabras(*pdf, 0);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->ancho, 612);
    bool visto = false;
    for (const auto& w : p->palabras)
        if (w.text == "RECEPTOR") {
            EXPECT_NEAR(w.x0, 330, 0.01);
            EXPECT_NEAR(w.top, 120, 0.01);
            visto = true;
        }
    EXPECT_TRUE(visto);
    EXPECT_FALSE(_pdf_palabras(*pdf, 1));
    EXPECT_FALSE(_pdf_abrir("%PDF-1.4 roto"));
}

TEST(PdfExtractor, CaracterFueraDelPlanoBasicoConservaLasCajas) {
    // A letter outside the basic plane takes two UTF-16 units but one box: the letters after
    // it keep their own boxes and the word stays whole where it stands.
    std::string datos = prueba::fixture("palabra_fuera_del_plano_basico.pdf");
    Pdf pdf = _pdf_abrir(datos);
    ASSERT_TRUE(pdf);
    auto p = _pdf_palabras(*pdf, 0);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->palabras.size(), 1u);
    EXPECT_EQ(p->palabras[0].text, "A\U0001D400B");
    EXPECT_NEAR(p->palabras[0].x0, 40, 0.01);
    EXPECT_GT(p->palabras[0].top, 100);
}

TEST(PdfExtractor, PaginaGiradaTieneElAnchoQueSeVe) {
    // Words are placed on the page as shown; its width must be measured the same way.
    std::string datos = prueba::fixture("pagina_girada.pdf");
    Pdf pdf = _pdf_abrir(datos);
    ASSERT_TRUE(pdf);
    auto p = _pdf_palabras(*pdf, 0);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->ancho, 792);
    ASSERT_FALSE(p->palabras.empty());
    for (const auto& w : p->palabras) EXPECT_LT(w.x0, p->ancho) << w.text;
}

}  // namespace
}  // namespace velarix
