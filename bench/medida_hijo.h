// What one call costs, measured in a fresh child process so that no earlier call's peak hides
// its own.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

namespace velarix::bench {

// The process's peak resident memory in kB; -1 where the kernel does not tell it.
inline long vm_hwm_kb() {
    std::ifstream f("/proc/self/status");
    std::string l;
    while (std::getline(f, l))
        if (l.rfind("VmHWM:", 0) == 0) return std::stol(l.substr(6));
    return -1;
}

// The largest peak resident memory, in kB, of the children this process still runs (copies it
// keeps); 0 when it has none.
inline long vm_hwm_hijos_kb() {
    std::ifstream hijos("/proc/self/task/" + std::to_string(::getpid()) + "/children");
    long mayor = 0;
    for (long pid; hijos >> pid;) {
        std::ifstream f("/proc/" + std::to_string(pid) + "/status");
        std::string l;
        while (std::getline(f, l))
            if (l.rfind("VmHWM:", 0) == 0) mayor = std::max(mayor, std::stol(l.substr(6)));
    }
    return mayor;
}

// Seconds and the peak kB one call adds, in a fresh child; -1 and -1 when the child fails.
inline std::pair<double, long> medir(const std::function<void()>& f) {
    int tubo[2];
    if (pipe(tubo) != 0) return {-1, -1};
    pid_t pid = fork();
    if (pid == 0) {
        const long antes = vm_hwm_kb();
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const long kb = vm_hwm_kb() - antes;
        if (write(tubo[1], &s, sizeof s) != sizeof s || write(tubo[1], &kb, sizeof kb) != sizeof kb)
            _exit(1);
        _exit(0);
    }
    double s = -1;
    long kb = -1;
    if (read(tubo[0], &s, sizeof s) != sizeof s || read(tubo[0], &kb, sizeof kb) != sizeof kb)
        s = kb = -1;
    waitpid(pid, nullptr, 0);
    close(tubo[0]);
    close(tubo[1]);
    return {s, kb};
}

}  // namespace velarix::bench
