/*
 * Checks which dates are drawn from a text, and in what order, with one table of texts and
 * expected lists. A day and month that can be swapped give two candidates, day first: 3/5/2026
 * gives 2026-05-03, then 2026-03-05.
 */
#include <gtest/gtest.h>

#include "pdfread/fechas.h"

namespace velarix {
namespace {

using V = std::vector<std::string>;

TEST(FechasCandidatas, Tabla) {
    struct Caso {
        std::string texto;
        V fechas;
    };
    // Day 0 is refused, but 31/02 is kept as written. In the row of seven dates day equals month,
    // so each gives one candidate, and the list stops at six. With Arabic-Indic digits the year is
    // copied as it stands, while day and month become ASCII.
    std::vector<Caso> casos = {
        {"el 3/5/2026", {"2026-05-03", "2026-03-05"}},
        {"el 13/5/2026", {"2026-05-13"}},
        {"el 5/13/2026", {"2026-05-13"}},
        {"el 5/5/2026", {"2026-05-05"}},
        {"el 0/5/2026", {}},
        {"el 31/02/2026", {"2026-02-31"}},
        {"el 3-5/2026", {"2026-05-03", "2026-03-05"}},
        {"", {}},
        {"sin fechas", {}},
        // Labelled first, whatever the order in the text.
        {"2024-01-09 al inicio" + std::string(100, ' ') + "Fecha: 7/8/2024",
         {"2024-08-07", "2024-07-08", "2024-01-09"}},
        {"FECHA DE EMISIÓN 2024-02-02, emitido 2024-03-03", {"2024-02-02", "2024-03-03"}},
        {"Generacion" + std::string(46, '.') + "2024-02-02", {"2024-02-02"}},
        // Not whole words: inside a longer digit run.
        {"x12024-01-01 y 2024-01-0155", {}},
        {"12/12/2024 1/1/2024 2/2/2024 3/3/2024 4/4/2024 6/6/2024 7/7/2024",
         {"2024-12-12", "2024-01-01", "2024-02-02", "2024-03-03", "2024-04-04", "2024-06-06"}},
        {"Emitido el ٣/٥/٢٠٢٦", {"٢٠٢٦-05-03", "٢٠٢٦-03-05"}},
    };
    for (const auto& c : casos) EXPECT_EQ(_fechas_candidatas(c.texto), c.fechas) << c.texto;
}

}  // namespace
}  // namespace velarix
