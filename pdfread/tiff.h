// TIFF image files (any sample layout libtiff reads) decoded to gray; the first image of the file.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "pdfread/imagen_gris.h"

namespace velarix {

// Most pixels a file may declare for each of its bytes. The densest real scan, a 600 dpi
// fax-coded page whose only mark is a small QR code, declares about 13,600 (Legal) and is read;
// a blank page in a file a few times denser is refused before the QR reader searches tens of
// millions of blank pixels.
inline constexpr uint64_t TIFF_MAX_PIXELES_POR_BYTE = 32768;

// None for a file that is not readable, is larger than IMAGEN_MAX_PIXELES or declares more
// than TIFF_MAX_PIXELES_POR_BYTE.
std::optional<ImagenGris> _decodificar_tiff(std::string_view datos);

}  // namespace velarix
