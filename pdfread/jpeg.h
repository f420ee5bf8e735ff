// JPEG files decoded to gray (libjpeg).
#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "pdfread/imagen_gris.h"

namespace velarix {

// Most scans a JPEG may bring: a progressive photo has about ten; each scan is decoded over
// the whole image, so one repeated thousands of times costs minutes.
inline constexpr size_t JPEG_MAX_ESCANEOS = 32;

// None for a file that is no readable JPEG, is larger than IMAGEN_MAX_PIXELES or brings more
// than JPEG_MAX_ESCANEOS scans.
std::optional<ImagenGris> _decodificar_jpeg(std::string_view datos);

// The scans (start-of-scan segments) of the JPEG in `datos`, counted from its markers without
// decoding it; counting stops past `tope` (the answer is then tope + 1) and where the markers
// cannot be followed.
size_t _jpeg_escaneos(std::string_view datos, size_t tope = JPEG_MAX_ESCANEOS);

}  // namespace velarix
