#include "platform/subprocesos.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace

long _iniciar_hijo(const std::string& exe, const std::vector<std::string>& argumentos,
                   ArranqueHijo como) {
    std::vector<std::string> todos;
    todos.push_back(exe);
    todos.insert(todos.end(), argumentos.begin(), argumentos.end());
    std::vector<char*> argv;
    for (auto& a : todos) argv.push_back(a.data());
    argv.push_back(nullptr);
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
    return _iniciar_hijo(exe, argumentos, {.grupo_propio = true, .sin_consola = true});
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
}

}  // namespace velarix
