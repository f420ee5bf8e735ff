/*
 * Holds the shared state, its mutex and a clock that jumps when the system time is set.
 */
#include "engine/estado.h"

#include <chrono>

namespace velarix {

Estado STATE;
std::mutex STATE_LOCK;

double ahora() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace velarix
