// TIFF decoding with libtiff, from memory: what office scanners save.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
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

// The most libtiff may take in one allocation (a strip or tile, decoded or raw): a colour page
// at the pixel cap, so that a file claiming more fails before its memory is touched.
constexpr tmsize_t TIFF_MAX_RESERVA = static_cast<tmsize_t>(4 * IMAGEN_MAX_PIXELES);

// Rows converted at a time: about a million pixels, whole strips or tiles.
constexpr uint64_t PIXELES_POR_TANDA = 1u << 20;

// Most pixels a file may declare for each of its bytes. The densest real scans are fax-coded
// 600 dpi pages holding little more than a QR code (a Letter page about 11,500 pixels a byte,
// Legal 13,600; a blank row costs the codec a bit or two); above it a file of a few hundred
// bytes could still make the QR reader search a page of tens of millions of blank pixels.
constexpr uint64_t PIXELES_POR_BYTE = 65536;

// The fewest bytes that can hold `tamano` decoded bytes in `filas` rows compressed with `comp`.
// Each codec expands its input by a bounded factor: stored data not at all, PackBits 128 bytes
// from 2, deflate about 1032 to 1, an LZW code of at least 9 bits at most 4096 bytes, a JPEG
// block of 64 samples at least 2 bits; any other codec (the fax ones included) spends at least
// a bit on each row.
uint64_t bytes_minimos(uint16_t comp, uint64_t tamano, uint32_t filas) {
    switch (comp) {
        case COMPRESSION_NONE:
            return tamano;
        case COMPRESSION_PACKBITS:
            return tamano / 64;
        case COMPRESSION_DEFLATE:
        case COMPRESSION_ADOBE_DEFLATE:
            return tamano / 1032;
        case COMPRESSION_LZW:
            return tamano / 4096;
        case COMPRESSION_JPEG:
        case COMPRESSION_OJPEG:
            return tamano / 256;
        default:
            return filas / 8;
    }
}

// Rows of one strip or tile, within the image's height.
uint32_t alto_de_bloque(TIFF* t, uint32_t h) {
    uint32_t alto = h;
    if (TIFFIsTiled(t))
        TIFFGetField(t, TIFFTAG_TILELENGTH, &alto);
    else
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &alto);
    return std::clamp<uint32_t>(alto, 1, h);
}

// Whether every strip or tile the image declares lies inside the file and its bytes can hold
// what it declares, and the file can hold them all (libtiff gives strips it cannot place the
// same bytes): a file of a few hundred bytes cannot hold a page of millions of pixels, and
// libtiff would hand back the missing part blank rather than fail.
bool datos_caben(TIFF* t, uint32_t w, uint32_t h, uint64_t tamano_archivo) {
    if (static_cast<uint64_t>(w) * h > tamano_archivo * PIXELES_POR_BYTE) return false;
    uint16_t comp = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &comp);
    const bool teselas = TIFFIsTiled(t);
    const uint32_t alto_bloque = alto_de_bloque(t, h);
    const uint32_t por_plano = (h - 1) / alto_bloque + 1;
    const uint32_t n = TIFFNumberOfStrips(t);
    if (n == 0) return false;
    uint64_t necesarios = 0;
    for (uint32_t i = 0; i < n; ++i) {
        int mal = 0;
        const uint64_t off = TIFFGetStrileOffsetWithErr(t, i, &mal);
        const uint64_t bytes = TIFFGetStrileByteCountWithErr(t, i, &mal);
        if (mal || bytes == 0 || off > tamano_archivo || bytes > tamano_archivo - off) return false;
        uint32_t filas = alto_bloque;
        uint64_t tamano = 0;
        if (teselas) {
            tamano = TIFFTileSize64(t);
        } else {
            filas = std::min(alto_bloque, h - (i % por_plano) * alto_bloque);
            tamano = TIFFVStripSize64(t, filas);
        }
        const uint64_t minimo = bytes_minimos(comp, tamano, filas);
        if (tamano == 0 || bytes < minimo) return false;
        necesarios += minimo;
        if (necesarios > tamano_archivo) return false;
    }
    return true;
}

// A file whose rows are stored bottom up: libtiff turns each band the right way up, and the
// band goes to the mirrored place.
bool de_abajo_arriba(uint16_t orientacion) {
    return orientacion == ORIENTATION_BOTLEFT || orientacion == ORIENTATION_BOTRIGHT ||
           orientacion == ORIENTATION_LEFTBOT || orientacion == ORIENTATION_RIGHTBOT;
}

void a_gris(const uint32_t* rgba, size_t n, uint8_t* gris) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = rgba[i];
        unsigned y = (TIFFGetR(p) * 299u + TIFFGetG(p) * 587u + TIFFGetB(p) * 114u + 500u) / 1000u;
        unsigned a = TIFFGetA(p);
        gris[i] = static_cast<uint8_t>((y * a + 255u * (255u - a) + 127u) / 255u);
    }
}

// The image read in bands of whole strips or tiles, each turned to gray at once: the colour
// buffer is one band, never the whole page. Any strip or tile that fails refuses the image.
std::optional<ImagenGris> leer_por_bloques(TIFF* t, uint32_t w, uint32_t h) {
    char motivo[1024] = {};
    TIFFRGBAImage img{};
    if (!TIFFRGBAImageOK(t, motivo) || !TIFFRGBAImageBegin(&img, t, 1, motivo)) return std::nullopt;
    std::optional<ImagenGris> g;
    try {
        img.req_orientation = ORIENTATION_TOPLEFT;
        const uint32_t alto_bloque = alto_de_bloque(t, h);
        const uint64_t por_bloque = static_cast<uint64_t>(w) * alto_bloque;
        const uint32_t bloques = static_cast<uint32_t>(
            std::max<uint64_t>(1, PIXELES_POR_TANDA / std::max<uint64_t>(1, por_bloque)));
        const uint32_t filas_tanda = static_cast<uint32_t>(
            std::min<uint64_t>(h, static_cast<uint64_t>(alto_bloque) * bloques));
        // Left unwritten until libtiff fills it: a file refused at its first strip touches
        // none of it.
        auto rgba =
            std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(w) * filas_tanda);
        ImagenGris out{static_cast<int>(w), static_cast<int>(h), {}};
        const bool invertida = de_abajo_arriba(img.orientation);
        bool bien = true;
        for (uint32_t fila = 0; fila < h; fila += filas_tanda) {
            const uint32_t filas = std::min(filas_tanda, h - fila);
            img.row_offset = static_cast<int>(fila);
            img.col_offset = 0;
            bien = TIFFRGBAImageGet(&img, rgba.get(), w, filas) != 0;
            if (!bien) break;
            if (out.pixeles.empty()) out.pixeles.resize(static_cast<size_t>(w) * h);
            const uint32_t destino = invertida ? h - fila - filas : fila;
            a_gris(rgba.get(), static_cast<size_t>(w) * filas,
                   out.pixeles.data() + static_cast<size_t>(destino) * w);
        }
        if (bien) g = std::move(out);
    } catch (...) {
        g.reset();
    }
    TIFFRGBAImageEnd(&img);
    return g;
}
}  // namespace

std::optional<ImagenGris> _decodificar_tiff(std::string_view datos) {
    callar_libtiff();
    Lectura l{datos, 0};
    TIFFOpenOptions* opciones = TIFFOpenOptionsAlloc();
    if (!opciones) return std::nullopt;
    TIFFOpenOptionsSetMaxSingleMemAlloc(opciones, TIFF_MAX_RESERVA);
    TIFF* t = TIFFClientOpenExt("imagen", "rm", &l, leer, escribir, buscar, cerrar, tamano,
                                sin_mapa, sin_desmapa, opciones);
    TIFFOpenOptionsFree(opciones);
    if (!t) return std::nullopt;
    std::optional<ImagenGris> g;
    try {
        uint32_t w = 0, h = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        if (w > 0 && h > 0 && static_cast<uint64_t>(w) * h <= IMAGEN_MAX_PIXELES &&
            datos_caben(t, w, h, datos.size()))
            g = leer_por_bloques(t, w, h);
    } catch (...) {
        g.reset();
    }
    TIFFClose(t);
    return g;
}

}  // namespace velarix
