// A gray image brought to another size the way the page renderer scales a page's image.
#pragma once
#include <atomic>

#include "pdfread/imagen_gris.h"

namespace velarix {

// `img` resampled to ancho x alto, each axis on its own: enlarged by bilinear interpolation,
// reduced by averaging the source pixels each output pixel covers. When `parar` is given and
// set while the image is being made, the work stops and the image comes back empty.
ImagenGris _escalar_gris(const ImagenGris& img, int ancho, int alto,
                         const std::atomic<bool>* parar = nullptr);

}  // namespace velarix
