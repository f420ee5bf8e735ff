// WebP photos give their QR key like the other image kinds, under the same pixel cap.
#include <webp/encode.h>

#include <gtest/gtest.h>

#include "comun.h"
#include "pdfread/qr.h"

namespace velarix {
namespace {

// The gray image as a WebP file, lossless, optionally with a fully transparent border.
std::string como_webp(const ImagenGris& g, bool con_alfa) {
    std::vector<uint8_t> rgba(static_cast<size_t>(g.ancho) * g.alto * 4);
    for (int y = 0; y < g.alto; ++y)
        for (int x = 0; x < g.ancho; ++x) {
            size_t i = static_cast<size_t>(y) * g.ancho + x;
            uint8_t v = g.pixeles[i];
            bool borde = con_alfa && (x < 8 || y < 8);
            rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = borde ? 0 : v;
            rgba[i * 4 + 3] = borde ? 0 : 255;
        }
    uint8_t* salida = nullptr;
    size_t n = WebPEncodeLosslessRGBA(rgba.data(), g.ancho, g.alto, g.ancho * 4, &salida);
    std::string r(reinterpret_cast<char*>(salida), n);
    WebPFree(salida);
    return r;
}

TEST(Webp, FotoConQRDaSuLlave) {
    auto recibo = _decodificar_gris(prueba::fixture("qr_recibo.png"));
    ASSERT_TRUE(recibo);
    std::string webp = como_webp(*recibo, true);
    auto g = _decodificar_gris(webp);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->ancho, recibo->ancho);
    EXPECT_EQ(g->pixeles[0], 255) << "transparent parts are laid on white";
    EXPECT_EQ(g->pixeles[100 * g->ancho + 100], recibo->pixeles[100 * g->ancho + 100]);
    LlaveDocumento k = _llave_desde_imagen(webp);
    EXPECT_EQ(k.codigo.value_or(""), "5D2E9A10-3B4C-4D5E-9F60-718293A4B5C6");
    EXPECT_EQ(k.via, "QR");
}

TEST(Webp, CabeceraQueExcedeElLimiteODanada) {
    // A lossless header claiming 16384 x 16384 (268 million pixels), with no image data.
    std::string grande("RIFF\x1a\0\0\0WEBPVP8L\x0d\0\0\0\x2f\xff\xff\xff\x0f", 25);
    grande += std::string(8, '\0');
    EXPECT_FALSE(_decodificar_gris(grande));
    EXPECT_FALSE(_decodificar_gris(std::string("RIFF\x04\0\0\0WEBPxxxx", 16)));
    EXPECT_FALSE(_llave_desde_imagen(std::string("RIFF\x04\0\0\0WEBP", 12)).codigo);
}

}  // namespace
}  // namespace velarix
