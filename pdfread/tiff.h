// TIFF image files (any sample layout libtiff reads) decoded to gray; the first image of the file.
#pragma once
#include <optional>
#include <string_view>

#include "pdfread/imagen_gris.h"

namespace velarix {

// None for a file that is not readable or is larger than IMAGEN_MAX_PIXELES.
std::optional<ImagenGris> _decodificar_tiff(std::string_view datos);

}  // namespace velarix
