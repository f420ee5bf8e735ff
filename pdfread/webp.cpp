// WebP decoding with libwebp: photos saved by phones and messaging apps.
#include <webp/decode.h>

#include "pdfread/webp.h"

namespace velarix {

std::optional<ImagenGris> _decodificar_webp(std::string_view datos) {
    try {
        const auto* d = reinterpret_cast<const uint8_t*>(datos.data());
        int w = 0, h = 0;
        if (!WebPGetInfo(d, datos.size(), &w, &h) || w <= 0 || h <= 0) return std::nullopt;
        if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > IMAGEN_MAX_PIXELES)
            return std::nullopt;
        const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
        std::vector<uint8_t> rgba(n * 4);
        if (!WebPDecodeRGBAInto(d, datos.size(), rgba.data(), rgba.size(), w * 4))
            return std::nullopt;
        ImagenGris g{w, h, std::vector<uint8_t>(n)};
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = &rgba[i * 4];
            unsigned y = (p[0] * 299u + p[1] * 587u + p[2] * 114u + 500u) / 1000u;
            // Transparent parts are laid on white, as a viewer shows them.
            g.pixeles[i] = static_cast<uint8_t>((y * p[3] + 255u * (255u - p[3]) + 127u) / 255u);
        }
        return g;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace velarix
