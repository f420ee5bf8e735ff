// Loopback TCP sockets of the engine. Every socket is close-on-exec (a browser started by the
// engine must not inherit the listening socket) and listening addresses are reusable at once
// (SO_REUSEADDR, never SO_REUSEPORT), so a new engine takes over a port an old one just left.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace velarix {

// A TCP socket bound to host:puerto (an IPv4 or IPv6 address; an IPv6 socket takes IPv6
// only), listening when escuchar; -1 with errno set on failure.
int _socket_enlazado(const std::string& host, int puerto, bool escuchar);

// Whether this machine has the address host, so that sockets can be bound on it.
bool _direccion_enlazable(const std::string& host);

// Whether host:puerto can be bound now (the socket is closed again at once).
bool _puerto_enlazable(const std::string& host, int puerto);

// Sends "POST ruta" with an empty body to host:puerto and waits up to segundos for the first
// bytes of the answer, which are not read further. False on any failure or time-out.
bool _post_vacio(const std::string& host, int puerto, const std::string& ruta, double segundos);

constexpr int ACEPTAR_FALLO = -1;
constexpr int ACEPTAR_SIN_RECURSOS = -2;

// The address of one end of a TCP connection (IPv4 or IPv6, with its port) in the system's own
// form; largo 0 when unknown.
struct DireccionSocket {
    alignas(8) unsigned char bytes[128] = {};
    unsigned largo = 0;
};

// The two ends of a connection: this process's (local) and the other program's (par).
struct ExtremosConexion {
    DireccionSocket local, par;
};

// The address a socket is bound to (a listening socket's, asked once); largo 0 on failure.
DireccionSocket _direccion_enlazada(int fd);

// Accepts one connection on a listening socket, close-on-exec. The descriptor, or one of
// ACEPTAR_FALLO (try again at once: the client left first, a signal) and ACEPTAR_SIN_RECURSOS
// (the process or the system is out of descriptors or memory: back off before trying again).
// The connection's two ends go in *extremos: the peer's as the accept itself gives it, and the
// local one as escucha_en, the address the listening socket is bound to, which every
// connection accepted on it has too (only when that is a wildcard address or unknown, which
// any of the machine's addresses may have answered, is the connection asked for it).
int _aceptar(int escucha, const DireccionSocket& escucha_en, ExtremosConexion* extremos);

// Both ends of a connected socket, asked of the system; false when it is not connected.
bool _extremos_de(int fd, ExtremosConexion* extremos);

// Whether fd is still a connected socket (neither reset nor never connected); a peer's
// ordinary close leaves it connected.
bool _conectado(int fd);

// Makes a listening socket's accept return at once (ACEPTAR_FALLO) when no connection waits, so
// that a server can take every waiting connection after one wait; false on failure.
bool _aceptar_sin_esperar(int escucha);

// Makes the system hand a connection on a listening socket over only once its first bytes have
// arrived, or once it has sent none for about `segundos` (it is then handed over as it is), so
// that a server's read of the request finds it there; false on failure.
bool _aceptar_con_datos(int escucha, int segundos);

// A new unconnected socket, close-on-exec, for a client that checks where it connects first;
// -1 on failure.
int _socket_cliente(int familia, int tipo, int protocolo);

// Waits up to ms milliseconds (-1: no limit) until fd has bytes to read or has been closed by
// its peer; false on time-out or error.
bool _esperar_lectura(int fd, int ms);

// Waits up to ms milliseconds (-1: no limit) for a connection on one of the listening sockets
// (its index in *cual) or a signal on the stop channel.
enum class Espera { conexion, parada, tiempo };
Espera _esperar_conexion(const std::vector<int>& escuchas, int parada, int ms, std::size_t* cual);

// Reads up to n bytes: the count, 0 when the peer has closed, -1 on error.
long _recibir(int fd, char* datos, std::size_t n);

// Reads up to n bytes that have already arrived, without waiting: as _recibir, or
// RECIBIR_NADA_AUN when nothing has arrived yet.
constexpr long RECIBIR_NADA_AUN = -2;
long _recibir_sin_esperar(int fd, char* datos, std::size_t n);

// Whether bytes the peer sent are waiting unread (or the connection is broken): closing then
// would reset the connection rather than end it.
bool _bytes_por_leer(int fd);

// Writes all n bytes, waiting up to ms milliseconds (-1: no limit) each time the peer stops
// taking them; false when the connection breaks or stays blocked that long.
bool _enviar_todo(int fd, const char* datos, std::size_t n, int ms);

// Ends the write side (the peer reads the end of the stream); reading still works.
void _cerrar_escritura(int fd);

// Ends both sides of a connection that another thread is serving: its waits and reads return
// at once. The descriptor stays open for that thread to close.
void _cortar(int fd);

// Closes a socket or a stop channel end.
void _cerrar(int fd);

// An address as "ip:port" ("[ip]:port" for IPv6), "?" when unknown.
std::string _texto_direccion(const DireccionSocket& d);

// A stop channel: one end to wait on (lectura) and one to signal (escritura), both
// close-on-exec; signalling is safe from a signal handler and never blocks.
struct CanalParada {
    int lectura = -1;
    int escritura = -1;
};
bool _abrir_canal_parada(CanalParada* c);
void _avisar_parada(const CanalParada& c);

}  // namespace velarix
