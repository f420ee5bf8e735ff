// Throughput of the tolerant DTE reader over the sample corpus repeated to at least 10,000
// documents, beside a plain nlohmann parse of the same bytes.
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "documents/lector_dte.h"

namespace fs = std::filesystem;

namespace {

struct Archivo {
    std::string nombre, bytes;
};

// Processor time of this thread: the team machine runs other builds, and wall time would
// count their share too.
double segundos_cpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <class F>
double medir(F&& f) {
    const double t0 = segundos_cpu();
    f();
    return segundos_cpu() - t0;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir =
        argc > 1 ? fs::path(argv[1]) : fs::path(VELARIX_CORPUS_DIR) / "dte-samples";
    const std::size_t minimo = argc > 2 ? std::stoul(argv[2]) : 10000;
    std::vector<Archivo> muestras;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".json") continue;
        std::ifstream f(e.path(), std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        muestras.push_back({e.path().filename().string(), s.str()});
    }
    if (muestras.empty()) {
        std::fprintf(stderr, "sin muestras en %s\n", dir.c_str());
        return 1;
    }
    std::sort(muestras.begin(), muestras.end(),
              [](auto& a, auto& b) { return a.nombre < b.nombre; });
    std::vector<const Archivo*> lote;
    while (lote.size() < minimo)
        for (const auto& m : muestras) lote.push_back(&m);
    std::size_t bytes = 0;
    for (auto* a : lote) bytes += a->bytes.size();

    std::size_t leidos = 0;
    auto tolerante = [&] {
        leidos = 0;
        for (auto* a : lote) leidos += velarix::_parse_dte_json(a->bytes, a->nombre).is_object();
    };
    std::size_t objetos = 0;
    auto plano_ordenado = [&] {
        objetos = 0;
        for (auto* a : lote) objetos += nlohmann::ordered_json::parse(a->bytes).is_object();
    };
    auto plano = [&] {
        for (auto* a : lote) objetos += nlohmann::json::parse(a->bytes).is_object();
    };
    // The same documents glued to a separate seal object, as several issuing systems send them:
    // the whole text fails as JSON at its end and is read again as a list.
    std::vector<Archivo> pegadas;
    for (const auto& m : muestras)
        pegadas.push_back(
            {m.nombre, m.bytes + ",\n{\"selloRecibido\": \"2024AAAABBBBCCCCDDDDEEEEFFFF0000\"}"});
    std::size_t leidos_pegados = 0;
    auto tolerante_pegados = [&] {
        leidos_pegados = 0;
        for (std::size_t i = 0; i < lote.size(); ++i) {
            const Archivo& a = pegadas[i % pegadas.size()];
            leidos_pegados += velarix::_parse_dte_json(a.bytes, a.nombre).is_object();
        }
    };
    tolerante();
    plano_ordenado();
    // Rounds interleaved, best of each: a busy machine slows every reader alike.
    const int rondas = 7;
    double t_tol = 1e300, t_ord = 1e300, t_pla = 1e300, t_peg = 1e300;
    for (int r = 0; r < rondas; ++r) {
        t_tol = std::min(t_tol, medir(tolerante));
        t_ord = std::min(t_ord, medir(plano_ordenado));
        t_pla = std::min(t_pla, medir(plano));
        t_peg = std::min(t_peg, medir(tolerante_pegados));
    }

    const double mb = static_cast<double>(bytes) / 1e6;
    const double n = static_cast<double>(lote.size());
    std::printf("%zu documentos (%zu muestras), %.2f MB, mejor de %d rondas, tiempo de CPU\n",
                lote.size(), muestras.size(), mb, rondas);
    std::printf("%-34s %12s %10s %8s\n", "", "docs/s", "MB/s", "x plano");
    std::printf("%-34s %12.0f %10.1f %8.2f\n", "_parse_dte_json", n / t_tol, mb / t_tol,
                t_tol / t_ord);
    std::printf("%-34s %12.0f %10.1f %8.2f\n", "nlohmann ordered_json::parse", n / t_ord,
                mb / t_ord, 1.0);
    std::printf("%-34s %12.0f %10.1f %8.2f\n", "nlohmann json::parse", n / t_pla, mb / t_pla,
                t_pla / t_ord);
    std::printf("%-34s %12.0f %10.1f %8.2f\n", "_parse_dte_json, sello pegado", n / t_peg,
                mb / t_peg, t_peg / t_ord);
    std::printf("registros leidos: %zu y %zu de %zu\n", leidos, leidos_pegados, lote.size());
    return leidos == lote.size() && leidos_pegados == lote.size() ? 0 : 1;
}
