// The loopback HTTP server: kept threads serve the connections, one request per connection,
// HTTP/1.0 replies, the connection closed after each.
#pragma once
#include <vector>

namespace velarix {

// Serves on the listening sockets escuchas (each bound to port puerto, on one loopback
// address) until _detener_servidor.
void _servir(const std::vector<int>& escuchas, int puerto);

// Makes what _detener_servidor needs; call it (after the console guard) before installing a
// handler that may call _detener_servidor.
bool _preparar_parada();

// Ends the serving loop; safe to call from a signal handler once _preparar_parada has run.
void _detener_servidor();

}  // namespace velarix
