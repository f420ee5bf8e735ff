// PDF reading throughput: key reader (QR level included), issuer by position, page image at
// scale 2, on one core and on all cores; the time of each level; scanned pages through the key
// reader and the key-only reading of the look-up route; the peak memory of one render. Figures
// only.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/ruta_completar_mh.h"
#include "bench/medida_hijo.h"
#include "engine/base64.h"
#include "pdfread/emisor_posicion.h"
#include "pdfread/fechas.h"
#include "pdfread/llave.h"
#include "pdfread/pdf.h"
#include "pdfread/png.h"
#include "pdfread/qr.h"
#include "pdfread/texto_crudo.h"
#include "platform/procesos.h"
#include "tests/pdfread/tiff_prueba.h"

using namespace velarix;
using reloj = std::chrono::steady_clock;

namespace {

// The test fixtures, found from this source file's place in the tree.
std::string leer(const std::string& nombre) {
    std::string aqui = __FILE__;
    std::string raiz = aqui.substr(0, aqui.rfind("/bench/"));
    std::ifstream f(raiz + "/tests/" +
                        (nombre.find('/') == std::string::npos ? "pdfread/fixtures/" : "") + nombre,
                    std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Processor time of the whole process, every thread's, in milliseconds.
double ms_proceso() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double ms_desde(reloj::time_point t0) {
    return std::chrono::duration<double, std::milli>(reloj::now() - t0).count();
}

// Mean milliseconds of one call over at least `min_ms` of work (after one warm-up call).
double medir(const std::function<void()>& f, double min_ms = 1500, int min_veces = 3) {
    f();
    int n = 0;
    auto t0 = reloj::now();
    while (n < min_veces || ms_desde(t0) < min_ms) {
        f();
        ++n;
    }
    return ms_desde(t0) / n;
}

// Calls per second with every core working on its own copy of the file.
double por_segundo_todos(const std::function<void()>& f, unsigned hilos, double segundos = 4) {
    std::atomic<long> hechos{0};
    std::atomic<bool> fin{false};
    std::vector<std::thread> ts;
    auto t0 = reloj::now();
    for (unsigned i = 0; i < hilos; ++i)
        ts.emplace_back([&] {
            while (!fin.load()) {
                f();
                hechos.fetch_add(1);
            }
        });
    std::this_thread::sleep_for(std::chrono::duration<double>(segundos));
    fin = true;
    for (auto& t : ts) t.join();
    return hechos.load() / (ms_desde(t0) / 1000.0);
}

// Peak resident memory added by one call, measured in a fresh child process.
long pico_kb(const std::function<void()>& f) { return bench::medir(f).second; }

// The key-only request of the look-up route for one file, as the page sends it.
std::string cuerpo_solo_llave(const std::string& pdf) {
    return "{\"soloLlave\": true, \"archivos\": [{\"nombre\": \"documento.pdf\", \"datos\": "
           "\"data:application/pdf;base64," +
           _b64_codificar(pdf) + "\"}]}";
}

}  // namespace

int main() {
    // The allocator as the engine sets it up: every large block is fresh memory from the system.
    _preparar_memoria();
    const std::string factura = leer("factura_completa.pdf");  // one-page invoice with its QR
    const std::string sin_qr = leer("llave_etiquetada.pdf");   // one page, no QR code
    const std::string vacia = leer("crudo_byte_extra.pdf");    // no text layer, paints nothing
    // 1700 x 2200 gray JPEG over the whole page, as a scanner writes it.
    const std::string escaneo_qr = leer("escaneo_con_qr.pdf");
    const std::string escaneo_sin_qr = leer("escaneo_sin_qr.pdf");
    const unsigned hilos = std::max(1u, std::thread::hardware_concurrency());
    std::printf("Factura de una pagina con QR (%zu bytes); %u nucleos\n\n", factura.size(), hilos);

    std::printf("Niveles de _llave_desde_pdf, ms por llamada (un nucleo)\n");
    std::printf("  capa de texto (3 paginas)        %8.2f\n",
                medir([&] { _texto_paginas(factura, 3); }));
    std::string texto = _texto_paginas(factura, 3);
    std::printf("  texto crudo (streams inflados)   %8.2f\n",
                medir([&] { _pdf_texto_crudo(factura); }));
    std::printf("  fechas candidatas                %8.3f\n",
                medir([&] { _fechas_candidatas(texto); }, 300));
    Pdf pdf = _pdf_abrir(factura);
    for (double z : {4.0, 5.0, 3.0, 6.0}) {
        // As the reader does it: the document opened afresh for the render.
        double r = medir(
            [&] {
                Pdf p = _pdf_abrir(factura);
                _pdf_render_gris(*p, 0, z);
            },
            1000);
        auto img = _pdf_render_gris(*pdf, 0, z);
        double q = medir([&] { _qr_leer_imagen(*img); }, 1000);
        std::printf("  QR zoom %.0f: render %7.2f  decodificar %7.2f  (%dx%d)\n", z, r, q,
                    img->ancho, img->alto);
    }
    auto niveles_texto = [&] {
        std::string t = _texto_paginas(factura, 3);
        if (t.size() < 80) t += "\n" + _pdf_texto_crudo(factura);
        _buscar(_re_codgen(), t);
        _fechas_candidatas(t);
    };
    double ms_texto = medir(niveles_texto);
    std::printf("  niveles de texto solos           %8.2f  (%.0f PDF/s)\n\n", ms_texto,
                1000 / ms_texto);

    struct Caso {
        const char* nombre;
        std::function<void()> f;
    };
    std::vector<Caso> casos = {
        {"_llave_desde_pdf, factura con QR", [&] { _llave_desde_pdf(factura, "factura.pdf"); }},
        {"_llave_desde_pdf, PDF sin QR", [&] { _llave_desde_pdf(sin_qr, "factura.pdf"); }},
        {"_llave_desde_pdf, pagina que no pinta", [&] { _llave_desde_pdf(vacia, "factura.pdf"); }},
        {"_llave_desde_pdf, escaneo con QR", [&] { _llave_desde_pdf(escaneo_qr, "factura.pdf"); }},
        {"_llave_desde_pdf, escaneo sin QR",
         [&] { _llave_desde_pdf(escaneo_sin_qr, "factura.pdf"); }},
        {"ruta soloLlave, factura con QR",
         [&, c = cuerpo_solo_llave(factura)] { ruta_completar_mh(c); }},
        {"ruta soloLlave, escaneo con QR",
         [&, c = cuerpo_solo_llave(escaneo_qr)] { ruta_completar_mh(c); }},
        {"ruta soloLlave, escaneo sin QR",
         [&, c = cuerpo_solo_llave(escaneo_sin_qr)] { ruta_completar_mh(c); }},
        {"_numctrl_desde_pdf", [&] { _numctrl_desde_pdf(factura); }},
        {"_emisor_por_posicion", [&] { _emisor_por_posicion(factura, "06142505881021"); }},
        {"_pdf_pagina_png escala 2", [&] { _pdf_pagina_png(factura, 2, 0); }},
    };
    std::printf("%-38s %10s %10s %12s\n", "funcion", "ms (1)", "PDF/s (1)", "PDF/s (todos)");
    std::vector<double> ms_caso;
    for (const auto& c : casos) {
        double ms = medir(c.f);
        double todos = por_segundo_todos(c.f, hilos);
        ms_caso.push_back(ms);
        std::printf("%-38s %10.2f %10.1f %12.1f\n", c.nombre, ms, 1000 / ms, todos);
    }
    auto img2 = _pdf_render_gris(*pdf, 0, 2);
    double ms_render2 = medir([&] {
        Pdf p = _pdf_abrir(factura);
        _pdf_render_gris(*p, 0, 2);
    });
    std::printf("\n  de ella: render escala 2 %.2f ms, PNG %.2f ms, %zu bytes\n", ms_render2,
                medir([&] { _png_gris(*img2); }), _png_gris(*img2).size());
    // The aims, each against its floor measured in this run.
    std::printf("\nFrente al piso de esta corrida\n");
    std::printf("  PDF sin QR / factura con QR          %6.2fx (objetivo <= 2)\n",
                ms_caso[1] / ms_caso[0]);
    std::printf("  pagina que no pinta / factura con QR %6.2fx\n", ms_caso[2] / ms_caso[0]);
    std::printf("  escaneo con QR / factura con QR      %6.2fx (objetivo <= 2)\n",
                ms_caso[3] / ms_caso[0]);
    std::printf("  escaneo sin QR / factura con QR      %6.2fx (objetivo <= 2)\n",
                ms_caso[4] / ms_caso[0]);
    std::printf("  ruta: escaneo con QR / factura       %6.2fx (objetivo <= 2)\n",
                ms_caso[6] / ms_caso[5]);
    std::printf("  ruta: escaneo sin QR / factura       %6.2fx (objetivo <= 2)\n",
                ms_caso[7] / ms_caso[5]);
    std::printf("  _pdf_pagina_png / su render          %6.2fx (objetivo <= 2)\n",
                ms_caso[10] / ms_render2);
    // The scans beside the invoice in interleaved rounds, as the machine's load moves: wall time
    // and the processor time of every thread (a scan's later zooms are searched on threads of
    // their own), and each scan's ratio to the invoice of the same round.
    {
        const size_t piso = 0, piso_ruta = 5;
        const std::vector<std::pair<size_t, size_t>> escaneos = {
            {3, piso}, {4, piso}, {6, piso_ruta}, {7, piso_ruta}};
        const int rondas = 7, veces = 5;
        std::vector<std::vector<double>> reloj_de(casos.size()), cpu_de(casos.size()),
            razon_de(casos.size());
        for (int r = 0; r < rondas; ++r) {
            std::vector<double> ms(casos.size(), 0);
            for (size_t i : {piso, size_t{3}, size_t{4}, piso_ruta, size_t{6}, size_t{7}}) {
                casos[i].f();
                const double cpu0 = ms_proceso();
                const auto t0 = reloj::now();
                for (int v = 0; v < veces; ++v) casos[i].f();
                ms[i] = ms_desde(t0) / veces;
                reloj_de[i].push_back(ms[i]);
                cpu_de[i].push_back((ms_proceso() - cpu0) / veces);
            }
            for (auto [i, base] : escaneos) razon_de[i].push_back(ms[i] / ms[base]);
        }
        auto mmm = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            char b[64];
            std::snprintf(b, sizeof b, "%.2f / %.2f / %.2f", v.front(), v[v.size() / 2], v.back());
            return std::string(b);
        };
        std::printf("\n%d rondas intercaladas, min / mediana / max\n", rondas);
        for (size_t i : {piso, size_t{3}, size_t{4}, piso_ruta, size_t{6}, size_t{7}}) {
            std::printf("  %-36s reloj %s ms, procesador %s ms", casos[i].nombre,
                        mmm(reloj_de[i]).c_str(), mmm(cpu_de[i]).c_str());
            if (!razon_de[i].empty()) std::printf(", / su piso %sx", mmm(razon_de[i]).c_str());
            std::printf("\n");
        }
    }
    // What no single render can save: the decoder over the scan at the four zooms.
    Pdf pdf_escaneo = _pdf_abrir(escaneo_sin_qr);
    double ms_decodificar = 0;
    for (double z : {4.0, 5.0, 3.0, 6.0}) {
        auto img = _pdf_render_gris(*pdf_escaneo, 0, z);
        ms_decodificar += medir([&] { _qr_leer_imagen(*img); }, 500);
    }
    std::printf("  decodificador solo, escaneo sin QR a los 4 zooms / factura %6.2fx (%.1f ms)\n",
                ms_decodificar / ms_caso[0], ms_decodificar);

    std::printf("\nMemoria pico de un render (proceso nuevo, KiB)\n");
    std::printf("  escala 2 (1224x1584)  %ld\n", pico_kb([&] {
                    Pdf p = _pdf_abrir(factura);
                    _pdf_render_gris(*p, 0, 2);
                }));
    std::printf("  zoom 6 (3672x4752)    %ld\n", pico_kb([&] {
                    Pdf p = _pdf_abrir(factura);
                    _pdf_render_gris(*p, 0, 6);
                }));
    std::printf("  _llave_desde_pdf      %ld\n", pico_kb([&] { _llave_desde_pdf(factura); }));

    // The image intake's key reader on a scanned page (the invoice at scale 2 as a TIFF, its QR
    // read) beside TIFF files of about 200 bytes that declare a page near the pixel cap.
    const std::string pagina_tif = prueba::como_tiff(*img2, false, true);
    std::printf("\nImagen TIFF: _llave_desde_imagen, ms (un nucleo) y memoria pico (KiB)\n");
    const double ms_pagina = medir([&] { _llave_desde_imagen(pagina_tif); }, 1000);
    std::printf("  pagina escaneada 1224x1584 (%zu bytes, el piso)  %9.2f  %8ld\n",
                pagina_tif.size(), ms_pagina, pico_kb([&] { _llave_desde_imagen(pagina_tif); }));
    for (const char* n : {"pagina_sin_datos.tif", "muestras_de_mas.tif", "tira_de_mas.tif",
                          "tiras_solapadas.tif"}) {
        const std::string d = leer(std::string("fuzz/corpus/imagen_gris/") + n);
        const double ms = medir([&] { _llave_desde_imagen(d); }, 300, 1);
        std::printf("  %-22s (%zu bytes) %9.2f (%6.2fx)  %8ld\n", n, d.size(), ms, ms / ms_pagina,
                    pico_kb([&] { _llave_desde_imagen(d); }));
    }
    return 0;
}
