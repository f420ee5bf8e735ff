// Which user of this machine is at the other end of a loopback connection: any local program
// can connect to the engine, and one run by another user must not reach the engine's files.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/sockets.h"

namespace velarix {

// The id of the OS user that owns the peer's socket of the connected TCP socket fd, whose two
// ends are extremos (as its accept gave them); nothing when it cannot be established (the
// system does not say, the peer is already gone or reset, or its process has closed it) or
// when fd is no longer connected once the kernel has answered (the socket found with the two
// addresses may then be another connection's).
std::optional<long> _usuario_del_par(int fd, const ExtremosConexion& extremos);

// The same for the connected TCP socket fd, whose ends are asked of the system first.
std::optional<long> _usuario_del_par(int fd);

// Whether a peer whose owner is dueno may be served by a process of user propio: only when its
// owner is known and is that user. A peer that hides its owner (by resetting its connection
// before it is asked about) is refused like a stranger.
bool _es_el_usuario_propio(std::optional<long> dueno, long propio);

// Whether the peer of the connection whose ends are extremos (or of the connected socket fd)
// is known to belong to this process's (effective) user.
bool _par_del_usuario_propio(int fd, const ExtremosConexion& extremos);
bool _par_del_usuario_propio(int fd);

// In a table of TCP sockets as Linux lists them (/proc/net/tcp, /proc/net/tcp6), the owner's
// id of the row whose local address is `local` and whose remote address is `remoto`, both in
// the table's own form ("0100007F:1F90"; letters in either case); nothing when no row has them
// or the row's socket has no owner any more (TIME_WAIT, or closed by its process).
std::optional<long> _usuario_en_tabla_tcp(std::string_view tabla, std::string_view local,
                                          std::string_view remoto);

}  // namespace velarix
