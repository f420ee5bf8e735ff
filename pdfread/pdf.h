// The PDF text and layout extractor and the page renderer, behind one small interface so
// that the readers do not depend on the library that provides them.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdfread/imagen_gris.h"

namespace velarix {

// Largest page image rendered: a letter or legal page at zoom 6 (17.4 and 22.2 million
// pixels) is a real invoice, a page many times larger is not worth the memory.
inline constexpr uint64_t PDF_MAX_PIXELES = 36'000'000;

// The cap in force: PDF_MAX_PIXELES, or the environment's VELARIX_PDF_MAX_PIXELES (a test
// setting: fuzzing runs lower it so that no single input renders for seconds).
uint64_t _pdf_max_pixeles();

struct PdfAbierto;
struct CerrarPdf {
    void operator()(PdfAbierto* p) const;
};
using Pdf = std::unique_ptr<PdfAbierto, CerrarPdf>;

// Opens a document over `datos`, which must outlive the handle (it is not copied).
// Null for bytes that are not a readable PDF, or one that needs a password.
Pdf _pdf_abrir(std::string_view datos);

int _pdf_paginas(const PdfAbierto& pdf);

// Plain text of one page (words separated by blanks, lines by line feeds); an empty text for
// a page without text; none when the page cannot be read.
std::optional<std::string> _pdf_texto_pagina(const PdfAbierto& pdf, int pagina);

// A word of a page: maximal run of non-blank characters on one text line whose characters
// stand within 3 points of each other, horizontally and vertically.
struct PalabraPdf {
    std::string text;
    double x0 = 0;   // left edge, points from the page's left edge
    double top = 0;  // upper edge, points from the page's upper edge
};

struct PalabrasPagina {
    double ancho = 0;                  // page width in points
    std::vector<PalabraPdf> palabras;  // lines top to bottom, words of a line left to right
};

// Characters of a page as the extractor gives them, before they are joined into words.
struct CaracterPdf {
    char32_t cp = 0;
    double x0 = 0, x1 = 0, top = 0;
};

// The word rule alone, for the extractor and its tests.
std::vector<PalabraPdf> _palabras_de_caracteres(std::vector<CaracterPdf> caracteres);

std::optional<PalabrasPagina> _pdf_palabras(const PdfAbierto& pdf, int pagina);

// Renders one page at `escala` pixels per point as 8-bit gray. None when the page does not
// exist, the render fails, or it would exceed the pixel cap.
std::optional<ImagenGris> _pdf_render_gris(const PdfAbierto& pdf, int pagina, double escala);

// Width and height in points of the page's crop box; none when the page does not exist.
std::optional<std::pair<double, double>> _pdf_tamano_pagina(const PdfAbierto& pdf, int pagina);

// Whether the page exists and its render at `escala` stays within the pixel cap: the checks
// `_pdf_render_gris` makes before it renders.
bool _pdf_render_cabe(const PdfAbierto& pdf, int pagina, double escala);

}  // namespace velarix
