// poppler-cpp as the PDF extractor and renderer.
#include <GlobalParams.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "pdfread/pdf.h"
#include "engine/texto.h"

namespace velarix {

// This struct is the sole owner of the poppler document, so deleting it releases the document too.
struct PdfAbierto {
    std::unique_ptr<poppler::document> doc;
};

// The delete stands where PdfAbierto is a complete type, so its unique_ptr member is destroyed
// with it.
void CerrarPdf::operator()(PdfAbierto* p) const { delete p; }

namespace {

void silencio(const std::string&, void*) {}

void silenciar_poppler() {
    // The library writes its complaints about damaged files to stderr by default.
    // Its global parameters are kept from the first file on: built and dropped with every
    // document, they cost more than a small file's reading.
    static std::once_flag una;
    // If the setup throws, the flag stays unset and the next document opened tries again;
    // _pdf_abrir turns the exception into a null result.
    std::call_once(una, [] {
        poppler::set_debug_error_function(silencio, nullptr);
        // The pointer is never deleted, so the user count that GlobalParamsIniter keeps cannot
        // fall to zero while documents come and go.
        static GlobalParamsIniter* const parametros =
            new GlobalParamsIniter([](ErrorCategory, Goffset, const char*) {});
        (void)parametros;
    });
}

// Pages count from 0. Null stands for an index out of range as well as a page poppler cannot
// build, so callers test only the pointer. create_page hands ownership to its caller, hence the
// unique_ptr.
std::unique_ptr<poppler::page> abrir_pagina(const PdfAbierto& pdf, int pagina) {
    if (pagina < 0 || pagina >= pdf.doc->pages()) return nullptr;
    return std::unique_ptr<poppler::page>(pdf.doc->create_page(pagina));
}

// The byte array carries no terminating zero, so the string is built from its range and not from a
// pointer.
std::string utf8(const poppler::ustring& u) {
    poppler::byte_array b = u.to_utf8();
    return std::string(b.begin(), b.end());
}

// What separates words in _palabras_de_caracteres. U+200B counts as blank although it has no
// width.
bool es_blanco(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0 || c == 0x3000 ||
           (c >= 0x2000 && c <= 0x200B);
}

}  // namespace

uint64_t _pdf_max_pixeles() {
    // The environment is read on the first call only; a later change to the variable has no effect
    // in the running process.
    static const uint64_t tope = [] {
        const char* v = std::getenv("VELARIX_PDF_MAX_PIXELES");
        if (!v || !*v) return PDF_MAX_PIXELES;
        char* fin = nullptr;
        unsigned long long n = std::strtoull(v, &fin, 10);
        // The whole value must be a number: "5000000x" leaves fin at the x and gives the default,
        // as does "0".
        return (fin && *fin == '\0' && n > 0) ? static_cast<uint64_t>(n) : PDF_MAX_PIXELES;
    }();
    return tope;
}

Pdf _pdf_abrir(std::string_view datos) {
    try {
        silenciar_poppler();
        // poppler takes the length as an int, so a larger buffer has to be refused before the
        // cast.
        if (datos.empty() || datos.size() > static_cast<size_t>(INT_MAX)) return nullptr;
        // poppler reads from these bytes in place, without a copy: the memory behind datos must
        // outlive the returned Pdf.
        std::unique_ptr<poppler::document> doc(
            poppler::document::load_from_raw_data(datos.data(), static_cast<int>(datos.size())));
        // A file that needs a password still loads, but as a locked document whose pages cannot be
        // read; it counts as a failure.
        if (!doc || doc->is_locked()) return nullptr;
        Pdf p(new PdfAbierto{std::move(doc)});
        return p;
    } catch (...) {
        return nullptr;
    }
}

int _pdf_paginas(const PdfAbierto& pdf) {
    try {
        return pdf.doc->pages();
    } catch (...) {
        return 0;
    }
}

// None means there is no such page or the extraction failed; an empty string is a page that has no
// text.
std::optional<std::string> _pdf_texto_pagina(const PdfAbierto& pdf, int pagina) {
    try {
        auto p = abrir_pagina(pdf, pagina);
        if (!p) return std::nullopt;
        // An empty rectangle asks for the whole page, and the physical layout keeps the text
        // arranged as it stands on the page.
        std::string t = utf8(p->text(poppler::rectf(), poppler::page::physical_layout));
        // The library ends every page with a form feed; a page without text is empty.
        while (!t.empty() && t.back() == '\f') t.pop_back();
        return t;
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<PalabraPdf> _palabras_de_caracteres(std::vector<CaracterPdf> cs) {
    // Words: characters in the extractor's order, joined while each stands within 3 points
    // of the previous one horizontally (gap between their boxes) and vertically (tops).
    std::vector<PalabraPdf> palabras;
    const CaracterPdf* previo = nullptr;
    for (const CaracterPdf& c : cs) {
        if (es_blanco(c.cp)) {
            // Forgetting the previous character makes the next one start a new word, even when it
            // lies within 3 points. The blank itself enters no word.
            previo = nullptr;
            continue;
        }
        // With boxes 10 to 15 and 17 to 22 on one line the gap is 2 and they join; a box starting
        // at 26 is 4 away and opens a new word. The comparison is with the last character, not
        // with the word's start.
        bool junta =
            previo && std::fabs(c.x0 - previo->x1) <= 3.0 && std::fabs(c.top - previo->top) <= 3.0;
        if (!junta) palabras.push_back(PalabraPdf{"", c.x0, c.top});
        PalabraPdf& w = palabras.back();
        _anexar_cp(w.text, c.cp);
        // The word keeps the leftmost edge and the highest top of its characters, which need not
        // be those of the first one.
        w.x0 = std::min(w.x0, c.x0);
        w.top = std::min(w.top, c.top);
        // The pointer stays valid because cs is not changed while the loop runs.
        previo = &c;
    }
    // Reading order: lines (tops within 3 points of the previous word's top in top order)
    // from top to bottom, words of a line from left to right.
    std::vector<size_t> orden(palabras.size());
    for (size_t i = 0; i < orden.size(); ++i) orden[i] = i;
    // Indexes are sorted, not words; the stable sort keeps the extractor's order for equal tops.
    std::stable_sort(orden.begin(), orden.end(),
                     [&](size_t a, size_t b) { return palabras[a].top < palabras[b].top; });
    std::vector<PalabraPdf> r;
    r.reserve(palabras.size());
    size_t ini = 0;
    while (ini < orden.size()) {
        size_t fin = ini + 1;
        // Tops chain: 100, 102 and 104.5 make one line although its ends are 4.5 apart, since no
        // step exceeds 3.
        while (fin < orden.size() && palabras[orden[fin]].top - palabras[orden[fin - 1]].top <= 3.0)
            ++fin;
        // Reordering this range by x0 does not disturb the search for the next line, which starts
        // at fin and looks only at later entries.
        std::stable_sort(orden.begin() + ini, orden.begin() + fin,
                         [&](size_t a, size_t b) { return palabras[a].x0 < palabras[b].x0; });
        // Each index occurs once in orden, so no word is moved twice.
        for (size_t k = ini; k < fin; ++k) r.push_back(std::move(palabras[orden[k]]));
        ini = fin;
    }
    return r;
}

// A page without text still gives a result, with its width and no words; none is kept for a
// missing page or an exception.
std::optional<PalabrasPagina> _pdf_palabras(const PdfAbierto& pdf, int pagina) {
    try {
        auto p = abrir_pagina(pdf, pagina);
        if (!p) return std::nullopt;
        PalabrasPagina r;
        // The words come in the page as shown, so a page turned a quarter is as wide as
        // its box is high.
        poppler::rectf caja_pagina = p->page_rect(poppler::crop_box);
        const auto giro = p->orientation();
        r.ancho = giro == poppler::page::landscape || giro == poppler::page::seascape
                      ? std::fabs(caja_pagina.height())
                      : std::fabs(caja_pagina.width());
        std::vector<CaracterPdf> cs;
        for (const poppler::text_box& caja : p->text_list()) {
            poppler::ustring u = caja.text();
            // The boxes are one per character, the text is UTF-16: a character outside the
            // basic plane takes two units of the text but one box.
            size_t caracter = 0;
            for (size_t i = 0; i < u.size(); ++i, ++caracter) {
                char32_t cp = u[i];
                if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 &&
                    u[i + 1] <= 0xDFFF) {
                    // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra step
                    // of i skips the second unit, while caracter advances by one.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00);
                    ++i;
                }
                poppler::rectf b = caja.char_bbox(caracter);
                cs.push_back(CaracterPdf{cp, b.left(), b.right(), b.top()});
            }
            // The space after a box comes as a flag and not in its text, so a blank of no width is
            // added to end the word there.
            if (caja.has_space_after() && !cs.empty()) {
                const CaracterPdf& u2 = cs.back();
                // u2 refers into cs, but the new element is built from it before push_back can
                // move the storage.
                cs.push_back(CaracterPdf{U' ', u2.x1, u2.x1, u2.top});
            }
        }
        r.palabras = _palabras_de_caracteres(std::move(cs));
        return r;
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

bool cabe(const poppler::page& p, double escala) {
    // Written as a negation so that a NaN scale is refused too.
    if (!(escala > 0) || escala > 100) return false;
    poppler::rectf caja = p.page_rect(poppler::crop_box);
    // The area is computed in doubles, so it cannot overflow an integer. A 612 x 792 box at scale
    // 3 gives 1836 x 2376, or 4,362,336 pixels. A quarter turn swaps the sides and leaves the
    // product alone.
    double w = std::ceil(std::fabs(caja.width()) * escala),
           h = std::ceil(std::fabs(caja.height()) * escala);
    return w >= 1 && h >= 1 && w * h <= static_cast<double>(_pdf_max_pixeles());
}

}  // namespace

// Gives the crop box in points without applying the page's turn, unlike the width from
// _pdf_palabras.
std::optional<std::pair<double, double>> _pdf_tamano_pagina(const PdfAbierto& pdf, int pagina) {
    try {
        auto p = abrir_pagina(pdf, pagina);
        if (!p) return std::nullopt;
        const poppler::rectf caja = p->page_rect(poppler::crop_box);
        return std::pair{std::fabs(caja.width()), std::fabs(caja.height())};
    } catch (...) {
        return std::nullopt;
    }
}

// Applies the size test of _pdf_render_gris without rendering anything; a missing page does not
// fit.
bool _pdf_render_cabe(const PdfAbierto& pdf, int pagina, double escala) {
    try {
        auto p = abrir_pagina(pdf, pagina);
        return p && cabe(*p, escala);
    } catch (...) {
        return false;
    }
}

std::optional<ImagenGris> _pdf_render_gris(const PdfAbierto& pdf, int pagina, double escala) {
    try {
        auto p = abrir_pagina(pdf, pagina);
        // The size is tested before rendering, so that no bitmap is allocated for a page over the
        // limit.
        if (!p || !cabe(*p, escala)) return std::nullopt;
        const uint64_t tope = _pdf_max_pixeles();
        poppler::page_renderer r;
        r.set_image_format(poppler::image::format_gray8);
        r.set_render_hint(poppler::page_renderer::antialiasing, true);
        r.set_render_hint(poppler::page_renderer::text_antialiasing, true);
        // At 72 dots per inch a point is one pixel, so a scale of 2 renders at 144.
        poppler::image img = r.render_page(p.get(), 72.0 * escala, 72.0 * escala);
        // The copy below takes one byte per pixel, so another format cannot be accepted.
        if (!img.is_valid() || img.format() != poppler::image::format_gray8) return std::nullopt;
        ImagenGris g;
        g.ancho = img.width();
        g.alto = img.height();
        if (g.ancho <= 0 || g.alto <= 0) return std::nullopt;
        // cabe works from the page box; this tests the size the renderer really produced.
        if (static_cast<uint64_t>(g.ancho) * static_cast<uint64_t>(g.alto) > tope)
            return std::nullopt;
        g.pixeles.resize(static_cast<size_t>(g.ancho) * g.alto);
        const char* src = img.const_data();
        // Rows of the source may be padded beyond the width. Copying row by row drops the padding,
        // since ImagenGris is filled with rows that follow each other directly.
        int fila = img.bytes_per_row();
        for (int y = 0; y < g.alto; ++y)
            std::memcpy(g.pixeles.data() + static_cast<size_t>(y) * g.ancho,
                        src + static_cast<size_t>(y) * fila, g.ancho);
        return g;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace velarix
