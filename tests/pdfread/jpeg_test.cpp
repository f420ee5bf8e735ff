// Progressive JPEGs: real scan sequences are read, a file that repeats its scans is refused
// before it costs minutes.
#include "pdfread/jpeg.h"

#include <gtest/gtest.h>

#include "comun.h"
#include "pdfread/qr.h"
#include "tests/pdfread/jpeg_prueba.h"

namespace velarix {
namespace {

// A blank sheet: its scans cost little to write and read, and still count.
ImagenGris hoja(int ancho, int alto) {
    return {ancho, alto, std::vector<uint8_t>(static_cast<size_t>(ancho) * alto, 250)};
}

TEST(Jpeg, ProgresivoRealSeLee) {
    auto recibo = _decodificar_gris(prueba::fixture("qr_recibo.png"));
    ASSERT_TRUE(recibo);
    const std::string jpg = prueba::como_jpeg_progresivo(*recibo);
    EXPECT_EQ(prueba::barridos(jpg), 6) << "libjpeg's progression for gray";
    auto g = _decodificar_jpeg(jpg);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->ancho, recibo->ancho);
    EXPECT_EQ(g->alto, recibo->alto);
}

// The scans a file may hold go down with its size: a small image may have the most, one of
// 16 million pixels the fewest.
TEST(Jpeg, BarridosRepetidosSeRechazanSegunElTamano) {
    const struct {
        int ancho, alto, total;
        bool leido;
    } casos[] = {
        {300, 200, JPEG_MAX_BARRIDOS, true},
        {300, 200, JPEG_MAX_BARRIDOS + 1, false},
        {300, 200, 3000, false},
        {4000, 4000, JPEG_MIN_BARRIDOS, true},
        {4000, 4000, JPEG_MIN_BARRIDOS + 1, false},
    };
    for (const auto& c : casos) {
        const std::string base = prueba::como_jpeg_progresivo(hoja(c.ancho, c.alto));
        const std::string jpg =
            prueba::con_ultimo_barrido_repetido(base, c.total - prueba::barridos(base));
        ASSERT_EQ(prueba::barridos(jpg), c.total);
        EXPECT_EQ(_decodificar_jpeg(jpg).has_value(), c.leido)
            << c.ancho << "x" << c.alto << ", " << c.total << " barridos";
    }
}

}  // namespace
}  // namespace velarix
