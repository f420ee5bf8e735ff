// Which user of this machine is at the other end of a loopback connection: any local program
// can connect to the engine, and one run by another user must not reach the engine's files.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace velarix {

// The id of the OS user that owns the peer's socket of the connected TCP socket fd; nothing
// when it cannot be read (the system does not say, or the peer is already gone).
std::optional<long> _usuario_del_par(int fd);

// Whether the peer of fd belongs to an OS user other than this process's (effective) user;
// false when the owner cannot be read, so that such a connection is served as before.
bool _par_de_otro_usuario(int fd);

// In a table of TCP sockets as Linux lists them (/proc/net/tcp, /proc/net/tcp6), the owner's
// id of the row whose local address is `local` and whose remote address is `remoto`, both in
// the table's own form ("0100007F:1F90"; letters in either case); nothing when no row has them.
std::optional<long> _usuario_en_tabla_tcp(std::string_view tabla, std::string_view local,
                                          std::string_view remoto);

}  // namespace velarix
