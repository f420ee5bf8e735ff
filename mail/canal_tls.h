// A TLS client connection: implicit TLS to host:port, the server named by SNI, its chain
// checked against the system's roots plus VELARIX_CA_FILE and its certificate against host.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace velarix {

class CanalTls {
public:
    // Connects and completes the handshake; throws ErrorCorreo with the resolver's, the
    // system's or the TLS library's text. Nothing is sent before the server is verified.
    CanalTls(const std::string& host, int puerto, double segundos_conexion,
             double segundos_lectura);
    ~CanalTls();
    CanalTls(const CanalTls&) = delete;
    CanalTls& operator=(const CanalTls&) = delete;

    // Up to n bytes; 0 when the server closed the connection. Throws ErrorCorreo on a
    // failure or a read time-out.
    std::size_t leer(char* buf, std::size_t n);
    void escribir(std::string_view datos);
    void cerrar();

private:
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    int fd_ = -1;
};

}  // namespace velarix
