#include "pdfread/presupuesto_pdf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pdfread/jpeg.h"
#include "tests/pdf_prueba.h"
#include "tests/pdfread/jpeg_prueba.h"

namespace velarix {
namespace {

using namespace prueba;

// A 64 x 64 gray gradient as a real progressive JPEG, its last scan repeated `repetir` more
// times.
std::string progresivo(int repetir) {
    return jpeg_progresivo(64, repetir,
                           [](int x, int y) { return static_cast<unsigned char>(x * 4 + y); });
}

TEST(EscaneosJpeg, ContadosPorSusMarcas) {
    const std::string base = progresivo(0);
    const size_t propios = _jpeg_escaneos(base);
    EXPECT_GT(propios, 1u);
    EXPECT_LE(propios, JPEG_MAX_ESCANEOS);
    EXPECT_EQ(_jpeg_escaneos(progresivo(5)), propios + 5);
    EXPECT_EQ(_jpeg_escaneos(jpeg_de_escaneos(3)), 3u);
    EXPECT_EQ(_jpeg_escaneos(jpeg_de_escaneos(3000)), JPEG_MAX_ESCANEOS + 1);  // stops counting
    EXPECT_EQ(_jpeg_escaneos("no es un jpeg"), 0u);
}

// The image intake refuses a JPEG past the scan limit instead of decoding each scan over
// the whole image; a few repeats within it still decode.
TEST(EscaneosJpeg, ElDecodificadorRechazaLasPasadasDeMas) {
    EXPECT_TRUE(_decodificar_jpeg(progresivo(0)).has_value());
    EXPECT_TRUE(_decodificar_jpeg(progresivo(3)).has_value());
    EXPECT_FALSE(_decodificar_jpeg(progresivo(static_cast<int>(JPEG_MAX_ESCANEOS))).has_value());
}

TEST(PresupuestoPdf, CadaArchivoYElLote) {
    const struct {
        const char* caso;
        std::string pdf;
        std::optional<std::string> motivo;
    } casos[] = {
        {"página que se infla 40 MiB", pdf_inflado(40u << 20, "x"),
         "un flujo se descomprime a más de 32 MiB"},
        {"página de 1 MiB", pdf_inflado(1u << 20, "x"), std::nullopt},
        {"JPEG de 40 pasadas", pdf_con_jpeg(jpeg_de_escaneos(40)),
         "trae una imagen JPEG de más de 32 pasadas"},
        {"JPEG progresivo real", pdf_con_jpeg(progresivo(0)), std::nullopt},
        {"bytes que no son PDF", "hola", std::nullopt},
    };
    for (const auto& c : casos) {
        PresupuestoPdf lote;
        EXPECT_EQ(_pdf_fuera_de_presupuesto(c.pdf, lote), c.motivo) << c.caso;
    }
    // Files that inflate 30 MiB each pass one by one; a lote holds 34 of them. Inflating a GiB
    // takes longer than the lote's reading time on a slow or busy machine, so the time is
    // given room here and the sum of bytes alone is what stops the lote.
    setenv("VELARIX_PLAZO_PDF_LOTE", "36000", 1);
    const std::string treinta = pdf_inflado(30u << 20, "x");
    PresupuestoPdf lote;
    int leidos = 0;
    std::optional<std::string> motivo;
    for (int k = 0; k < 40 && !motivo; ++k)
        if (!(motivo = _pdf_fuera_de_presupuesto(treinta, lote))) ++leidos;
    EXPECT_EQ(leidos, 34);
    EXPECT_EQ(motivo, "los PDF de este lote se descomprimen a más de 1024 MiB");
    unsetenv("VELARIX_PLAZO_PDF_LOTE");
    // A lote whose time is spent refuses at once.
    PresupuestoPdf gastado;
    gastado.tiempo = std::chrono::hours(1);
    EXPECT_EQ(_pdf_fuera_de_presupuesto(pdf_inflado(10, "x"), gastado),
              "los PDF de este lote ya tomaron los 60 s de lectura que tienen");
}

}  // namespace
}  // namespace velarix
