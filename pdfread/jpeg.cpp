// JPEG decoding with libjpeg: photos of printed forms.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csetjmp>

#include <jpeglib.h>

#include "pdfread/jpeg.h"

namespace velarix {

namespace {

struct ErrorJpeg {
    jpeg_error_mgr base;
    jmp_buf salto;
};

void al_fallar(j_common_ptr c) { longjmp(reinterpret_cast<ErrorJpeg*>(c->err)->salto, 1); }
void sin_mensajes(j_common_ptr) {}

// libjpeg only warns about a scan sequence that repeats, and every scan of a progressive file
// walks the whole image again: a file of a few hundred kilobytes repeating its last scan
// thousands of times costs minutes. Real encoders write 6 to 10 scans (a few dozen at most);
// above that the scans a file may have shrink with its size, so that a large image pays for
// no more than 16 passes.
struct ProgresoJpeg {
    jpeg_progress_mgr base;
    int max_barridos;
};

int barridos_permitidos(unsigned long long pixeles) {
    constexpr unsigned long long PASADAS_PIXELES = 64ull * 4'000'000;
    const unsigned long long n = PASADAS_PIXELES / (pixeles ? pixeles : 1);
    return static_cast<int>(n < JPEG_MIN_BARRIDOS   ? JPEG_MIN_BARRIDOS
                            : n > JPEG_MAX_BARRIDOS ? JPEG_MAX_BARRIDOS
                                                    : n);
}

void vigilar_barridos(j_common_ptr c) {
    if (!c->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(c);
    if (d->input_scan_number > reinterpret_cast<ProgresoJpeg*>(c->progress)->max_barridos)
        al_fallar(c);
}

// Plain C: nothing with a destructor between setjmp and the libjpeg calls. The caller
// frees *pix with free().
int decodificar(const unsigned char* datos, size_t largo, unsigned char** pix, int* w, int* h) {
    jpeg_decompress_struct d;
    ErrorJpeg err;
    unsigned char* volatile salida = nullptr;
    d.err = jpeg_std_error(&err.base);
    err.base.error_exit = al_fallar;
    err.base.output_message = sin_mensajes;
    if (setjmp(err.salto)) {
        jpeg_destroy_decompress(&d);
        std::free(salida);
        return 1;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, datos, static_cast<unsigned long>(largo));
    jpeg_read_header(&d, TRUE);
    if (d.image_width == 0 || d.image_height == 0 ||
        static_cast<unsigned long long>(d.image_width) * d.image_height > IMAGEN_MAX_PIXELES) {
        jpeg_destroy_decompress(&d);
        return 1;
    }
    ProgresoJpeg progreso{
        {}, barridos_permitidos(static_cast<unsigned long long>(d.image_width) * d.image_height)};
    progreso.base.progress_monitor = vigilar_barridos;
    d.progress = &progreso.base;
    d.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&d);
    size_t fila = d.output_width * static_cast<size_t>(d.output_components);
    salida = static_cast<unsigned char*>(std::malloc(fila * d.output_height));
    if (!salida || d.output_components != 1) {
        jpeg_destroy_decompress(&d);
        std::free(salida);
        return 1;
    }
    while (d.output_scanline < d.output_height) {
        JSAMPROW filas[1] = {salida + static_cast<size_t>(d.output_scanline) * fila};
        jpeg_read_scanlines(&d, filas, 1);
    }
    jpeg_finish_decompress(&d);
    *w = static_cast<int>(d.output_width);
    *h = static_cast<int>(d.output_height);
    *pix = salida;
    jpeg_destroy_decompress(&d);
    return 0;
}

}  // namespace

std::optional<ImagenGris> _decodificar_jpeg(std::string_view datos) {
    if (datos.size() < 3 || datos.size() > (1ull << 31)) return std::nullopt;
    unsigned char* pix = nullptr;
    int w = 0, h = 0;
    if (decodificar(reinterpret_cast<const unsigned char*>(datos.data()), datos.size(), &pix, &w,
                    &h) != 0)
        return std::nullopt;
    std::optional<ImagenGris> g;
    try {
        g = ImagenGris{w, h, std::vector<uint8_t>(pix, pix + static_cast<size_t>(w) * h)};
    } catch (...) {
        g.reset();
    }
    std::free(pix);
    return g;
}

}  // namespace velarix
