#include "platform/hijo_limitado.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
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
        {"reloj mientras espera",
         {30, 0.5, 0},
         []() -> std::string {
             std::this_thread::sleep_for(std::chrono::seconds(60));
             return "tarde";
         },
         FinHijo::espera},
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
    // The same cases through kept copies, one after another: each ends as it does alone, and
    // the copy a case ended is replaced for the next one.
    CopiasLimitadas copias(
        [&](std::string_view i) { return casos[static_cast<size_t>(i[0] - 'a')].trabajo(); });
    for (size_t k = 0; k < casos.size(); ++k) {
        const ResultadoHijo r =
            copias.hacer(std::string(1, static_cast<char>('a' + k)), casos[k].limites);
        EXPECT_EQ(r.fin, casos[k].fin) << "guardada: " << casos[k].caso;
        EXPECT_EQ(r.salida, casos[k].salida) << "guardada: " << casos[k].caso;
    }
}

double cpu_de_este_proceso() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A kept copy counts each work's processor time and memory from that work's start: works
// that each stay within their bounds all end, however many the copy did before, in one copy;
// one that goes over ends its copy, and the next work gets a new one. A copy stopped while it
// waits says how much processor time its work used.
TEST(HijoLimitado, LaCopiaGuardadaAcotaCadaTrabajo) {
    CopiasLimitadas copias([](std::string_view pedido) -> std::string {
        if (pedido == "procesador") {
            const double hasta = cpu_de_este_proceso() + 0.4;
            volatile unsigned long vueltas = 0;
            while (cpu_de_este_proceso() < hasta) vueltas = vueltas + 1;
            return "hecho";
        }
        if (pedido == "memoria") {
            std::string grande(40u << 20, 'm');
            return grande.substr(0, 1);
        }
        if (pedido == "espera") {
            std::this_thread::sleep_for(std::chrono::seconds(60));
            return "tarde";
        }
        std::vector<std::string> v;
        while (true) v.emplace_back(1u << 20, 'x');
    });
    const LimitesHijo limites{1, 60, 64u << 20, 64u << 20};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(copias.hacer("procesador", limites).salida, "hecho") << k;
        EXPECT_EQ(copias.hacer("memoria", limites).salida, "m") << k;
    }
    EXPECT_EQ(copias.copias_hechas(), 1u);
    EXPECT_EQ(copias.hacer("sin fin", limites).fin, FinHijo::memoria);
    EXPECT_EQ(copias.hacer("memoria", limites).fin, FinHijo::terminado);
    EXPECT_EQ(copias.copias_hechas(), 2u);
    const ResultadoHijo espera = copias.hacer("espera", {30, 0.3, 0, 0});
    EXPECT_EQ(espera.fin, FinHijo::espera);
    EXPECT_LT(espera.segundos_cpu, 30);
    EXPECT_EQ(copias.hacer("procesador", limites).fin, FinHijo::terminado);
    EXPECT_EQ(copias.copias_hechas(), 3u);
}

// Readings from several threads at once each get a copy of their own and their own answer.
TEST(HijoLimitado, CopiasGuardadasDesdeVariosHilos) {
    CopiasLimitadas copias([](std::string_view pedido) { return std::string(pedido) + "!"; });
    std::vector<std::thread> hilos;
    std::vector<std::string> salidas(6);
    for (size_t h = 0; h < salidas.size(); ++h)
        hilos.emplace_back([&, h] {
            for (int k = 0; k < 20; ++k)
                salidas[h] += copias.hacer(std::to_string(h), LimitesHijo{}).salida;
        });
    for (std::thread& t : hilos) t.join();
    for (size_t h = 0; h < salidas.size(); ++h) {
        std::string esperado;
        for (int k = 0; k < 20; ++k) esperado += std::to_string(h) + "!";
        EXPECT_EQ(salidas[h], esperado) << h;
    }
    EXPECT_LE(copias.copias_hechas(), salidas.size());
}

}  // namespace
}  // namespace velarix
