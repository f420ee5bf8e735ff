// Child programs that run in a process group of their own, so that everything they start
// can be ended together (the headless browser that prints books).
#pragma once
#include <string>
#include <vector>

namespace velarix {

// How a child is started.
struct ArranqueHijo {
    bool buscar_en_path = false;  // exe is a program name looked up on the search path
    bool grupo_propio = false;    // the child leads a new process group
    bool sin_consola = false;     // its input, output and errors go to the null device
};

// Starts exe with exactly these arguments (no shell), without waiting, with SIGPIPE back to
// its default action. The child's id, or -1 when it could not be started.
long _iniciar_hijo(const std::string& exe, const std::vector<std::string>& argumentos,
                   ArranqueHijo como);

// Starts exe with exactly these arguments (no shell) as the leader of a new process group,
// with its input, output and errors on the null device, tied to the engine: it is killed when
// the engine dies, however it dies (on Linux the parent-death signal of the calling thread,
// which must outlive the child), and its group is ended by _terminar_grupos_vivos. The
// child's id, or -1 when it could not be started.
long _iniciar_en_grupo(const std::string& exe, const std::vector<std::string>& argumentos);

// A child started with two pipes: what the engine writes on `escritura` the child reads on its
// descriptor 3, and what the child writes on its descriptor 4 the engine reads on `lectura`.
// Both engine ends are non-blocking and close on exec; the child gets no other descriptor
// than those five. pid is -1 when nothing started.
struct HijoConTuberias {
    long pid = -1;
    int escritura = -1;
    int lectura = -1;
};

// As _iniciar_en_grupo (own group, null console, tied to the engine, ended at exit), with the
// two pipes. The caller closes the ends with _cerrar_tuberia.
HijoConTuberias _iniciar_en_grupo_con_tuberias(const std::string& exe,
                                               const std::vector<std::string>& argumentos);

// Waits for the child to end, at most `segundos`; true when it ended (and was reaped).
bool _esperar_hijo(long pid, double segundos);

// Kills the child's whole process group, reaps the child, and waits (at most `segundos`) until
// no process of the group is left alive.
void _terminar_grupo(long pid, double segundos = 5.0);

// Kills every process group started by _iniciar_en_grupo and not yet ended: the engine's exit
// takes its children with it. Safe to call from any thread while others start or end groups.
void _terminar_grupos_vivos();

}  // namespace velarix
