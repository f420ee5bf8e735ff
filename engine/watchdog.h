// The watchdog that ends the engine once its page has gone away.
#pragma once
#include <functional>

namespace velarix {

constexpr double VIGIA_TICK = 3;         // seconds between two wakes
constexpr double VIGIA_SUSPENSION = 30;  // a longer gap between wakes means the machine slept
constexpr double GRACIA = 12;            // after a close notice
constexpr double VIGIA_MARGEN_PING = 1;  // a ping this long after the notice means a reload
constexpr double VIGIA_INACTIVIDAD = 28800;

// One wake at time ahora. last_tick is the previous wake (updated here); last_ping and
// cierre_pedido are the STATE fields (the caller holds the STATE lock). Answers true when the
// process must end. Every comparison is strict.
bool _vigia_tick(double ahora, double& last_tick, double& last_ping, double& cierre_pedido);

// The watchdog loop with its clock, sleep and exit given, so that it can run on a test clock.
// Returns only when salir returns.
void _watchdog_con(const std::function<double()>& reloj, const std::function<void(double)>& dormir,
                   const std::function<void(int)>& salir);

// Body of the watchdog thread, on the wall clock; never returns.
[[noreturn]] void _watchdog();

}  // namespace velarix
