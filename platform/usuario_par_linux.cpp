// The peer's owner is read from the kernel's socket tables: TCP carries no credentials (those
// of SO_PEERCRED are for local sockets only), but on one machine both ends of a loopback
// connection are listed, each with the user that owns it. The kernel is asked for that one
// socket (sock_diag); where it offers no such interface, its text tables /proc/net/tcp and
// /proc/net/tcp6 are read instead, whose length grows with every connection of the machine.
#include "platform/usuario_par.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace velarix {

namespace {

// The engine's text helpers live above this layer, which must not include them: the kernel's
// tables write hexadecimal digits in either case, compared here on their own.
bool igual_sin_caso(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// The kernel writes each 32-bit word of an address as the number it is in memory.
std::string palabra(const unsigned char* b) {
    std::uint32_t v;
    std::memcpy(&v, b, 4);
    char t[9];
    std::snprintf(t, sizeof t, "%08X", v);
    return t;
}

std::string con_puerto(std::string direccion, std::uint16_t puerto_red) {
    char t[6];
    std::snprintf(t, sizeof t, ":%04X", ntohs(puerto_red));
    return direccion + t;
}

// The address in the form of /proc/net/tcp (IPv4) and in that of /proc/net/tcp6 (IPv6, an
// IPv4 address as its mapped form), "" where it has none.
struct FormasTabla {
    std::string v4, v6;
};

FormasTabla formas(const sockaddr_storage& s) {
    FormasTabla f;
    if (s.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(s);
        const auto* b = reinterpret_cast<const unsigned char*>(&a.sin_addr);
        f.v4 = con_puerto(palabra(b), a.sin_port);
        const unsigned char mapeada[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        f.v6 =
            con_puerto(palabra(mapeada) + palabra(mapeada + 4) + palabra(mapeada + 8) + palabra(b),
                       a.sin_port);
    } else if (s.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(s);
        const auto* b = reinterpret_cast<const unsigned char*>(&a.sin6_addr);
        f.v6 =
            con_puerto(palabra(b) + palabra(b + 4) + palabra(b + 8) + palabra(b + 12), a.sin6_port);
        if (IN6_IS_ADDR_V4MAPPED(&a.sin6_addr)) f.v4 = con_puerto(palabra(b + 12), a.sin6_port);
    }
    return f;
}

// Reads the table row by row and stops at the row sought.
std::optional<long> buscar_en(const char* ruta, const std::string& local,
                              const std::string& remoto) {
    if (local.empty() || remoto.empty()) return std::nullopt;
    std::ifstream f(ruta);
    std::string linea;
    while (std::getline(f, linea)) {
        auto r = _usuario_en_tabla_tcp(linea, local, remoto);
        if (r) return r;
    }
    return std::nullopt;
}

// What the kernel said about one socket.
enum class Respuesta { dueno, no_esta, sin_interfaz };

// One netlink socket per serving thread, opened at its first question and kept: opening and
// closing one for every connection cost more than the question itself. Each question carries
// its own number, so an answer that came too late for an earlier one is never taken for it.
struct CanalDiag {
    int fd = -1;
    std::uint32_t numero = 0;
    ~CanalDiag() { cerrar(); }
    void cerrar() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};
thread_local CanalDiag canal;

// The kernel's TCP states that matter here (include/net/tcp_states.h).
constexpr int TCP_TIME_WAIT_ = 6;
constexpr int TCP_LISTEN_ = 10;

// The answer to question numero, waiting up to 1 s; its length, or -1.
long recibir_respuesta(int s, std::uint32_t numero, char* b, std::size_t n) {
    while (true) {
        // The kernel answers while the question is being sent, so the answer is usually
        // there already and no wait is needed.
        long r = ::recv(s, b, n, MSG_DONTWAIT);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{s, POLLIN, 0};
            if (::poll(&p, 1, 1000) != 1) return -1;
            continue;
        }
        if (r < static_cast<long>(sizeof(nlmsghdr))) return -1;
        if (reinterpret_cast<const nlmsghdr*>(b)->nlmsg_seq == numero) return r;
    }
}

// Asks the kernel for the TCP socket whose local end is `suyo` and whose remote end is `mio`.
Respuesta por_sock_diag(const sockaddr_storage& suyo, const sockaddr_storage& mio, long* uid) {
    inet_diag_req_v2 pedido{};
    pedido.sdiag_protocol = IPPROTO_TCP;
    pedido.idiag_states = ~0u;
    pedido.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    pedido.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (suyo.ss_family == AF_INET && mio.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(suyo);
        const auto& b = reinterpret_cast<const sockaddr_in&>(mio);
        pedido.sdiag_family = AF_INET;
        pedido.id.idiag_sport = a.sin_port;
        pedido.id.idiag_dport = b.sin_port;
        std::memcpy(pedido.id.idiag_src, &a.sin_addr, 4);
        std::memcpy(pedido.id.idiag_dst, &b.sin_addr, 4);
    } else if (suyo.ss_family == AF_INET6 && mio.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(suyo);
        const auto& b = reinterpret_cast<const sockaddr_in6&>(mio);
        pedido.sdiag_family = AF_INET6;
        pedido.id.idiag_sport = a.sin6_port;
        pedido.id.idiag_dport = b.sin6_port;
        std::memcpy(pedido.id.idiag_src, &a.sin6_addr, 16);
        std::memcpy(pedido.id.idiag_dst, &b.sin6_addr, 16);
    } else {
        return Respuesta::sin_interfaz;
    }
    if (canal.fd < 0) canal.fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (canal.fd < 0) return Respuesta::sin_interfaz;
    struct {
        nlmsghdr cabeza;
        inet_diag_req_v2 cuerpo;
    } mensaje{};
    mensaje.cabeza.nlmsg_len = sizeof mensaje;
    mensaje.cabeza.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    mensaje.cabeza.nlmsg_flags = NLM_F_REQUEST;
    mensaje.cabeza.nlmsg_seq = ++canal.numero;
    mensaje.cuerpo = pedido;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(canal.fd, &mensaje, sizeof mensaje, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<long>(sizeof mensaje)) {
        canal.cerrar();
        return Respuesta::sin_interfaz;
    }
    alignas(nlmsghdr) char b[8192];
    const long n = recibir_respuesta(canal.fd, canal.numero, b, sizeof b);
    Respuesta r = Respuesta::sin_interfaz;
    const auto* h = reinterpret_cast<const nlmsghdr*>(b);
    if (n < 0 || static_cast<long>(h->nlmsg_len) > n) {
        // No whole answer in time: a new socket for the next question.
        canal.cerrar();
    } else if (h->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
               h->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        const auto* m = reinterpret_cast<const inet_diag_msg*>(NLMSG_DATA(h));
        *uid = static_cast<long>(m->idiag_uid);
        // A socket its process has let go of (closed, or in TIME_WAIT) has no file any more,
        // and the kernel then shows root as its owner; a listening socket (found on the
        // peer's address once the peer is gone) is no connection's end.
        r = m->idiag_state == TCP_TIME_WAIT_ || m->idiag_state == TCP_LISTEN_ || m->idiag_inode == 0
                ? Respuesta::no_esta
                : Respuesta::dueno;
    } else if (h->nlmsg_type == NLMSG_ERROR && h->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
        const auto* e = reinterpret_cast<const nlmsgerr*>(NLMSG_DATA(h));
        if (e->error == -ENOENT) r = Respuesta::no_esta;
    }
    return r;
}

}  // namespace

std::optional<long> _usuario_en_tabla_tcp(std::string_view tabla, std::string_view local,
                                          std::string_view remoto) {
    std::istringstream filas{std::string(tabla)};
    std::string fila;
    while (std::getline(filas, fila)) {
        // sl local remote st tx:rx tr:when retrnsmt uid timeout inode ...
        std::istringstream campos(fila);
        std::string sl, loc, rem, st, colas, temporizador, reintentos, uid, espera, inodo;
        if (!(campos >> sl >> loc >> rem >> st >> colas >> temporizador >> reintentos >> uid >>
              espera >> inodo))
            continue;
        // A socket in TIME_WAIT, or one its process has closed (inode 0), has no owner any more
        // (the table shows 0, root's id).
        if (st == "06" || inodo == "0" || !igual_sin_caso(loc, local) ||
            !igual_sin_caso(rem, remoto))
            continue;
        char* fin = nullptr;
        const long v = std::strtol(uid.c_str(), &fin, 10);
        if (fin == uid.c_str() || *fin != '\0' || v < 0) continue;
        return v;
    }
    return std::nullopt;
}

std::optional<long> _usuario_del_par(int fd, const ExtremosConexion& extremos) {
    if (extremos.local.largo == 0 || extremos.par.largo == 0) return std::nullopt;
    sockaddr_storage mio{}, suyo{};
    std::memcpy(&mio, extremos.local.bytes,
                std::min<std::size_t>(extremos.local.largo, sizeof mio));
    std::memcpy(&suyo, extremos.par.bytes, std::min<std::size_t>(extremos.par.largo, sizeof suyo));
    long uid = -1;
    std::optional<long> r;
    switch (por_sock_diag(suyo, mio, &uid)) {
        case Respuesta::dueno:
            r = uid;
            break;
        case Respuesta::no_esta:
            return std::nullopt;
        case Respuesta::sin_interfaz: {
            // The peer's own row: its address is local there, ours is remote.
            const FormasTabla yo = formas(mio), el = formas(suyo);
            r = buscar_en("/proc/net/tcp", el.v4, yo.v4);
            if (!r) r = buscar_en("/proc/net/tcp6", el.v6, yo.v6);
            break;
        }
    }
    // The socket found is the peer's only while this end is still connected after the
    // question: once this end is reset, its two addresses are free for a new connection of any
    // program, and a connected end keeps them from being taken.
    if (r && !_conectado(fd)) return std::nullopt;
    return r;
}

std::optional<long> _usuario_del_par(int fd) {
    ExtremosConexion e;
    if (!_extremos_de(fd, &e)) return std::nullopt;
    return _usuario_del_par(fd, e);
}

bool _es_el_usuario_propio(std::optional<long> dueno, long propio) {
    return dueno && *dueno == propio;
}

namespace {

long usuario_propio() {
    // The engine never changes its user, so it is asked once.
    static const long propio = static_cast<long>(::geteuid());
    return propio;
}

}  // namespace

bool _par_del_usuario_propio(int fd, const ExtremosConexion& extremos) {
    return _es_el_usuario_propio(_usuario_del_par(fd, extremos), usuario_propio());
}

bool _par_del_usuario_propio(int fd) {
    return _es_el_usuario_propio(_usuario_del_par(fd), usuario_propio());
}

}  // namespace velarix
