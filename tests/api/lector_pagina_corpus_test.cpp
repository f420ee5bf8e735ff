// The engine's side of the comparison of both DTE readers over the shared corpus: each corpus
// file read by the engine's reader. With VELARIX_CORPUS_SALIDA set, the records are written
// there as one JSON object {file name: record} for the page-side test to compare.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "documents/lector_dte.h"

using namespace velarix;

TEST(LectorCorpus, RegistrosDelMotor) {
    const std::filesystem::path dir = std::filesystem::path(VELARIX_CORPUS_DIR) / "dte-samples";
    if (!std::filesystem::exists(dir))
        GTEST_SKIP() << "sin el corpus de muestras en " << dir.string();
    ordered_json salida = ordered_json::object();
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".json") continue;
        std::ifstream f(e.path(), std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        const std::string nombre = e.path().filename().string();
        ordered_json r = _parse_dte_json(s.str(), nombre);
        EXPECT_TRUE(r.is_null() || r.size() == 41) << nombre;
        salida[nombre] = r;
    }
    if (const char* destino = std::getenv("VELARIX_CORPUS_SALIDA")) {
        std::ofstream out(destino, std::ios::binary);
        out << salida.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    }
}
