#include "engine/puertos.h"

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
    if (*fin != '\0' || p < 1 || p > 65535 - PUERTOS_PROBADOS) return PUERTO_INICIAL;
    return static_cast<int>(p);
}

int find_free_port(int start) {
    for (int p = start; p < start + PUERTOS_PROBADOS; ++p)
        if (_puerto_enlazable(HOST_LOCAL, p)) return p;
    return start;
}

}  // namespace velarix
