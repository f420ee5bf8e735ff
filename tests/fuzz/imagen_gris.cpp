// Fuzzing the image file decoders (PNG, JPEG, BMP, WebP, TIFF) told apart by their first
// bytes, and the QR decoder on whatever gray image comes out.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdfread/imagen_gris.h"
#include "pdfread/qr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view datos(reinterpret_cast<const char*>(data), size);
    auto img = velarix::_decodificar_gris(datos);
    if (img) {
        if (img->ancho <= 0 || img->alto <= 0 ||
            static_cast<uint64_t>(img->ancho) * static_cast<uint64_t>(img->alto) >
                velarix::IMAGEN_MAX_PIXELES ||
            img->pixeles.size() != static_cast<size_t>(img->ancho) * static_cast<size_t>(img->alto))
            __builtin_trap();
        // Small images only: the QR decoder's cost grows with the pixels, not with the bytes.
        if (img->pixeles.size() <= 250000) velarix::_qr_leer_imagen(*img);
    }
    return 0;
}
