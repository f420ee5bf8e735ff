// JPEG files decoded to gray (libjpeg).
#pragma once
#include <optional>
#include <string_view>

#include "pdfread/imagen_gris.h"

namespace velarix {

// None for a file that is no readable JPEG or is larger than IMAGEN_MAX_PIXELES.
std::optional<ImagenGris> _decodificar_jpeg(std::string_view datos);

}  // namespace velarix
