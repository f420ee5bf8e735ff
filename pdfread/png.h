// PNG files decoded to gray, and gray images written as PNG (libpng).
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "pdfread/imagen_gris.h"

namespace velarix {

// None for a file that is no readable PNG or is larger than IMAGEN_MAX_PIXELES.
std::optional<ImagenGris> _decodificar_png(std::string_view datos);

// The image as an 8-bit gray PNG; empty on failure.
std::string _png_gris(const ImagenGris& img);

}  // namespace velarix
