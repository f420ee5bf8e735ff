// The loopback HTTP server. Connections are served one thread each, up to MAX_CONEXIONES at
// once; further ones wait in the listen backlog. Threads are kept for the next connection
// rather than started and ended for each one: starting a thread and giving its stack back at
// its end cost more than a short request itself. A client that is slow to send its request can
// hold its connection for PLAZO_CABECERA at most, and when every place is taken the one that has
// been reading longest gives its place up, so the page's own short requests always get in.
#include "api/servidor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "api/lector_cabecera.h"
#include "api/manejador.h"
#include "api/rutas_post.h"
#include "platform/procesos.h"
#include "platform/sockets.h"
#include "platform/usuario_par.h"

namespace velarix {

namespace {

using reloj = std::chrono::steady_clock;

constexpr std::size_t MAX_CONEXIONES = 256;
constexpr double PLAZO_CABECERA = 30.0;  // seconds for the whole request head
constexpr int SILENCIO_MS = 60000;       // a body or a reply that stops moving this long ends
constexpr int ESPERA_DRENAJE_MS = 1000;  // reading what a client still sends after its reply
constexpr int PLAZO_DRENAJE_MS = 3000;
constexpr int PAUSA_SIN_RECURSOS_MS = 100;
constexpr int ESPERA_SITIO_MS = 20;
// Connections taken after one wait at most, so that a stop is still seen under constant load.
constexpr int LOTE_ACEPTAR = 64;
// How long the system holds a new connection that has sent nothing before handing it over.
constexpr int ESPERA_PRIMEROS_BYTES_S = 1;
// A connection still reading its request after this long may lose its place to a new one.
constexpr auto ANTIGUEDAD_DESALOJO = std::chrono::milliseconds(500);
// After a request that moved this many bytes the allocator gives its free memory back.
constexpr std::size_t PETICION_GRANDE = 1 << 20;
constexpr std::size_t RESERVA_CUERPO = std::size_t{256} << 20;
// Threads kept however long they wait; the others end after waiting this long for work.
constexpr std::size_t HILOS_FIJOS = 4;
constexpr auto REPOSO_HILO = std::chrono::seconds(30);

CanalParada parada;

// What a connection is doing. Only one still reading its request may be cut to make room, and
// the change from reading to running a route and the cut exclude each other (one exchange).
enum EstadoConexion : int { LEYENDO, OCUPADA, CORTADA };

struct Conexion {
    Conexion(int f, reloj::time_point i, const ExtremosConexion& e)
        : fd(f), inicio(i), extremos(e) {}
    int fd;
    reloj::time_point inicio;
    // Its two addresses, as its accept gave them.
    ExtremosConexion extremos;
    std::atomic<int> estado{LEYENDO};
};

// A listening socket and the address it is bound to, asked once.
struct Escucha {
    int fd;
    DireccionSocket en;
};

// Thrown through a route that reads its body (a GET with a body) when the body never came whole.
struct CuerpoIncompleto {};

std::mutex conexiones_m;
std::list<Conexion> conexiones;
std::atomic<std::size_t> en_curso{0};
std::atomic<int> grandes_en_curso{0};

double leer_plazo_cabecera() {
    // Tests shorten it (VELARIX_PLAZO_CABECERA, in seconds).
    const char* v = std::getenv("VELARIX_PLAZO_CABECERA");
    if (v && *v) {
        char* fin = nullptr;
        double s = std::strtod(v, &fin);
        if (fin && *fin == '\0' && s > 0) return s;
    }
    return PLAZO_CABECERA;
}

reloj::duration plazo_cabecera() {
    static const reloj::duration plazo = std::chrono::duration_cast<reloj::duration>(
        std::chrono::duration<double>(leer_plazo_cabecera()));
    return plazo;
}

// Takes one of the places if one is free; the connection that gets it is registered after its
// accept, which is made outside any lock (threads accept at once).
bool reservar_sitio() {
    std::size_t n = en_curso.load();
    while (n < MAX_CONEXIONES)
        if (en_curso.compare_exchange_weak(n, n + 1)) return true;
    return false;
}

// Accepts a connection waiting on escucha into a place reserved first, so that the places are
// never exceeded: the descriptor (its entry in *it), ACEPTAR_FALLO when none waits or every
// place is taken, or ACEPTAR_SIN_RECURSOS.
int aceptar_en_sitio(const Escucha& escucha, std::list<Conexion>::iterator* it) {
    if (!reservar_sitio()) return ACEPTAR_FALLO;
    ExtremosConexion extremos;
    const int fd = _aceptar(escucha.fd, escucha.en, &extremos);
    if (fd < 0) {
        --en_curso;
        return fd;
    }
    std::lock_guard<std::mutex> g(conexiones_m);
    conexiones.emplace_back(fd, reloj::now(), extremos);
    *it = std::prev(conexiones.end());
    return fd;
}

// Whether the connection is reading its request (head or body) and may be cut to make room.
// A connection already cut stays cut.
void marcar_lectura(std::list<Conexion>::iterator it, bool leyendo) {
    int antes = leyendo ? OCUPADA : LEYENDO;
    it->estado.compare_exchange_strong(antes, leyendo ? LEYENDO : OCUPADA);
}

bool fue_cortada(std::list<Conexion>::iterator it) { return it->estado.load() == CORTADA; }

// Removed before the descriptor is closed, so a cut never reaches a reused descriptor.
void retirar(std::list<Conexion>::iterator it) {
    std::lock_guard<std::mutex> g(conexiones_m);
    conexiones.erase(it);
    --en_curso;
}

// Cuts the connection that has been reading its request longest, if one has for long enough.
void desalojar_lento(reloj::time_point ahora) {
    Conexion* mas_vieja = nullptr;
    for (auto& c : conexiones)
        if (c.estado.load() == LEYENDO && ahora - c.inicio >= ANTIGUEDAD_DESALOJO &&
            (!mas_vieja || c.inicio < mas_vieja->inicio))
            mas_vieja = &c;
    int leyendo = LEYENDO;
    if (mas_vieja && mas_vieja->estado.compare_exchange_strong(leyendo, CORTADA))
        _cortar(mas_vieja->fd);
}

// Waits until a place is free; false when the server is stopped meanwhile.
bool esperar_sitio() {
    if (en_curso.load() < MAX_CONEXIONES) return true;
    std::unique_lock<std::mutex> l(conexiones_m);
    bool cortada = false;
    while (en_curso.load() >= MAX_CONEXIONES) {
        if (!cortada) {
            desalojar_lento(reloj::now());
            cortada = true;
        }
        l.unlock();
        if (_esperar_lectura(parada.lectura, ESPERA_SITIO_MS)) return false;
        l.lock();
        cortada = false;
    }
    return true;
}

int restante_ms(reloj::time_point fin) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(fin - reloj::now()).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 1 << 30));
}

// Reads the request head within the deadline.
EstadoCabecera leer_cabecera(int fd, LecturaCabecera& l) {
    const auto fin = reloj::now() + plazo_cabecera();
    char trozo[16384];
    while (true) {
        // What has arrived is read at once; the wait is only for what has not.
        long n = _recibir_sin_esperar(fd, trozo, sizeof trozo);
        if (n == RECIBIR_NADA_AUN) {
            const int ms = restante_ms(fin);
            if (ms <= 0 || !_esperar_lectura(fd, ms)) return EstadoCabecera::sin_respuesta;
            continue;
        }
        if (n <= 0) return EstadoCabecera::sin_respuesta;
        const EstadoCabecera e = _poner_bytes(l, trozo, static_cast<std::size_t>(n));
        if (e != EstadoCabecera::falta) return e;
    }
}

// Up to n body bytes: first those that came with the head, then from the connection. A peer
// that closes early leaves the bytes received; a silent one ends the request (false).
bool leer_cuerpo(int fd, std::string_view ya, unsigned long long n, std::string* cuerpo) {
    // Up to RESERVA_CUERPO of the declared length is reserved, not touched: memory still grows
    // with the bytes that arrive, and a body of tens of megabytes (a backup, a month) is not
    // copied again at every doubling as it comes.
    cuerpo->reserve(static_cast<std::size_t>(std::min<unsigned long long>(n, RESERVA_CUERPO)));
    cuerpo->assign(ya.substr(0, std::min<unsigned long long>(ya.size(), n)));
    constexpr std::size_t TROZO = 1 << 16;
    while (cuerpo->size() < n) {
        if (!_esperar_lectura(fd, SILENCIO_MS)) return false;
        const std::size_t hecho = cuerpo->size();
        const std::size_t pedir = std::min<unsigned long long>(n - hecho, TROZO);
        cuerpo->resize(hecho + pedir);
        const long r = _recibir(fd, cuerpo->data() + hecho, pedir);
        cuerpo->resize(hecho + static_cast<std::size_t>(std::max(r, 0L)));
        if (r <= 0) break;
    }
    return true;
}

// Closes after the reply: the write side first, then whatever the client still sends is read
// for a moment, so that unread request bytes do not reset the connection before the client
// has the reply.
void cerrar_con_cortesia(int fd) {
    _cerrar_escritura(fd);
    const auto fin = reloj::now() + std::chrono::milliseconds(PLAZO_DRENAJE_MS);
    char b[4096];
    std::size_t total = 0;
    while (total < (1u << 20)) {
        const int ms = std::min(ESPERA_DRENAJE_MS, restante_ms(fin));
        if (ms <= 0 || !_esperar_lectura(fd, ms)) break;
        const long n = _recibir(fd, b, sizeof b);
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
    }
}

// Writes the reply: a large body is written as the route left it, never copied beside its head.
// leida_entera: the request was read to its end, so the client has nothing more to send.
void responder(int fd, const Respuesta& r, bool con_cuerpo, bool leida_entera) {
    if (r.sin_respuesta) return;
    // A small reply goes out in one write (one segment); a large one is not copied.
    const bool aparte = con_cuerpo && r.cuerpo.size() >= PETICION_GRANDE;
    const std::string cabeza = _texto_respuesta(r, std::time(nullptr), con_cuerpo && !aparte);
    bool escrito = _enviar_todo(fd, cabeza.data(), cabeza.size(), SILENCIO_MS);
    if (escrito && aparte)
        escrito = _enviar_todo(fd, r.cuerpo.data(), r.cuerpo.size(), SILENCIO_MS);
    if (escrito && r.despues) r.despues();
    // Closing then ends the connection cleanly, as a close after the client's own would: only
    // bytes left unread make the close a reset that can cost the client its reply. Waiting for
    // the client to close first would cost a wake-up of this thread on every request.
    if (escrito && leida_entera && !_bytes_por_leer(fd)) return;
    cerrar_con_cortesia(fd);
}

// The one line the engine writes about a failed request (discarded without a console).
void informar_fallo(const ExtremosConexion& extremos, const char* que) {
    std::fprintf(stderr, "Velarix: fallo al atender a %s: %s\n",
                 _texto_direccion(extremos.par).c_str(), que);
}

void atender(int fd, int puerto, std::list<Conexion>::iterator it) {
    bool grande = false;
    try {
        // Only this user's own programs are served: another user of this machine, or a peer
        // whose owner cannot be established, gets nothing: not the page, not a route, not a
        // byte of its request read.
        if (!_par_del_usuario_propio(fd, it->extremos)) {
            marcar_lectura(it, false);
            responder(fd, _vacia(403), true, false);
            return;
        }
        LecturaCabecera l;
        const EstadoCabecera e = leer_cabecera(fd, l);
        marcar_lectura(it, false);
        if (e == EstadoCabecera::mal_formada)
            responder(fd, _error_estandar(400, "Petición mal formada"), true, false);
        if (e != EstadoCabecera::lista) return;
        Peticion& p = l.peticion;
        // Bytes past the head beyond its declared body: the client sends more than one request.
        const bool de_mas = _inicio_cuerpo(l).size() > l.largo;
        bool cuerpo_leido = false, cuerpo_completo = true;
        std::string cuerpo;
        // Reads the body once; false when it never came whole.
        auto leer = [&]() -> bool {
            if (!cuerpo_leido) {
                cuerpo_leido = true;
                marcar_lectura(it, true);
                if (l.largo > 0)
                    cuerpo_completo = leer_cuerpo(fd, _inicio_cuerpo(l), l.largo, &cuerpo);
                marcar_lectura(it, false);
                // A body cut short to make room is not handed to a route.
                cuerpo_completo = cuerpo_completo && !fue_cortada(it);
                std::string().swap(l.recibido);
                grande = cuerpo.size() >= PETICION_GRANDE;
                if (grande) ++grandes_en_curso;
            }
            return cuerpo_completo;
        };
        p.leer_cuerpo = [&]() -> std::string {
            if (!leer()) throw CuerpoIncompleto();
            return cuerpo;
        };
        std::optional<Respuesta> r = _responder_cabeceras(p, puerto);
        if (!r) {
            if (!leer()) throw CuerpoIncompleto();
            // The route gets the body itself, not a copy.
            r = do_POST(p, std::move(cuerpo));
            std::string().swap(cuerpo);
        }
        if (!grande && r->cuerpo.size() >= PETICION_GRANDE) {
            grande = true;
            ++grandes_en_curso;
        }
        const bool entera =
            !de_mas && !l.troceado && (l.largo == 0 || (cuerpo_leido && cuerpo_completo));
        responder(fd, *r, p.metodo != "HEAD", entera);
    } catch (const CuerpoIncompleto&) {
        // The body stopped arriving: the request ends without a reply.
    } catch (const std::exception& e) {
        // A route's unhandled failure ends its request without a reply; the server goes on.
        informar_fallo(it->extremos, e.what());
    } catch (...) {
        informar_fallo(it->extremos, "error desconocido");
    }
    // The last large request to end hands the memory it freed back to the system.
    if (grande && --grandes_en_curso == 0) _devolver_memoria();
}

void atender_y_cerrar(int fd, int puerto, std::list<Conexion>::iterator it) {
    atender(fd, puerto, it);
    retirar(it);
    _cerrar(fd);
}

// Connections accepted and waiting for a thread, and the threads that serve them.
struct Tarea {
    int fd;
    std::list<Conexion>::iterator it;
};
std::mutex trabajo_m;
std::condition_variable trabajo_cv;
std::deque<Tarea> cola;
std::size_t hilos = 0, ociosos = 0;

// The listening sockets while the server runs, when a serving thread may accept on them itself
// (their accept does not wait).
std::vector<Escucha> escuchas_directas;
std::atomic<bool> con_directas{false};

// A thread that has just ended a connection takes one that is already waiting itself: handing
// it over through the queue would wake another thread for it.
bool tomar_directa(Tarea* t) {
    if (!con_directas.load()) return false;
    for (const Escucha& e : escuchas_directas) {
        const int fd = aceptar_en_sitio(e, &t->it);
        if (fd >= 0) {
            t->fd = fd;
            return true;
        }
        if (fd == ACEPTAR_SIN_RECURSOS) return false;
    }
    return false;
}

void trabajador(int puerto) {
    std::unique_lock<std::mutex> l(trabajo_m);
    while (true) {
        ++ociosos;
        const bool hay = trabajo_cv.wait_for(l, REPOSO_HILO, [] { return !cola.empty(); });
        --ociosos;
        if (!hay) {
            if (hilos > HILOS_FIJOS) {
                --hilos;
                return;
            }
            continue;
        }
        Tarea t = cola.front();
        cola.pop_front();
        l.unlock();
        do atender_y_cerrar(t.fd, puerto, t.it);
        while (tomar_directa(&t));
        l.lock();
    }
}

// Hands a connection to a waiting thread, or to a new one when none is waiting for it.
void encargar(int fd, int puerto, std::list<Conexion>::iterator it) {
    std::unique_lock<std::mutex> l(trabajo_m);
    cola.push_back({fd, it});
    if (ociosos >= cola.size()) {
        l.unlock();
        trabajo_cv.notify_one();
        return;
    }
    try {
        std::thread(trabajador, puerto).detach();
        ++hilos;
    } catch (...) {
        cola.pop_back();
        throw;
    }
}

}  // namespace

void _servir(const std::vector<int>& escuchas, int puerto) {
    if (!_preparar_parada()) return;
    // Every connection waiting is taken after one wait, not one wait for each.
    bool de_una = true;
    for (int e : escuchas) de_una = _aceptar_sin_esperar(e) && de_una;
    const int lote = de_una ? LOTE_ACEPTAR : 1;
    // A connection comes to a thread with its request already there, so reading the head
    // rarely sleeps; one that sends nothing still comes after a second, and the head deadline
    // and the cut of the slowest reader then hold for it as for any other.
    for (int e : escuchas) _aceptar_con_datos(e, ESPERA_PRIMEROS_BYTES_S);
    std::vector<Escucha> propias;
    for (int e : escuchas) propias.push_back({e, _direccion_enlazada(e)});
    escuchas_directas = propias;
    con_directas = de_una;
    while (true) {
        std::size_t cual = 0;
        const Espera e = _esperar_conexion(escuchas, parada.lectura, -1, &cual);
        if (e == Espera::parada) break;
        if (e != Espera::conexion) continue;
        bool seguir = true;
        for (int i = 0; i < lote; ++i) {
            if (!esperar_sitio()) {
                seguir = false;
                break;
            }
            std::list<Conexion>::iterator it;
            const int fd = aceptar_en_sitio(propias[cual], &it);
            if (fd == ACEPTAR_SIN_RECURSOS) {
                // Out of descriptors: retrying at once would spin; wait for connections to end.
                seguir = !_esperar_lectura(parada.lectura, PAUSA_SIN_RECURSOS_MS);
                break;
            }
            if (fd < 0) break;  // none left waiting, the client left first, or no place free
            try {
                encargar(fd, puerto, it);
            } catch (...) {
                retirar(it);
                _cerrar(fd);
            }
        }
        if (!seguir) break;
    }
    con_directas = false;
}

bool _preparar_parada() { return _abrir_canal_parada(&parada); }

void _detener_servidor() { _avisar_parada(parada); }

}  // namespace velarix
