// TIFF decoding with libtiff, from memory: what office scanners save.
#include <tiffio.h>

#include <cstring>
#include <mutex>

#include "pdfread/tiff.h"

namespace velarix {

namespace {

struct Lectura {
    std::string_view datos;
    toff_t pos = 0;
};

tsize_t leer(thandle_t h, tdata_t buf, tsize_t n) {
    auto* l = static_cast<Lectura*>(h);
    if (n <= 0 || l->pos >= l->datos.size()) return 0;
    size_t k = std::min(static_cast<size_t>(n), static_cast<size_t>(l->datos.size() - l->pos));
    std::memcpy(buf, l->datos.data() + l->pos, k);
    l->pos += k;
    return static_cast<tsize_t>(k);
}
tsize_t escribir(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t buscar(thandle_t h, toff_t off, int desde) {
    auto* l = static_cast<Lectura*>(h);
    uint64_t base = desde == SEEK_SET ? 0 : desde == SEEK_CUR ? l->pos : l->datos.size();
    uint64_t p = base + off;
    if (p > l->datos.size()) return static_cast<toff_t>(-1);
    l->pos = p;
    return l->pos;
}
int cerrar(thandle_t) { return 0; }
toff_t tamano(thandle_t h) { return static_cast<Lectura*>(h)->datos.size(); }
int sin_mapa(thandle_t, tdata_t*, toff_t*) { return 0; }
void sin_desmapa(thandle_t, tdata_t, toff_t) {}

// libtiff would print its warnings and errors on stderr.
void callar_libtiff() {
    static std::once_flag una;
    std::call_once(una, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

}  // namespace

std::optional<ImagenGris> _decodificar_tiff(std::string_view datos) {
    callar_libtiff();
    Lectura l{datos, 0};
    TIFF* t = TIFFClientOpen("imagen", "rm", &l, leer, escribir, buscar, cerrar, tamano, sin_mapa,
                             sin_desmapa);
    if (!t) return std::nullopt;
    std::optional<ImagenGris> g;
    try {
        uint32_t w = 0, h = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        if (w > 0 && h > 0 && static_cast<uint64_t>(w) * h <= IMAGEN_MAX_PIXELES) {
            const size_t n = static_cast<size_t>(w) * h;
            std::vector<uint32_t> rgba(n);
            if (TIFFReadRGBAImageOriented(t, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) {
                ImagenGris img{static_cast<int>(w), static_cast<int>(h), std::vector<uint8_t>(n)};
                for (size_t i = 0; i < n; ++i) {
                    const uint32_t p = rgba[i];
                    unsigned y =
                        (TIFFGetR(p) * 299u + TIFFGetG(p) * 587u + TIFFGetB(p) * 114u + 500u) /
                        1000u;
                    unsigned a = TIFFGetA(p);
                    img.pixeles[i] =
                        static_cast<uint8_t>((y * a + 255u * (255u - a) + 127u) / 255u);
                }
                g = std::move(img);
            }
        }
    } catch (...) {
        g.reset();
    }
    TIFFClose(t);
    return g;
}

}  // namespace velarix
