/*
 * Moves bytes over a non-blocking descriptor by trying the read or write first and polling only
 * after it reports that it would block. The deadline is fixed once on entry, on the steady clock,
 * so partial writes and interruptions do not extend it. On a blocking descriptor the system call
 * itself could wait past it.
 */
#include "platform/tuberias.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace velarix {

namespace {

using reloj = std::chrono::steady_clock;

reloj::time_point limite_de(double segundos) {
    return reloj::now() +
           std::chrono::duration_cast<reloj::duration>(std::chrono::duration<double>(segundos));
}

// Waits until fd is ready for `eventos` or the limit passes; false on time out or an error.
bool esperar(int fd, short eventos, reloj::time_point limite) {
    while (true) {
        const auto queda =
            std::chrono::duration_cast<std::chrono::milliseconds>(limite - reloj::now()).count();
        if (queda < 0) return false;
        pollfd p{fd, eventos, 0};
        // The cap keeps the count within poll's int; a longer wait goes round again, so 90 s polls
        // for 60000 ms and then for about 30000.
        const int r = ::poll(&p, 1, static_cast<int>(queda > 60000 ? 60000 : queda));
        if (r > 0) return true;  // ready, or hung up: the read or write itself tells
        if (r < 0 && errno != EINTR) return false;
    }
}

}  // namespace

bool _escribir_tuberia(int fd, std::string_view datos, double segundos) {
    const auto limite = limite_de(segundos);
    while (!datos.empty()) {
        const ssize_t n = ::write(fd, datos.data(), datos.size());
        if (n > 0) {
            datos.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!esperar(fd, POLLOUT, limite)) return false;
            continue;
        }
        // Bytes written before the failure are not taken back: the other end may hold a prefix of
        // datos.
        return false;
    }
    return true;
}

long _leer_tuberia(int fd, std::string& destino, double segundos) {
    const auto limite = limite_de(segundos);
    char bufer[65536];
    while (true) {
        // Tried before any look at the deadline, so bytes already waiting are returned even when
        // segundos is 0.
        const ssize_t n = ::read(fd, bufer, sizeof bufer);
        if (n > 0) {
            destino.append(bufer, static_cast<std::size_t>(n));
            return static_cast<long>(n);
        }
        if (n == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        if (!esperar(fd, POLLIN, limite)) return -1;
    }
}

void _cerrar_tuberia(int fd) {
    if (fd >= 0) ::close(fd);
}

}  // namespace velarix
