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

// Fax-coded 600 dpi pages holding only a small QR code are real scans, denser in pixels a
// byte than any other kind: Letter and Legal pages are read, QR key and all. A blank fax page
// twice as dense as either, which only makes the QR reader search tens of millions of blank
// pixels, is refused.
TEST(Tiff, PaginasDeFaxConUnQRSeLeen) {
    auto recibo = _decodificar_gris(prueba::fixture("qr_recibo.png"));
    ASSERT_TRUE(recibo);
    for (const auto& [ancho, alto] : {std::pair<uint32_t, uint32_t>{5100, 6600}, {5100, 8400}}) {
        const std::string fax = prueba::como_fax(ancho, alto, *recibo);
        // Denser than the rule of 8,192 pixels a byte that refused them.
        ASSERT_GT(static_cast<uint64_t>(ancho) * alto / fax.size(), 8192u) << alto;
        auto g = _decodificar_gris(fax);
        ASSERT_TRUE(g) << alto;
        EXPECT_EQ(g->ancho, static_cast<int>(ancho));
        EXPECT_EQ(_llave_desde_imagen(fax).codigo.value_or(""),
                  "5D2E9A10-3B4C-4D5E-9F60-718293A4B5C6")
            << alto;
    }
    const std::string blanco = prueba::como_fax(20000, 2000, ImagenGris{0, 0, {}});
    ASSERT_GT(20000ull * 2000 / blanco.size(), 65536u);
    EXPECT_FALSE(_decodificar_gris(blanco));
}

}  // namespace
}  // namespace velarix
