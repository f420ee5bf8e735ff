// BMP decoding (uncompressed 8, 24 and 32 bits per pixel): scans saved by older scanner
// software.
#include <cstdint>
#include <cstring>

#include "pdfread/bmp.h"

namespace velarix {

namespace {

// Little-endian read; the caller guarantees four bytes from i. The unsigned char casts keep bytes
// of 0x80 and above from spreading their sign into the higher bits.
uint32_t u32(std::string_view d, size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(d[i])) |
           static_cast<uint32_t>(static_cast<unsigned char>(d[i + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(d[i + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(d[i + 3])) << 24;
}
uint16_t u16(std::string_view d, size_t i) {
    return static_cast<uint16_t>(static_cast<unsigned char>(d[i]) |
                                 static_cast<unsigned char>(d[i + 1]) << 8);
}

// The weights add up to 1000 and the 500 rounds to nearest, so white (255, 255, 255) gives exactly
// 255.
uint8_t luma(unsigned r, unsigned g, unsigned b) {
    return static_cast<uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

}  // namespace

std::optional<ImagenGris> _decodificar_bmp(std::string_view d) {
    // 54 bytes are the 14 of the file header plus the smallest accepted info header of 40, which
    // covers the fixed offsets read below.
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return std::nullopt;
    const uint32_t inicio = u32(d, 10), cabecera = u32(d, 14);
    // The sum is made in 64 bits, so a huge header size cannot wrap round and pass.
    if (cabecera < 40 || 14ull + cabecera > d.size()) return std::nullopt;
    const int32_t ancho = static_cast<int32_t>(u32(d, 18));
    const int32_t alto_firmado = static_cast<int32_t>(u32(d, 22));
    const uint16_t bits = u16(d, 28);
    const uint32_t compresion = u32(d, 30);
    // The magnitude of INT32_MIN would not fit the int height of the result.
    if (ancho <= 0 || alto_firmado == 0 || alto_firmado == INT32_MIN) return std::nullopt;
    const bool de_arriba = alto_firmado < 0;
    const int64_t alto = de_arriba ? -static_cast<int64_t>(alto_firmado) : alto_firmado;
    // Checked before the pixel buffer is allocated.
    if (static_cast<uint64_t>(ancho) * static_cast<uint64_t>(alto) > IMAGEN_MAX_PIXELES)
        return std::nullopt;
    if (!(compresion == 0 || (compresion == 3 && bits == 32))) return std::nullopt;
    if (bits != 8 && bits != 24 && bits != 32) return std::nullopt;
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, 12
    // bytes.
    const uint64_t fila = (static_cast<uint64_t>(ancho) * bits + 31) / 32 * 4;
    // The offset is tested first, otherwise the subtraction would wrap.
    if (inicio > d.size() || fila * static_cast<uint64_t>(alto) > d.size() - inicio)
        return std::nullopt;
    uint8_t paleta[256];
    if (bits == 8) {
        uint32_t colores = u32(d, 46);
        if (colores == 0 || colores > 256) colores = 256;
        const size_t p = 14 + cabecera;
        if (p + 4ull * colores > inicio) return std::nullopt;
        // Indexes beyond a short palette come out black.
        std::memset(paleta, 0, sizeof paleta);
        for (uint32_t i = 0; i < colores; ++i)
            paleta[i] = luma(static_cast<unsigned char>(d[p + 4 * i + 2]),
                             static_cast<unsigned char>(d[p + 4 * i + 1]),
                             static_cast<unsigned char>(d[p + 4 * i]));
    }
    ImagenGris g{ancho, static_cast<int>(alto),
                 std::vector<uint8_t>(static_cast<size_t>(ancho) * alto)};
    const size_t paso = bits / 8;
    for (int64_t y = 0; y < alto; ++y) {
        // A positive height stores the bottom row first: with 3 rows, output row 0 is read from
        // stored row 2.
        const size_t origen = inicio + static_cast<size_t>((de_arriba ? y : alto - 1 - y) * fila);
        uint8_t* out = g.pixeles.data() + static_cast<size_t>(y) * ancho;
        for (int32_t x = 0; x < ancho; ++x) {
            const size_t i = origen + static_cast<size_t>(x) * paso;
            const unsigned char* px = reinterpret_cast<const unsigned char*>(d.data() + i);
            out[x] = bits == 8 ? paleta[px[0]] : luma(px[2], px[1], px[0]);
        }
    }
    return g;
}

}  // namespace velarix
