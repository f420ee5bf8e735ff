#include "pdfread/escala_gris.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace velarix {
namespace {

using Pixeles = std::vector<uint8_t>;

TEST(EscalarGris, AmpliaEntreVecinosYReducePromediando) {
    struct Caso {
        const char* que;
        ImagenGris origen;
        int ancho, alto;
        Pixeles esperado;
    };
    const Caso casos[] = {
        {"same size: unchanged", {3, 1, {7, 100, 255}}, 3, 1, {7, 100, 255}},
        // Output centres at 0.25 and 0.75 of the way between the two source centres, edges
        // held at the edge pixel.
        {"twice as wide", {2, 1, {0, 200}}, 4, 1, {0, 50, 150, 200}},
        {"twice as high", {1, 2, {0, 200}}, 1, 4, {0, 50, 150, 200}},
        {"half as wide: pairs averaged", {4, 1, {0, 100, 200, 250}}, 2, 1, {50, 225}},
        // 3 -> 2: the middle pixel is split between both outputs.
        {"two thirds", {3, 1, {0, 90, 180}}, 2, 1, {30, 150}},
        {"half both ways", {2, 2, {0, 40, 80, 120}}, 1, 1, {60}},
        {"flat stays flat", {3, 2, Pixeles(6, 77)}, 7, 5, Pixeles(35, 77)},
    };
    for (const Caso& c : casos) {
        ImagenGris r = _escalar_gris(c.origen, c.ancho, c.alto);
        EXPECT_EQ(r.ancho, c.ancho) << c.que;
        EXPECT_EQ(r.alto, c.alto) << c.que;
        EXPECT_EQ(r.pixeles, c.esperado) << c.que;
    }
}

TEST(EscalarGris, BlancoSigueBlancoYNadaDeNada) {
    // Rounding must not carry white past 255 (which would wrap to black), enlarging or reducing
    // by any ratio.
    for (auto [w, h] : {std::pair{3, 3}, {7, 5}, {2, 3}, {1, 1}})
        for (ImagenGris blanco : {ImagenGris{1, 1, {255}}, ImagenGris{4, 6, Pixeles(24, 255)}})
            EXPECT_EQ(_escalar_gris(blanco, w, h).pixeles, Pixeles(static_cast<size_t>(w) * h, 255))
                << blanco.ancho << "x" << blanco.alto << " -> " << w << "x" << h;
    EXPECT_TRUE(_escalar_gris(ImagenGris{}, 3, 3).pixeles.empty());
    EXPECT_TRUE(_escalar_gris(ImagenGris{1, 1, {9}}, 0, 3).pixeles.empty());
}

TEST(EscalarGris, SeDetieneSiSeLoPidenYSinoDaLoMismo) {
    // The same image with the flag left clear as without it; asked to stop, nothing.
    ImagenGris origen{50, 40, Pixeles(2000)};
    for (size_t i = 0; i < origen.pixeles.size(); ++i) origen.pixeles[i] = (i * 37) % 256;
    std::atomic<bool> parar{false};
    for (auto [w, h] : {std::pair{120, 300}, {31, 17}, {50, 40}})
        EXPECT_EQ(_escalar_gris(origen, w, h, &parar).pixeles, _escalar_gris(origen, w, h).pixeles)
            << w << "x" << h;
    parar = true;
    EXPECT_TRUE(_escalar_gris(origen, 120, 300, &parar).pixeles.empty());
}

}  // namespace
}  // namespace velarix
