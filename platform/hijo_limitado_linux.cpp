#include "platform/hijo_limitado.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VELARIX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELARIX_ASAN 1
#endif
#endif

#ifdef VELARIX_ASAN
// The sanitizer allocator's interface, whose header not every compiler ships.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                              void (*)(const volatile void*));
int __sanitizer_get_ownership(const volatile void*);
size_t __sanitizer_get_allocated_size(const volatile void*);
}
#endif

namespace velarix {

namespace {

using reloj = std::chrono::steady_clock;

// How the copy says that an allocation failed: a status no signal gives.
constexpr int SALIDA_MEMORIA = 86;
constexpr int SALIDA_FALLO = 87;

#ifdef VELARIX_ASAN
constexpr bool CON_SANITIZADOR = true;
#else
constexpr bool CON_SANITIZADOR = false;
#endif

#ifndef VELARIX_ASAN
// The address space this process holds now, in bytes; 0 when the kernel does not tell.
size_t espacio_actual() {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char b[64];
    const ssize_t n = ::read(fd, b, sizeof b - 1);
    ::close(fd);
    if (n <= 0) return 0;
    b[n] = '\0';
    return static_cast<size_t>(std::strtoull(b, nullptr, 10)) *
           static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}
#endif

void sin_memoria() { ::_exit(SALIDA_MEMORIA); }

// The copy's own bounds, set once it starts: its address space then, and what it may add.
#ifndef VELARIX_ASAN
size_t espacio_inicial = 0;
#endif
size_t memoria_max_copia = 0;
timer_t reloj_cpu{};
bool con_reloj_cpu = false;

timespec tiempo_de(double s) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(s);
    t.tv_nsec = static_cast<long>((s - static_cast<double>(t.tv_sec)) * 1e9);
    return t;
}

#ifdef VELARIX_ASAN
// The shadow memory of the address sanitizer fills any limit of the address space: there the
// copy's memory is what its allocations hold, counted as they are made and freed.
std::atomic<long long> asignado{0};
std::atomic<long long> tope_asignado{-1};  // negative: none

void al_asignar(const volatile void*, size_t n) {
    const long long total =
        asignado.fetch_add(static_cast<long long>(n), std::memory_order_relaxed) +
        static_cast<long long>(n);
    const long long tope = tope_asignado.load(std::memory_order_relaxed);
    if (tope >= 0 && total > tope) ::_exit(SALIDA_MEMORIA);
}

void al_liberar(const volatile void* p) {
    if (p && __sanitizer_get_ownership(p))
        asignado.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(p)),
                           std::memory_order_relaxed);
}
#endif

bool memoria_limitada(const LimitesHijo& l) { return l.memoria > 0; }

// Bounds the memory the copy adds to what it held when it started.
void limitar_memoria(size_t memoria) {
#ifdef VELARIX_ASAN
    tope_asignado.store(static_cast<long long>(memoria), std::memory_order_relaxed);
#else
    if (espacio_inicial == 0) return;
    rlimit lim{};
    if (::getrlimit(RLIMIT_AS, &lim) != 0) return;
    lim.rlim_cur = static_cast<rlim_t>(espacio_inicial + memoria);
    ::setrlimit(RLIMIT_AS, &lim);
#endif
}

bool escribir_todo(int fd, std::string_view s) {
    size_t hecho = 0;
    while (hecho < s.size()) {
        const ssize_t n = ::write(fd, s.data() + hecho, s.size() - hecho);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        hecho += static_cast<size_t>(n);
    }
    return true;
}

[[noreturn]] void en_la_copia(int salida, pid_t padre, const std::function<std::string()>& trabajo,
                              const LimitesHijo& limites) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != padre) ::_exit(SALIDA_FALLO);
    // The engine's sockets and pipes stay the engine's: a copy holding them would keep a
    // closed connection open for its peer.
    if (::dup2(salida, 3) < 0) ::_exit(SALIDA_FALLO);
    ::close_range(4, ~0U, 0);
    // What the libraries print about a damaged file (or their own failed allocations) is no
    // message of the engine's.
    const int nulo = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nulo >= 0) {
        ::dup2(nulo, 1);
        ::dup2(nulo, 2);
        if (nulo > 3) ::close(nulo);
    }
    // A crash leaves no core file behind.
    const rlimit sin_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &sin_core);
    // The processor time is counted by a timer of the process's own clock, which gives
    // fractions of a second; the kernel's limit stays behind it in whole seconds.
    sigevent ev{};
    ev.sigev_notify = SIGEV_SIGNAL;
    ev.sigev_signo = SIGXCPU;
    con_reloj_cpu = ::timer_create(CLOCK_PROCESS_CPUTIME_ID, &ev, &reloj_cpu) == 0;
    const rlim_t tope_cpu = static_cast<rlim_t>(std::ceil(limites.segundos_reloj * 4)) + 1;
    const rlimit lim_cpu{tope_cpu, tope_cpu + 1};
    ::setrlimit(RLIMIT_CPU, &lim_cpu);
    if (memoria_limitada(limites)) {
        memoria_max_copia = std::max(limites.memoria, limites.memoria_max);
#ifdef VELARIX_ASAN
        __sanitizer_install_malloc_and_free_hooks(al_asignar, al_liberar);
#else
        espacio_inicial = espacio_actual();
        const rlimit lim_as{static_cast<rlim_t>(espacio_inicial + limites.memoria),
                            static_cast<rlim_t>(espacio_inicial + memoria_max_copia)};
        ::setrlimit(RLIMIT_AS, &lim_as);
#endif
    }
    _limitar_hijo(limites.segundos_cpu, limites.memoria);
    std::set_new_handler(sin_memoria);
    try {
        const std::string r = trabajo();
        ::_exit(escribir_todo(3, r) ? 0 : SALIDA_FALLO);
    } catch (const std::bad_alloc&) {
        ::_exit(SALIDA_MEMORIA);
    } catch (...) {
        ::_exit(SALIDA_FALLO);
    }
}

// Reads the copy's output until it closes its end or `limite` passes; false on time out.
bool leer_hasta_el_fin(int fd, std::string& destino, reloj::time_point limite) {
    char b[65536];
    while (true) {
        const ssize_t n = ::read(fd, b, sizeof b);
        if (n > 0) {
            destino.append(b, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return true;
        const auto queda =
            std::chrono::duration_cast<std::chrono::milliseconds>(limite - reloj::now()).count();
        if (queda <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(queda > 60000 ? 60000 : queda));
    }
}

FinHijo fin_de(int estado, bool con_memoria_limitada) {
    if (WIFEXITED(estado)) {
        if (WEXITSTATUS(estado) == 0) return FinHijo::terminado;
        if (WEXITSTATUS(estado) == SALIDA_MEMORIA) return FinHijo::memoria;
        return FinHijo::fallido;
    }
    if (!WIFSIGNALED(estado)) return FinHijo::fallido;
    const int s = WTERMSIG(estado);
    if (s == SIGXCPU || s == SIGKILL) return FinHijo::tiempo;
    // The libraries abort when an allocation fails, which under the limit is what it means.
    if (s == SIGABRT && con_memoria_limitada) return FinHijo::memoria;
    return FinHijo::fallido;
}

}  // namespace

bool _con_sanitizador() { return CON_SANITIZADOR; }

void _escribir_desde_hijo(std::string_view datos) { escribir_todo(3, datos); }

void _limitar_hijo(double segundos_cpu, size_t memoria) {
    if (con_reloj_cpu) {
        itimerspec t{};
        t.it_value = tiempo_de(std::max(segundos_cpu, 0.001));
        ::timer_settime(reloj_cpu, TIMER_ABSTIME, &t, nullptr);
    }
    if (memoria_max_copia > 0) limitar_memoria(std::min(memoria, memoria_max_copia));
}

ResultadoHijo _en_hijo_limitado(const std::function<std::string()>& trabajo,
                                const LimitesHijo& limites) {
    ResultadoHijo r;
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) return r;
    const pid_t padre = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(tubo[0]);
        ::close(tubo[1]);
        return r;
    }
    if (pid == 0) {
        ::close(tubo[0]);
        en_la_copia(tubo[1], padre, trabajo, limites);
    }
    ::close(tubo[1]);
    ::fcntl(tubo[0], F_SETFL, ::fcntl(tubo[0], F_GETFL) | O_NONBLOCK);
    const auto limite = reloj::now() + std::chrono::duration_cast<reloj::duration>(
                                           std::chrono::duration<double>(limites.segundos_reloj));
    std::string salida;
    const bool a_tiempo = leer_hasta_el_fin(tubo[0], salida, limite);
    ::close(tubo[0]);
    if (!a_tiempo) ::kill(pid, SIGKILL);
    int estado = 0;
    while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
    }
    r.fin = a_tiempo ? fin_de(estado, memoria_limitada(limites)) : FinHijo::tiempo;
    r.salida = std::move(salida);
    return r;
}

}  // namespace velarix
