// An 8-bit gray image: what the page renderer, the image file decoders and the QR reader
// hand each other.
#pragma once
#include <cstdint>
#include <vector>

namespace velarix {

// Largest image file decoded: phone cameras reach 50 million pixels.
inline constexpr uint64_t IMAGEN_MAX_PIXELES = 64'000'000;

// Rows of `ancho` bytes.
struct ImagenGris {
    int ancho = 0;
    int alto = 0;
    std::vector<uint8_t> pixeles;
};

}  // namespace velarix
