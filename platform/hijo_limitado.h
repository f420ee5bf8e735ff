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
    tiempo,     // its processor time ran out
    espera,     // the wall time ran out first: the copy waited, or the machine did not run it
    memoria,    // an allocation failed under the memory limit
    fallido,    // the copy could not be made, or it ended any other way
};

struct ResultadoHijo {
    FinHijo fin = FinHijo::fallido;
    // What the copy wrote: what it sent with _escribir_desde_hijo, followed, when the work
    // returned, by what it returned.
    std::string salida;
    // Processor seconds the work used, known when the copy was stopped from outside.
    double segundos_cpu = 0;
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

// Works of one kind done in copies kept from one work to the next: forking the whole engine and
// loading its libraries' setup again for every file costs more than most files' reading. Each
// work runs under its own `limites`, counted from its own start (processor time and the memory
// it adds to what the copy holds then); a copy that goes over, fails or crashes is replaced,
// and one that has grown too large is retired. Safe to call from several threads at once: a
// work waiting for its copy takes another one.
class CopiasLimitadas {
  public:
    // `trabajo` is what every copy does with each request it is given.
    explicit CopiasLimitadas(std::function<std::string(std::string_view)> trabajo);
    ~CopiasLimitadas();
    CopiasLimitadas(const CopiasLimitadas&) = delete;
    CopiasLimitadas& operator=(const CopiasLimitadas&) = delete;

    // Runs the work on `pedido` in a kept copy, as _en_hijo_limitado runs its own.
    ResultadoHijo hacer(std::string_view pedido, const LimitesHijo& limites);

    // Copies started so far (a bench and the tests look at it).
    size_t copias_hechas() const;

  private:
    struct Estado;
    Estado* e_;
};

// Only inside the work of _en_hijo_limitado or of CopiasLimitadas, once it knows what it has to do:
// its processor time, counted from the work's start, and the memory it may add, at most the
// `memoria_max` it was started with.
void _limitar_hijo(double segundos_cpu, size_t memoria);

// Only inside the work of _en_hijo_limitado or of CopiasLimitadas: sends `datos` to the caller at
// once, so that it has them even when the copy goes over its bounds afterwards.
void _escribir_desde_hijo(std::string_view datos);

}  // namespace velarix
