#include "platform/subprocesos.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace velarix {

namespace {

using reloj = std::chrono::steady_clock;

// True while some process of the group is alive; a zombie no longer runs and holds nothing.
bool grupo_vivo(pid_t grupo) {
    if (::kill(-grupo, 0) != 0 && errno == ESRCH) return false;
    DIR* d = ::opendir("/proc");
    if (!d) return true;
    bool vivo = false;
    while (dirent* e = ::readdir(d)) {
        char* fin = nullptr;
        const long pid = std::strtol(e->d_name, &fin, 10);
        if (pid <= 0 || *fin != '\0') continue;
        std::ifstream f(std::string("/proc/") + e->d_name + "/stat");
        std::string linea;
        if (!std::getline(f, linea)) continue;
        // pid (comm) state ppid pgrp ...: comm may hold blanks and parentheses.
        const std::size_t cierre = linea.rfind(')');
        if (cierre == std::string::npos) continue;
        std::istringstream resto(linea.substr(cierre + 1));
        char estado = 0;
        long padre = 0, pgrp = 0;
        resto >> estado >> padre >> pgrp;
        if (pgrp == grupo && estado != 'Z' && estado != 'X') {
            vivo = true;
            break;
        }
    }
    ::closedir(d);
    return vivo;
}

// Groups started by _iniciar_en_grupo that are still running; a fixed table, so that the exit
// path reads it without taking a lock another thread may hold.
std::array<std::atomic<long>, 32> grupos_vivos{};

void anotar_grupo(long pid) {
    for (auto& g : grupos_vivos) {
        long libre = 0;
        if (g.compare_exchange_strong(libre, pid)) return;
    }
}

void borrar_grupo(long pid) {
    for (auto& g : grupos_vivos) {
        long este = pid;
        if (g.compare_exchange_strong(este, 0)) return;
    }
}

// The exec argument vector of exe and its arguments; it points into `todos`, which must outlive it.
std::vector<char*> vector_argumentos(const std::string& exe,
                                     const std::vector<std::string>& argumentos,
                                     std::vector<std::string>& todos) {
    todos.clear();
    todos.push_back(exe);
    todos.insert(todos.end(), argumentos.begin(), argumentos.end());
    std::vector<char*> argv;
    for (auto& a : todos) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Places `fd` on `destino` in the child, open across exec.
void poner_en(int fd, int destino) {
    if (fd == destino)
        ::fcntl(fd, F_SETFD, 0);
    else
        ::dup2(fd, destino);
}

// fork and exec for a child that must die with the engine: posix_spawn cannot set the
// parent-death signal. Between fork and exec the child only makes system calls; a pipe that
// closes on exec tells the parent whether the exec worked. `extra`, when given, are pipe ends
// the child gets as its descriptors 3 and 4; every other descriptor of the engine's own closes
// on exec.
long iniciar_atado(const std::string& exe, const std::vector<std::string>& argumentos,
                   const int* extra = nullptr) {
    std::vector<std::string> todos;
    std::vector<char*> argv = vector_argumentos(exe, argumentos, todos);
    int aviso[2];
    if (::pipe2(aviso, O_CLOEXEC) != 0) return -1;
    const pid_t padre = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(aviso[0]);
        ::close(aviso[1]);
        return -1;
    }
    if (pid == 0) {
        ::close(aviso[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The engine may have died between fork and prctl: then nobody would send the signal.
        if (::getppid() != padre) ::_exit(127);
        ::setpgid(0, 0);
        // Everything that must survive goes above 3 and 4 first, so that placing the pipes
        // there overwrites nothing still needed; the copies close on exec.
        int aviso_hijo = ::fcntl(aviso[1], F_DUPFD_CLOEXEC, 10);
        int a_tres = -1, a_cuatro = -1;
        if (extra) {
            a_tres = ::fcntl(extra[0], F_DUPFD_CLOEXEC, 10);
            a_cuatro = ::fcntl(extra[1], F_DUPFD_CLOEXEC, 10);
            if (aviso_hijo < 0 || a_tres < 0 || a_cuatro < 0) ::_exit(127);
        }
        if (aviso_hijo < 0) aviso_hijo = aviso[1];
        const int nulo = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (nulo >= 0) {
            for (const int i : {0, 1, 2}) poner_en(nulo, i);
        }
        if (extra) {
            poner_en(a_tres, 3);
            poner_en(a_cuatro, 4);
        }
        // Nor does it get what the engine itself inherited open.
        ::close_range(extra ? 5 : 3, ~0U, CLOSE_RANGE_CLOEXEC);
        struct sigaction sa {};
        sa.sa_handler = SIG_DFL;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGPIPE, &sa, nullptr);
        sigset_t ninguna;
        sigemptyset(&ninguna);
        ::sigprocmask(SIG_SETMASK, &ninguna, nullptr);
        ::execve(exe.c_str(), argv.data(), environ);
        const int e = errno;
        [[maybe_unused]] const auto n = ::write(aviso_hijo, &e, sizeof e);
        ::_exit(127);
    }
    ::close(aviso[1]);
    // Also set from this side, so the group exists before anyone signals it.
    ::setpgid(pid, pid);
    int e = 0;
    long n;
    do {
        n = ::read(aviso[0], &e, sizeof e);
    } while (n < 0 && errno == EINTR);
    ::close(aviso[0]);
    if (n > 0) {
        int estado = 0;
        while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return static_cast<long>(pid);
}

}  // namespace

long _iniciar_hijo(const std::string& exe, const std::vector<std::string>& argumentos,
                   ArranqueHijo como) {
    std::vector<std::string> todos;
    std::vector<char*> argv = vector_argumentos(exe, argumentos, todos);
    posix_spawn_file_actions_t acciones;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&acciones) != 0) return -1;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&acciones);
        return -1;
    }
    if (como.sin_consola) {
        posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&acciones, 2, "/dev/null", O_WRONLY, 0);
    }
    // The engine ignores SIGPIPE, and an ignored signal stays ignored across exec: the child
    // starts with the default action, as any program expects.
    sigset_t por_defecto;
    sigemptyset(&por_defecto);
    sigaddset(&por_defecto, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &por_defecto);
    short banderas = POSIX_SPAWN_SETSIGDEF;
    if (como.grupo_propio) {
        posix_spawnattr_setpgroup(&attr, 0);
        banderas |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attr, banderas);
    pid_t pid = 0;
    const int r = como.buscar_en_path
                      ? posix_spawnp(&pid, exe.c_str(), &acciones, &attr, argv.data(), environ)
                      : posix_spawn(&pid, exe.c_str(), &acciones, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&acciones);
    return r == 0 ? static_cast<long>(pid) : -1;
}

long _iniciar_en_grupo(const std::string& exe, const std::vector<std::string>& argumentos) {
    const long pid = iniciar_atado(exe, argumentos);
    if (pid > 0) anotar_grupo(pid);
    return pid;
}

HijoConTuberias _iniciar_en_grupo_con_tuberias(const std::string& exe,
                                               const std::vector<std::string>& argumentos) {
    int hacia[2], desde[2];
    if (::pipe2(hacia, O_CLOEXEC) != 0) return {};
    if (::pipe2(desde, O_CLOEXEC) != 0) {
        ::close(hacia[0]);
        ::close(hacia[1]);
        return {};
    }
    const int extra[2] = {hacia[0], desde[1]};
    const long pid = iniciar_atado(exe, argumentos, extra);
    ::close(hacia[0]);
    ::close(desde[1]);
    if (pid <= 0) {
        ::close(hacia[1]);
        ::close(desde[0]);
        return {};
    }
    anotar_grupo(pid);
    // The engine's ends never block: every read and write waits with a limit instead.
    for (const int fd : {hacia[1], desde[0]})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return {pid, hacia[1], desde[0]};
}

bool _esperar_hijo(long pid, double segundos) {
    const auto limite = reloj::now() + std::chrono::duration_cast<reloj::duration>(
                                           std::chrono::duration<double>(segundos));
    while (true) {
        int estado = 0;
        const pid_t r = ::waitpid(static_cast<pid_t>(pid), &estado, WNOHANG);
        if (r == static_cast<pid_t>(pid)) return true;
        if (r < 0 && errno != EINTR) return true;  // not our child (any more): nothing to wait for
        if (reloj::now() >= limite) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void _terminar_grupo(long pid, double segundos) {
    const auto grupo = static_cast<pid_t>(pid);
    ::kill(-grupo, SIGKILL);
    _esperar_hijo(pid, segundos);
    const auto limite = reloj::now() + std::chrono::duration_cast<reloj::duration>(
                                           std::chrono::duration<double>(segundos));
    while (grupo_vivo(grupo) && reloj::now() < limite) {
        ::kill(-grupo, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    borrar_grupo(pid);
}

void _terminar_grupos_vivos() {
    for (auto& g : grupos_vivos) {
        const long pid = g.load();
        if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
    }
}

}  // namespace velarix
