// JPEG decoding with libjpeg: photos of printed forms.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csetjmp>

#include <jpeglib.h>

#include "pdfread/jpeg.h"

namespace velarix {

namespace {

// `base` must stay the first member: libjpeg holds only a pointer to it, and al_fallar casts that
// pointer back to the whole struct to reach `salto`.
struct ErrorJpeg {
    jpeg_error_mgr base;
    jmp_buf salto;
};

// libjpeg requires that error_exit never return, so this jumps back to the setjmp in
// `decodificar`, which cleans up and reports failure.
void al_fallar(j_common_ptr c) { longjmp(reinterpret_cast<ErrorJpeg*>(c->err)->salto, 1); }
void sin_mensajes(j_common_ptr) {}

// libjpeg only warns about a scan sequence it does not expect; the count of scans read is
// what bounds the work, checked as the decoder goes.
void vigilar_escaneos(j_common_ptr c) {
    if (c->is_decompressor && reinterpret_cast<j_decompress_ptr>(c)->input_scan_number >
                                  static_cast<int>(JPEG_MAX_ESCANEOS))
        al_fallar(c);
}

// Plain C: nothing with a destructor between setjmp and the libjpeg calls. The caller
// frees *pix with free().
int decodificar(const unsigned char* datos, size_t largo, unsigned char** pix, int* w, int* h) {
    jpeg_decompress_struct d;
    ErrorJpeg err;
    // Volatile because it is assigned after setjmp: without it, its value after a longjmp would be
    // indeterminate and the free there could miss the buffer.
    unsigned char* volatile salida = nullptr;
    d.err = jpeg_std_error(&err.base);
    err.base.error_exit = al_fallar;
    err.base.output_message = sin_mensajes;
    jpeg_progress_mgr progreso{};
    progreso.progress_monitor = vigilar_escaneos;
    if (setjmp(err.salto)) {
        jpeg_destroy_decompress(&d);
        std::free(salida);
        return 1;
    }
    jpeg_create_decompress(&d);
    // Set only after jpeg_create_decompress, which zeroes the struct except for `err`.
    d.progress = &progreso;
    jpeg_mem_src(&d, datos, static_cast<unsigned long>(largo));
    jpeg_read_header(&d, TRUE);
    // Checked before jpeg_start_decompress allocates its working memory; the product is taken in
    // 64 bits so that it cannot wrap.
    if (d.image_width == 0 || d.image_height == 0 ||
        static_cast<unsigned long long>(d.image_width) * d.image_height > IMAGEN_MAX_PIXELES) {
        jpeg_destroy_decompress(&d);
        return 1;
    }
    // Goes between reading the header, which sets the default output format, and starting the
    // decoder, which fixes it.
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
    // This call can still fail and jump, so the results are handed over only after it: until then
    // the buffer is freed here, afterwards by the caller.
    jpeg_finish_decompress(&d);
    *w = static_cast<int>(d.output_width);
    *h = static_cast<int>(d.output_height);
    *pix = salida;
    jpeg_destroy_decompress(&d);
    return 0;
}

}  // namespace

size_t _jpeg_escaneos(std::string_view d, size_t tope) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(d[i]); };
    if (d.size() < 4 || b(0) != 0xFF || b(1) != 0xD8) return 0;
    size_t escaneos = 0;
    size_t p = 2;
    while (p + 1 < d.size()) {
        if (b(p) != 0xFF) return escaneos;
        while (p + 1 < d.size() && b(p + 1) == 0xFF) ++p;  // fill bytes
        if (p + 1 >= d.size()) return escaneos;
        const unsigned char m = b(p + 1);
        p += 2;
        if (m == 0xD9) return escaneos;
        // These markers stand alone, with no length field to skip.
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
        if (p + 2 > d.size()) return escaneos;
        // The big-endian length counts its own two bytes: 00 11 moves `p` 17 bytes on, to the next
        // marker, and anything below 2 is invalid.
        const size_t largo = (size_t{b(p)} << 8) | b(p + 1);
        if (largo < 2) return escaneos;
        p += largo;
        if (m != 0xDA) continue;
        if (++escaneos > tope) return escaneos;
        // The scan's coded data runs to the next marker that is neither a stuffed zero nor
        // a restart.
        while (p + 1 < d.size() &&
               !(b(p) == 0xFF && b(p + 1) != 0x00 && !(b(p + 1) >= 0xD0 && b(p + 1) <= 0xD7)))
            ++p;
    }
    return escaneos;
}

std::optional<ImagenGris> _decodificar_jpeg(std::string_view datos) {
    if (datos.size() < 3 || datos.size() > (1ull << 31)) return std::nullopt;
    // A cheap pass over the markers refuses the file before any decoding; vigilar_escaneos applies
    // the same limit during decoding, for files whose markers this walk could not follow to the
    // end.
    if (_jpeg_escaneos(datos) > JPEG_MAX_ESCANEOS) return std::nullopt;
    unsigned char* pix = nullptr;
    int w = 0, h = 0;
    if (decodificar(reinterpret_cast<const unsigned char*>(datos.data()), datos.size(), &pix, &w,
                    &h) != 0)
        return std::nullopt;
    std::optional<ImagenGris> g;
    // The copy may throw for lack of memory; catching it here lets the malloc buffer be freed on
    // both paths.
    try {
        g = ImagenGris{w, h, std::vector<uint8_t>(pix, pix + static_cast<size_t>(w) * h)};
    } catch (...) {
        g.reset();
    }
    std::free(pix);
    return g;
}

}  // namespace velarix
