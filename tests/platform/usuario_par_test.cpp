#include "platform/usuario_par.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace velarix {
namespace {

// Rows as Linux lists them: a listening socket, the two ends of one loopback connection owned
// by users 0 and 65534, an IPv6 end, a closed connection in TIME_WAIT, and one end its process
// has closed (FIN_WAIT2, no inode: the kernel shows root as its owner).
const char* TABLA =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n"
    "   0: 0100007F:4A2D 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 "
    "101 1 0 100 0 0 10 0\n"
    "   1: 0100007F:4A2D 0100007F:C350 01 00000000:00000000 00:00000000 00000000     0        0 "
    "102 1 0 20 4 30 10 -1\n"
    "   2: 0100007F:C350 0100007F:4A2D 01 00000000:00000000 00:00000000 00000000 65534        0 "
    "103 1 0 20 4 30 10 -1\n"
    "   3: 0100007F:C351 0100007F:4A2D 06 00000000:00000000 03:00000AEC 00000000     0        0 0 "
    "3 0\n"
    "   4: 0000000000000000FFFF00000100007F:C352 0000000000000000FFFF00000100007F:4A2D 01 "
    "00000000:00000000 00:00000000 00000000  1000        0 104 1\n"
    "   5: 0100007F:C354 0100007F:4A2D 05 00000000:00000000 00:00000000 00000000     0        0 0 "
    "1 0\n";

TEST(UsuarioPar, LaFilaDelOtroExtremoDaSuDueno) {
    const struct {
        const char *local, *remoto;
        long uid;  // -1: no row
    } casos[] = {
        {"0100007F:C350", "0100007F:4A2D", 65534},  // the client's end
        {"0100007F:4a2d", "0100007f:c350", 0},      // the server's end, letters in lower case
        {"0000000000000000FFFF00000100007F:C352", "0000000000000000FFFF00000100007F:4A2D", 1000},
        {"0100007F:C351", "0100007F:4A2D", -1},  // TIME_WAIT: no owner any more
        {"0100007F:C354", "0100007F:4A2D", -1},  // closed by its process: no owner any more
        {"0100007F:C353", "0100007F:4A2D", -1},  // no such connection
        {"0100007F:4A2D", "0100007F:C35", -1},   // a prefix is no match
        {"local_address", "rem_address", -1},    // the heading is no row
    };
    for (const auto& c : casos) {
        const auto r = _usuario_en_tabla_tcp(TABLA, c.local, c.remoto);
        if (c.uid < 0)
            EXPECT_FALSE(r) << c.local;
        else
            EXPECT_EQ(r.value_or(-1), c.uid) << c.local;
    }
}

// A listening socket on 127.0.0.1 at a free port, its address in *a; -1 on failure.
int oyente_local(sockaddr_in* a) {
    const int oyente = ::socket(AF_INET, SOCK_STREAM, 0);
    *a = {};
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof *a;
    if (oyente < 0 || ::bind(oyente, reinterpret_cast<sockaddr*>(a), sizeof *a) != 0 ||
        ::listen(oyente, 2) != 0 ||
        ::getsockname(oyente, reinterpret_cast<sockaddr*>(a), &l) != 0) {
        if (oyente >= 0) ::close(oyente);
        return -1;
    }
    return oyente;
}

TEST(UsuarioPar, UnaConexionDelMismoProcesoEsDelMismoUsuario) {
    sockaddr_in a{};
    const int oyente = oyente_local(&a);
    ASSERT_GE(oyente, 0);
    const int cliente = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(cliente, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const int servido = ::accept(oyente, nullptr, nullptr);
    ASSERT_GE(servido, 0);
    EXPECT_EQ(_usuario_del_par(servido).value_or(-1), static_cast<long>(::geteuid()));
    EXPECT_TRUE(_par_del_usuario_propio(servido));
    ::close(cliente);
    ::close(servido);
    ::close(oyente);
}

TEST(UsuarioPar, SoloSeAtiendeAlDuenoConocidoQueEsElPropio) {
    const struct {
        std::optional<long> dueno;
        long propio;
        bool atendido;
    } casos[] = {
        {1000, 1000, true},          {0, 0, true}, {65534, 1000, false}, {0, 1000, false},
        {std::nullopt, 1000, false},  // gone, reset or closed before it was asked about
        {std::nullopt, 0, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(_es_el_usuario_propio(c.dueno, c.propio), c.atendido)
            << c.dueno.value_or(-1) << " " << c.propio;
}

TEST(UsuarioPar, SinConexionNoSeSabeYNoSeAtiende) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_FALSE(_usuario_del_par(s));
    EXPECT_FALSE(_par_del_usuario_propio(s));
    ::close(s);
}

TEST(UsuarioPar, UnParQueYaCerroNoTieneDueno) {
    sockaddr_in a{};
    const int oyente = oyente_local(&a);
    ASSERT_GE(oyente, 0);
    const DireccionSocket en = _direccion_enlazada(oyente);
    for (const bool reinicio : {false, true}) {
        const int cliente = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(cliente, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::send(cliente, "GET / HTTP/1.0\r\n\r\n", 18, 0), 18);
        if (reinicio) {
            const linger sin_espera{1, 0};
            ::setsockopt(cliente, SOL_SOCKET, SO_LINGER, &sin_espera, sizeof sin_espera);
        }
        ::close(cliente);
        // Asked with the addresses its accept gave, as the server asks, and with those looked
        // up afterwards.
        ExtremosConexion e;
        const int servido = _aceptar(oyente, en, &e);
        ASSERT_GE(servido, 0);
        EXPECT_FALSE(_usuario_del_par(servido, e)) << reinicio;
        EXPECT_FALSE(_par_del_usuario_propio(servido, e)) << reinicio;
        EXPECT_FALSE(_usuario_del_par(servido)) << reinicio;
        EXPECT_FALSE(_par_del_usuario_propio(servido)) << reinicio;
        ::close(servido);
    }
    ::close(oyente);
}

bool mismas(const DireccionSocket& a, const DireccionSocket& b) {
    return a.largo == b.largo && std::memcmp(a.bytes, b.bytes, a.largo) == 0;
}

// A client socket owned by user uid, as one made by a program of that user: the owner of a
// socket is the file-system user of the thread that made it. -1 on failure.
int socket_de(int familia, uid_t uid) {
    const uid_t antes = static_cast<uid_t>(::setfsuid(uid));
    const int s = ::socket(familia, SOCK_STREAM, 0);
    ::setfsuid(antes);
    return s;
}

// The addresses the accept gives are the connection's own, on each loopback address, and the
// owner found with them is the peer's: this user's is served, another user's is refused.
TEST(UsuarioPar, ConLasDireccionesDelAcceptSeSabeElDuenoDelPar) {
    const uid_t propio = ::geteuid();
    const struct {
        const char* host;
        uid_t dueno;
    } casos[] = {{"127.0.0.1", propio}, {"::1", propio}, {"127.0.0.1", 65534}, {"::1", 65534}};
    // Another user's socket needs root: without it that half is left out and the test says so.
    bool sin_otro_usuario = false;
    for (const auto& c : casos) {
        if (c.dueno != propio && propio != 0) {
            sin_otro_usuario = true;
            continue;
        }
        if (std::string(c.host) == "::1" && !_direccion_enlazable("::1")) continue;
        int oyente = -1;
        for (int puerto = 31400; puerto < 31500 && oyente < 0; ++puerto)
            oyente = _socket_enlazado(c.host, puerto, true);
        ASSERT_GE(oyente, 0) << c.host;
        const DireccionSocket en = _direccion_enlazada(oyente);
        ASSERT_GT(en.largo, 0u);
        const int familia = reinterpret_cast<const sockaddr*>(en.bytes)->sa_family;
        const int cliente = socket_de(familia, c.dueno);
        ASSERT_GE(cliente, 0);
        ASSERT_EQ(::connect(cliente, reinterpret_cast<const sockaddr*>(en.bytes), en.largo), 0);
        ExtremosConexion e, buscados;
        const int servido = _aceptar(oyente, en, &e);
        ASSERT_GE(servido, 0) << c.host;
        ASSERT_TRUE(_extremos_de(servido, &buscados));
        EXPECT_TRUE(mismas(e.local, buscados.local)) << c.host;
        EXPECT_TRUE(mismas(e.par, buscados.par)) << c.host;
        EXPECT_EQ(_usuario_del_par(servido, e).value_or(-1), static_cast<long>(c.dueno))
            << c.host << " " << c.dueno;
        EXPECT_EQ(_par_del_usuario_propio(servido, e), c.dueno == propio)
            << c.host << " " << c.dueno;
        ::close(cliente);
        ::close(servido);
        ::close(oyente);
    }
    if (sin_otro_usuario)
        GTEST_SKIP() << "hace falta ser root para hacer un socket de otro usuario";
}

// A connection reset after its accept frees its two addresses: a new connection of this same
// user may take them at once, and its socket is then found with them; the reset connection's
// peer is still unknown, and only the new one is served.
TEST(UsuarioPar, LasDireccionesDeUnaConexionReiniciadaNoSonDeLaNueva) {
    sockaddr_in a{};
    const int oyente = oyente_local(&a);
    ASSERT_GE(oyente, 0);
    const DireccionSocket en = _direccion_enlazada(oyente);
    sockaddr_in desde{};
    desde.sin_family = AF_INET;
    desde.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int uno = 1;
    const int primero = ::socket(AF_INET, SOCK_STREAM, 0);
    ::setsockopt(primero, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    ASSERT_EQ(::bind(primero, reinterpret_cast<sockaddr*>(&desde), sizeof desde), 0);
    socklen_t l = sizeof desde;
    ASSERT_EQ(::getsockname(primero, reinterpret_cast<sockaddr*>(&desde), &l), 0);
    ASSERT_EQ(::connect(primero, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ExtremosConexion viejos, nuevos;
    const int viejo = _aceptar(oyente, en, &viejos);
    ASSERT_GE(viejo, 0);
    const linger sin_espera{1, 0};
    ::setsockopt(primero, SOL_SOCKET, SO_LINGER, &sin_espera, sizeof sin_espera);
    ::close(primero);
    // The same port again, for the same listener.
    const int segundo = ::socket(AF_INET, SOCK_STREAM, 0);
    ::setsockopt(segundo, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    ASSERT_EQ(::bind(segundo, reinterpret_cast<sockaddr*>(&desde), sizeof desde), 0);
    ASSERT_EQ(::connect(segundo, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const int nuevo = _aceptar(oyente, en, &nuevos);
    ASSERT_GE(nuevo, 0);
    ASSERT_TRUE(mismas(viejos.par, nuevos.par));
    EXPECT_FALSE(_conectado(viejo));
    EXPECT_FALSE(_usuario_del_par(viejo, viejos));
    EXPECT_FALSE(_par_del_usuario_propio(viejo, viejos));
    EXPECT_TRUE(_par_del_usuario_propio(nuevo, nuevos));
    ::close(segundo);
    ::close(nuevo);
    ::close(viejo);
    ::close(oyente);
}

// One thread asks about many connections in a row, as a serving thread does: every answer is
// about the connection asked for, a peer already gone between two that are alive included.
TEST(UsuarioPar, PreguntasSeguidasDesdeUnHiloDanCadaUnaSuRespuesta) {
    sockaddr_in a{};
    const int oyente = oyente_local(&a);
    ASSERT_GE(oyente, 0);
    for (int i = 0; i < 40; ++i) {
        const bool se_fue = i % 3 == 1;
        const int cliente = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(cliente, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        if (se_fue) ::close(cliente);
        const int servido = ::accept(oyente, nullptr, nullptr);
        ASSERT_GE(servido, 0);
        if (se_fue)
            EXPECT_FALSE(_par_del_usuario_propio(servido)) << i;
        else
            EXPECT_TRUE(_par_del_usuario_propio(servido)) << i;
        ::close(servido);
        if (!se_fue) ::close(cliente);
    }
    ::close(oyente);
}

}  // namespace
}  // namespace velarix
