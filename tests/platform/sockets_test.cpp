#include "platform/sockets.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/navegador.h"

namespace velarix {
namespace {

namespace fs = std::filesystem;

// A listening socket on 127.0.0.1 at the first free port of [desde, desde + 100); -1 if none.
int oyente_desde(int desde, int& puerto) {
    for (puerto = desde; puerto < desde + 100; ++puerto)
        if (int o = _socket_enlazado("127.0.0.1", puerto, true); o >= 0) return o;
    return -1;
}

// Accepts one connection for a test's stand-in server (its ends in *extremos when given), both
// the wait for it and its reads limited: a client that never comes or never sends fails the
// test instead of hanging it.
int aceptar_con_plazo(int oyente, ExtremosConexion* extremos = nullptr) {
    if (!_esperar_lectura(oyente, 10000)) return -1;
    ExtremosConexion e;
    const int c = _aceptar(oyente, {}, extremos ? extremos : &e);
    const timeval espera{10, 0};
    if (c >= 0) ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
    return c;
}

TEST(Sockets, UnPuertoConOyenteNoSeEnlazaYSeLiberaAlCerrar) {
    EXPECT_EQ(_socket_enlazado("127.0.0.1", 0, true), -1);
    EXPECT_EQ(_socket_enlazado("localhost", 31000, true), -1);
    int puerto = 0;
    const int oyente = oyente_desde(31000, puerto);
    ASSERT_GE(oyente, 0);
    EXPECT_FALSE(_puerto_enlazable("127.0.0.1", puerto));
    ::close(oyente);
    EXPECT_TRUE(_puerto_enlazable("127.0.0.1", puerto));
}

// [::1] is a port space of its own: a listener there does not hold the port on 127.0.0.1,
// nor the other way round, and a connection reaches it.
TEST(Sockets, TambienEnLaDireccionIpv6Local) {
    if (!_direccion_enlazable("::1")) GTEST_SKIP() << "sin la dirección IPv6 local ::1";
    EXPECT_FALSE(_direccion_enlazable("192.0.2.1"));
    EXPECT_FALSE(_direccion_enlazable("no es una dirección"));
    int oyente = -1, puerto = 0;
    for (puerto = 31200; puerto < 31300 && oyente < 0; ++puerto)
        if (_puerto_enlazable("127.0.0.1", puerto)) oyente = _socket_enlazado("::1", puerto, true);
    --puerto;
    ASSERT_GE(oyente, 0);
    EXPECT_FALSE(_puerto_enlazable("::1", puerto));
    EXPECT_TRUE(_puerto_enlazable("127.0.0.1", puerto));
    std::thread t([&] {
        ExtremosConexion e;
        int c = aceptar_con_plazo(oyente, &e);
        EXPECT_EQ(_texto_direccion(e.par).rfind("[::1]:", 0), 0u) << _texto_direccion(e.par);
        char b[256];
        (void)::recv(c, b, sizeof b, 0);
        (void)::send(c, "HTTP/1.0 200 OK\r\n\r\n", 19, MSG_NOSIGNAL);
        ::close(c);
    });
    EXPECT_TRUE(_post_vacio("::1", puerto, "/api/quit", 2.0));
    t.join();
    ::close(oyente);
}

TEST(Sockets, TrasUnaConexionCerradaElPuertoSeRetomaEnSeguida) {
    int puerto = 0;
    const int oyente = oyente_desde(31100, puerto);
    ASSERT_GE(oyente, 0);
    std::thread t([&] {
        int c = aceptar_con_plazo(oyente);
        char b[256];
        (void)::recv(c, b, sizeof b, 0);
        (void)::send(c, "HTTP/1.0 200 OK\r\n\r\n", 19, MSG_NOSIGNAL);
        ::close(c);  // the server closes first: its side goes to TIME_WAIT
    });
    EXPECT_TRUE(_post_vacio("127.0.0.1", puerto, "/api/quit", 2.0));
    t.join();
    ::close(oyente);
    int otra = _socket_enlazado("127.0.0.1", puerto, true);
    EXPECT_GE(otra, 0) << "SO_REUSEADDR missing";
    if (otra >= 0) ::close(otra);
}

// What a server reads without waiting, and what a close would leave unread: nothing yet, bytes
// that have arrived, and a peer that has closed; an accept that does not wait when none is due.
TEST(Sockets, LecturaSinEsperaYBytesPorLeer) {
    int puerto = 0;
    const int oyente = oyente_desde(31300, puerto);
    ASSERT_GE(oyente, 0);
    ASSERT_TRUE(_aceptar_sin_esperar(oyente));
    ExtremosConexion e;
    EXPECT_EQ(_aceptar(oyente, {}, &e), ACEPTAR_FALLO);
    sockaddr_in a{};
    socklen_t l = sizeof a;
    ASSERT_EQ(::getsockname(oyente, reinterpret_cast<sockaddr*>(&a), &l), 0);
    const int cliente = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(cliente, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    int c = ACEPTAR_FALLO;
    for (int i = 0; i < 200 && c < 0; ++i) {
        c = _aceptar(oyente, {}, &e);
        if (c < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(c, 0);
    char b[8];
    EXPECT_EQ(_recibir_sin_esperar(c, b, sizeof b), RECIBIR_NADA_AUN);
    EXPECT_FALSE(_bytes_por_leer(c));
    ASSERT_EQ(::send(cliente, "ab", 2, 0), 2);
    ASSERT_TRUE(_esperar_lectura(c, 5000));
    EXPECT_TRUE(_bytes_por_leer(c));
    EXPECT_TRUE(_bytes_por_leer(c)) << "looking must not take the bytes";
    EXPECT_EQ(_recibir_sin_esperar(c, b, sizeof b), 2);
    EXPECT_FALSE(_bytes_por_leer(c));
    ::close(cliente);
    ASSERT_TRUE(_esperar_lectura(c, 5000));
    EXPECT_FALSE(_bytes_por_leer(c));
    EXPECT_EQ(_recibir_sin_esperar(c, b, sizeof b), 0);
    ::close(c);
    ::close(oyente);
}

// A listener that hands a connection over once its bytes have arrived: a client that sends at
// once comes before one that connected earlier and sends nothing, with its bytes already there
// to read; the silent one still comes, later, as it is.
TEST(Sockets, ConexionEntregadaConSusPrimerosBytes) {
    int puerto = 0;
    const int oyente = oyente_desde(31500, puerto);
    ASSERT_GE(oyente, 0);
    ASSERT_TRUE(_aceptar_sin_esperar(oyente));
    ASSERT_TRUE(_aceptar_con_datos(oyente, 1));
    const DireccionSocket en = _direccion_enlazada(oyente);
    const int callado = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(callado, reinterpret_cast<const sockaddr*>(en.bytes), en.largo), 0);
    const int hablador = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(hablador, reinterpret_cast<const sockaddr*>(en.bytes), en.largo), 0);
    ASSERT_EQ(::send(hablador, "GET", 3, 0), 3);
    ExtremosConexion primera, segunda, suyos;
    ASSERT_TRUE(_esperar_lectura(oyente, 10000));
    const int c1 = _aceptar(oyente, en, &primera);
    ASSERT_GE(c1, 0);
    ASSERT_TRUE(_extremos_de(hablador, &suyos));
    EXPECT_EQ(_texto_direccion(primera.par), _texto_direccion(suyos.local));
    char b[8];
    EXPECT_EQ(_recibir_sin_esperar(c1, b, sizeof b), 3);
    ASSERT_TRUE(_esperar_lectura(oyente, 10000));
    const int c2 = _aceptar(oyente, en, &segunda);
    ASSERT_GE(c2, 0);
    ASSERT_TRUE(_extremos_de(callado, &suyos));
    EXPECT_EQ(_texto_direccion(segunda.par), _texto_direccion(suyos.local));
    EXPECT_EQ(_recibir_sin_esperar(c2, b, sizeof b), RECIBIR_NADA_AUN);
    for (int fd : {c1, c2, callado, hablador, oyente}) ::close(fd);
}

TEST(Sockets, PostSinNadieQueEscucheFallaEnSeguida) {
    auto inicio = std::chrono::steady_clock::now();
    EXPECT_FALSE(_post_vacio("127.0.0.1", 1, "/api/quit", 2.0));
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(1));
}

TEST(Sockets, UnProgramaLanzadoNoHeredaLosSockets) {
    int puerto = 0;
    const int oyente = oyente_desde(31200, puerto);
    ASSERT_GE(oyente, 0);
    char plantilla[] = "/tmp/velarix-fd-XXXXXX";
    ASSERT_NE(mkdtemp(plantilla), nullptr);
    const fs::path salida = fs::path(plantilla) / "fds";
    ASSERT_TRUE(_lanzar_programa(
        "/bin/sh", {"-c", "ls /proc/$$/fd > '" + salida.string() + ".tmp'; mv '" + salida.string() +
                              ".tmp' '" + salida.string() + "'"}));
    for (int i = 0; i < 100 && !fs::exists(salida); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::ifstream f(salida);
    std::string fd;
    bool heredado = false;
    while (f >> fd) heredado |= fd == std::to_string(oyente);
    EXPECT_TRUE(fs::exists(salida));
    EXPECT_FALSE(heredado);
    ::close(oyente);
    fs::remove_all(plantilla);
}

TEST(Programas, UnProgramaLanzadoNoHeredaElSigpipeIgnorado) {
    // The engine ignores SIGPIPE; the browser and xdg-open must start with the default action.
    auto antes = std::signal(SIGPIPE, SIG_IGN);
    char plantilla[] = "/tmp/velarix-sig-XXXXXX";
    ASSERT_NE(mkdtemp(plantilla), nullptr);
    const fs::path salida = fs::path(plantilla) / "sig";
    ASSERT_TRUE(_lanzar_programa(
        "/bin/sh", {"-c", "grep SigIgn /proc/$$/status > '" + salida.string() + ".tmp'; mv '" +
                              salida.string() + ".tmp' '" + salida.string() + "'"}));
    std::signal(SIGPIPE, antes);
    for (int i = 0; i < 100 && !fs::exists(salida); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::ifstream f(salida);
    std::string campo, mascara;
    f >> campo >> mascara;
    ASSERT_EQ(campo, "SigIgn:");
    const unsigned long long ignoradas = std::stoull(mascara, nullptr, 16);
    EXPECT_EQ(ignoradas & (1ULL << (SIGPIPE - 1)), 0u) << mascara;
    fs::remove_all(plantilla);
}

TEST(Programas, BusquedaEnElPathYLanzamientoFallido) {
    EXPECT_EQ(_buscar_en_path("sh", "/no/existe:/bin"), "/bin/sh");
    EXPECT_EQ(_buscar_en_path("no-existe-de-verdad", "/bin:/usr/bin"), "");
    EXPECT_EQ(_buscar_en_path("../bin/sh", "/bin"), "");
    EXPECT_FALSE(_lanzar_programa("/no/existe/navegador", {"--app=x"}));
}

}  // namespace
}  // namespace velarix
