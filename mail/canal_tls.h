// A TLS client connection: implicit TLS to host:port, the server named by SNI, its chain
// checked against the system's roots plus VELARIX_CA_FILE and its certificate against host.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace velarix {

class CanalTls {
  public:
    // Cuts a wait short: asked every fifth of a second while the channel waits.
    using Cortar = std::function<bool()>;

    // Connects and completes the handshake within `plazo` seconds, each wait for the server at
    // most `espera` seconds; throws ErrorCorreo with the resolver's, the system's or the TLS
    // library's text, or one naming the server and the time it did not answer in, and
    // ErrorDetenido when `cortar` says so. Nothing is sent before the server is verified.
    CanalTls(const std::string& host, int puerto, double espera, double plazo, Cortar cortar = {});
    ~CanalTls();
    CanalTls(const CanalTls&) = delete;
    CanalTls& operator=(const CanalTls&) = delete;

    // The exchange that starts now must end within `plazo` seconds (the reads and writes
    // until the next call fail past it).
    void nuevo_plazo(double plazo);

    // Up to n bytes; 0 when the server closed the connection. Throws ErrorCorreo on a
    // failure, a wait longer than `espera` or the exchange's time-out, ErrorDetenido when cut.
    std::size_t leer(char* buf, std::size_t n);
    void escribir(std::string_view datos);
    void cerrar();

  private:
    using Reloj = std::chrono::steady_clock;
    // Between two tries of a read or a write: throws when the wait begun at `desde` is over,
    // the exchange is past its time-out or the wait is cut.
    void vigilar(Reloj::time_point desde);
    // vigilar, then a short wait until the socket is ready for what TLS asked for (the call
    // that returned r wants to read, or to write).
    void esperar(int r, Reloj::time_point desde);

    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    int fd_ = -1;
    std::string servidor_;  // host:port, as the time-out texts name it
    double espera_, plazo_;
    Reloj::time_point fin_;
    Cortar cortar_;
};

}  // namespace velarix
