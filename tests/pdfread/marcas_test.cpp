#include "pdfread/marcas.h"

#include <gtest/gtest.h>

#include "comun.h"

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
