/*
 * Opens TCP connections by trying each resolved address in turn until one accepts, the time runs
 * out on all of them or the caller cancels. Each attempt runs in non-blocking mode so that it can
 * be timed and interrupted, and the socket returns to blocking mode with read and write limits
 * before it is handed over. The caller then owns the descriptor and closes it.
 */
#include "platform/conexion_tcp.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace velarix {

namespace {

// Splits seconds into whole seconds and microseconds: 2.5 becomes 2 and 500000. Zero gives an
// all-zero timeval, which the socket options take as no limit.
timeval tiempo(double s) {
    timeval t{};
    t.tv_sec = static_cast<long>(s);
    t.tv_usec = static_cast<long>((s - static_cast<double>(t.tv_sec)) * 1e6);
    return t;
}

constexpr int TRAMO_MS = 200;

// Connects s to a within ms milliseconds; 0, the errno of the failure, or ECANCELED when
// cortar said so.
int conectar_con_plazo(int s, const addrinfo* a, int ms, const std::function<bool()>& cortar) {
    int fl = ::fcntl(s, F_GETFL, 0);
    ::fcntl(s, F_SETFL, fl | O_NONBLOCK);
    int err = 0;
    if (::connect(s, a->ai_addr, a->ai_addrlen) != 0) {
        if (errno != EINPROGRESS) return errno;
        pollfd p{s, POLLOUT, 0};
        int r = 0;
        // With ms at 500 the waits are 200, 200 and 100, and cortar is asked after each one that
        // ends with no answer.
        for (int quedan = ms; quedan > 0;) {
            const int tramo = quedan < TRAMO_MS ? quedan : TRAMO_MS;
            do r = ::poll(&p, 1, tramo);
            while (r < 0 && errno == EINTR);
            if (r != 0) break;
            if (cortar && cortar()) return ECANCELED;
            quedan -= tramo;
        }
        if (r == 0) return ETIMEDOUT;
        if (r < 0) return errno;
        socklen_t l = sizeof err;
        // Poll also wakes for a refused connection, so SO_ERROR tells whether it really succeeded.
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &l) != 0) return errno;
        if (err != 0) return err;
    }
    ::fcntl(s, F_SETFL, fl);
    // Only success restores the blocking flags; after a failure the caller closes the socket.
    return 0;
}

}  // namespace

ConexionTcp _conectar_tcp(const std::string& host, int puerto, double segundos_conexion,
                          double segundos_lectura, const std::function<bool()>& cortar) {
    ConexionTcp r;
    addrinfo pista{};
    pista.ai_family = AF_UNSPEC;
    pista.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    int g = ::getaddrinfo(host.c_str(), std::to_string(puerto).c_str(), &pista, &lista);
    if (g != 0) {
        r.error = "getaddrinfo failed: [Errno " + std::to_string(g) + "] " + ::gai_strerror(g);
        return r;
    }
    // Reported only if the list yields no attempt; otherwise the last address's error replaces it.
    int ultimo = ECONNREFUSED;
    for (const addrinfo* a = lista; a; a = a->ai_next) {
        int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) {
            ultimo = errno;
            continue;
        }
        // The limit applies per address: two silent ones at 10 seconds each can take 20.
        ultimo = conectar_con_plazo(s, a, static_cast<int>(segundos_conexion * 1000), cortar);
        if (ultimo == 0) {
            timeval t = tiempo(segundos_lectura);
            ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
            ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
            r.fd = s;
            break;
        }
        ::close(s);
        if (ultimo == ECANCELED) {
            r.cortado = true;
            break;
        }
    }
    ::freeaddrinfo(lista);
    if (r.fd < 0) r.error = "[Errno " + std::to_string(ultimo) + "] " + std::strerror(ultimo);
    return r;
}

void _cerrar_socket(int fd) {
    if (fd >= 0) ::close(fd);
}

void _socket_sin_bloqueo(int fd) {
    const int fl = ::fcntl(fd, F_GETFL, 0);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl | O_NONBLOCK);
}

// Returns nothing on purpose: ready, timed out or failed look alike, so the caller finds out by
// trying its read or write again.
void _esperar_socket(int fd, bool escribir, int ms) {
    pollfd p{fd, static_cast<short>(escribir ? POLLOUT : POLLIN), 0};
    int r;
    do r = ::poll(&p, 1, ms);
    while (r < 0 && errno == EINTR);
}

}  // namespace velarix
