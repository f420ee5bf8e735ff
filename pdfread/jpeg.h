// JPEG files decoded to gray (libjpeg).
#pragma once
#include <optional>
#include <string_view>

#include "pdfread/imagen_gris.h"

namespace velarix {

// Scans a JPEG may hold: up to the most for a small image, down to the fewest for one at the
// pixel cap.
inline constexpr int JPEG_MAX_BARRIDOS = 64;
inline constexpr int JPEG_MIN_BARRIDOS = 16;

// None for a file that is no readable JPEG, is larger than IMAGEN_MAX_PIXELES or holds more
// scans than its size allows.
std::optional<ImagenGris> _decodificar_jpeg(std::string_view datos);

}  // namespace velarix
