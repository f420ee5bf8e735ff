// Reading from a pipe in a test with a time limit, so that a stand-in that never writes fails the
// test instead of hanging it.
#pragma once
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

namespace velarix::prueba {

// The bytes of `fd` up to `fin` (not included), read one at a time so that nothing after it is
// taken; none when the limit passes or the other end closes first.
inline std::optional<std::string> leer_hasta(int fd, char fin, std::chrono::milliseconds plazo) {
    const auto limite = std::chrono::steady_clock::now() + plazo;
    std::string leido;
    while (true) {
        const auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(
            limite - std::chrono::steady_clock::now());
        if (queda.count() <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        const int listo = ::poll(&p, 1, static_cast<int>(queda.count()));
        if (listo < 0 && errno == EINTR) continue;
        if (listo < 0) return std::nullopt;
        if (listo == 0) continue;
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n == 1) {
            if (c == fin) return leido;
            leido += c;
        } else if (n == 0) {
            return std::nullopt;
        }
    }
}

}  // namespace velarix::prueba
