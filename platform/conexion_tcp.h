// Outgoing TCP connections of the mail client.
#pragma once
#include <functional>
#include <string>

namespace velarix {

// The outcome of _conectar_tcp: a connected socket, or -1 and the failure's text.
struct ConexionTcp {
    int fd = -1;
    std::string error;
    bool cortado = false;
};

// Resolves host (getaddrinfo) and connects to the first address that answers within
// segundos_conexion. The socket is close-on-exec, blocking, and every later read or write on it
// gives up after segundos_lectura (EAGAIN). A resolver failure's text names getaddrinfo and
// carries its error number ("getaddrinfo failed: [Errno -2] Name or service not known"); a
// connection failure carries the system's text. While it waits for an address to answer it
// asks `cortar` every fifth of a second and gives up when it says so (`cortado` then true).
ConexionTcp _conectar_tcp(const std::string& host, int puerto, double segundos_conexion,
                          double segundos_lectura, const std::function<bool()>& cortar = {});

void _cerrar_socket(int fd);

// Puts a connected socket in non-blocking mode: a read or a write with nothing to do returns
// at once (EAGAIN), so the caller can watch its own time limits between tries.
void _socket_sin_bloqueo(int fd);

// Waits at most ms milliseconds until fd can be read (or written, with `escribir`).
void _esperar_socket(int fd, bool escribir, int ms);

}  // namespace velarix
