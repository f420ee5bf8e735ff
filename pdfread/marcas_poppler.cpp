// What a page paints, through poppler's own interpreter: the page is run through an output
// device that draws nothing and only notes each painting operation, so content streams,
// forms, patterns and annotations are read exactly as the renderer reads them.
#include <GfxFont.h>
#include <GfxState.h>
#include <GlobalParams.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <Stream.h>

#include <climits>
#include <memory>
#include <string>

#include "pdfread/marcas.h"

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

// Notes whether anything but ordinary text is painted; draws nothing.
class SoloTexto : public OutputDev {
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

    void drawChar(GfxState* estado, double, double, double, double, double, double, CharCode, int,
                  const Unicode* u, int n) override {
        if (!estado || !glifo_de_texto(*estado, u, n)) pinta = true;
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

bool dejar_de_leer(void* dispositivo) { return static_cast<SoloTexto*>(dispositivo)->pinta; }

}  // namespace

bool _pagina_solo_texto(std::string_view datos, int pagina) {
    try {
        if (datos.empty() || datos.size() > static_cast<size_t>(INT_MAX) || pagina < 0)
            return false;
        GlobalParamsIniter parametros(sin_quejas);
        // The stream only points at the bytes; the document owns the stream.
        PDFDoc doc(
            new MemStream(datos.data(), 0, static_cast<Goffset>(datos.size()), Object(objNull)));
        if (!doc.isOk() || pagina >= doc.getNumPages()) return false;
        SoloTexto dispositivo;
        // As the page renderer shows the page: crop box, annotations for the screen.
        doc.displayPage(&dispositivo, pagina + 1, 72, 72, 0, false, true, false, dejar_de_leer,
                        &dispositivo);
        return !dispositivo.pinta;
    } catch (...) {
        return false;
    }
}

}  // namespace velarix
