#include "platform/procesos.h"

#include <malloc.h>
#include <sys/types.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace velarix {

namespace {

void (*interrupcion)() = nullptr;

void al_recibir(int) {
    if (interrupcion) interrupcion();
}

}  // namespace

void _al_interrumpir(void (*al_interrumpir)()) {
    interrupcion = al_interrumpir;
    struct sigaction sa {};
    sa.sa_handler = al_recibir;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
}

void _ignorar_conexiones_rotas() {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
}

void _salir_ya(int codigo) { ::_exit(codigo); }

void _preparar_memoria() {
    // glibc gives every thread that meets a busy arena a new one, up to eight per core, and
    // each keeps its freed blocks; a fixed mmap threshold stops glibc from raising it after
    // each large free, which would put the next large bodies in those arenas for good.
    mallopt(M_ARENA_MAX, 4);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
}

void _devolver_memoria() { malloc_trim(0); }

long _id_proceso() { return static_cast<long>(::getpid()); }

bool _proceso_existe(long pid) {
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace velarix
