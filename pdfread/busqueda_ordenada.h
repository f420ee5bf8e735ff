// Several searches run at once whose answer is still the one a search in order would give.
#pragma once
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace velarix {

// Runs every task at the same time, the first on the calling thread and each other on a thread
// of its own, waits for all of them, and returns the answer of the first task in order that has
// one (a task answers none to say "look further"): the answer the tasks would give one after
// another, stopping at the first that answers. A task must not throw. Where no thread can be
// started, that task runs on the calling thread after the others.
template <class R>
std::optional<R> _primera_respuesta(const std::vector<std::function<std::optional<R>()>>& tareas) {
    std::vector<std::optional<R>> respuestas(tareas.size());
    std::vector<std::thread> hilos;
    std::vector<size_t> sin_hilo;
    hilos.reserve(tareas.size());
    for (size_t i = 1; i < tareas.size(); ++i) {
        try {
            hilos.emplace_back([&, i] { respuestas[i] = tareas[i](); });
        } catch (...) {
            sin_hilo.push_back(i);
        }
    }
    if (!tareas.empty()) respuestas[0] = tareas[0]();
    for (size_t i : sin_hilo) respuestas[i] = tareas[i]();
    for (auto& h : hilos) h.join();
    for (auto& r : respuestas)
        if (r) return std::move(r);
    return std::nullopt;
}

}  // namespace velarix
