// Real progressive JPEG files written with libjpeg, for the scan limit's tests and bench.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// After <cstdio>: libjpeg's header needs size_t and FILE declared.
#include <jpeglib.h>

namespace velarix::prueba {

// A progressive gray JPEG of lado x lado pixels, each the gray `gris(x, y)`, its last scan
// `repetir` times more before the end marker: libjpeg only warns about such a scan sequence.
inline std::string jpeg_progresivo(int lado, int repetir,
                                   const std::function<unsigned char(int, int)>& gris) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* salida = nullptr;
    unsigned long largo = 0;
    jpeg_mem_dest(&c, &salida, &largo);
    c.image_width = c.image_height = static_cast<JDIMENSION>(lado);
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> fila(static_cast<size_t>(lado));
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < lado; ++x)
            fila[static_cast<size_t>(x)] = gris(x, static_cast<int>(c.next_scanline));
        JSAMPROW f = fila.data();
        jpeg_write_scanlines(&c, &f, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string j(reinterpret_cast<char*>(salida), largo);
    std::free(salida);
    const size_t ultimo = j.rfind("\xFF\xDA");
    const std::string escaneo = j.substr(ultimo, j.size() - 2 - ultimo);
    std::string r = j.substr(0, j.size() - 2);
    for (int k = 0; k < repetir; ++k) r += escaneo;
    return r + "\xFF\xD9";
}

}  // namespace velarix::prueba
