// What a page paints: whether a QR code could appear on it at all, told from the page's own
// drawing operations without rendering it.
#pragma once
#include <string_view>

namespace velarix {

// True only when page `pagina` (0-based) of the PDF in `datos` paints nothing but text in
// the system's own text fonts: no image, no filled or stroked shape, no shading or pattern,
// in its content, its forms and its annotations, and no glyph of a Type 3, embedded or
// symbol font, nor a block or geometric-shape character. Such a page holds no QR code at any
// zoom. False whenever it cannot be told (not a PDF, no such page, anything failing).
bool _pagina_solo_texto(std::string_view datos, int pagina);

}  // namespace velarix
