// The loopback HTTP server: one thread per connection, one request per connection, HTTP/1.0
// replies, the connection closed after each.
#pragma once

namespace velarix {

// Serves on the listening socket escucha (bound to port puerto) until _detener_servidor.
void _servir(int escucha, int puerto);

// Makes what _detener_servidor needs; call it (after the console guard) before installing a
// handler that may call _detener_servidor.
bool _preparar_parada();

// Ends the serving loop; safe to call from a signal handler once _preparar_parada has run.
void _detener_servidor();

// Handles one accepted connection to the end and closes it (run on its own thread).
void _atender_conexion(int fd, int puerto);

}  // namespace velarix
