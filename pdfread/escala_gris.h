// A gray image brought to another size the way the page renderer scales a page's image.
#pragma once
#include "pdfread/imagen_gris.h"

namespace velarix {

// `img` resampled to ancho x alto, each axis on its own: enlarged by bilinear interpolation,
// reduced by averaging the source pixels each output pixel covers.
ImagenGris _escalar_gris(const ImagenGris& img, int ancho, int alto);

}  // namespace velarix
