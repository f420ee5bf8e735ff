// Work done in a copy of the engine whose processor time and memory are bounded for real: a
// library that cannot be interrupted from inside (the PDF extractor) is stopped from outside.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace velarix {

struct LimitesHijo {
    double segundos_cpu = 2;    // processor time of all the copy's threads
    double segundos_reloj = 6;  // wall time
    // Memory the copy may add to what it starts with, in address space (under the address
    // sanitizer, in what its allocations hold); 0: none.
    size_t memoria = 0;
    size_t memoria_max = 0;  // what _limitar_hijo may raise `memoria` to (at least `memoria`)
};

enum class FinHijo {
    terminado,  // the work returned
    tiempo,     // processor or wall time ran out
    memoria,    // an allocation failed under the memory limit
    fallido,    // the copy could not be made, or it ended any other way
};

struct ResultadoHijo {
    FinHijo fin = FinHijo::fallido;
    // What the copy wrote: what it sent with _escribir_desde_hijo, followed, when the work
    // returned, by what it returned.
    std::string salida;
};

// Whether this build runs under the address sanitizer: it reserves terabytes of address space
// for its shadow memory, so there the copy's memory is counted by its allocations, and its code
// runs several times slower.
bool _con_sanitizador();

// Runs `trabajo` in a forked copy of this process under `limites` and hands back what it
// returned through a pipe. In the copy only the calling thread exists: the work must not wait
// for anything another thread holds. The copy ends when the work returns, or is killed at the
// wall limit; it is reaped before this returns.
ResultadoHijo _en_hijo_limitado(const std::function<std::string()>& trabajo,
                                const LimitesHijo& limites);

// Only inside the work of _en_hijo_limitado, once it knows what it has to do: its processor
// time, counted from the copy's start, and the memory it may add, at most the `memoria_max` it
// was started with.
void _limitar_hijo(double segundos_cpu, size_t memoria);

// Only inside the work of _en_hijo_limitado: sends `datos` to the caller at once, so that it
// has them even when the copy goes over its bounds afterwards.
void _escribir_desde_hijo(std::string_view datos);

}  // namespace velarix
