// Loopback TCP sockets of the engine. Every socket is close-on-exec (a browser started by the
// engine must not inherit the listening socket) and listening addresses are reusable at once
// (SO_REUSEADDR, never SO_REUSEPORT), so a new engine takes over a port an old one just left.
#pragma once
#include <string>

namespace velarix {

// A TCP socket bound to host:puerto, listening when escuchar; -1 with errno set on failure.
int _socket_enlazado(const std::string& host, int puerto, bool escuchar);

// Whether host:puerto can be bound now (the socket is closed again at once).
bool _puerto_enlazable(const std::string& host, int puerto);

// Sends "POST ruta" with an empty body to host:puerto and waits up to segundos for the first
// bytes of the answer, which are not read further. False on any failure or time-out.
bool _post_vacio(const std::string& host, int puerto, const std::string& ruta, double segundos);

// Accepts one connection on a listening socket, close-on-exec; -1 on failure.
int _aceptar(int escucha);

// A new unconnected socket, close-on-exec, for a client that checks where it connects first;
// -1 on failure.
int _socket_cliente(int familia, int tipo, int protocolo);

}  // namespace velarix
