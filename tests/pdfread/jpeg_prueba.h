// Gray images written as progressive JPEG files with libjpeg, for the decoder's tests, bench
// and fuzzing seeds; and the same files with their last scan repeated.
#pragma once
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pdfread/imagen_gris.h"

namespace velarix::prueba {

inline std::string como_jpeg_progresivo(const ImagenGris& g, int calidad = 85) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long largo = 0;
    jpeg_mem_dest(&c, &buf, &largo);
    c.image_width = static_cast<JDIMENSION>(g.ancho);
    c.image_height = static_cast<JDIMENSION>(g.alto);
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, calidad, TRUE);
    jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW fila[1] = {const_cast<JSAMPLE*>(g.pixeles.data()) +
                            static_cast<size_t>(c.next_scanline) * g.ancho};
        jpeg_write_scanlines(&c, fila, 1);
    }
    jpeg_finish_compress(&c);
    std::string r(reinterpret_cast<char*>(buf), largo);
    jpeg_destroy_compress(&c);
    std::free(buf);
    return r;
}

// The scans a JPEG file holds (its start-of-scan markers).
inline int barridos(const std::string& jpeg) {
    int n = 0;
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF &&
            static_cast<unsigned char>(jpeg[i + 1]) == 0xDA)
            ++n;
    return n;
}

// The file with its last scan written `veces` more times before its end marker: libjpeg only
// warns about such a sequence and decodes every copy.
inline std::string con_ultimo_barrido_repetido(const std::string& jpeg, int veces) {
    const size_t fin = jpeg.rfind("\xFF\xD9");
    const size_t sos = jpeg.rfind("\xFF\xDA");
    if (fin == std::string::npos || sos == std::string::npos || sos > fin) return jpeg;
    const std::string barrido = jpeg.substr(sos, fin - sos);
    std::string r = jpeg.substr(0, fin);
    for (int i = 0; i < veces; ++i) r += barrido;
    return r + jpeg.substr(fin);
}

}  // namespace velarix::prueba
