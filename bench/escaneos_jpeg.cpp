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

#include "pdfread/qr.h"

namespace {

// A progressive gray JPEG of lado x lado pixels (a faint ramp, so that scans are small), its last
// scan `repetir` times more before the end marker.
std::string progresivo(int lado, int repetir) {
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
            fila[static_cast<size_t>(x)] =
                static_cast<unsigned char>(120 + (x + c.next_scanline) % 8);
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

long vm_hwm_kb() {
    std::ifstream f("/proc/self/status");
    std::string l;
    while (std::getline(f, l))
        if (l.rfind("VmHWM:", 0) == 0) return std::stol(l.substr(6));
    return -1;
}

// Seconds and the peak kB one call adds, in a fresh child.
std::pair<double, long> medir(const std::function<void()>& f) {
    int tubo[2];
    if (pipe(tubo) != 0) return {-1, -1};
    pid_t pid = fork();
    if (pid == 0) {
        const long antes = vm_hwm_kb();
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const long kb = vm_hwm_kb() - antes;
        if (write(tubo[1], &s, sizeof s) != sizeof s || write(tubo[1], &kb, sizeof kb) != sizeof kb)
            _exit(1);
        _exit(0);
    }
    double s = -1;
    long kb = -1;
    if (read(tubo[0], &s, sizeof s) != sizeof s || read(tubo[0], &kb, sizeof kb) != sizeof kb)
        s = -1;
    waitpid(pid, nullptr, 0);
    close(tubo[0]);
    close(tubo[1]);
    return {s, kb};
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
