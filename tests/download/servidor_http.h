// A small HTTP/1.0 server on 127.0.0.1 for the link tests: fixed answers by path, one thread,
// stopped when the object goes.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace velarix::prueba {

// Answers HTTP requests on a loopback port from a table of canned responses, so that tests can
// meet normal, slow and silent servers. The constructor already binds and listens, so `url` works
// before `iniciar` starts the thread that runs `servir`. That thread takes one connection at a
// time and closes it after one answer. It reads `rutas` without a lock, so fill the table before
// `iniciar`; `peticiones` is atomic and can be read meanwhile.
struct RespuestaHttp {
    int estado = 200;
    std::string cabeceras;  // extra lines, each ending "\r\n"
    std::string cuerpo;
    int goteo_ms = 0;   // > 0: the body goes out one byte at a time, this far apart
    bool mudo = false;  // never answers (until the client or the server goes)
};

class ServidorHttp {
  public:
    std::map<std::string, RespuestaHttp> rutas;
    std::atomic<int> peticiones{0};

    ServidorHttp() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int uno = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
        // Port stays zero, so the kernel picks a free one; `getsockname` below reads it back for
        // `url`.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 16);
        socklen_t l = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &l);
        puerto_ = ntohs(a.sin_port);
    }
    void iniciar() {
        hilo_ = std::thread([this] { servir(); });
    }
    ~ServidorHttp() {
        // Set before the shutdown, so a drip or mute loop in progress ends at its next check and
        // the join can return.
        fin_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        if (hilo_.joinable()) hilo_.join();
    }
    std::string url(const std::string& ruta) const {
        return "http://127.0.0.1:" + std::to_string(puerto_) + ruta;
    }

  private:
    static constexpr int PLAZO_PETICION_S = 30;
    int fd_ = -1;
    int puerto_ = 0;
    std::atomic<bool> fin_{false};
    std::thread hilo_;

    void servir() {
        while (!fin_) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            // A client that never sends its request must not hold the server's thread, and so
            // the test's end, for good.
            const timeval espera{PLAZO_PETICION_S, 0};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
            std::string pet;
            char b[4096];
            while (pet.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::recv(c, b, sizeof b, 0);
                if (n <= 0) break;
                pet.append(b, static_cast<size_t>(n));
            }
            // Counted before the answer, so mute and unknown paths count too.
            ++peticiones;
            // "GET /a?x=1 HTTP/1.0" gives "/a?x=1": the query stays in the key. With no space,
            // `npos + 1` wraps to 0 and the whole text is kept.
            std::string ruta = pet.substr(pet.find(' ') + 1);
            ruta = ruta.substr(0, ruta.find(' '));
            auto it = rutas.find(ruta);
            RespuestaHttp r = it != rutas.end() ? it->second : RespuestaHttp{404, "", "no"};
            std::string s = "HTTP/1.0 " + std::to_string(r.estado) +
                            " X\r\nContent-Length: " + std::to_string(r.cuerpo.size()) + "\r\n" +
                            r.cabeceras + "\r\n" + r.cuerpo;
            size_t enviado = 0;
            while (enviado < s.size() && !fin_) {
                if (r.mudo) {
                    char x;
                    // An idle but open connection gives -1, not 0, so the wait goes on.
                    if (::recv(c, &x, 1, MSG_DONTWAIT) == 0) break;  // the client went
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    continue;
                }
                const size_t cabeza = s.size() - r.cuerpo.size();
                // When dripping, the head goes out whole and only the body is split: a 60-byte
                // head and 3-byte body take sends of 60, 1, 1 and 1.
                const size_t trozo = r.goteo_ms > 0 && enviado >= cabeza ? 1
                                     : r.goteo_ms > 0                    ? cabeza - enviado
                                                                         : s.size() - enviado;
                ssize_t n = ::send(c, s.data() + enviado, trozo, MSG_NOSIGNAL);
                if (n <= 0) break;
                enviado += static_cast<size_t>(n);
                if (r.goteo_ms > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(r.goteo_ms));
            }
            ::close(c);
        }
    }
};

}  // namespace velarix::prueba
