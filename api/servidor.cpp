// Sockets and HTTP parsing. Boost.Beast parses the request head; the body and the reply are
// read and written here, so that the origin rule runs before any body byte is read and the
// reply carries exactly the headers the route names.
#include "api/servidor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>

#include "api/manejador.h"
#include "api/rutas_post.h"
#include "platform/sockets.h"

namespace velarix {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;

constexpr int ESPERA_LECTURA_MS = 60000;  // a client silent this long is dropped
constexpr int ESPERA_DRENAJE_MS = 1000;   // reading what a client still sends after its reply
constexpr size_t LIMITE_CABECERA = 1 << 20;

int tubo_parada[2] = {-1, -1};

bool esperar_lectura(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    while (true) {
        int r = ::poll(&p, 1, ms);
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

// The connection as a blocking stream with a silence time-out, for Beast's reader.
struct Flujo {
    int fd;

    template <class Buffers>
    size_t read_some(const Buffers& buffers, beast::error_code& ec) {
        ec = {};
        for (auto it = asio::buffer_sequence_begin(buffers);
             it != asio::buffer_sequence_end(buffers); ++it) {
            asio::mutable_buffer b = *it;
            if (b.size() == 0) continue;
            if (!esperar_lectura(fd, ESPERA_LECTURA_MS)) {
                ec = asio::error::timed_out;
                return 0;
            }
            while (true) {
                ssize_t n = ::recv(fd, b.data(), b.size(), 0);
                if (n > 0) return static_cast<size_t>(n);
                if (n == 0) {
                    ec = asio::error::eof;
                    return 0;
                }
                if (errno == EINTR) continue;
                ec = beast::error_code(errno, boost::system::system_category());
                return 0;
            }
        }
        return 0;
    }

    template <class Buffers>
    size_t read_some(const Buffers& buffers) {
        beast::error_code ec;
        size_t n = read_some(buffers, ec);
        if (ec) throw boost::system::system_error(ec);
        return n;
    }
};

bool escribir_todo(int fd, const std::string& datos) {
    size_t hecho = 0;
    while (hecho < datos.size()) {
        ssize_t n = ::send(fd, datos.data() + hecho, datos.size() - hecho, MSG_NOSIGNAL);
        if (n > 0) {
            hecho += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// Up to n more bytes: first what the parser already buffered, then from the connection. A
// peer that closes early leaves the bytes received; a silent one ends the request (false).
bool leer_cuerpo(int fd, beast::flat_buffer& buf, unsigned long long n, std::string* cuerpo) {
    cuerpo->clear();
    const size_t ya = std::min<size_t>(buf.size(), n);
    cuerpo->append(static_cast<const char*>(buf.data().data()), ya);
    buf.consume(ya);
    // Memory grows with the bytes that arrive, not with the length a client declares.
    std::vector<char> trozo(1 << 16);
    size_t hecho = ya;
    while (hecho < n) {
        if (!esperar_lectura(fd, ESPERA_LECTURA_MS)) return false;
        const size_t pedir = std::min<unsigned long long>(n - hecho, trozo.size());
        ssize_t r = ::recv(fd, trozo.data(), pedir, 0);
        if (r > 0) {
            cuerpo->append(trozo.data(), static_cast<size_t>(r));
            hecho += static_cast<size_t>(r);
        } else if (r == 0 || errno != EINTR) {
            break;
        }
    }
    return true;
}

// Closes after the reply: the write side first, then whatever the client still sends is read
// for a moment, so that unread request bytes do not reset the connection before the client
// has the reply.
void cerrar_con_cortesia(int fd) {
    ::shutdown(fd, SHUT_WR);
    char b[4096];
    size_t total = 0;
    while (total < (1u << 20) && esperar_lectura(fd, ESPERA_DRENAJE_MS)) {
        ssize_t n = ::recv(fd, b, sizeof b, 0);
        if (n <= 0) break;
        total += static_cast<size_t>(n);
    }
    ::close(fd);
}

void responder(int fd, const Respuesta& r, bool con_cuerpo) {
    if (r.sin_respuesta) {
        ::close(fd);
        return;
    }
    const bool escrito = escribir_todo(fd, _texto_respuesta(r, std::time(nullptr), con_cuerpo));
    if (escrito && r.despues) r.despues();
    cerrar_con_cortesia(fd);
}

// The one line the engine writes about a failed request (discarded without a console).
void informar_fallo(int fd, const char* que) {
    sockaddr_in a{};
    socklen_t l = sizeof a;
    char ip[INET_ADDRSTRLEN] = "?";
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &l) == 0)
        ::inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    std::fprintf(stderr, "Velarix: fallo al atender a %s:%d: %s\n", ip, ntohs(a.sin_port), que);
}

}  // namespace

void _atender_conexion(int fd, int puerto) {
    try {
        Flujo flujo{fd};
        beast::flat_buffer buf;
        http::request_parser<http::empty_body> parser;
        parser.header_limit(LIMITE_CABECERA);
        parser.body_limit(CUERPO_MAXIMO);  // a larger declared body is refused unread
        parser.eager(false);
        beast::error_code ec;
        http::read_header(flujo, buf, parser, ec);
        if (ec) {
            // Nothing sent, a silent client or a length that is no whole number: no reply.
            if (ec == http::error::end_of_stream || ec == http::error::partial_message ||
                ec == asio::error::eof || ec == asio::error::timed_out ||
                ec == http::error::bad_content_length || ec == http::error::body_limit ||
                ec.category() == boost::system::system_category()) {
                ::close(fd);
            } else {
                responder(fd, _error_estandar(400, "Petición mal formada"), true);
            }
            return;
        }
        const auto& h = parser.get();
        std::vector<std::pair<std::string, std::string>> cabeceras;
        for (const auto& campo : h)
            cabeceras.emplace_back(std::string(campo.name_string()), std::string(campo.value()));
        Peticion p = _peticion(std::string(h.method_string()), std::string(h.target()),
                               std::move(cabeceras));

        const auto largo = parser.content_length();
        const bool con_largo = largo.has_value() && !parser.chunked();
        if (con_largo && *largo > CUERPO_MAXIMO) {
            ::close(fd);
            return;
        }
        bool cuerpo_leido = false, cuerpo_completo = true;
        std::string cuerpo;
        auto leer = [&]() -> std::string {
            if (!cuerpo_leido) {
                cuerpo_leido = true;
                if (con_largo && *largo > 0)
                    cuerpo_completo = leer_cuerpo(fd, buf, *largo, &cuerpo);
            }
            return cuerpo;
        };
        p.leer_cuerpo = leer;

        std::optional<Respuesta> r = _responder_cabeceras(p, puerto);
        if (!r) {
            leer();
            if (!cuerpo_completo) {
                ::close(fd);
                return;
            }
            r = do_POST(p, cuerpo);
        }
        responder(fd, *r, p.metodo != "HEAD");
    } catch (const std::exception& e) {
        // A route's unhandled failure ends its request without a reply; the server goes on.
        informar_fallo(fd, e.what());
        ::close(fd);
    } catch (...) {
        informar_fallo(fd, "error desconocido");
        ::close(fd);
    }
}

void _servir(int escucha, int puerto) {
    if (!_preparar_parada()) return;
    while (true) {
        pollfd p[2] = {{escucha, POLLIN, 0}, {tubo_parada[0], POLLIN, 0}};
        int r = ::poll(p, 2, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        int fd = _aceptar(escucha);
        if (fd < 0) continue;
        try {
            std::thread(_atender_conexion, fd, puerto).detach();
        } catch (...) {
            ::close(fd);
        }
    }
}

bool _preparar_parada() {
    return tubo_parada[0] >= 0 || ::pipe2(tubo_parada, O_CLOEXEC | O_NONBLOCK) == 0;
}

void _detener_servidor() {
    if (tubo_parada[1] >= 0) {
        char c = 1;
        [[maybe_unused]] ssize_t n = ::write(tubo_parada[1], &c, 1);
    }
}

}  // namespace velarix
