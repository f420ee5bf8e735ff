#include "engine/salida.h"

#include <chrono>
#include <thread>

#include "platform/procesos.h"
#include "platform/subprocesos.h"

namespace velarix {

void _terminar_proceso(int codigo) {
    // A browser still printing would otherwise outlive the engine.
    _terminar_grupos_vivos();
    _salir_ya(codigo);
}

void _salir_en(double segundos) {
    std::thread([segundos] {
        std::this_thread::sleep_for(std::chrono::duration<double>(segundos));
        _terminar_proceso(0);
    }).detach();
}

}  // namespace velarix
