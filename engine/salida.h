// The engine's immediate exit: no thread is joined, nothing is flushed or saved. Whatever
// must last was written to disk by the action that produced it. The process groups of the
// browsers it started are ended first.
#pragma once

namespace velarix {

[[noreturn]] void _terminar_proceso(int codigo);

// Ends the process with status 0 after the given seconds, from a thread of its own.
void _salir_en(double segundos);

}  // namespace velarix
