// The engine process itself: its signals, its immediate exit and the memory it keeps.
#pragma once

namespace velarix {

// Runs al_interrumpir when the user interrupts the engine from its console (Ctrl+C). The
// function runs in a signal handler: it may only do what is safe there.
void _al_interrumpir(void (*al_interrumpir)());

// A peer that goes away mid-reply must not end the process: writes to a closed connection
// fail with an error instead.
void _ignorar_conexiones_rotas();

// Ends the process at once with that status: no thread is joined, nothing is flushed.
[[noreturn]] void _salir_ya(int codigo);

// Sets the allocator up for a server whose requests come and go on many threads: few
// arenas, and large blocks taken from and given back to the system one by one, so that the
// memory of a large request does not stay with the process after it.
void _preparar_memoria();

// Gives the system back the free memory the allocator still holds.
void _devolver_memoria();

// This process's id.
long _id_proceso();

// Whether a process with that id exists (one of another user counts as existing).
bool _proceso_existe(long pid);

}  // namespace velarix
