// Outgoing TCP connections of the mail client.
#pragma once
#include <string>

namespace velarix {

// The outcome of _conectar_tcp: a connected socket, or -1 and the failure's text.
struct ConexionTcp {
    int fd = -1;
    std::string error;
};

// Resolves host (getaddrinfo) and connects to the first address that answers within
// segundos_conexion. The socket is close-on-exec, blocking, and every later read or write on it
// gives up after segundos_lectura (EAGAIN). A resolver failure's text names getaddrinfo and
// carries its error number ("getaddrinfo failed: [Errno -2] Name or service not known"); a
// connection failure carries the system's text.
ConexionTcp _conectar_tcp(const std::string& host, int puerto, double segundos_conexion,
                          double segundos_lectura);

void _cerrar_socket(int fd);

}  // namespace velarix
