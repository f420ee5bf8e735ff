// Windows bitmap files (8, 24 and 32 bits, uncompressed) decoded to gray.
#pragma once
#include <optional>
#include <string_view>

#include "pdfread/imagen_gris.h"

namespace velarix {

// None for a file that is no readable bitmap or is larger than IMAGEN_MAX_PIXELES.
std::optional<ImagenGris> _decodificar_bmp(std::string_view datos);

}  // namespace velarix
