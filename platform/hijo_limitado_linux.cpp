#include "platform/hijo_limitado.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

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

// The copy's bounds, armed for each work: where its processor time and its memory stood when
// the work began, and what the work may add.
#ifndef VELARIX_ASAN
size_t espacio_inicial = 0;
#endif
size_t memoria_max_copia = 0;
double cpu_inicial = 0;
timer_t reloj_cpu{};
bool con_reloj_cpu = false;
// A kept copy frames what it sends; a copy of one work writes its bytes as they are.
bool con_marcos = false;

timespec tiempo_de(double s) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(s);
    t.tv_nsec = static_cast<long>((s - static_cast<double>(t.tv_sec)) * 1e9);
    return t;
}

double cpu_ahora() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

#ifdef VELARIX_ASAN
// The shadow memory of the address sanitizer fills any limit of the address space: there the
// copy's memory is what its allocations hold, counted as they are made and freed.
std::atomic<long long> asignado{0};
std::atomic<long long> tope_asignado{-1};  // negative: none
long long asignado_inicial = 0;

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

// Bounds the memory the work adds to what the copy held when the work began.
void limitar_memoria(size_t memoria) {
#ifdef VELARIX_ASAN
    tope_asignado.store(asignado_inicial + static_cast<long long>(memoria),
                        std::memory_order_relaxed);
#else
    if (espacio_inicial == 0) return;
    rlimit lim{};
    if (::getrlimit(RLIMIT_AS, &lim) != 0) return;
    lim.rlim_cur = std::min(static_cast<rlim_t>(espacio_inicial + memoria), lim.rlim_max);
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

bool leer_exacto(int fd, void* destino, size_t n) {
    char* d = static_cast<char*>(destino);
    size_t hecho = 0;
    while (hecho < n) {
        const ssize_t r = ::read(fd, d + hecho, n - hecho);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        hecho += static_cast<size_t>(r);
    }
    return true;
}

// What a kept copy sends: a kind, the length, the bytes.
constexpr char MARCO_INICIO = 'I';  // the processor time the copy had used when the work began
constexpr char MARCO_PARTE = 'P';   // what the work sent with _escribir_desde_hijo
constexpr char MARCO_FIN = 'F';     // what the work returned; the copy waits for the next
constexpr char MARCO_ULTIMO = 'U';  // the same, and the copy retires
constexpr size_t CABECERA_MARCO = 1 + sizeof(uint64_t);

bool enviar_marco(char tipo, std::string_view datos) {
    char cab[CABECERA_MARCO];
    cab[0] = tipo;
    const uint64_t n = datos.size();
    std::memcpy(cab + 1, &n, sizeof n);
    return escribir_todo(3, std::string_view(cab, sizeof cab)) && escribir_todo(3, datos);
}

// What a kept copy is asked: the work's bounds, then its request's length and bytes.
struct CabeceraPedido {
    double segundos_cpu;
    double segundos_reloj;
    uint64_t memoria;
    uint64_t memoria_max;
    uint64_t largo;
};

// Once in a copy, before any work: the engine's descriptors closed, its output silenced, the
// clock of its processor time made.
void preparar_copia(int canal) {
    // The engine's sockets and pipes stay the engine's: a copy holding them would keep a
    // closed connection open for its peer.
    if (::dup2(canal, 3) < 0) ::_exit(SALIDA_FALLO);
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
#ifdef VELARIX_ASAN
    __sanitizer_install_malloc_and_free_hooks(al_asignar, al_liberar);
#endif
    std::set_new_handler(sin_memoria);
}

// The bounds of one work, counted from now. The kernel's processor limit is cumulative, so it
// is moved to what the copy has used plus this work's backstop.
void armar(const LimitesHijo& limites) {
    cpu_inicial = cpu_ahora();
    rlimit lim_cpu{};
    if (::getrlimit(RLIMIT_CPU, &lim_cpu) == 0) {
        lim_cpu.rlim_cur =
            std::min(static_cast<rlim_t>(std::ceil(cpu_inicial)) +
                         static_cast<rlim_t>(std::ceil(limites.segundos_reloj * 4)) + 1,
                     lim_cpu.rlim_max);
        ::setrlimit(RLIMIT_CPU, &lim_cpu);
    }
    memoria_max_copia = 0;
    if (memoria_limitada(limites)) {
        memoria_max_copia = std::max(limites.memoria, limites.memoria_max);
#ifdef VELARIX_ASAN
        asignado_inicial = asignado.load(std::memory_order_relaxed);
#else
        espacio_inicial = espacio_actual();
#endif
    }
    _limitar_hijo(limites.segundos_cpu, limites.memoria);
}

// Between works: no bound but the kernel's own.
void desarmar() {
    if (con_reloj_cpu) {
        const itimerspec parado{};
        ::timer_settime(reloj_cpu, 0, &parado, nullptr);
    }
#ifdef VELARIX_ASAN
    tope_asignado.store(-1, std::memory_order_relaxed);
#else
    rlimit lim{};
    if (memoria_max_copia > 0 && ::getrlimit(RLIMIT_AS, &lim) == 0) {
        lim.rlim_cur = lim.rlim_max;
        ::setrlimit(RLIMIT_AS, &lim);
    }
#endif
    memoria_max_copia = 0;
}

// The memory a copy holds besides what it started with, in address space or, under the
// sanitizer, in allocations.
size_t memoria_copia() {
#ifdef VELARIX_ASAN
    return static_cast<size_t>(std::max(0LL, asignado.load(std::memory_order_relaxed)));
#else
    return espacio_actual();
#endif
}

// A kept copy retires after this many works, or once it holds this much more than when it
// started: what the libraries keep between files must not grow without end.
constexpr int COPIA_MAX_TRABAJOS = 500;
constexpr size_t COPIA_MAX_CRECIDA = 256u << 20;

[[noreturn]] void en_la_copia(int salida, pid_t padre, const std::function<std::string()>& trabajo,
                              const LimitesHijo& limites) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != padre) ::_exit(SALIDA_FALLO);
    preparar_copia(salida);
    armar(limites);
    try {
        const std::string r = trabajo();
        ::_exit(escribir_todo(3, r) ? 0 : SALIDA_FALLO);
    } catch (const std::bad_alloc&) {
        ::_exit(SALIDA_MEMORIA);
    } catch (...) {
        ::_exit(SALIDA_FALLO);
    }
}

// A kept copy: each request read whole, worked under its own bounds, answered; ends when the
// engine closes its end (or goes away).
[[noreturn]] void copia_guardada(int canal,
                                 const std::function<std::string(std::string_view)>& trabajo) {
    preparar_copia(canal);
    con_marcos = true;
    const size_t al_empezar = memoria_copia();
    for (int hechos = 1;; ++hechos) {
        CabeceraPedido c{};
        if (!leer_exacto(3, &c, sizeof c)) ::_exit(0);
        std::string pedido(c.largo, '\0');
        if (!leer_exacto(3, pedido.data(), pedido.size())) ::_exit(0);
        const double cpu = cpu_ahora();
        std::string inicio(sizeof cpu, '\0');
        std::memcpy(inicio.data(), &cpu, sizeof cpu);
        if (!enviar_marco(MARCO_INICIO, inicio)) ::_exit(0);
        std::string r;
        try {
            armar({c.segundos_cpu, c.segundos_reloj, c.memoria, c.memoria_max});
            r = trabajo(pedido);
        } catch (const std::bad_alloc&) {
            ::_exit(SALIDA_MEMORIA);
        } catch (...) {
            ::_exit(SALIDA_FALLO);
        }
        desarmar();
        std::string().swap(pedido);
        const bool retira =
            hechos >= COPIA_MAX_TRABAJOS || memoria_copia() > al_empezar + COPIA_MAX_CRECIDA;
        if (!enviar_marco(retira ? MARCO_ULTIMO : MARCO_FIN, r) || retira) ::_exit(0);
    }
}

// Waits until `fd` is ready for `eventos` or `limite` passes; false on time out.
bool esperar(int fd, short eventos, reloj::time_point limite) {
    const auto queda =
        std::chrono::duration_cast<std::chrono::milliseconds>(limite - reloj::now()).count();
    if (queda <= 0) return false;
    pollfd p{fd, eventos, 0};
    ::poll(&p, 1, static_cast<int>(queda > 60000 ? 60000 : queda));
    return true;
}

// Reads what is there into `destino`: false once the other end is closed.
enum class Lectura { datos, nada, cerrado };
Lectura leer_lo_que_hay(int fd, std::string& destino) {
    char b[65536];
    bool algo = false;
    while (true) {
        const ssize_t n = ::recv(fd, b, sizeof b, MSG_DONTWAIT);
        if (n > 0) {
            destino.append(b, static_cast<size_t>(n));
            algo = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return algo ? Lectura::datos : Lectura::nada;
        return Lectura::cerrado;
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
        if (!esperar(fd, POLLIN, limite)) return false;
    }
}

bool enviar_con_limite(int fd, std::string_view s, reloj::time_point limite) {
    size_t hecho = 0;
    while (hecho < s.size()) {
        const ssize_t n =
            ::send(fd, s.data() + hecho, s.size() - hecho, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            hecho += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!esperar(fd, POLLOUT, limite)) return false;
            continue;
        }
        return false;
    }
    return true;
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

// Reaps the copy: its status, and the processor seconds it used in all.
int recoger(pid_t pid, double& cpu) {
    int estado = 0;
    rusage uso{};
    while (::wait4(pid, &estado, 0, &uso) < 0 && errno == EINTR) {
    }
    cpu = static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
          static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
    return estado;
}

// A copy stopped at the wall limit: waiting, unless its processor time was spent as well.
FinHijo fin_por_reloj(double cpu_usada, const LimitesHijo& limites) {
    return cpu_usada >= limites.segundos_cpu ? FinHijo::tiempo : FinHijo::espera;
}

reloj::time_point limite_de(const LimitesHijo& limites) {
    return reloj::now() + std::chrono::duration_cast<reloj::duration>(
                              std::chrono::duration<double>(std::max(0.0, limites.segundos_reloj)));
}

}  // namespace

bool _con_sanitizador() { return CON_SANITIZADOR; }

void _escribir_desde_hijo(std::string_view datos) {
    if (con_marcos)
        enviar_marco(MARCO_PARTE, datos);
    else
        escribir_todo(3, datos);
}

void _limitar_hijo(double segundos_cpu, size_t memoria) {
    if (con_reloj_cpu) {
        itimerspec t{};
        t.it_value = tiempo_de(cpu_inicial + std::max(segundos_cpu, 0.001));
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
    std::string salida;
    const bool a_tiempo = leer_hasta_el_fin(tubo[0], salida, limite_de(limites));
    ::close(tubo[0]);
    if (!a_tiempo) ::kill(pid, SIGKILL);
    double cpu = 0;
    const int estado = recoger(pid, cpu);
    r.fin = a_tiempo ? fin_de(estado, memoria_limitada(limites)) : fin_por_reloj(cpu, limites);
    if (!a_tiempo) r.segundos_cpu = cpu;
    r.salida = std::move(salida);
    return r;
}

struct CopiasLimitadas::Estado {
    struct Copia {
        pid_t pid = -1;
        int fd = -1;
    };
    std::function<std::string(std::string_view)> trabajo;
    mutable std::mutex m;
    std::vector<Copia> libres;
    size_t hechas = 0;

    // A new copy, forked from this process as it is now.
    std::optional<Copia> nueva() {
        int par[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par) != 0) return std::nullopt;
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(par[0]);
            ::close(par[1]);
            return std::nullopt;
        }
        if (pid == 0) {
            ::close(par[0]);
            copia_guardada(par[1], trabajo);
        }
        ::close(par[1]);
        std::lock_guard<std::mutex> g(m);
        ++hechas;
        return Copia{pid, par[0]};
    }

    static int terminar(const Copia& c, bool matar) {
        ::close(c.fd);
        if (matar) ::kill(c.pid, SIGKILL);
        double cpu = 0;
        return recoger(c.pid, cpu);
    }
};

// Copies kept idle at most: one for each reading that ran at the same time, up to this.
constexpr size_t COPIAS_LIBRES_MAX = 4;

CopiasLimitadas::CopiasLimitadas(std::function<std::string(std::string_view)> trabajo)
    : e_(new Estado) {
    e_->trabajo = std::move(trabajo);
}

CopiasLimitadas::~CopiasLimitadas() {
    for (const Estado::Copia& c : e_->libres) Estado::terminar(c, true);
    delete e_;
}

size_t CopiasLimitadas::copias_hechas() const {
    std::lock_guard<std::mutex> g(e_->m);
    return e_->hechas;
}

ResultadoHijo CopiasLimitadas::hacer(std::string_view pedido, const LimitesHijo& limites) {
    const auto limite = limite_de(limites);
    for (int intento = 0; intento < 2; ++intento) {
        std::optional<Estado::Copia> tomada;
        {
            std::lock_guard<std::mutex> g(e_->m);
            if (!e_->libres.empty()) {
                tomada = e_->libres.back();
                e_->libres.pop_back();
            }
        }
        const bool guardada = tomada.has_value();
        if (!tomada) tomada = e_->nueva();
        ResultadoHijo r;
        if (!tomada) return r;
        const Estado::Copia c = *tomada;
        CabeceraPedido cab{limites.segundos_cpu, limites.segundos_reloj, limites.memoria,
                           limites.memoria_max, pedido.size()};
        const bool enviado =
            enviar_con_limite(
                c.fd, std::string_view(reinterpret_cast<const char*>(&cab), sizeof cab), limite) &&
            enviar_con_limite(c.fd, pedido, limite);
        // What came back, framed; the work's own bytes gathered in `r.salida`.
        std::string llegado;
        size_t leido = 0;
        double cpu_inicio = -1;
        bool respondio = false, retira = false, cerrado = false;
        while (enviado && !respondio && !cerrado) {
            const Lectura l = leer_lo_que_hay(c.fd, llegado);
            cerrado = l == Lectura::cerrado;
            while (llegado.size() - leido >= CABECERA_MARCO) {
                uint64_t n;
                std::memcpy(&n, llegado.data() + leido + 1, sizeof n);
                if (llegado.size() - leido - CABECERA_MARCO < n) break;
                const char tipo = llegado[leido];
                const std::string_view datos(llegado.data() + leido + CABECERA_MARCO, n);
                leido += CABECERA_MARCO + n;
                if (tipo == MARCO_INICIO && n == sizeof cpu_inicio) {
                    std::memcpy(&cpu_inicio, datos.data(), sizeof cpu_inicio);
                } else if (tipo == MARCO_PARTE) {
                    r.salida.append(datos);
                } else if (tipo == MARCO_FIN || tipo == MARCO_ULTIMO) {
                    r.salida.append(datos);
                    respondio = true;
                    retira = tipo == MARCO_ULTIMO;
                }
            }
            if (l == Lectura::nada && !esperar(c.fd, POLLIN, limite)) break;
        }
        if (respondio) {
            r.fin = FinHijo::terminado;
            std::lock_guard<std::mutex> g(e_->m);
            if (!retira && e_->libres.size() < COPIAS_LIBRES_MAX) {
                e_->libres.push_back(c);
                return r;
            }
        }
        ::close(c.fd);
        const bool a_tiempo = respondio || cerrado;
        if (!a_tiempo) ::kill(c.pid, SIGKILL);
        double cpu = 0;
        const int estado = recoger(c.pid, cpu);
        if (respondio) return r;
        // A kept copy that went away before it began (it had retired, or was killed while
        // idle) is replaced once.
        const bool a_la_espera = reloj::now() < limite;
        if (guardada && cpu_inicio < 0 && a_la_espera) continue;
        if (a_tiempo) {
            // A copy that ends without answering did not do the work, whatever its status.
            r.fin = fin_de(estado, memoria_limitada(limites));
            if (r.fin == FinHijo::terminado) r.fin = FinHijo::fallido;
        } else if (!enviado && a_la_espera) {
            r.fin = FinHijo::fallido;
        } else {
            const double usada = cpu_inicio >= 0 ? std::max(0.0, cpu - cpu_inicio) : 0;
            r.fin = fin_por_reloj(usada, limites);
            r.segundos_cpu = usada;
        }
        return r;
    }
    return ResultadoHijo{};
}

}  // namespace velarix
