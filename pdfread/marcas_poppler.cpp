// What a page paints, through poppler's own interpreter: the page is run through an output
// device that draws nothing and only notes each painting operation, so content streams,
// forms, patterns and annotations are read exactly as the renderer reads them.
#include <GfxFont.h>
#include <GfxState.h>
#include <GlobalParams.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "pdfread/escala_gris.h"
#include "pdfread/marcas.h"
#include "pdfread/pdf.h"

namespace velarix {

namespace {

void sin_quejas(ErrorCategory, Goffset, const char*) {}

// A glyph that can only be ink of ordinary text: drawn from one of the system's text fonts
// (the file brings no font of its own, which could be a barcode font), filled or invisible,
// and no block or shape character that a QR code could be built from.
bool glifo_de_texto(const GfxState& estado, const Unicode* u, int n) {
    const int modo = estado.getRender() & 3;
    if (modo == 3) return true;   // invisible text paints nothing
    if (modo != 0) return false;  // stroked outlines can be any width
    const std::shared_ptr<GfxFont>& fuente = estado.getFont();
    if (!fuente || fuente->getType() == fontType3 || fuente->isSymbolic()) return false;
    Ref incrustada;
    if (fuente->getEmbeddedFontID(&incrustada)) return false;
    if (const auto& nombre = fuente->getName()) {
        if (nombre->find("Symbol") != std::string::npos ||
            nombre->find("Dingbat") != std::string::npos)
            return false;
    }
    if (n <= 0 || !u) return false;
    for (int i = 0; i < n; ++i) {
        const Unicode c = u[i];
        if ((c >= 0x2500 && c <= 0x2BFF) || (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000)
            return false;
    }
    return true;
}

// Runs a page's painting operations and notes, in `pinta`, whether one that the question at
// hand rules out was met: any shape, shading, pattern, mask or glyph here; the subclasses
// allow what their question allows. Draws nothing.
class Marcas : public OutputDev {
  public:
    bool pinta = false;

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }
    bool interpretType3Chars() override { return false; }
    // Patterns and shadings reach the device whole instead of as many small fills.
    bool useTilingPatternFill() override { return true; }
    bool useShadedFills(int) override { return true; }

    void stroke(GfxState*) override { pinta = true; }
    void fill(GfxState*) override { pinta = true; }
    void eoFill(GfxState*) override { pinta = true; }
    bool tilingPatternFill(GfxState*, Gfx*, Catalog*, GfxTilingPattern*, const double*, int, int,
                           int, int, double, double) override {
        return pinta = true;
    }
    bool functionShadedFill(GfxState*, GfxFunctionShading*) override { return pinta = true; }
    bool axialShadedFill(GfxState*, GfxAxialShading*, double, double) override {
        return pinta = true;
    }
    bool radialShadedFill(GfxState*, GfxRadialShading*, double, double) override {
        return pinta = true;
    }
    bool gouraudTriangleShadedFill(GfxState*, GfxGouraudTriangleShading*) override {
        return pinta = true;
    }
    bool patchMeshShadedFill(GfxState*, GfxPatchMeshShading*) override { return pinta = true; }

    void drawChar(GfxState*, double, double, double, double, double, double, CharCode, int,
                  const Unicode*, int) override {
        pinta = true;
    }
    bool beginType3Char(GfxState*, double, double, double, double, CharCode, const Unicode*,
                        int) override {
        pinta = true;
        return true;
    }

    // Images: noted, and handed to the base device, which skips an inline image's data so
    // that the content after it is still read.
    void drawImageMask(GfxState* s, Object* ref, Stream* str, int w, int h, bool inv, bool interp,
                       bool en_linea) override {
        pinta = true;
        OutputDev::drawImageMask(s, ref, str, w, h, inv, interp, en_linea);
    }
    void setSoftMaskFromImageMask(GfxState* s, Object* ref, Stream* str, int w, int h, bool inv,
                                  bool en_linea, double* base) override {
        pinta = true;
        OutputDev::setSoftMaskFromImageMask(s, ref, str, w, h, inv, en_linea, base);
    }
    void drawImage(GfxState* s, Object* ref, Stream* str, int w, int h, GfxImageColorMap* mapa,
                   bool interp, const int* mascara, bool en_linea) override {
        pinta = true;
        OutputDev::drawImage(s, ref, str, w, h, mapa, interp, mascara, en_linea);
    }
    void drawMaskedImage(GfxState* s, Object* ref, Stream* str, int w, int h,
                         GfxImageColorMap* mapa, bool interp, Stream* m, int mw, int mh, bool minv,
                         bool minterp) override {
        pinta = true;
        OutputDev::drawMaskedImage(s, ref, str, w, h, mapa, interp, m, mw, mh, minv, minterp);
    }
    void drawSoftMaskedImage(GfxState* s, Object* ref, Stream* str, int w, int h,
                             GfxImageColorMap* mapa, bool interp, Stream* m, int mw, int mh,
                             GfxImageColorMap* mmapa, bool minterp) override {
        pinta = true;
        OutputDev::drawSoftMaskedImage(s, ref, str, w, h, mapa, interp, m, mw, mh, mmapa, minterp);
    }
};

// Whether anything but ordinary text is painted.
class SoloTexto : public Marcas {
  public:
    void drawChar(GfxState* estado, double, double, double, double, double, double, CharCode, int,
                  const Unicode* u, int n) override {
        if (!estado || !glifo_de_texto(*estado, u, n)) pinta = true;
    }
};

// Within half a point: a scanner's image is placed over the sheet in whole points.
constexpr double HOLGURA_PT = 0.5;

bool cerca(double a, double b) { return std::fabs(a - b) <= HOLGURA_PT; }

// Whether the page paints one upright, opaque image over its whole sheet and nothing else;
// that image is kept in gray.
class Escaneo : public Marcas {
  public:
    std::optional<ImagenGris> imagen;
    double ancho = 0, alto = 0;

    void startPage(int, GfxState* s, XRef*) override {
        if (!s) return;
        ancho = s->getPageWidth();
        alto = s->getPageHeight();
    }
    // Invisible text (an OCR layer) paints nothing; any other glyph is more than the scan.
    void drawChar(GfxState* s, double, double, double, double, double, double, CharCode, int,
                  const Unicode*, int) override {
        if (!s || (s->getRender() & 3) != 3) pinta = true;
    }
    void beginTransparencyGroup(GfxState*, const double*, GfxColorSpace*, bool, bool,
                                bool) override {
        pinta = true;
    }
    void setSoftMask(GfxState*, const double*, bool, Function*, GfxColor*) override {
        pinta = true;
    }
    void drawImage(GfxState* s, Object* ref, Stream* str, int w, int h, GfxImageColorMap* mapa,
                   bool interp, const int* mascara, bool en_linea) override {
        // An image larger than the largest render is left to the renderer, which reduces it
        // as it reads it.
        const uint64_t tope = std::min<uint64_t>(IMAGEN_MAX_PIXELES, _pdf_max_pixeles());
        if (imagen || mascara || !s || !mapa || !mapa->isOk() || !cubre_la_hoja(*s) || w <= 0 ||
            h <= 0 || static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > tope) {
            Marcas::drawImage(s, ref, str, w, h, mapa, interp, mascara, en_linea);
            return;
        }
        imagen = leer_gris(str, w, h, *mapa);
        if (!imagen) pinta = true;
    }

  private:
    // Upright (image rows top to bottom, columns left to right), opaque, unclipped and
    // covering the sheet: the image alone makes the page.
    bool cubre_la_hoja(const GfxState& s) const {
        const double* m = s.getCTM();  // the unit square of the image onto the page, y down
        if (!cerca(m[1], 0) || !cerca(m[2], 0) || !(m[0] > 0) || !(m[3] < 0)) return false;
        if (!cerca(m[4], 0) || !cerca(m[4] + m[0], ancho) || !cerca(m[5], alto) ||
            !cerca(m[5] + m[3], 0))
            return false;
        if (s.getFillOpacity() < 1 || s.getBlendMode() != gfxBlendNormal) return false;
        double x0, y0, x1, y1;
        s.getClipBBox(&x0, &y0, &x1, &y1);
        return x0 <= HOLGURA_PT && y0 <= HOLGURA_PT && x1 >= ancho - HOLGURA_PT &&
               y1 >= alto - HOLGURA_PT;
    }

    static std::optional<ImagenGris> leer_gris(Stream* str, int w, int h, GfxImageColorMap& mapa) {
        ImagenGris g{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
        ImageStream filas(str, w, mapa.getNumPixelComps(), mapa.getBits());
        filas.reset();
        for (int y = 0; y < h; ++y) {
            unsigned char* fila = filas.getLine();
            if (!fila) {
                filas.close();
                return std::nullopt;
            }
            mapa.getGrayLine(fila, g.pixeles.data() + static_cast<size_t>(y) * w, w);
        }
        filas.close();
        return g;
    }
};

bool dejar_de_leer(void* dispositivo) { return static_cast<Marcas*>(dispositivo)->pinta; }

// Runs page `pagina` through the device as the page renderer shows it (crop box, annotations
// for the screen). False when the bytes are not a readable PDF or there is no such page.
bool recorrer(std::string_view datos, int pagina, Marcas& dispositivo) {
    if (datos.empty() || datos.size() > static_cast<size_t>(INT_MAX) || pagina < 0) return false;
    GlobalParamsIniter parametros(sin_quejas);
    // The stream only points at the bytes; the document owns the stream.
    PDFDoc doc(new MemStream(datos.data(), 0, static_cast<Goffset>(datos.size()), Object(objNull)));
    if (!doc.isOk() || pagina >= doc.getNumPages()) return false;
    doc.displayPage(&dispositivo, pagina + 1, 72, 72, 0, false, true, false, dejar_de_leer,
                    &dispositivo);
    return true;
}

}  // namespace

bool _pagina_solo_texto(std::string_view datos, int pagina) {
    try {
        SoloTexto dispositivo;
        return recorrer(datos, pagina, dispositivo) && !dispositivo.pinta;
    } catch (...) {
        return false;
    }
}

std::optional<PaginaEscaneada> _pagina_escaneada(std::string_view datos, int pagina) {
    try {
        Escaneo dispositivo;
        if (!recorrer(datos, pagina, dispositivo) || dispositivo.pinta || !dispositivo.imagen)
            return std::nullopt;
        return PaginaEscaneada{std::move(*dispositivo.imagen), dispositivo.ancho, dispositivo.alto};
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<ImagenGris> _escaneo_a_escala(const PaginaEscaneada& pagina, double escala,
                                            const std::atomic<bool>* parar) {
    if (!(escala > 0) || escala > 100) return std::nullopt;
    // The renderer's page is the page's size at the scale, rounded to whole pixels.
    const double ancho = std::floor(pagina.ancho * escala + 0.5),
                 alto = std::floor(pagina.alto * escala + 0.5);
    if (ancho < 1 || alto < 1 || ancho * alto > static_cast<double>(_pdf_max_pixeles()))
        return std::nullopt;
    ImagenGris r =
        _escalar_gris(pagina.imagen, static_cast<int>(ancho), static_cast<int>(alto), parar);
    if (parar && parar->load() && r.pixeles.empty()) return std::nullopt;
    return r;
}

namespace {

// Adds to `total` the bytes `flujo` inflates to, stopping past `tope`.
void contar_flujo(Object& flujo, size_t& total, size_t tope) {
    if (!flujo.isStream()) return;
    Stream* st = flujo.getStream();
    st->reset();
    unsigned char b[16384];
    for (int n; total <= tope && (n = st->doGetChars(sizeof b, b)) > 0;)
        total += static_cast<size_t>(n);
    st->close();
}

// The forms of a resource dictionary, and the forms of theirs, counted once each.
void contar_formas(XRef* xref, Dict* recursos, std::set<Ref>& vistas, size_t& total, size_t tope,
                   int hondura) {
    if (!recursos || hondura > 16 || total > tope) return;
    Object xobjetos = recursos->lookup("XObject");
    if (!xobjetos.isDict()) return;
    Dict* d = xobjetos.getDict();
    for (int i = 0; i < d->getLength() && total <= tope; ++i) {
        const Object& ref = d->getValNF(i);
        if (ref.isRef() && !vistas.insert(ref.getRef()).second) continue;
        Object forma = ref.fetch(xref);
        if (!forma.isStream()) continue;
        Dict* fd = forma.streamGetDict();
        Object tipo = fd->lookup("Subtype");
        if (!tipo.isName("Form")) continue;
        contar_flujo(forma, total, tope);
        Object propios = fd->lookup("Resources");
        if (propios.isDict())
            contar_formas(xref, propios.getDict(), vistas, total, tope, hondura + 1);
    }
}

}  // namespace

std::optional<size_t> _contenido_pagina_mayor(std::string_view datos, int paginas, size_t tope) {
    try {
        if (datos.empty() || datos.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
        GlobalParamsIniter parametros(sin_quejas);
        PDFDoc doc(
            new MemStream(datos.data(), 0, static_cast<Goffset>(datos.size()), Object(objNull)));
        if (!doc.isOk()) return std::nullopt;
        size_t mayor = 0;
        const int n = std::min(paginas, doc.getNumPages());
        for (int p = 1; p <= n && mayor <= tope; ++p) {
            Page* pagina = doc.getPage(p);
            if (!pagina) continue;
            size_t total = 0;
            Object contenido = pagina->getContents();
            if (contenido.isArray()) {
                for (int i = 0; i < contenido.arrayGetLength() && total <= tope; ++i) {
                    Object parte = contenido.arrayGet(i);
                    contar_flujo(parte, total, tope);
                }
            } else {
                contar_flujo(contenido, total, tope);
            }
            std::set<Ref> vistas;
            contar_formas(doc.getXRef(), pagina->getResourceDict(), vistas, total, tope, 0);
            mayor = std::max(mayor, total);
        }
        return mayor;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace velarix
