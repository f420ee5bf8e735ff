// PNG encoding and decoding with libpng.
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <csetjmp>

#include "pdfread/png.h"

namespace velarix {

namespace {

// Plain C buffer: nothing with a destructor may live between setjmp and the libpng calls.
struct BufferC {
    unsigned char* datos;
    size_t largo;
    size_t capacidad;
    int fallo;
};

void escribir(png_structp png, png_bytep d, png_size_t n) {
    BufferC* b = static_cast<BufferC*>(png_get_io_ptr(png));
    if (b->fallo) return;
    if (b->largo + n > b->capacidad) {
        size_t cap = b->capacidad ? b->capacidad : 65536;
        while (cap < b->largo + n) cap *= 2;
        unsigned char* nd = static_cast<unsigned char*>(std::realloc(b->datos, cap));
        if (!nd) {
            b->fallo = 1;
            return;
        }
        b->datos = nd;
        b->capacidad = cap;
    }
    std::memcpy(b->datos + b->largo, d, n);
    b->largo += n;
}

void vaciar(png_structp) {}

// Returns 0 on success; the buffer then holds the file.
int codificar(const unsigned char* pix, int w, int h, BufferC* salida) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return 1;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return 1;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 1;
    }
    png_set_write_fn(png, salida, escribir, vaciar);
    // A rendered page is mostly flat white and black text: unfiltered rows at level 4 come
    // out no larger than every filter tried at level 9, in a tenth of the time.
    png_set_compression_level(png, 4);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, const_cast<png_bytep>(pix + static_cast<size_t>(y) * w));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return salida->fallo;
}

}  // namespace

std::string _png_gris(const ImagenGris& img) {
    if (img.ancho <= 0 || img.alto <= 0 ||
        img.pixeles.size() != static_cast<size_t>(img.ancho) * static_cast<size_t>(img.alto))
        return {};
    BufferC b{nullptr, 0, 0, 0};
    int rc = codificar(img.pixeles.data(), img.ancho, img.alto, &b);
    std::string r;
    try {
        if (rc == 0) r.assign(reinterpret_cast<char*>(b.datos), b.largo);
    } catch (...) {
        r.clear();
    }
    std::free(b.datos);
    return r;
}

std::optional<ImagenGris> _decodificar_png(std::string_view datos) {
    png_image im;
    std::memset(&im, 0, sizeof im);
    im.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&im, datos.data(), datos.size())) return std::nullopt;
    if (im.width == 0 || im.height == 0 ||
        static_cast<uint64_t>(im.width) * im.height > IMAGEN_MAX_PIXELES) {
        png_image_free(&im);
        return std::nullopt;
    }
    im.format = PNG_FORMAT_GRAY;
    ImagenGris g;
    g.ancho = static_cast<int>(im.width);
    g.alto = static_cast<int>(im.height);
    try {
        g.pixeles.resize(PNG_IMAGE_SIZE(im));
    } catch (...) {
        png_image_free(&im);
        return std::nullopt;
    }
    // A white background for transparent pixels, as a viewer would show them.
    png_color fondo{255, 255, 255};
    if (!png_image_finish_read(&im, &fondo, g.pixeles.data(), 0, nullptr)) {
        png_image_free(&im);
        return std::nullopt;
    }
    return g;
}

}  // namespace velarix
