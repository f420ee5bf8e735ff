#include "pdfread/marcas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "comun.h"
#include "pdfread/pdf.h"
#include "tests/pdf_prueba.h"

namespace velarix {
namespace {

using prueba::fixture;

TEST(PaginaSoloTexto, LoQuePintaCadaPagina) {
    struct Caso {
        const char* archivo;
        int pagina;
        bool solo_texto;
    };
    const Caso casos[] = {
        {"llave_etiquetada.pdf", 0, true},
        {"texto_invisible.pdf", 0, true},
        {"crudo_byte_extra.pdf", 0, true},  // a page that paints nothing
        {"crudo_escaneo_tres_paginas.pdf", 2, true},
        {"qr_segunda_pagina.pdf", 0, true},
        {"qr_segunda_pagina.pdf", 1, false},
        {"factura_completa.pdf", 0, false},  // the image of its QR code
        {"carta.pdf", 0, false},             // a stroked frame
        {"qr_vectorial.pdf", 0, false},      // filled squares
        {"qr_en_forma.pdf", 0, false},       // an image inside a form
        {"qr_en_anotacion.pdf", 0, false},   // an image in an annotation's appearance
        {"qr_fuente_tipo3.pdf", 0, false},   // a Type 3 glyph
        {"texto_fuente_incrustada.pdf", 0, false},
        {"texto_contorno.pdf", 0, false},  // outlined glyphs
        {"texto_bloques.pdf", 0, false},   // a letter that stands for a full block
    };
    for (const Caso& c : casos)
        EXPECT_EQ(_pagina_solo_texto(fixture(c.archivo), c.pagina), c.solo_texto)
            << c.archivo << " pagina " << c.pagina;
}

TEST(PaginaSoloTexto, SinPaginaONoPdfNoSeSabe) {
    const std::string pdf = fixture("llave_etiquetada.pdf");
    EXPECT_FALSE(_pagina_solo_texto(pdf, 1)) << "page equal to the page count";
    EXPECT_FALSE(_pagina_solo_texto(pdf, -1));
    EXPECT_FALSE(_pagina_solo_texto("", 0));
    EXPECT_FALSE(_pagina_solo_texto("no es un pdf", 0));
    EXPECT_FALSE(_pagina_solo_texto(pdf.substr(0, pdf.size() / 3), 0)) << "cut short";
}

}  // namespace
}  // namespace velarix

namespace velarix {
namespace {

// A one-page PDF (`tamano` points) whose page shows `contenido` with the 4 x 2 gray image /Im0 (and
// the Helvetica font /F1), `extra_pagina` added to the page's dictionary; the image's pixels are 0,
// 40, 80, 120 over 255, 215, 175, 135.
std::string pdf_con_imagen(const std::string& contenido, const std::string& extra_pagina = "",
                           const std::string& extra_imagen = "",
                           const std::string& tamano = "612 792") {
    const std::string pixeles("\x00\x28\x50\x78\xff\xd7\xaf\x87", 8);
    const std::vector<std::string> objetos = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + tamano +
            "] /Contents 4 0 R /Resources << "
            "/XObject << /Im0 5 0 R >> /Font << /F1 6 0 R >> >>" +
            extra_pagina + " >>",
        prueba::flujo_pdf(contenido),
        "<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8" +
            extra_imagen + " /Length 8 >>\nstream\n" + pixeles + "\nendstream",
        prueba::HELVETICA,
    };
    return prueba::pdf_de_objetos(objetos);
}

const char* const SOBRE_LA_HOJA = "q 612 0 0 792 0 0 cm /Im0 Do Q";

TEST(PaginaEscaneada, UnaImagenSobreLaHojaYNadaMas) {
    struct Caso {
        const char* que;
        std::string pdf;
        bool escaneo;
    };
    const Caso casos[] = {
        {"la imagen sobre la hoja", pdf_con_imagen(SOBRE_LA_HOJA), true},
        {"con texto invisible (OCR)",
         pdf_con_imagen(std::string(SOBRE_LA_HOJA) + " BT 3 Tr /F1 9 Tf 40 700 Td (OCR) Tj ET"),
         true},
        {"con texto visible",
         pdf_con_imagen(std::string(SOBRE_LA_HOJA) + " BT /F1 9 Tf 40 700 Td (sello) Tj ET"),
         false},
        {"con un trazo", pdf_con_imagen(std::string(SOBRE_LA_HOJA) + " 10 10 50 50 re S"), false},
        {"dos veces la imagen", pdf_con_imagen(std::string(SOBRE_LA_HOJA) + " " + SOBRE_LA_HOJA),
         false},
        {"media hoja", pdf_con_imagen("q 306 0 0 792 0 0 cm /Im0 Do Q"), false},
        {"invertida de arriba abajo", pdf_con_imagen("q 612 0 0 -792 0 792 cm /Im0 Do Q"), false},
        {"recortada", pdf_con_imagen(std::string("0 0 306 792 re W n ") + SOBRE_LA_HOJA), false},
        {"pagina girada", pdf_con_imagen(SOBRE_LA_HOJA, " /Rotate 90"), false},
        {"con mascara de color", pdf_con_imagen(SOBRE_LA_HOJA, "", " /Mask [0 0]"), false},
        {"factura_completa.pdf", fixture("factura_completa.pdf"), false},
        {"crudo_byte_extra.pdf (no pinta nada)", fixture("crudo_byte_extra.pdf"), false},
        {"escaneo_sin_qr.pdf", fixture("escaneo_sin_qr.pdf"), true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(_pagina_escaneada(c.pdf, 0).has_value(), c.escaneo) << c.que;
    EXPECT_FALSE(_pagina_escaneada(pdf_con_imagen(SOBRE_LA_HOJA), 1)) << "no such page";
    EXPECT_FALSE(_pagina_escaneada("no es un pdf", 0));
}

TEST(PaginaEscaneada, ImagenEnGrisASuResolucionYTamanoDeLaHoja) {
    auto e = _pagina_escaneada(pdf_con_imagen(SOBRE_LA_HOJA), 0);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ancho, 612);
    EXPECT_EQ(e->alto, 792);
    EXPECT_EQ(e->imagen.ancho, 4);
    EXPECT_EQ(e->imagen.alto, 2);
    EXPECT_EQ(e->imagen.pixeles, (std::vector<uint8_t>{0, 40, 80, 120, 255, 215, 175, 135}));
    // The image's decode array is applied, as the renderer applies it.
    auto inv = _pagina_escaneada(pdf_con_imagen(SOBRE_LA_HOJA, "", " /Decode [1 0]"), 0);
    ASSERT_TRUE(inv);
    EXPECT_EQ(inv->imagen.pixeles, (std::vector<uint8_t>{255, 215, 175, 135, 0, 40, 80, 120}));
}

TEST(EscaneoAEscala, DondeElRenderizadorNoRenderiza) {
    // A sheet of 200 x 200 inches is a scan, but at zoom 1 it is over the pixel cap.
    auto e = _pagina_escaneada(
        pdf_con_imagen("q 14400 0 0 14400 0 0 cm /Im0 Do Q", "", "", "14400 14400"), 0);
    ASSERT_TRUE(e);
    EXPECT_FALSE(_escaneo_a_escala(*e, 1));
    auto pequena = _escaneo_a_escala(*e, 0.1);
    ASSERT_TRUE(pequena);
    EXPECT_EQ(pequena->ancho, 1440);
    EXPECT_FALSE(_escaneo_a_escala(*e, 0));
    EXPECT_FALSE(_escaneo_a_escala(*e, 101));
}

TEST(EscaneoAEscala, ComoLoMuestraElRenderizador) {
    // The scan at the zooms of the QR search (enlarged) and at the page image's scale 2
    // (reduced) has the render's size and, on average, its gray within a few levels: the
    // renderer averages whole pixels when it reduces, a little further from the exact area.
    const std::string pdf = fixture("escaneo_con_qr.pdf");
    auto e = _pagina_escaneada(pdf, 0);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->imagen.ancho, 1700);
    EXPECT_EQ(e->imagen.alto, 2200);
    Pdf abierto = _pdf_abrir(pdf);
    ASSERT_TRUE(abierto);
    for (auto [zoom, tope] : {std::pair{4.0, 2.0}, {3.0, 2.0}, {6.0, 2.0}, {2.0, 6.0}}) {
        auto escalada = _escaneo_a_escala(*e, zoom);
        ASSERT_TRUE(escalada);
        const ImagenGris& mia = *escalada;
        auto suya = _pdf_render_gris(*abierto, 0, zoom);
        ASSERT_TRUE(suya);
        ASSERT_EQ(mia.ancho, suya->ancho) << zoom;
        ASSERT_EQ(mia.alto, suya->alto) << zoom;
        double diferencia = 0;
        for (size_t i = 0; i < mia.pixeles.size(); ++i)
            diferencia += std::abs(mia.pixeles[i] - suya->pixeles[i]);
        EXPECT_LT(diferencia / mia.pixeles.size(), tope) << "zoom " << zoom;
    }
}

}  // namespace
}  // namespace velarix
