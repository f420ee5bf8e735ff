// TIFF scans give their QR key like the other image kinds, under the same pixel cap.
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "comun.h"
#include "tests/pdfread/tiff_prueba.h"
#include "pdfread/qr.h"
#include "pdfread/tiff.h"

namespace velarix {
namespace {

using prueba::como_tiff;

TEST(Tiff, EscaneoConQRDaSuLlave) {
    auto recibo = _decodificar_gris(prueba::fixture("qr_recibo.png"));
    ASSERT_TRUE(recibo);
    for (bool rgb : {false, true})
        for (bool comprimido : {false, true}) {
            std::string tif = como_tiff(*recibo, rgb, comprimido);
            auto g = _decodificar_gris(tif);
            ASSERT_TRUE(g) << rgb << comprimido;
            EXPECT_EQ(g->pixeles, recibo->pixeles) << rgb << comprimido;
            EXPECT_EQ(_llave_desde_imagen(tif).codigo.value_or(""),
                      "5D2E9A10-3B4C-4D5E-9F60-718293A4B5C6");
        }
}

TEST(Tiff, TamanoQueExcedeElLimiteODanado) {
    ImagenGris uno{1, 1, {0}};
    // 70000 x 1000 pixels declared: over the cap, refused before any pixel is read.
    ImagenGris alto{1, 1000, std::vector<uint8_t>(1000)};
    EXPECT_FALSE(_decodificar_gris(como_tiff(alto, false, false, 70000)));
    std::string tif = como_tiff(uno, false, false);
    EXPECT_TRUE(_decodificar_gris(tif));
    EXPECT_FALSE(_decodificar_gris(tif.substr(0, 10)));
    EXPECT_FALSE(_decodificar_gris(std::string("II*\0garbage", 11)));
}

TEST(Tiff, FilasDeAbajoArribaSeEnderezan) {
    auto recibo = _decodificar_gris(prueba::fixture("qr_recibo.png"));
    ASSERT_TRUE(recibo);
    ImagenGris volteada = *recibo;
    for (int y = 0; y < recibo->alto; ++y)
        std::copy_n(
            recibo->pixeles.begin() + static_cast<long>(y) * recibo->ancho, recibo->ancho,
            volteada.pixeles.begin() + static_cast<long>(recibo->alto - 1 - y) * recibo->ancho);
    auto g = _decodificar_gris(como_tiff(volteada, false, true, 0, ORIENTATION_BOTLEFT));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->pixeles, recibo->pixeles);
}

// A 600 dpi fax-coded scan whose only mark is a small QR code declares more pixels for each of
// its bytes than any other real scan (a Letter page about 11,500, a Legal one about 13,600): it
// is read. A blank page at the pixel cap in a file of a thousand bytes, four times as dense as
// that Legal page, is refused before the QR reader searches its 64 million pixels.
TEST(Tiff, PaginaDeFaxConSoloUnQRSeLeeYUnaMasDensaNo) {
    auto recibo = _decodificar_gris(prueba::fixture("qr_recibo.png"));
    ASSERT_TRUE(recibo);
    // The receipt's QR code (60 pixels) enlarged four times and cut out: about 0.4 inch at
    // 600 dpi.
    const ImagenGris grande = _ampliar_bicubica(*recibo, 2000, 2800);
    ImagenGris qr{240, 240, std::vector<uint8_t>(240 * 240)};
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x)
            qr.pixeles[static_cast<size_t>(y) * 240 + x] =
                grande.pixeles[static_cast<size_t>(2072 + y) * grande.ancho + 1192 + x];
    for (const auto& [ancho, alto] : {std::pair{5100u, 6600u}, std::pair{5100u, 8400u}}) {
        const std::string fax = prueba::como_tiff_fax(qr, ancho, alto, 4300, alto - 700, 1);
        const double densidad = static_cast<double>(ancho) * alto / static_cast<double>(fax.size());
        EXPECT_GT(densidad, 8192) << ancho << "x" << alto;
        EXPECT_LT(densidad, TIFF_MAX_PIXELES_POR_BYTE / 2) << ancho << "x" << alto;
        EXPECT_EQ(_llave_desde_imagen(fax).codigo.value_or(""),
                  "5D2E9A10-3B4C-4D5E-9F60-718293A4B5C6")
            << ancho << "x" << alto << ", " << fax.size() << " bytes";
    }
    const std::string blanca = prueba::como_tiff_fax(qr, 8000, 8000, 8000, 8000, 1);
    EXPECT_GT(8000.0 * 8000 / static_cast<double>(blanca.size()), TIFF_MAX_PIXELES_POR_BYTE)
        << blanca.size() << " bytes";
    EXPECT_FALSE(_decodificar_gris(blanca));
}

std::string semilla(const std::string& nombre) {
    std::ifstream f(std::string(VELARIX_TESTS_DIR) + "/fuzz/corpus/imagen_gris/" + nombre,
                    std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Small files from the image fuzzing corpus, each declaring a page of tens of millions of
// pixels: an RGB page whose one strip holds 64 bytes (libtiff handed back the missing rows
// blank and the QR reader searched 64 million pixels), a gray page of 75 samples a pixel whose
// one strip of 64 bytes declares 4.8 GB (libtiff allocated and cleared it), the same strip in
// 8 KB of a codec whose expansion has no bound (only libtiff's allocation limit refuses it),
// and a page of 11,452 strips that libtiff places all on the same 524 bytes of a 561-byte file.
// Each is decoded in a child, whose peak memory this process reads when it ends.
TEST(Tiff, ArchivoPequenoQueDeclaraUnaPaginaEnteraSeRechaza) {
    for (const char* nombre : {"pagina_sin_datos.tif", "muestras_de_mas.tif", "tira_de_mas.tif",
                               "tiras_solapadas.tif"}) {
        const std::string datos = semilla(nombre);
        ASSERT_GT(datos.size(), 0u) << nombre;
        ASSERT_LT(datos.size(), 16u * 1024) << nombre;
        const pid_t hijo = fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) _exit(_decodificar_gris(datos) ? 1 : 0);
        int estado = 0;
        rusage uso{};
        ASSERT_EQ(wait4(hijo, &estado, 0, &uso), hijo);
        ASSERT_TRUE(WIFEXITED(estado)) << nombre;
        EXPECT_EQ(WEXITSTATUS(estado), 0) << nombre << ": decoded";
        EXPECT_LT(uso.ru_maxrss, 512L * 1024) << nombre << ": peak kB";
    }
}

}  // namespace
}  // namespace velarix
