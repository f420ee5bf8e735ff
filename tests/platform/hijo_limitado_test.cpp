#include "platform/hijo_limitado.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace velarix {
namespace {

// What the work hands back crosses whole, however large; and the copy changes nothing here.
TEST(HijoLimitado, LaSalidaVuelveEntera) {
    int aqui = 1;
    const std::string grande(3u << 20, 'x');
    const ResultadoHijo r = _en_hijo_limitado(
        [&] {
            aqui = 2;
            return "uno" + grande;
        },
        LimitesHijo{});
    ASSERT_EQ(r.fin, FinHijo::terminado);
    EXPECT_EQ(r.salida, "uno" + grande);
    EXPECT_EQ(aqui, 1);
}

// Each way the work can go over its bounds or fail ends the copy with its own reason and only
// what it sent before, and bounds the copy sets itself hold: processor time, wall time, memory, a
// throw, a crash.
TEST(HijoLimitado, CadaLimiteTerminaLaCopia) {
    struct Caso {
        const char* caso;
        LimitesHijo limites;
        std::function<std::string()> trabajo;
        FinHijo fin;
        std::string salida = "";
    };
    volatile unsigned long vueltas = 0;
    std::vector<Caso> casos = {
        {"procesador",
         {1, 30, 0},
         [&]() -> std::string {
             while (true) vueltas = vueltas + 1;
         },
         FinHijo::tiempo},
        {"procesador ampliado en la copia",
         {0.2, 30, 0},
         [&]() -> std::string {
             _escribir_desde_hijo("antes ");
             _limitar_hijo(30, 0);
             const auto hasta = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
             while (std::chrono::steady_clock::now() < hasta) vueltas = vueltas + 1;
             return "listo";
         },
         FinHijo::terminado,
         "antes listo"},
        {"procesador reducido en la copia",
         {30, 30, 0},
         [&]() -> std::string {
             _escribir_desde_hijo("dicho");
             _limitar_hijo(0.1, 0);
             while (true) vueltas = vueltas + 1;
         },
         FinHijo::tiempo,
         "dicho"},
        {"reloj",
         {30, 0.5, 0},
         []() -> std::string {
             std::this_thread::sleep_for(std::chrono::seconds(60));
             return "tarde";
         },
         FinHijo::tiempo},
        {"excepcion",
         {},
         []() -> std::string { throw std::runtime_error("no"); },
         FinHijo::fallido},
        {"caida", {}, []() -> std::string { std::abort(); }, FinHijo::fallido},
    };
    // The memory bound holds in the sanitizer's build as well, where it counts allocations.
    casos.push_back({"memoria",
                     {30, 30, 64u << 20, 64u << 20},
                     []() -> std::string {
                         std::vector<std::string> v;
                         while (true) v.emplace_back(1u << 20, 'm');
                     },
                     FinHijo::memoria});
    casos.push_back({"memoria ampliada en la copia",
                     {30, 30, 16u << 20, 96u << 20},
                     []() -> std::string {
                         _limitar_hijo(30, 96u << 20);
                         const std::string grande(48u << 20, 'm');
                         return grande.substr(0, 2);
                     },
                     FinHijo::terminado,
                     "mm"});
    for (const Caso& c : casos) {
        const ResultadoHijo r = _en_hijo_limitado(c.trabajo, c.limites);
        EXPECT_EQ(r.fin, c.fin) << c.caso;
        EXPECT_EQ(r.salida, c.salida) << c.caso;
    }
}

}  // namespace
}  // namespace velarix
