/*
 * Hands every caller the same mutex, created on first use.
 */
#include "archive/cerrojo.h"

namespace velarix {

std::mutex& _cerrojo_archivo() {
    static std::mutex m;
    return m;
}

}  // namespace velarix
