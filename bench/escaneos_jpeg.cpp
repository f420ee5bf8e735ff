// The image intake's JPEG decoder on progressive images whose last scan is repeated, beside the
// same image with its scans as written: time and the peak memory each decode adds (in a fresh
// child), with the decoder's scan limit and with plain libjpeg (no limit, the decoder before).
//
//     cmake --build build --target bench_escaneos_jpeg && build/bench_escaneos_jpeg [lado]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// After <cstdio>: libjpeg's header needs size_t and FILE declared.
#include <jpeglib.h>

#include "bench/medida_hijo.h"
#include "pdfread/qr.h"
#include "tests/pdfread/jpeg_prueba.h"

using velarix::bench::medir;

namespace {

// A progressive gray JPEG of lado x lado pixels (a faint ramp, so that scans are small), its last
// scan `repetir` times more before the end marker.
std::string progresivo(int lado, int repetir) {
    return velarix::prueba::jpeg_progresivo(
        lado, repetir, [](int x, int y) { return static_cast<unsigned char>(120 + (x + y) % 8); });
}

// Plain libjpeg to gray, warnings ignored: what decoding such a file costs without a limit.
void libjpeg_solo(const std::string& d) {
    jpeg_decompress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    e.output_message = [](j_common_ptr) {};
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(d.data()), d.size());
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&c);
    std::vector<unsigned char> fila(c.output_width);
    while (c.output_scanline < c.output_height) {
        JSAMPROW f = fila.data();
        jpeg_read_scanlines(&c, &f, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
}

}  // namespace

int main(int argc, char** argv) {
    const int lado = argc > 1 ? std::atoi(argv[1]) : 2000;
    const std::string valido = progresivo(lado, 0);
    const auto [tv, mv] = medir([&] { velarix::_decodificar_gris(valido); });
    std::printf("%d x %d progressive, as written (%zu KB): %.3f s, %ld MB\n", lado, lado,
                valido.size() / 1024, tv, mv / 1024);
    for (int repetir : {50, 3000}) {
        const std::string j = progresivo(lado, repetir);
        const auto [t, m] = medir([&] { velarix::_decodificar_gris(j); });
        const auto [tl, ml] = medir([&] { libjpeg_solo(j); });
        std::printf(
            "last scan %d more times (%zu KB): decoder %.3f s, %ld MB (%.1fx); "
            "libjpeg alone %.3f s, %ld MB (%.1fx)\n",
            repetir, j.size() / 1024, t, m / 1024, t / tv, tl, ml / 1024, tl / tv);
    }
    return 0;
}
