// Gray images written as TIFF files with libtiff, for the image decoder's tests and bench.
#pragma once
#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "pdfread/imagen_gris.h"

namespace velarix::prueba {

// The bytes of a TIFF file that `escribir` fills, written through a temporary file (libtiff
// writes to files only).
inline std::string tiff_escrito(const std::function<void(TIFF*)>& escribir) {
    char ruta[] = "/tmp/velarix-tiff-XXXXXX";
    int fd = mkstemp(ruta);
    close(fd);
    TIFF* t = TIFFOpen(ruta, "w");
    escribir(t);
    TIFFClose(t);
    std::ifstream f(ruta, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    unlink(ruta);
    return ss.str();
}

// The gray image as a TIFF file (8-bit gray or RGB, optionally deflate-compressed), with the
// size fields it declares.
inline std::string como_tiff(const ImagenGris& g, bool rgb, bool comprimido,
                             uint32_t ancho_declarado = 0,
                             uint16_t orientacion = ORIENTATION_TOPLEFT) {
    return tiff_escrito([&](TIFF* t) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH,
                     ancho_declarado ? ancho_declarado : static_cast<uint32_t>(g.ancho));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(g.alto));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, rgb ? 3 : 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION,
                     comprimido ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
        TIFFSetField(t, TIFFTAG_ORIENTATION, orientacion);
        std::vector<uint8_t> fila(static_cast<size_t>(g.ancho) * (rgb ? 3 : 1));
        for (int y = 0; y < g.alto && !ancho_declarado; ++y) {
            for (int x = 0; x < g.ancho; ++x) {
                uint8_t v = g.pixeles[static_cast<size_t>(y) * g.ancho + x];
                if (rgb)
                    fila[x * 3] = fila[x * 3 + 1] = fila[x * 3 + 2] = v;
                else
                    fila[x] = v;
            }
            TIFFWriteScanline(t, fila.data(), static_cast<uint32_t>(y), 0);
        }
    });
}

// A fax-coded page (CCITT group 4, one bit a pixel, white 0) of `ancho` x `alto` pixels,
// blank but for the gray image `dentro` thresholded at its upper left corner: a 600 dpi scan
// of a page holding only a QR code.
inline std::string como_fax(uint32_t ancho, uint32_t alto, const ImagenGris& dentro) {
    return tiff_escrito([&](TIFF* t) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, ancho);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, alto);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, alto);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 600.0);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 600.0);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        std::vector<uint8_t> fila((ancho + 7) / 8);
        for (uint32_t y = 0; y < alto; ++y) {
            std::fill(fila.begin(), fila.end(), 0);
            if (y < static_cast<uint32_t>(dentro.alto))
                for (int x = 0; x < dentro.ancho && static_cast<uint32_t>(x) < ancho; ++x)
                    if (dentro.pixeles[static_cast<size_t>(y) * dentro.ancho + x] < 128)
                        fila[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            TIFFWriteScanline(t, fila.data(), y, 0);
        }
    });
}

}  // namespace velarix::prueba
