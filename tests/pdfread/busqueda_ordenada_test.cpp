#include "pdfread/busqueda_ordenada.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace velarix {
namespace {

using Tarea = std::function<std::optional<std::string>()>;

TEST(PrimeraRespuesta, LaDelPrimeroEnOrdenAunqueOtroTermineAntes) {
    // The first task waits until the third has answered and the second until the first has
    // looked: run one after another they could never both finish, so a pass shows them running
    // at once; the answer is still the second's, the first in order that has one. Each wait has
    // a limit, so a search that ran them in turn fails instead of hanging.
    std::mutex m;
    std::condition_variable cv;
    bool tercera = false, primera = false;
    auto esperar = [&](bool& senal) {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, std::chrono::seconds(20), [&] { return senal; });
    };
    auto marcar = [&](bool& senal) {
        std::lock_guard<std::mutex> l(m);
        senal = true;
        cv.notify_all();
    };
    std::vector<Tarea> tareas = {
        [&]() -> std::optional<std::string> {
            const bool a_tiempo = esperar(tercera);
            marcar(primera);
            if (!a_tiempo) return "en turno";
            return std::nullopt;
        },
        [&]() -> std::optional<std::string> {
            if (!esperar(primera)) return "en turno";
            return "segunda";
        },
        [&]() -> std::optional<std::string> {
            marcar(tercera);
            return "tercera";
        },
    };
    EXPECT_EQ(_primera_respuesta(tareas), "segunda");
}

TEST(PrimeraRespuesta, CadaTareaCorreUnaVezYSinRespuestaNoHayNinguna) {
    struct Caso {
        std::vector<std::optional<std::string>> dan;
        std::optional<std::string> esperado;
    };
    const Caso casos[] = {
        {{}, std::nullopt},
        {{std::nullopt}, std::nullopt},
        {{"a"}, "a"},
        {{std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
        {{std::nullopt, std::nullopt, "c", "d"}, "c"},
        {{"a", "b"}, "a"},
    };
    for (const Caso& c : casos) {
        std::vector<int> veces(c.dan.size(), 0);
        std::vector<Tarea> tareas;
        for (size_t i = 0; i < c.dan.size(); ++i)
            tareas.emplace_back([&, i] {
                ++veces[i];
                return c.dan[i];
            });
        EXPECT_EQ(_primera_respuesta(tareas), c.esperado) << c.dan.size() << " tareas";
        EXPECT_EQ(veces, std::vector<int>(c.dan.size(), 1));
    }
}

}  // namespace
}  // namespace velarix
