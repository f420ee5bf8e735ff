/*
 * Wakes every VIGIA_TICK seconds and, under STATE_LOCK, weighs the last ping and a pending close
 * notice in STATE against the clock, exiting with code 0 once the page counts as gone.
 */
#include "engine/watchdog.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "engine/salida.h"
#include "engine/estado.h"

namespace velarix {

bool _vigia_tick(double ahora, double& last_tick, double& last_ping, double& cierre_pedido) {
    // Restarts the idle count and also withdraws a pending notice: previous wake 99, notice at
    // 100, wake at 200, and last_ping becomes 200, past 101.
    if (ahora - last_tick > VIGIA_SUSPENSION) last_ping = ahora;
    last_tick = ahora;
    const double ped = cierre_pedido;
    if (ped != 0) {
        double lp = last_ping;
        if (lp > ahora) lp = 0;  // the start-up grace is no sign of life
        // With a notice at 100, a ping at 101 is not enough and one at 101.5 withdraws it; without
        // one, the first wake past 112 ends the process.
        if (lp > ped + VIGIA_MARGEN_PING)
            cierre_pedido = 0;
        else if (ahora - ped > GRACIA)
            return true;
    }
    return ahora - last_ping > VIGIA_INACTIVIDAD;
}

void _watchdog_con(const std::function<double()>& reloj, const std::function<void(double)>& dormir,
                   const std::function<void(int)>& salir) {
    double last_tick = reloj();
    while (true) {
        dormir(VIGIA_TICK);
        const double ahora = reloj();
        bool terminar = false;
        try {
            std::lock_guard<std::mutex> g(STATE_LOCK);
            terminar = _vigia_tick(ahora, last_tick, STATE.last_ping, STATE.cierre_pedido);
        } catch (...) {
            // A failing tick is skipped; the next one runs as usual.
        }
        if (terminar) {
            salir(0);
            return;
        }
    }
}

void _watchdog() {
    _watchdog_con(
        ahora, [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); },
        [](int c) { _terminar_proceso(c); });
    _terminar_proceso(0);
}

}  // namespace velarix
