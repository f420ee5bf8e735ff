/*
 * Turns the shared stop flag into a delayed cut for network waits, and reads their time limits
 * from the environment. cortar is to be polled: its first look at a pending stop starts the grace
 * time.
 */
#include "mail/detencion.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "engine/estado.h"
#include "platform/carpetas.h"

namespace velarix {

bool _detencion_pedida() {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    return STATE.stop_flag;
}

bool Detencion::cortar() {
    if (!_detencion_pedida()) {
        // A withdrawn stop forgets the first look, so a later one gets the full grace time again.
        vista_.reset();
        return false;
    }
    const auto ahora = std::chrono::steady_clock::now();
    if (!vista_) vista_ = ahora;
    return ahora - *vista_ >= GRACIA_DETENER;
}

double _segundos_de_entorno(const char* variable, double defecto) {
    const std::string v = _variable_entorno(variable);
    if (v.empty()) return defecto;
    char* fin = nullptr;
    const double s = std::strtod(v.c_str(), &fin);
    // The whole text must be a number: "60s" leaves fin at the "s" and gives defecto.
    return fin && *fin == '\0' && s > 0 && s < 1e7 ? s : defecto;
}

std::chrono::steady_clock::duration _duracion(double segundos) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(segundos));
}

std::string _segundos_texto(double segundos) {
    char b[32];
    if (segundos == static_cast<double>(static_cast<long long>(segundos)))
        std::snprintf(b, sizeof b, "%lld", static_cast<long long>(segundos));
    else
        std::snprintf(b, sizeof b, "%.1f", segundos);
    return b;
}

}  // namespace velarix
