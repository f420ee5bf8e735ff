// TIFF scans give their QR key like the other image kinds, under the same pixel cap.
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "comun.h"
#include "pdfread/qr.h"

namespace velarix {
namespace {

// The gray image as a TIFF file (8-bit gray or RGB, optionally deflate-compressed), with the
// size fields it declares.
std::string como_tiff(const ImagenGris& g, bool rgb, bool comprimido, uint32_t ancho_declarado = 0,
                      uint16_t orientacion = ORIENTATION_TOPLEFT) {
    char ruta[] = "/tmp/velarix-tiff-XXXXXX";
    int fd = mkstemp(ruta);
    close(fd);
    TIFF* t = TIFFOpen(ruta, "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH,
                 ancho_declarado ? ancho_declarado : static_cast<uint32_t>(g.ancho));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(g.alto));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, rgb ? 3 : 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, comprimido ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(t, TIFFTAG_ORIENTATION, orientacion);
    std::vector<uint8_t> fila(static_cast<size_t>(g.ancho) * (rgb ? 3 : 1));
    for (int y = 0; y < g.alto && !ancho_declarado; ++y) {
        for (int x = 0; x < g.ancho; ++x) {
            uint8_t v = g.pixeles[static_cast<size_t>(y) * g.ancho + x];
            if (rgb)
                fila[x * 3] = fila[x * 3 + 1] = fila[x * 3 + 2] = v;
            else
                fila[x] = v;
        }
        TIFFWriteScanline(t, fila.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(t);
    std::ifstream f(ruta, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    unlink(ruta);
    return ss.str();
}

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

// Files of about 200 bytes from the image fuzzing seeds, each declaring a page near the pixel
// cap in one strip of 64 bytes: an RGB page (libtiff handed back the missing rows blank and the
// QR reader searched 64 million pixels), a gray page of 75 samples a pixel whose strip is 4.8
// GB (libtiff allocated and cleared it), and the same strip in a codec whose expansion has no
// bound, which only libtiff's allocation limit refuses. Each is decoded in a child, whose peak
// memory this process reads when it ends.
TEST(Tiff, ArchivoPequenoQueDeclaraUnaPaginaEnteraSeRechaza) {
    for (const char* nombre : {"pagina_sin_datos.tif", "muestras_de_mas.tif", "tira_de_mas.tif"}) {
        const std::string datos = semilla(nombre);
        ASSERT_GT(datos.size(), 0u) << nombre;
        ASSERT_LT(datos.size(), 1024u) << nombre;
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
