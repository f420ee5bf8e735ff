#include <png.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-version.h>
#include <ZXing/ZXVersion.h>

#include "pdfread/capacidades.h"

namespace velarix {

CapacidadesLectura _mh_disponible() {
    // Worked out on every call; each facility is tried on its own.
    CapacidadesLectura c;
    try {
        c.pdf_texto = !poppler::version_string().empty();
    } catch (...) {
    }
    bool renderizador = false;
    try {
        renderizador = poppler::page_renderer::can_render();
    } catch (...) {
    }
    bool imagenes = png_access_version_number() > 0;
    c.render = renderizador && imagenes;
    c.qr = ZXING_VERSION_MAJOR >= 1;
    c.pdf_imagen = renderizador && c.qr;
    return c;
}

}  // namespace velarix
