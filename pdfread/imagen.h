// Page images and QR codes: the page image for the browser's QR reader, image files, the
// server-side QR decoder and the report of what this installation can read.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pdfread/llave.h"
#include "pdfread/pdf.h"

namespace velarix {

// Largest image file decoded: phone cameras reach 50 million pixels.
inline constexpr uint64_t IMAGEN_MAX_PIXELES = 64'000'000;

// One page of a PDF as an 8-bit gray PNG; empty bytes when there is no image.
std::string _pdf_pagina_png(std::string_view datos, double escala = 3, int pagina = 0);

// The key in the QR code of an image file (PNG, JPEG, BMP, WebP or TIFF); the empty key when there is none.
LlaveDocumento _llave_desde_imagen(std::string_view datos);

// The text of a QR code in a gray image, preferring one that contains "codGen".
std::optional<std::string> _qr_leer_imagen(const ImagenGris& img_gray);

struct CapacidadesLectura {
    bool pdf_texto = false;
    bool qr = false;
    bool pdf_imagen = false;
    bool render = false;
};

CapacidadesLectura _mh_disponible();

// The pieces, for the readers and their tests.
std::string _png_gris(const ImagenGris& img);  // empty on failure
std::optional<ImagenGris> _decodificar_gris(std::string_view datos);
ImagenGris _ampliar_bicubica(const ImagenGris& img, int ancho, int alto);

}  // namespace velarix
