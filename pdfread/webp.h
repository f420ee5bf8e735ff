// WebP image files (lossy or lossless, with or without transparency) decoded to gray.
#pragma once
#include <optional>
#include <string_view>

#include "pdfread/imagen_gris.h"

namespace velarix {

// None for a file that is not readable or is larger than IMAGEN_MAX_PIXELES.
std::optional<ImagenGris> _decodificar_webp(std::string_view datos);

}  // namespace velarix
