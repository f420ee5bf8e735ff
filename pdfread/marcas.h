// What a page paints, told from the page's own drawing operations without rendering it:
// whether a QR code could appear on it at all, and whether it is a scan (one image over the
// whole sheet, so that every render of it is that image scaled).
#pragma once
#include <atomic>
#include <cstddef>
#include <optional>
#include <string_view>

#include "pdfread/imagen_gris.h"

namespace velarix {

// True only when page `pagina` (0-based) of the PDF in `datos` paints nothing but text in
// the system's own text fonts: no image, no filled or stroked shape, no shading or pattern,
// in its content, its forms and its annotations, and no glyph of a Type 3, embedded or
// symbol font, nor a block or geometric-shape character. Such a page holds no QR code at any
// zoom. False whenever it cannot be told (not a PDF, no such page, anything failing).
bool _pagina_solo_texto(std::string_view datos, int pagina);

struct PaginaEscaneada {
    ImagenGris imagen;  // the page's image in gray at its own resolution, top row first
    double ancho = 0;   // the page as shown, in points
    double alto = 0;
};

// Page `pagina` of the PDF in `datos` when it paints one upright, opaque image that covers
// its crop box and nothing else (invisible text aside, as an OCR layer leaves it), as a
// scanner writes a page. None for any other page, or whenever it cannot be told.
std::optional<PaginaEscaneada> _pagina_escaneada(std::string_view datos, int pagina);

// The scanned page as the page renderer shows it at `escala` pixels per point: its image
// resampled to the page's size in pixels. None where the renderer would refuse the page: a
// scale outside (0, 100] or a page over the pixel cap, and when `parar` is set before it is made.
std::optional<ImagenGris> _escaneo_a_escala(const PaginaEscaneada& pagina, double escala,
                                            const std::atomic<bool>* parar = nullptr);

// The bytes the content of the largest of the first `paginas` pages of the PDF in `datos`
// inflates to: its content streams and the forms its resources hold (forms within forms
// included), each form counted once, counting stops past `tope`. None when the bytes are no
// readable PDF.
std::optional<size_t> _contenido_pagina_mayor(std::string_view datos, int paginas, size_t tope);

}  // namespace velarix
