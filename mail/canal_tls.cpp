/*
 * Runs TLS over a non-blocking socket while giving callers blocking reads and writes. The
 * handshake, leer and escribir share one pattern: try the OpenSSL call, and when it only lacks
 * socket readiness, go through esperar, which checks the stop request and both time limits before
 * a short wait, then try again. fin_ bounds the whole exchange and is reset by nuevo_plazo;
 * espera_ bounds a single wait. Failures leave as ErrorCorreo or ErrorDetenido.
 */
#include "mail/canal_tls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "mail/conexion_correo.h"
#include "mail/detencion.h"
#include "platform/carpetas.h"
#include "platform/conexion_tcp.h"
#include "platform/direcciones_ip.h"

namespace velarix {

namespace {

std::string error_openssl(const char* que) {
    std::string t = que;
    unsigned long e = ERR_get_error();
    if (e) {
        char b[256];
        ERR_error_string_n(e, b, sizeof b);
        t += std::string(": ") + b;
    }
    // The OpenSSL queue is per thread, and leftovers would make a later SSL_get_error misjudge its
    // own call.
    ERR_clear_error();
    return t;
}

// The longest wait on the socket between two looks at the time limits and the stop request.
constexpr int TRAMO_MS = 200;
constexpr const char* TEXTO_DETENIDO = "detenido por el usuario";

// Whether a TLS call that returned r only ran into the socket's slice and is to be tried again.
bool reintentar(SSL* ssl, int r, int e = -1) {
    if (e < 0) e = SSL_get_error(ssl, r);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return true;
    // errno can be used here because the callers zero it before each TLS call, so an old EAGAIN
    // cannot pass for this one.
    return e == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 &&
           (errno == EAGAIN || errno == EWOULDBLOCK);
}

// With an empty OpenSSL queue, errno tells the cause, and zero there means the peer hung up;
// otherwise the queue's own text is used.
std::string error_es(const char* que, SSL* ssl, int r) {
    int e = SSL_get_error(ssl, r);
    if (e == SSL_ERROR_ZERO_RETURN) return std::string(que) + ": connection closed by the server";
    if (e == SSL_ERROR_SYSCALL) {
        if (ERR_peek_error() == 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return std::string(que) + ": timed out";
            if (errno == 0) return std::string(que) + ": connection closed by the server";
            return std::string(que) + ": [Errno " + std::to_string(errno) + "] " +
                   std::strerror(errno);
        }
    }
    return error_openssl(que);
}

}  // namespace

// fin_ is set before connecting, so the TCP connection and the handshake draw on the same plazo.
CanalTls::CanalTls(const std::string& host, int puerto, double espera, double plazo, Cortar cortar)
    : servidor_(host + ":" + std::to_string(puerto)),
      espera_(espera),
      plazo_(plazo),
      fin_(Reloj::now() + _duracion(plazo)),
      cortar_(std::move(cortar)) {
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_) throw ErrorCorreo(error_openssl("TLS"));
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(ctx_);
    std::string ca = _variable_entorno("VELARIX_CA_FILE");
    if (!ca.empty() && SSL_CTX_load_verify_locations(ctx_, ca.c_str(), nullptr) != 1) {
        std::string t = error_openssl("TLS: cannot load VELARIX_CA_FILE");
        SSL_CTX_free(ctx_);
        throw ErrorCorreo(t);
    }
    ConexionTcp c = _conectar_tcp(host, puerto, std::min(espera, plazo), espera, cortar_);
    if (c.fd < 0) {
        SSL_CTX_free(ctx_);
        ctx_ = nullptr;
        if (c.cortado) throw ErrorDetenido(TEXTO_DETENIDO);
        throw ErrorCorreo(c.error);
    }
    fd_ = c.fd;
    // Every TLS call then comes back as soon as the socket has nothing more, so a server that
    // trickles bytes cannot keep the channel from its time limits.
    _socket_sin_bloqueo(fd_);
    ssl_ = SSL_new(ctx_);
    X509_VERIFY_PARAM* vp = SSL_get0_param(ssl_);
    bool ok = ssl_ && SSL_set_fd(ssl_, fd_) == 1;
    // SNI carries host names, not addresses, so an IP literal skips it and is matched against the
    // certificate's address entries.
    if (ok && _es_ip_literal(host)) {
        ok = X509_VERIFY_PARAM_set1_ip_asc(vp, host.c_str()) == 1;
    } else if (ok) {
        X509_VERIFY_PARAM_set_hostflags(vp, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        ok = SSL_set_tlsext_host_name(ssl_, host.c_str()) == 1 &&
             X509_VERIFY_PARAM_set1_host(vp, host.c_str(), 0) == 1;
    }
    if (!ok) {
        std::string t = error_openssl("TLS");
        // A throwing constructor does not run the destructor, so each failure path has to release
        // ctx_, ssl_ and fd_ itself.
        cerrar();
        throw ErrorCorreo(t);
    }
    // Set once for the whole handshake, so espera_ covers all its rounds together rather than each
    // one.
    const auto desde = Reloj::now();
    for (;;) {
        errno = 0;
        int r = SSL_connect(ssl_);
        if (r == 1) break;
        if (reintentar(ssl_, r)) {
            try {
                esperar(r, desde);
            } catch (...) {
                cerrar();
                throw;
            }
            continue;
        }
        // A rejected certificate has a more telling reason than the general handshake error, so it
        // is looked at first.
        long v = SSL_get_verify_result(ssl_);
        std::string t = v != X509_V_OK ? std::string("TLS: certificate verify failed: ") +
                                             X509_verify_cert_error_string(v)
                                       : error_es("TLS handshake", ssl_, r);
        ERR_clear_error();
        cerrar();
        throw ErrorCorreo(t);
    }
}

CanalTls::~CanalTls() { cerrar(); }

void CanalTls::nuevo_plazo(double plazo) {
    plazo_ = plazo;
    fin_ = Reloj::now() + _duracion(plazo);
}

void CanalTls::vigilar(Reloj::time_point desde) {
    ERR_clear_error();
    // The stop request wins over a time-out, and fin_ over espera_, when several hold at once.
    if (cortar_ && cortar_()) throw ErrorDetenido(TEXTO_DETENIDO);
    const auto ahora = Reloj::now();
    if (ahora >= fin_)
        throw ErrorCorreo("el servidor " + servidor_ + " no terminó en " + _segundos_texto(plazo_) +
                          " s");
    if (ahora - desde >= _duracion(espera_))
        throw ErrorCorreo("el servidor " + servidor_ + " no respondió en " +
                          _segundos_texto(espera_) + " s");
}

void CanalTls::esperar(int r, Reloj::time_point desde) {
    // The direction comes from TLS: a read may first have to send, and waiting for incoming data
    // could then last until the time-out.
    const bool escribir = SSL_get_error(ssl_, r) == SSL_ERROR_WANT_WRITE;
    vigilar(desde);
    _esperar_socket(fd_, escribir, TRAMO_MS);
}

std::size_t CanalTls::leer(char* buf, std::size_t n) {
    if (!ssl_) throw ErrorCorreo("connection closed");
    const auto desde = Reloj::now();
    for (;;) {
        errno = 0;
        int r = SSL_read(ssl_, buf, static_cast<int>(n));
        if (r > 0) return static_cast<std::size_t>(r);
        const int e = SSL_get_error(ssl_, r);
        if (e == SSL_ERROR_ZERO_RETURN) return 0;
        if (reintentar(ssl_, r, e)) {
            esperar(r, desde);
            continue;
        }
        if (e == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 && errno == 0)
            return 0;  // the peer closed without close_notify
        throw ErrorCorreo(error_es("read", ssl_, r));
    }
}

void CanalTls::escribir(std::string_view datos) {
    if (!ssl_) throw ErrorCorreo("connection closed");
    auto desde = Reloj::now();
    while (!datos.empty()) {
        errno = 0;
        int r = SSL_write(ssl_, datos.data(), static_cast<int>(datos.size()));
        if (r > 0) {
            datos.remove_prefix(static_cast<std::size_t>(r));
            // Progress restarts the wait, so a long write may last beyond espera_ while bytes keep
            // leaving; fin_ then cuts it at the next wait.
            desde = Reloj::now();
            continue;
        }
        if (reintentar(ssl_, r)) {
            esperar(r, desde);
            continue;  // the same bytes again, as TLS asks
        }
        throw ErrorCorreo(error_es("write", ssl_, r));
    }
}

// Each handle is cleared once released, so repeated calls and half-built channels are fine, and
// leer and escribir then fail on the null ssl_. The socket is closed apart because SSL_set_fd does
// not make SSL_free close it.
void CanalTls::cerrar() {
    if (ssl_) {
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (fd_ >= 0) {
        _cerrar_socket(fd_);
        fd_ = -1;
    }
    if (ctx_) {
        SSL_CTX_free(ctx_);
        ctx_ = nullptr;
    }
}

}  // namespace velarix
