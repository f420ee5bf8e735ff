/*
 * Picks a loopback port by test binding and remembers the one the engine reports as its own.
 * find_free_port neither reserves nor records its result, so the caller still has to bind it and
 * then call _fijar_puerto_propio.
 */
#include "engine/puertos.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/carpetas.h"
#include "platform/sockets.h"

namespace velarix {

int _puerto_base() {
    std::string v = _variable_entorno("VELARIX_PUERTO");
    if (v.empty()) return PUERTO_INICIAL;
    char* fin = nullptr;
    long p = std::strtol(v.c_str(), &fin, 10);
    // The upper limit, 65485, keeps the whole search range valid: the last port tried from there
    // is 65534.
    if (*fin != '\0' || p < 1 || p > 65535 - PUERTOS_PROBADOS) return PUERTO_INICIAL;
    return static_cast<int>(p);
}

namespace {

std::atomic<int> puerto_propio{PUERTO_INICIAL};
std::atomic<bool> localhost_propio{false};

}  // namespace

bool _hay_ipv6_local() { return _direccion_enlazable(HOST_LOCAL_V6); }

bool _puerto_libre(int puerto, bool v6) {
    return _puerto_enlazable(HOST_LOCAL, puerto) &&
           (!v6 || _puerto_enlazable(HOST_LOCAL_V6, puerto));
}

int find_free_port(int start) {
    const bool v6 = _hay_ipv6_local();
    for (int p = start; p < start + PUERTOS_PROBADOS; ++p)
        if (_puerto_libre(p, v6)) return p;
    // With no free port the result is start itself, so a returned port is no proof that it can be
    // bound.
    return start;
}

void _fijar_puerto_propio(int puerto, bool propio) {
    puerto_propio = puerto;
    localhost_propio = propio;
}

int _puerto_propio() { return puerto_propio; }

bool _localhost_propio() { return localhost_propio; }

}  // namespace velarix
