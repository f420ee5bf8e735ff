/*
 * Implements the engine's TCP sockets directly over the Linux calls, with plain descriptors that
 * the caller owns and must close. A server binds a listening socket, waits on it together with a
 * stop channel, accepts, and then reads and sends on the new descriptor. Addresses are parsed from
 * numeric text on the way in and kept as raw system bytes on the way out. The waits use poll, and
 * the functions share no state beyond the descriptors and structures passed to them.
 */
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>

namespace velarix {

namespace {

// host:puerto as an IPv4 or an IPv6 address ("127.0.0.1", "::1").
struct Direccion {
    // sockaddr_storage is large and aligned enough for both families; largo is the length of the
    // one in use, as bind and connect expect.
    sockaddr_storage a{};
    socklen_t largo = 0;
    int familia() const { return a.ss_family; }
    const sockaddr* ptr() const { return reinterpret_cast<const sockaddr*>(&a); }
};

// Parses numeric addresses only, IPv4 first and then IPv6; a name such as "localhost" gives false.
// Port 0 is accepted here, and to bind it means any free port.
bool direccion_con_cero(const std::string& host, int puerto, Direccion* d) {
    *d = {};
    if (puerto < 0 || puerto > 65535) return false;
    const auto p = htons(static_cast<uint16_t>(puerto));
    auto* v4 = reinterpret_cast<sockaddr_in*>(&d->a);
    if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = p;
        d->largo = sizeof(sockaddr_in);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&d->a);
    if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = p;
        d->largo = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

// The same parsing for callers that need a definite port, so 0 is refused.
bool direccion(const std::string& host, int puerto, Direccion* d) {
    return puerto > 0 && direccion_con_cero(host, puerto, d);
}

// Whether d is a wildcard address (or unknown), which any of the machine's addresses answers.
bool es_comodin(const DireccionSocket& d) {
    const auto* s = reinterpret_cast<const sockaddr*>(d.bytes);
    // An unknown address counts as a wildcard, so _aceptar asks the connection itself for its
    // local end.
    if (d.largo == 0) return true;
    if (s->sa_family == AF_INET)
        return reinterpret_cast<const sockaddr_in*>(s)->sin_addr.s_addr == htonl(INADDR_ANY);
    if (s->sa_family == AF_INET6)
        return IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6*>(s)->sin6_addr);
    return true;
}

// Milliseconds left until fin, never below 0: poll takes a negative time-out as no limit, so a
// deadline missed by 5 ms must not become -5.
long restante_ms(std::chrono::steady_clock::time_point fin) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  fin - std::chrono::steady_clock::now())
                  .count();
    return ms < 0 ? 0 : ms;
}

}  // namespace

int _socket_enlazado(const std::string& host, int puerto, bool escuchar) {
    Direccion a;
    // Parsing does not report its failures through errno, so it is set here to keep the function's
    // promise.
    if (!direccion(host, puerto, &a)) {
        errno = EINVAL;
        return -1;
    }
    int s = ::socket(a.familia(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    int uno = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    // Must be set before bind. Without it a socket on "::" could also claim the IPv4 side of the
    // port.
    if (a.familia() == AF_INET6) ::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &uno, sizeof uno);
    if (::bind(s, a.ptr(), a.largo) != 0 || (escuchar && ::listen(s, SOMAXCONN) != 0)) {
        // close may overwrite errno, so the cause of the failure is saved across it.
        int e = errno;
        ::close(s);
        errno = e;
        return -1;
    }
    return s;
}

bool _direccion_enlazable(const std::string& host) {
    Direccion a;
    // With port 0 the system picks a free port, so the result depends on the address and not on
    // whether some port is taken.
    if (!direccion_con_cero(host, 0, &a)) return false;
    const int s = ::socket(a.familia(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    const bool ok = ::bind(s, a.ptr(), a.largo) == 0;
    ::close(s);
    return ok;
}

bool _puerto_enlazable(const std::string& host, int puerto) {
    // Binds without listening. The answer holds only for this moment, as another process can take
    // the port once it is closed.
    int s = _socket_enlazado(host, puerto, false);
    if (s < 0) return false;
    ::close(s);
    return true;
}

bool _post_vacio(const std::string& host, int puerto, const std::string& ruta, double segundos) {
    Direccion a;
    if (!direccion(host, puerto, &a)) return false;
    // One deadline covers connecting, sending and waiting: with segundos at 2 and a connect that
    // takes 0.5 s, 1.5 s remain for the rest.
    auto fin = std::chrono::steady_clock::now() +
               std::chrono::milliseconds(static_cast<long>(segundos * 1000));
    int s = ::socket(a.familia(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return false;
    bool ok = false;
    // Runs once; each break leads to the close below with ok still false.
    do {
        if (::connect(s, a.ptr(), a.largo) != 0) {
            // A non-blocking connect normally reports EINPROGRESS. The socket turns writable when
            // the attempt ends, well or badly, and SO_ERROR tells which.
            if (errno != EINPROGRESS) break;
            pollfd p{s, POLLOUT, 0};
            if (::poll(&p, 1, static_cast<int>(restante_ms(fin))) != 1) break;
            int err = 0;
            socklen_t l = sizeof err;
            if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &l) != 0 || err != 0) break;
        }
        std::string pedido = "POST " + ruta + " HTTP/1.0\r\nHost: " + host + ":" +
                             std::to_string(puerto) + "\r\nContent-Length: 0\r\n\r\n";
        size_t enviado = 0;
        while (enviado < pedido.size()) {
            ssize_t n = ::send(s, pedido.data() + enviado, pedido.size() - enviado, MSG_NOSIGNAL);
            if (n > 0) {
                enviado += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{s, POLLOUT, 0};
                if (::poll(&p, 1, static_cast<int>(restante_ms(fin))) != 1) break;
                continue;
            }
            break;
        }
        if (enviado < pedido.size()) break;
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(restante_ms(fin))) != 1) break;
        char b[64];
        // One byte is enough, whatever status it belongs to; 0 means that the peer closed without
        // answering.
        ok = ::recv(s, b, sizeof b, 0) > 0;
    } while (false);
    ::close(s);
    return ok;
}

// The system writes addresses straight into bytes, so it must have room for any family.
static_assert(sizeof(DireccionSocket::bytes) >= sizeof(sockaddr_storage));

DireccionSocket _direccion_enlazada(int fd) {
    DireccionSocket d;
    socklen_t l = sizeof d.bytes;
    // l goes in as the room available and comes back as the length of the address.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(d.bytes), &l) == 0) d.largo = l;
    return d;
}

int _aceptar(int escucha, const DireccionSocket& escucha_en, ExtremosConexion* extremos) {
    *extremos = {};
    socklen_t l = sizeof extremos->par.bytes;
    // accept4 sets close-on-exec in the same step, leaving no gap in which another thread could
    // start a child that inherits the descriptor. On Linux the new socket does not take over
    // O_NONBLOCK from the listening one.
    const int fd =
        ::accept4(escucha, reinterpret_cast<sockaddr*>(extremos->par.bytes), &l, SOCK_CLOEXEC);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            return ACEPTAR_SIN_RECURSOS;
        return ACEPTAR_FALLO;
    }
    extremos->par.largo = l;
    extremos->local = es_comodin(escucha_en) ? _direccion_enlazada(fd) : escucha_en;
    return fd;
}

bool _extremos_de(int fd, ExtremosConexion* extremos) {
    *extremos = {};
    socklen_t l = sizeof extremos->par.bytes;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(extremos->par.bytes), &l) != 0) return false;
    extremos->par.largo = l;
    extremos->local = _direccion_enlazada(fd);
    return extremos->local.largo > 0;
}

bool _conectado(int fd) {
    sockaddr_storage a{};
    socklen_t l = sizeof a;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &l) == 0;
}

bool _aceptar_sin_esperar(int escucha) {
    // F_SETFL replaces the whole set of flags, so the current ones are read first and kept.
    const int f = ::fcntl(escucha, F_GETFL);
    return f >= 0 && ::fcntl(escucha, F_SETFL, f | O_NONBLOCK) == 0;
}

bool _aceptar_con_datos(int escucha, int segundos) {
    return ::setsockopt(escucha, IPPROTO_TCP, TCP_DEFER_ACCEPT, &segundos, sizeof segundos) == 0;
}

bool _esperar_lectura(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (true) {
        // The time left is worked out again on each pass, so signals do not prolong the wait. With
        // a negative ms, fin is not used.
        int r = ::poll(&p, 1, ms < 0 ? -1 : static_cast<int>(restante_ms(fin)));
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

Espera _esperar_conexion(const std::vector<int>& escuchas, int parada, int ms, std::size_t* cual) {
    std::vector<pollfd> p;
    // The stop channel takes index 0 and the listening sockets follow, so p[i] belongs to
    // escuchas[i - 1].
    p.push_back({parada, POLLIN, 0});
    for (int e : escuchas) p.push_back({e, POLLIN, 0});
    while (true) {
        int r = ::poll(p.data(), p.size(), ms);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Espera::parada;  // the descriptors themselves are broken
        // Tested before the sockets, so a stop wins over waiting connections. Its byte is not read
        // here, so the channel stays signalled for later calls.
        if (p[0].revents) return Espera::parada;
        // When several sockets are ready the first in the list is reported; the others remain
        // ready for the next call.
        for (std::size_t i = 1; i < p.size(); ++i)
            if (p[i].revents) {
                if (cual) *cual = i - 1;
                return Espera::conexion;
            }
        return Espera::tiempo;
    }
}

long _recibir(int fd, char* datos, std::size_t n) {
    while (true) {
        ssize_t r = ::recv(fd, datos, n, 0);
        if (r < 0 && errno == EINTR) continue;
        return r < 0 ? -1 : static_cast<long>(r);
    }
}

long _recibir_sin_esperar(int fd, char* datos, std::size_t n) {
    while (true) {
        ssize_t r = ::recv(fd, datos, n, MSG_DONTWAIT);
        if (r < 0 && errno == EINTR) continue;
        // Must come before the general error case, or a quiet connection would look like a broken
        // one.
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return RECIBIR_NADA_AUN;
        return r < 0 ? -1 : static_cast<long>(r);
    }
}

bool _bytes_por_leer(int fd) {
    char b;
    while (true) {
        // MSG_PEEK leaves the byte in the queue for a later read.
        ssize_t r = ::recv(fd, &b, 1, MSG_PEEK | MSG_DONTWAIT);
        if (r < 0 && errno == EINTR) continue;
        // An orderly close gives r equal to 0 and so false, since nothing is waiting. Errors other
        // than "would block" count as true.
        return r > 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
}

bool _enviar_todo(int fd, const char* datos, std::size_t n, int ms) {
    std::size_t hecho = 0;
    while (hecho < n) {
        // MSG_DONTWAIT keeps send from blocking even on a blocking socket, so that the poll below
        // controls the wait. A send may take only part: with n at 10 and 4 bytes taken, the next
        // pass offers the last 6.
        ssize_t r = ::send(fd, datos + hecho, n - hecho, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0) {
            hecho += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            int e;
            do e = ::poll(&p, 1, ms);
            while (e < 0 && errno == EINTR);
            // A time-out gives 0. A broken connection can also wake poll, so its flags are checked
            // before sending again.
            if (e <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
            continue;
        }
        return false;
    }
    return true;
}

void _cerrar_escritura(int fd) { ::shutdown(fd, SHUT_WR); }

// shutdown keeps the descriptor number in use; closing it here would let the system give the same
// number to a new socket while the other thread still uses it.
void _cortar(int fd) { ::shutdown(fd, SHUT_RDWR); }

void _cerrar(int fd) {
    // Ends that were never opened hold -1 and are skipped.
    if (fd >= 0) ::close(fd);
}

std::string _texto_direccion(const DireccionSocket& d) {
    if (d.largo == 0) return "?";
    sockaddr_storage a{};
    // Copied into properly typed storage, and never more than that storage holds.
    std::memcpy(&a, d.bytes, std::min<std::size_t>(d.largo, sizeof a));
    char ip[INET6_ADDRSTRLEN];
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        if (!::inet_ntop(AF_INET, &v4.sin_addr, ip, sizeof ip)) return "?";
        return std::string(ip) + ":" + std::to_string(ntohs(v4.sin_port));
    }
    if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        if (!::inet_ntop(AF_INET6, &v6.sin6_addr, ip, sizeof ip)) return "?";
        // The brackets set the port apart from the colons of the address: "[::1]:80".
        return "[" + std::string(ip) + "]:" + std::to_string(ntohs(v6.sin6_port));
    }
    return "?";
}

bool _abrir_canal_parada(CanalParada* c) {
    // A channel that is already open is kept, so repeated calls do not leak descriptors.
    if (c->lectura >= 0) return true;
    int t[2];
    // Both ends are non-blocking, so a write to a full pipe returns at once.
    if (::pipe2(t, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    c->lectura = t[0];
    c->escritura = t[1];
    return true;
}

void _avisar_parada(const CanalParada& c) {
    if (c.escritura < 0) return;
    char b = 1;
    // The result can be ignored when the pipe is full: it then already holds bytes that wake the
    // waiter.
    [[maybe_unused]] ssize_t n = ::write(c.escritura, &b, 1);
}

int _socket_cliente(int familia, int tipo, int protocolo) {
    // Close-on-exec is part of the creation itself, so no child started by another thread can
    // inherit the socket in between.
    return ::socket(familia, tipo | SOCK_CLOEXEC, protocolo);
}

}  // namespace velarix
