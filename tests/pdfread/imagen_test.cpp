/*
 * Checks the way from a PDF page to a gray PNG, and from the bytes of an image to the document key
 * held in its QR code. Pages are rendered, encoded and decoded again so that pixels can be
 * compared, and decoded images go either to the QR reader alone or through _llave_desde_imagen as
 * a whole. Bad input is expected to give an empty result, not an error.
 */
#include "pdfread/capacidades.h"
#include "pdfread/pdf.h"
#include "pdfread/png.h"
#include "pdfread/qr.h"

#include <gtest/gtest.h>

#include "comun.h"

namespace velarix {
namespace {

using prueba::fixture;

// The photo, the receipt and the BMP made from the receipt must all give this code.
const std::string COD_QR = "5D2E9A10-3B4C-4D5E-9F60-718293A4B5C6";

// PNG stores its integers with the high byte first. The cast through unsigned char matters where
// char is signed: 1224 is 0x04C8, and a sign-extended 0xC8 would set all the upper bits.
uint32_t be32(const std::string& s, size_t i) {
    auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(s[i + k])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

TEST(PdfPaginaPng, CartaAEscala2EsGrisDe1224Por1584) {
    std::string png = _pdf_pagina_png(fixture("carta.pdf"), 2, 0);
    // The signature takes 8 bytes and the IHDR chunk 25, so beyond 33 bytes the header fields read
    // below exist: width at 16, height at 20, bit depth at 24 and colour type at 25.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(be32(png, 16), 1224u);
    EXPECT_EQ(be32(png, 20), 1584u);
    EXPECT_EQ(png[24], 8) << "8 bits per pixel";
    EXPECT_EQ(png[25], 0) << "gray";
    auto img = _decodificar_gris(png);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->ancho, 1224);
    // The frame drawn at 36 points from the edge is dark, the margin white.
    EXPECT_LT(img->pixeles[72 * 1224 + 600], 128);
    // At scale 2 this pixel lies 5 points from the corner, well outside the frame.
    EXPECT_EQ(img->pixeles[10 * 1224 + 10], 255);
    EXPECT_EQ(be32(_pdf_pagina_png(fixture("carta.pdf")), 16), 1836u) << "default scale 3";
}

TEST(PdfPaginaPng, GuardaLosMismosPixelesQueElRender) {
    for (const char* f : {"factura_completa.pdf", "carta.pdf", "qr_en_pagina.pdf"}) {
        const std::string pdf = fixture(f);
        Pdf abierto = _pdf_abrir(pdf);
        ASSERT_TRUE(abierto) << f;
        // The argument order differs between the two calls: here the page comes before the scale,
        // while _pdf_pagina_png takes the scale first. Both ask for page 0 at scale 2.
        auto render = _pdf_render_gris(*abierto, 0, 2);
        ASSERT_TRUE(render) << f;
        auto leida = _decodificar_gris(_pdf_pagina_png(pdf, 2, 0));
        ASSERT_TRUE(leida) << f;
        EXPECT_EQ(leida->ancho, render->ancho) << f;
        EXPECT_EQ(leida->alto, render->alto) << f;
        EXPECT_TRUE(leida->pixeles == render->pixeles) << f;
    }
}

TEST(PngGris, IdaYVueltaSinPerdida) {
    // Every gray level, gradients and noise: what a scanned page can hold.
    ImagenGris g{301, 203, {}};
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    uint32_t azar = 12345;
    for (int y = 0; y < g.alto; ++y)
        for (int x = 0; x < g.ancho; ++x) {
            // Unsigned arithmetic wraps at 32 bits by definition, which this generator relies on.
            azar = azar * 1103515245u + 12345u;
            // The first 100 rows are a diagonal gradient that wraps after 255, and the rest is
            // noise. The top byte is used because the low bits of such a generator repeat quickly.
            g.pixeles.push_back(static_cast<uint8_t>(y < 100 ? (x + y) & 255 : azar >> 24));
        }
    auto leida = _decodificar_gris(_png_gris(g));
    ASSERT_TRUE(leida);
    EXPECT_EQ(leida->ancho, 301);
    EXPECT_EQ(leida->alto, 203);
    EXPECT_TRUE(leida->pixeles == g.pixeles);
}

TEST(PdfPaginaPng, SinImagen) {
    std::string carta = fixture("carta.pdf");
    // Pages count from 0, so page 1 of this one-page file is already past the end.
    EXPECT_TRUE(_pdf_pagina_png(carta, 2, 1).empty()) << "page equal to the page count";
    EXPECT_TRUE(_pdf_pagina_png(carta, 2, -1).empty());
    EXPECT_TRUE(_pdf_pagina_png("no es un pdf", 2, 0).empty());
    EXPECT_TRUE(_pdf_pagina_png("", 2, 0).empty());
    EXPECT_TRUE(_pdf_pagina_png(carta, 0, 0).empty());
}

TEST(PdfPaginaPng, PaginaSobreElTopeDePixelesNoSeRenderiza) {
    // A page of 14400 x 14400 points (the largest PDF allows) at scale 2 would be 830 million
    // pixels; a letter page at zoom 6 (17.4 million) is still rendered.
    std::string carta = fixture("carta.pdf");
    std::string enorme = carta;
    // The text must match the fixture byte for byte, and 25 is its length. If the fixture is
    // written again with other spacing, the assertion below stops the test before the replacement.
    size_t p = enorme.find("/MediaBox [ 0 0 612 792 ]");
    ASSERT_NE(p, std::string::npos);
    enorme.replace(p, 25, "/MediaBox [0 0 14400 14400]");
    EXPECT_TRUE(_pdf_pagina_png(enorme, 2, 0).empty());
    Pdf pdf = _pdf_abrir(carta);
    ASSERT_TRUE(pdf);
    auto seis = _pdf_render_gris(*pdf, 0, 6);
    ASSERT_TRUE(seis);
    // The sides are 612 x 6 and 792 x 6; their product, 17,449,344, fits in an int.
    EXPECT_EQ(seis->ancho * seis->alto, 3672 * 4752);
}

TEST(LlaveDesdeImagen, FotoYRecibo) {
    for (const char* f : {"qr_foto.jpg", "qr_recibo.png"}) {
        LlaveDocumento k = _llave_desde_imagen(fixture(f));
        EXPECT_EQ(k.codigo, COD_QR) << f;
        EXPECT_EQ(k.fechas, std::vector<std::string>{"2024-03-05"}) << f;
        // "00" has to come from the QR code, since a failed reading leaves "01".
        EXPECT_EQ(k.ambiente, "00") << f;
        EXPECT_EQ(k.via, "QR") << f;
    }
}

TEST(LlaveDesdeImagen, ReciboPequenoSeLeeSoloAmpliado) {
    auto img = _decodificar_gris(fixture("qr_recibo.png"));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->alto, 700);
    EXPECT_FALSE(_qr_leer_imagen(*img)) << "at its own size the code is too small to read";
    // Doubling the height from 700 to 1400 is enough for the same reader to find the code.
    ImagenGris grande = _ampliar_bicubica(*img, 1000, 1400);
    EXPECT_TRUE(_qr_leer_imagen(grande));
}

TEST(LlaveDesdeImagen, SinCodigoOIlegible) {
    auto img = _decodificar_gris(fixture("qr_sin_codgen.png"));
    ASSERT_TRUE(img);
    // This QR code is readable but its text holds no document code, so the key below stays empty
    // for a different reason than with bytes that are no image.
    EXPECT_EQ(_qr_leer_imagen(*img), "https://ejemplo.sv/promocion");
    for (const std::string& d :
         {fixture("qr_sin_codgen.png"), std::string("no es imagen"), std::string(),
          fixture("carta.pdf"), fixture("qr_foto.jpg").substr(0, 5000)}) {
        // All five inputs must leave the same defaults: no code, no dates, environment "01" and an
        // empty via.
        LlaveDocumento k = _llave_desde_imagen(d);
        EXPECT_FALSE(k.codigo);
        EXPECT_TRUE(k.fechas.empty());
        EXPECT_EQ(k.ambiente, "01");
        EXPECT_EQ(k.via, "");
    }
}

// A 24-bit bottom-up BMP of a gray image, rows padded to four bytes.
std::string bmp_de(const ImagenGris& g) {
    // Rows round up to a multiple of four: 5 pixels take 15 bytes, padded to 16. The pixels start
    // at 54, after a 14-byte file header and a 40-byte info header.
    const uint32_t fila = (static_cast<uint32_t>(g.ancho) * 3 + 3) / 4 * 4, datos = fila * g.alto;
    std::string b(54 + datos, '\0');
    // BMP integers have the low byte first, the reverse of what be32 reads.
    auto pon32 = [&](size_t i, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[i + k] = static_cast<char>(v >> (8 * k));
    };
    b[0] = 'B';
    b[1] = 'M';
    pon32(2, static_cast<uint32_t>(b.size()));
    pon32(10, 54);
    pon32(14, 40);
    pon32(18, static_cast<uint32_t>(g.ancho));
    pon32(22, static_cast<uint32_t>(g.alto));
    // One colour plane and, at 28, 24 bits per pixel. Fields not set stay zero from the string's
    // fill, which for compression means none.
    b[26] = 1;
    b[28] = 24;
    // The top row of the image goes last in the file. The gray value is repeated in all three
    // channels, so turning it back to gray can return the same pixels.
    for (int y = 0; y < g.alto; ++y)
        for (int x = 0; x < g.ancho; ++x)
            for (int c = 0; c < 3; ++c)
                b[54 + (g.alto - 1 - y) * fila + x * 3 + c] =
                    static_cast<char>(g.pixeles[y * g.ancho + x]);
    return b;
}

TEST(LlaveDesdeImagen, Bmp) {
    auto img = _decodificar_gris(fixture("qr_recibo.png"));
    ASSERT_TRUE(img);
    std::string bmp = bmp_de(*img);
    auto vuelta = _decodificar_gris(bmp);
    ASSERT_TRUE(vuelta);
    EXPECT_EQ(vuelta->pixeles, img->pixeles);
    EXPECT_EQ(_llave_desde_imagen(bmp).codigo, COD_QR);
    EXPECT_FALSE(_decodificar_gris(bmp.substr(0, bmp.size() - 1))) << "pixel rows cut short";
}

TEST(QrLeerImagen, ImagenVacia) {
    EXPECT_FALSE(_qr_leer_imagen(ImagenGris{}));
    // The size claims 100 pixels but the vector holds 5, so this is answered like an empty image.
    EXPECT_FALSE(_qr_leer_imagen(ImagenGris{10, 10, std::vector<uint8_t>(5)}));
}

TEST(MhDisponible, TodoPresente) {
    // All four abilities are required, so a build lacking one fails here.
    CapacidadesLectura c = _mh_disponible();
    EXPECT_TRUE(c.pdf_texto);
    EXPECT_TRUE(c.qr);
    EXPECT_TRUE(c.pdf_imagen);
    EXPECT_TRUE(c.render);
}

}  // namespace
}  // namespace velarix
