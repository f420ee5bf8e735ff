/*
 * Opens an authenticated IMAP session over TLS. The port, user name, password and host are checked
 * first, so bad input fails before a socket is opened; then a TLS channel is built, wrapped in a
 * session that reaches it only through callbacks, and taken through greeting and login in that
 * order.
 */
#include "mail/imap.h"

#include <cstdio>

#include "engine/log.h"
#include "engine/texto.h"
#include "mail/canal_tls.h"
#include "mail/detencion.h"
#include "mail/lector_imap.h"
#include "mail/sesion_imap.h"

namespace velarix {

const char* const HOST_IMAP_GOOGLE = "imap.gmail.com";

namespace {

constexpr int PUERTO_IMAP = 993;

bool tiene_control(const std::string& s) {
    // The explicit length 3 keeps the NUL in the search set; a plain C string would end before it.
    return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

}  // namespace

int _puerto_imap(const std::string& port) {
    std::string t(_recortar_ascii(port));
    if (t.empty()) return PUERTO_IMAP;
    std::size_t i = t[0] == '+' || t[0] == '-' ? 1 : 0;
    bool digitos = i < t.size();
    for (std::size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') digitos = false;
    // The length cap keeps std::stoll within range, so an overlong number ends as ErrorCorreo and
    // not as std::out_of_range. A sign is accepted: "+993" gives 993, while "-5" passes here and
    // fails the range check below.
    if (!digitos || t.size() > 12) throw ErrorCorreo("invalid port number: '" + port + "'");
    long long v = std::stoll(t);
    if (v == 0) return PUERTO_IMAP;
    if (v < 0 || v > 65535) throw ErrorCorreo("port out of range: '" + port + "'");
    return static_cast<int>(v);
}

std::unique_ptr<ConexionCorreo> conectar_imap(const std::string& usuario,
                                              const std::string& password, const std::string& host,
                                              const std::string& port) {
    return conectar_imap(usuario, password, host, port, PlazosImap::de_entorno());
}

PlazosImap PlazosImap::de_entorno() {
    PlazosImap p;
    // The member's default is passed along as the fallback, so the defaults are written once, in
    // the struct.
    p.espera = _segundos_de_entorno("VELARIX_ESPERA_IMAP", p.espera);
    p.plazo = _segundos_de_entorno("VELARIX_PLAZO_IMAP", p.plazo);
    return p;
}

std::unique_ptr<ConexionCorreo> conectar_imap(const std::string& usuario,
                                              const std::string& password, const std::string& host,
                                              const std::string& port, const PlazosImap& plazos) {
    _log("Conectando a " + host + " como " + usuario + "...");
    int puerto = _puerto_imap(port);
    // LOGIN is a line of text: a CR or LF inside either value would end the command early and make
    // the rest a command of its own.
    if (tiene_control(usuario) || tiene_control(password))
        throw ErrorCorreo("LOGIN: the user name or the password holds a line break or NUL");
    if (host.empty() || tiene_control(host))
        throw ErrorCorreo("getaddrinfo failed: empty host name");
    // One view of the stop request for the whole connection, so that the logout after a stop
    // is not given a second grace time.
    auto detencion = std::make_shared<Detencion>();
    // Shared by the four callbacks below, so the channel lives as long as the session that holds
    // them. It asks the detencion callback whether to give up waiting.
    auto canal = std::make_shared<CanalTls>(host, puerto, plazos.espera, plazos.plazo,
                                            [detencion] { return detencion->cortar(); });
    // In order: read, write, close, and restart the time limit of an exchange with plazos.plazo
    // seconds.
    auto s = std::make_unique<SesionImap>(
        [canal](char* b, std::size_t n) { return canal->leer(b, n); },
        [canal](std::string_view d) { canal->escribir(d); }, [canal] { canal->cerrar(); },
        [canal, plazo = plazos.plazo] { canal->nuevo_plazo(plazo); });
    s->saludo();
    s->login(usuario, password);
    _log("✓ Autenticado correctamente");
    return s;
}

}  // namespace velarix
