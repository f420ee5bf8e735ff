// QR codes: the server-side decoder, the key in an image file, and the page image the
// browser's QR reader works on.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "pdfread/imagen_gris.h"
#include "pdfread/llave.h"

namespace velarix {

// One page of a PDF as an 8-bit gray PNG; empty bytes when there is no image.
std::string _pdf_pagina_png(std::string_view datos, double escala = 3, int pagina = 0);

// The key in the QR code of an image file (PNG, JPEG, BMP, WebP or TIFF); the empty key
// when there is none.
LlaveDocumento _llave_desde_imagen(std::string_view datos);

// The text of a QR code in a gray image, preferring one that contains "codGen".
std::optional<std::string> _qr_leer_imagen(const ImagenGris& img_gray);

// An image file (PNG, JPEG, BMP, WebP or TIFF, told by its first bytes) as gray; none for anything
// else.
std::optional<ImagenGris> _decodificar_gris(std::string_view datos);

// The image resampled to ancho x alto with the bicubic kernel.
ImagenGris _ampliar_bicubica(const ImagenGris& img, int ancho, int alto);

}  // namespace velarix
