#include "platform/sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>

namespace velarix {

namespace {

bool direccion(const std::string& host, int puerto, sockaddr_in* a) {
    *a = {};
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<uint16_t>(puerto));
    return puerto > 0 && puerto < 65536 && ::inet_pton(AF_INET, host.c_str(), &a->sin_addr) == 1;
}

long restante_ms(std::chrono::steady_clock::time_point fin) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  fin - std::chrono::steady_clock::now())
                  .count();
    return ms < 0 ? 0 : ms;
}

}  // namespace

int _socket_enlazado(const std::string& host, int puerto, bool escuchar) {
    sockaddr_in a;
    if (!direccion(host, puerto, &a)) {
        errno = EINVAL;
        return -1;
    }
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    int uno = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (escuchar && ::listen(s, 128) != 0)) {
        int e = errno;
        ::close(s);
        errno = e;
        return -1;
    }
    return s;
}

bool _puerto_enlazable(const std::string& host, int puerto) {
    int s = _socket_enlazado(host, puerto, false);
    if (s < 0) return false;
    ::close(s);
    return true;
}

bool _post_vacio(const std::string& host, int puerto, const std::string& ruta, double segundos) {
    sockaddr_in a;
    if (!direccion(host, puerto, &a)) return false;
    auto fin = std::chrono::steady_clock::now() +
               std::chrono::milliseconds(static_cast<long>(segundos * 1000));
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return false;
    bool ok = false;
    do {
        if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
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
        ok = ::recv(s, b, sizeof b, 0) > 0;
    } while (false);
    ::close(s);
    return ok;
}

int _aceptar(int escucha) { return ::accept4(escucha, nullptr, nullptr, SOCK_CLOEXEC); }

int _socket_cliente(int familia, int tipo, int protocolo) {
    return ::socket(familia, tipo | SOCK_CLOEXEC, protocolo);
}

}  // namespace velarix
