// The engine's IMAP client: implicit TLS (port 993), LOGIN, and the ConexionCorreo operations.
#pragma once
#include <memory>
#include <string>

#include "mail/conexion_correo.h"

namespace velarix {

// Google's IMAP server, the host when an account names none.
extern const char* const HOST_IMAP_GOOGLE;

// Logs "Conectando a {host} como {usuario}...", connects to host:port over TLS (the server's
// certificate must chain to the system's roots or VELARIX_CA_FILE and be valid for host), reads
// an OK greeting and logs in; logs "✓ Autenticado correctamente" and returns the connection,
// authenticated and with no mailbox selected. port: decimal text, "" or "0" for 993.
// Throws ErrorCorreo on every failure (texts as the download worker's hints expect), without
// a log line of its own. One attempt; usuario, password holding CR, LF or NUL are refused
// before any connection.
std::unique_ptr<ConexionCorreo> conectar_imap(const std::string& usuario,
                                              const std::string& password,
                                              const std::string& host = HOST_IMAP_GOOGLE,
                                              const std::string& port = "993");

// Time limits of one connection, in seconds: each wait for the server (connecting, each read
// or write) and each whole exchange (connecting through login, then each command with its
// replies). A healthy server answers within seconds, but a search over a large mailbox may be
// silent for a while; a message of tens of megabytes on a slow line takes minutes. Past these
// the server is taken as gone. Tests shorten them: VELARIX_ESPERA_IMAP, VELARIX_PLAZO_IMAP.
struct PlazosImap {
    double espera = 60;
    double plazo = 600;
    static PlazosImap de_entorno();
};

std::unique_ptr<ConexionCorreo> conectar_imap(const std::string& usuario,
                                              const std::string& password, const std::string& host,
                                              const std::string& port, const PlazosImap& plazos);

// The port of an account: the decimal text, 993 when it is empty or zero. Throws ErrorCorreo
// ("invalid port number: '...'") for anything else.
int _puerto_imap(const std::string& port);

}  // namespace velarix
