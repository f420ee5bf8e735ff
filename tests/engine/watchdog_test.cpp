#include "engine/watchdog.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "engine/estado.h"

namespace velarix {
namespace {

// One tick at ahora after a previous tick at previo, from the given ping and notice.
struct Caso {
    const char* nombre;
    double previo, ahora, last_ping, cierre;
    bool sale;
    double ping_despues, cierre_despues;
};

class VigiaTick : public testing::TestWithParam<Caso> {};

TEST_P(VigiaTick, Regla) {
    const Caso& c = GetParam();
    double tick = c.previo, ping = c.last_ping, cierre = c.cierre;
    EXPECT_EQ(_vigia_tick(c.ahora, tick, ping, cierre), c.sale) << c.nombre;
    EXPECT_DOUBLE_EQ(tick, c.ahora) << c.nombre;
    EXPECT_DOUBLE_EQ(ping, c.ping_despues) << c.nombre;
    EXPECT_DOUBLE_EQ(cierre, c.cierre_despues) << c.nombre;
}

constexpr double T = 1'700'000'000;

INSTANTIATE_TEST_SUITE_P(
    Reglas, VigiaTick,
    testing::Values(
        // Close notice: strictly more than 12 s ends the process.
        Caso{"aviso hace 12 s exactos", T - 3, T, T - 20, T - 12, false, T - 20, T - 12},
        Caso{"aviso hace 12.01 s", T - 3, T, T - 20, T - 12.01, true, T - 20, T - 12.01},
        // A ping more than 1 s after the notice cancels it; exactly 1 s does not.
        Caso{"ping 1 s exacto tras el aviso", T - 3, T, T - 4, T - 5, false, T - 4, T - 5},
        Caso{"ping 1.01 s tras el aviso", T - 3, T, T - 3.99, T - 5, false, T - 3.99, 0},
        Caso{"ping tardio cancela aun pasados 12 s", T - 3, T, T - 1, T - 13, false, T - 1, 0},
        Caso{"ping sin cancelar y 13 s", T - 3, T, T - 12.5, T - 13, true, T - 12.5, T - 13},
        // A ping time in the future (the start-up grace) is no sign of life; one equal to now is.
        Caso{"gracia de arranque no cuenta", T - 3, T, T + 20, T - 13, true, T + 20, T - 13},
        Caso{"ping igual a ahora cuenta", T - 3, T, T, T - 13, false, T, 0},
        // A gap of more than 30 s between ticks is a suspend: ping renewed, old notice cancelled.
        Caso{"suspension de 30 s exactos", T - 30, T, T - 40, T - 20, true, T - 40, T - 20},
        Caso{"suspension de 31 s", T - 31, T, T - 40, T - 20, false, T, 0},
        Caso{"suspension con aviso de hace 0.5 s", T - 31, T, T - 40, T - 0.5, false, T, T - 0.5},
        // Idle limit: strictly more than 28800 s without a ping, with or without a notice.
        Caso{"28800 s exactos sin ping", T - 3, T, T - 28800, 0, false, T - 28800, 0},
        Caso{"28800.5 s sin ping", T - 3, T, T - 28800.5, 0, true, T - 28800.5, 0},
        Caso{"inactividad con aviso cancelado", T - 3, T, T - 28801, T - 28805, true, T - 28801, 0},
        Caso{"sin aviso ni inactividad", T - 3, T, T - 5, 0, false, T - 5, 0}));

// The loop on a test clock: each sleep moves the clock, the exit stops the loop.
TEST(Watchdog, BucleConRelojDePruebaTerminaConCeroTrasElAviso) {
    double reloj = T;
    std::vector<double> dormidas;
    int codigo = -1;
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.last_ping = T + 30;  // start-up grace
        STATE.cierre_pedido = T + 1;
    }
    _watchdog_con([&] { return reloj; },
                  [&](double s) {
                      dormidas.push_back(s);
                      reloj += s;
                  },
                  [&](int c) { codigo = c; });
    EXPECT_EQ(codigo, 0);
    // Ticks at +3, +6, +9, +12, +15: the first more than 12 s after the notice at +1 is +15.
    EXPECT_EQ(dormidas.size(), 5u);
    for (double s : dormidas) EXPECT_DOUBLE_EQ(s, 3);
    std::lock_guard<std::mutex> g(STATE_LOCK);
    STATE.cierre_pedido = 0;
}

TEST(Watchdog, RecargaDeLaPaginaCancelaElAvisoYSigue) {
    double reloj = T;
    int ticks = 0, codigo = -1;
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.last_ping = T;
        STATE.cierre_pedido = T + 0.5;
    }
    _watchdog_con([&] { return reloj; },
                  [&](double s) {
                      reloj += s;
                      ++ticks;
                      std::lock_guard<std::mutex> g(STATE_LOCK);
                      if (ticks == 1) STATE.last_ping = T + 2;  // the new page's first ping
                      if (ticks == 10) STATE.last_ping = reloj - 28801;  // then long silence
                  },
                  [&](int c) { codigo = c; });
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(ticks, 10);
    std::lock_guard<std::mutex> g(STATE_LOCK);
    EXPECT_EQ(STATE.cierre_pedido, 0);
}

}  // namespace
}  // namespace velarix
