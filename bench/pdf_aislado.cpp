// A PDF read in its bounded copy beside valid PDFs of the same page size: a file whose opening
// alone costs seconds and hundreds of megabytes (a trailer that declares millions of objects,
// and the fuzzer's mangled file when given), through the key-only and the batch modes of the
// look-up route, and the same reading in the engine's own process as the route did it before.
// Then a scanned page's key beside a photo's with its QR code. Each call in a fresh process:
// wall time and the peak resident memory of the process that read (the engine's or its copy's).
// Figures only.
#include <sys/resource.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "api/ruta_completar_mh.h"
#include "bench/medida_hijo.h"
#include "engine/base64.h"
#include "pdfread/lectura_aislada.h"
#include "pdfread/llave.h"
#include "pdfread/marcas.h"
#include "pdfread/qr.h"
#include "platform/procesos.h"
#include "tests/pdf_prueba.h"

using namespace velarix;

namespace {

std::string leer_ruta(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string fixture(const std::string& nombre) {
    const std::string aqui = __FILE__;
    return leer_ruta(aqui.substr(0, aqui.rfind("/bench/")) + "/tests/pdfread/fixtures/" + nombre);
}

struct Medida {
    double s = -1;
    long mb = -1;     // peak resident memory of the engine's process or of its reading copies
    double cpu = -1;  // processor time of the call, every thread's and its reaped copies'
};

double cpu_s(int quien) {
    rusage u{};
    getrusage(quien, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One call in a fresh process: its wall time, and the larger peak of that process and of any
// copy it made and reaped.
Medida medir(const std::function<void()>& f) {
    int tubo[2];
    if (pipe(tubo) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        const double cpu0 = cpu_s(RUSAGE_SELF) + cpu_s(RUSAGE_CHILDREN);
        const auto t0 = std::chrono::steady_clock::now();
        f();
        Medida m;
        m.s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        m.cpu = cpu_s(RUSAGE_SELF) + cpu_s(RUSAGE_CHILDREN) - cpu0;
        rusage hijos{};
        getrusage(RUSAGE_CHILDREN, &hijos);
        m.mb = std::max({bench::vm_hwm_kb(), hijos.ru_maxrss, bench::vm_hwm_hijos_kb()}) / 1024;
        if (write(tubo[1], &m, sizeof m) != sizeof m) _exit(1);
        _exit(0);
    }
    Medida m;
    if (read(tubo[0], &m, sizeof m) != sizeof m) m = {};
    waitpid(pid, nullptr, 0);
    close(tubo[0]);
    close(tubo[1]);
    return m;
}

std::string cuerpo(const std::string& nombre, const std::string& datos, bool solo_llave) {
    return std::string("{") + (solo_llave ? "\"soloLlave\": true, " : "") +
           "\"archivos\": [{\"nombre\": \"" + nombre + "\", \"datos\": \"" + _b64_codificar(datos) +
           "\"}]}";
}

struct Caso {
    const char* nombre;
    std::function<void()> f;
    int piso;  // index of the case it is compared with; -1 for a floor
};

std::string mmm(std::vector<double> v, const char* forma) {
    std::sort(v.begin(), v.end());
    char b[96];
    std::snprintf(b, sizeof b, forma, v.front(), v[v.size() / 2], v.back());
    return b;
}

// `con_cpu`: the processor time too, and its ratio to the floor's.
void correr(const char* titulo, const std::vector<Caso>& casos, int rondas, bool con_cpu = false) {
    std::vector<std::vector<double>> s(casos.size()), mb(casos.size()), cpu(casos.size()),
        rs(casos.size()), rm(casos.size()), rc(casos.size());
    for (int r = 0; r < rondas; ++r)
        for (size_t i = 0; i < casos.size(); ++i) {
            const Medida m = medir(casos[i].f);
            s[i].push_back(m.s);
            mb[i].push_back(static_cast<double>(m.mb));
            cpu[i].push_back(m.cpu);
        }
    for (size_t i = 0; i < casos.size(); ++i)
        if (casos[i].piso >= 0)
            for (int r = 0; r < rondas; ++r) {
                rs[i].push_back(s[i][r] / s[casos[i].piso][r]);
                rm[i].push_back(mb[i][r] / mb[casos[i].piso][r]);
                rc[i].push_back(cpu[i][r] / cpu[casos[i].piso][r]);
            }
    std::printf("\n%s (%d rondas, min / mediana / max)\n", titulo, rondas);
    for (size_t i = 0; i < casos.size(); ++i) {
        std::printf("  %-52s %s s, %s MB", casos[i].nombre, mmm(s[i], "%.3f / %.3f / %.3f").c_str(),
                    mmm(mb[i], "%.0f / %.0f / %.0f").c_str());
        if (con_cpu) std::printf(", procesador %s s", mmm(cpu[i], "%.3f / %.3f / %.3f").c_str());
        if (!rs[i].empty())
            std::printf("  (%s x tiempo, %s x memoria", mmm(rs[i], "%.1f / %.1f / %.1f").c_str(),
                        mmm(rm[i], "%.1f / %.1f / %.1f").c_str());
        if (!rs[i].empty() && con_cpu)
            std::printf(", %s x procesador", mmm(rc[i], "%.1f / %.1f / %.1f").c_str());
        if (!rs[i].empty()) std::printf(")");
        std::printf("\n");
    }
}

// A valid invoice page of about `bytes` of file: sixty lines of text and a logo, an image of
// gray samples that do not compress, drawn 100 points wide, making up the rest of the size.
std::string pagina_valida_de(size_t bytes) {
    std::string texto;
    for (int n = 0; n < 60; ++n)
        texto += "BT /F1 8 Tf 40 " + std::to_string(760 - 11 * n) + " Td (Linea " +
                 std::to_string(n) + " servicio de contabilidad 1 x 100.00 = 113.00) Tj ET\n";
    const std::string contenido = "q 100 0 0 100 470 680 cm /Im1 Do Q\n" + texto;
    const int lado = static_cast<int>(std::sqrt(static_cast<double>(bytes)));
    std::string muestras(static_cast<size_t>(lado) * lado, '\0');
    uint32_t x = 12345;
    for (char& c : muestras) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return prueba::pdf_de_objetos(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources "
         "<< /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >> >>",
         prueba::flujo_pdf(contenido), prueba::HELVETICA,
         "<< /Type /XObject /Subtype /Image /Width " + std::to_string(lado) + " /Height " +
             std::to_string(lado) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " +
             std::to_string(muestras.size()) + " >>\nstream\n" + muestras + "\nendstream"});
}

// `n` one-page PDFs of text, each with its own generation code and control number.
std::vector<std::string> pdfs_distintos(int n) {
    std::vector<std::string> v;
    for (int k = 0; k < n; ++k) {
        char cod[64], nc[64];
        std::snprintf(cod, sizeof cod, "11111111-AAAA-4BBB-8CCC-%012d", k);
        std::snprintf(nc, sizeof nc, "DTE-03-M001P001-%015d", k);
        v.push_back(prueba::pdf_con_texto(std::string(cod) + " " + nc + " 06/01/2025"));
    }
    return v;
}

double segundos_de(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// `n` PDFs through the key-only route, 200 a request (its most), then the same read in place:
// one line of figures, for bench/pdf_seguidos.py to set beside another build's.
int mil(int n) {
    const std::vector<std::string> pdfs = pdfs_distintos(n);
    const double ruta = segundos_de([&] {
        for (int k = 0; k < n; k += 200) {
            std::string c = "{\"soloLlave\": true, \"archivos\": [";
            for (int j = k; j < std::min(n, k + 200); ++j)
                c += std::string(j > k ? "," : "") + "{\"nombre\": \"Factura-" + std::to_string(j) +
                     ".pdf\", \"datos\": \"" + _b64_codificar(pdfs[j]) + "\"}";
            ruta_completar_mh(c + "]}");
        }
    });
    const double aislado = segundos_de([&] {
        for (int k = 0; k < n; ++k) _leer_pdf_aislado(pdfs[k], "f.pdf", {.numctrl = true});
    });
    const double aqui = segundos_de([&] {
        for (int k = 0; k < n; ++k) _leer_pdf_aqui(pdfs[k], "f.pdf", {.numctrl = true});
    });
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    rusage h{};
    getrusage(RUSAGE_CHILDREN, &h);
    auto cpu = [](const rusage& u) {
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    std::printf("ruta %.3f aislado %.3f aqui %.3f cpu %.3f\n", ruta, aislado, aqui,
                cpu(r) + cpu(h));
    return 0;
}

// Reads PDFs in place, as a library called from a script would: each request is a length (8
// bytes) and the file on stdin, each answer the key and the control number on a line.
int en_sitio() {
    while (true) {
        uint64_t n = 0;
        if (std::fread(&n, sizeof n, 1, stdin) != 1) return 0;
        std::string d(n, '\0');
        if (std::fread(d.data(), 1, n, stdin) != n) return 0;
        const LecturaPdfAislada l = _leer_pdf_aqui(d, "f.pdf", {.numctrl = true});
        std::printf("%s %s\n", l.llave.llave.codigo.value_or("-").c_str(),
                    l.numctrl.empty() ? "-" : l.numctrl.c_str());
        std::fflush(stdout);
    }
}

// For each file named: its bytes, the bytes the largest of its first three pages' content
// inflates to, and the processor seconds its reading takes in place: where the bounds of a
// valid file stand.
int corpus(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        const std::string d = leer_ruta(argv[i]);
        const auto contenido = _contenido_pagina_mayor(d, 3, size_t(1) << 40);
        timespec t0{}, t1{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
        _leer_pdf_aqui(d, argv[i], {.numctrl = true, .png = true, .palabras = true});
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
        const CotaLecturaPdf c = _cota_lectura_pdf(d);
        std::printf("%zu %zu %.3f %.3f %zu %s\n", d.size(), contenido.value_or(0),
                    static_cast<double>(t1.tv_sec - t0.tv_sec) +
                        static_cast<double>(t1.tv_nsec - t0.tv_nsec) / 1e9,
                    c.cpu, c.contenido, argv[i]);
    }
    return 0;
}

}  // namespace

// Argument: the fuzzer's mangled PDF, read beside the others when given; "--escaneo" measures
// the scanned pages alone.
int main(int argc, char** argv) {
    _preparar_memoria();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rondas = 3;
    const std::string modo = argc > 1 ? argv[1] : "";
    if (modo == "--mil") return mil(argc > 2 ? std::atoi(argv[2]) : 1000);
    if (modo == "--en-sitio") return en_sitio();
    if (modo == "--corpus") return corpus(argc, argv);
    if (modo == "--inflado") {
        // A page of text that inflates to megabytes beside a valid page of text of the same
        // file size, through the key-only route.
        std::vector<Caso> casos;
        for (const size_t mb : {8u, 24u}) {
            const std::string caro = prueba::pdf_de_texto_inflado(mb << 20);
            const std::string valida = pagina_valida_de(caro.size());
            const int n = static_cast<int>(casos.size());
            std::printf("%zu MB de texto en %zu bytes; pagina valida de %zu bytes\n", mb,
                        caro.size(), valida.size());
            casos.push_back({"ruta soloLlave, pagina valida de su tamano (piso)",
                             [valida] { ruta_completar_mh(cuerpo("a.pdf", valida, true)); }, -1});
            casos.push_back({"ruta soloLlave, texto inflado",
                             [caro] { ruta_completar_mh(cuerpo("a.pdf", caro, true)); }, n});
            casos.push_back({"_leer_pdf_aislado, pagina valida de su tamano (piso)",
                             [valida] { _leer_pdf_aislado(valida, "a.pdf", {.numctrl = true}); },
                             -1});
            casos.push_back({"_leer_pdf_aislado, texto inflado",
                             [caro] { _leer_pdf_aislado(caro, "a.pdf", {.numctrl = true}); },
                             n + 2});
        }
        correr("Pagina que se infla a megabytes de texto junto a una valida de su tamano", casos,
               rondas);
        return 0;
    }
    const std::string valido = prueba::pdf_de_tamano_declarado(6);
    const std::string caro = prueba::pdf_de_tamano_declarado(8'102'043);
    const bool solo_escaneo = argc > 1 && std::string(argv[1]) == "--escaneo";
    const std::string mangled = argc > 1 && !solo_escaneo ? leer_ruta(argv[1]) : "";
    const PedidoLecturaPdf llave{.numctrl = true, .png = true};
    std::vector<Caso> casos = {
        {"ruta soloLlave, pagina de texto 612x792 (piso)",
         [&] { ruta_completar_mh(cuerpo("a.pdf", valido, true)); }, -1},
        {"ruta soloLlave, la misma con /Size 8102043",
         [&] { ruta_completar_mh(cuerpo("a.pdf", caro, true)); }, 0},
        {"ruta lote, pagina de texto (piso)",
         [&] { ruta_completar_mh(cuerpo("a.pdf", valido, false)); }, -1},
        {"ruta lote, la misma con /Size 8102043",
         [&] { ruta_completar_mh(cuerpo("a.pdf", caro, false)); }, 2},
        {"antes: lectura en el motor, pagina de texto",
         [&] { _leer_pdf_aqui(valido, "a.pdf", llave); }, -1},
        {"antes: lectura en el motor, /Size 8102043", [&] { _leer_pdf_aqui(caro, "a.pdf", llave); },
         4},
    };
    if (!mangled.empty()) {
        // Its page is 200 x 120 points: its floor is a valid page of that size.
        const std::string pequeno = prueba::pdf_de_objetos(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 120] /Contents 4 0 R /Resources "
             "<< /Font << /F1 5 0 R >> >> >>",
             prueba::flujo_pdf("BT /F1 6 Tf 4 105 Td (EMISOR) Tj 98 -4 Td (RECEPTOR) Tj ET"),
             prueba::HELVETICA});
        const int n = static_cast<int>(casos.size());
        casos.push_back({"ruta soloLlave, pagina valida 200x120 (piso)",
                         [&, pequeno] { ruta_completar_mh(cuerpo("a.pdf", pequeno, true)); }, -1});
        casos.push_back({"ruta soloLlave, pdf-mangled-2994.pdf",
                         [&] { ruta_completar_mh(cuerpo("a.pdf", mangled, true)); }, n});
        casos.push_back({"ruta lote, pagina valida 200x120 (piso)",
                         [&, pequeno] { ruta_completar_mh(cuerpo("a.pdf", pequeno, false)); }, -1});
        casos.push_back({"ruta lote, pdf-mangled-2994.pdf",
                         [&] { ruta_completar_mh(cuerpo("a.pdf", mangled, false)); }, n + 2});
        casos.push_back({"antes: lectura en el motor, pagina 200x120",
                         [&, pequeno] { _leer_pdf_aqui(pequeno, "a.pdf", {.palabras = true}); },
                         -1});
        casos.push_back({"antes: lectura en el motor, pdf-mangled-2994.pdf",
                         [&] { _leer_pdf_aqui(mangled, "a.pdf", {.palabras = true}); }, n + 4});
    }
    if (!solo_escaneo) correr("PDF que cuesta de mas junto a validos de su pagina", casos, rondas);

    const std::string foto = fixture("qr_foto.jpg");
    const std::string escaneo = fixture("escaneo_con_qr.pdf");
    correr("Escaneo con QR junto a una foto con QR",
           {
               {"_llave_desde_imagen, foto con QR (piso)", [&] { _llave_desde_imagen(foto); }, -1},
               {"_llave_desde_pdf, escaneo 1700x2200 con QR",
                [&] { _llave_desde_pdf(escaneo, "e.pdf"); }, 0},
               {"ruta soloLlave, foto con QR (piso)",
                [&] { ruta_completar_mh(cuerpo("foto.jpg", foto, true)); }, -1},
               {"ruta soloLlave, escaneo con QR",
                [&] { ruta_completar_mh(cuerpo("e.pdf", escaneo, true)); }, 2},
           },
           rondas);

    // A scan whose code cannot be read, beside the invoice whose QR code is found at once.
    const std::string factura = fixture("factura_completa.pdf");
    const std::string sin_qr = fixture("escaneo_sin_qr.pdf");
    const std::string pequeno = fixture("escaneo_qr_pequeno.pdf");
    correr("Escaneo sin codigo legible junto a la factura con QR",
           {
               {"_llave_desde_pdf, factura con QR (piso)",
                [&] { _llave_desde_pdf(factura, "f.pdf"); }, -1},
               {"_llave_desde_pdf, escaneo 1700x2200 sin QR",
                [&] { _llave_desde_pdf(sin_qr, "e.pdf"); }, 0},
               {"_llave_desde_pdf, escaneo 850x1100, QR leido ampliado",
                [&] { _llave_desde_pdf(pequeno, "e.pdf"); }, 0},
               {"ruta soloLlave, factura con QR (piso)",
                [&] { ruta_completar_mh(cuerpo("f.pdf", factura, true)); }, -1},
               {"ruta soloLlave, escaneo sin QR",
                [&] { ruta_completar_mh(cuerpo("e.pdf", sin_qr, true)); }, 3},
           },
           7, true);
    return 0;
}
