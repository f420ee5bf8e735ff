#include "engine/protocolo_devtools.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/lectura_tubo.h"

namespace velarix {
namespace {

using namespace std::chrono_literals;

// A browser stand-in on the other side of two pipes: it reads the call, then sends its pieces
// one write at a time, then closes its end when told to.
struct Par {
    int al_cliente[2];
    int del_cliente[2];
    ConexionDevtools c;
    Par() {
        EXPECT_EQ(pipe(al_cliente), 0);
        EXPECT_EQ(pipe(del_cliente), 0);
        for (int fd : {al_cliente[0], del_cliente[1]})
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        c.lectura = al_cliente[0];
        c.escritura = del_cliente[1];
    }
    ~Par() {
        for (int fd : {al_cliente[0], al_cliente[1], del_cliente[0], del_cliente[1]})
            if (fd >= 0) close(fd);
    }
    void enviar(const std::string& s) {
        ASSERT_EQ(write(al_cliente[1], s.data(), s.size()), (ssize_t)s.size());
    }
    void cerrar_navegador() {
        close(al_cliente[1]);
        al_cliente[1] = -1;
    }
    // What the client wrote, up to its NUL; a client that writes no whole message fails the test.
    std::string leido() {
        const auto s = prueba::leer_hasta(del_cliente[0], '\0', 10s);
        EXPECT_TRUE(s) << "el cliente no escribió un mensaje entero";
        return s.value_or("");
    }
};

std::string m(const std::string& json) { return json + std::string(1, '\0'); }

PlazoDevtools en(std::chrono::milliseconds ms) { return std::chrono::steady_clock::now() + ms; }

TEST(ProtocoloDevtools, LaRespuestaPorSuIdEntreEventosYTrozos) {
    Par p;
    // An event, an answer to an earlier call given up on, then the answer in two pieces.
    const std::string todo = m(R"({"method":"Page.loadEventFired","sessionId":"S1","params":{}})") +
                             m(R"({"id":7,"result":{"viejo":true}})") +
                             m(R"({"id":1,"result":{"product":"Chrome/1"}})");
    const std::size_t corte = todo.size() - 10;
    p.enviar(todo.substr(0, corte));
    std::thread resto([&] {
        std::this_thread::sleep_for(50ms);
        p.enviar(todo.substr(corte));
    });
    const auto r =
        _devtools_llamar(p.c, "Browser.getVersion", nlohmann::json::object(), "", en(10s));
    resto.join();
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["product"], "Chrome/1");
    EXPECT_FALSE(p.c.rota);
    const auto pedido = nlohmann::json::parse(p.leido());
    EXPECT_EQ(pedido["id"], 1);
    EXPECT_EQ(pedido["method"], "Browser.getVersion");
    EXPECT_FALSE(pedido.contains("sessionId"));
    // The event read before is found without reading more; one of another session is not.
    EXPECT_FALSE(_devtools_esperar_evento(p.c, "Page.loadEventFired", "S2", en(100ms)));
    p.c.rota = false;
    EXPECT_TRUE(_devtools_esperar_evento(p.c, "Page.loadEventFired", "S1", en(100ms)));
}

TEST(ProtocoloDevtools, LlamadaDeUnaSesion) {
    Par p;
    p.enviar(m(R"({"id":1,"sessionId":"S9","result":{}})"));
    EXPECT_TRUE(_devtools_llamar(p.c, "Page.enable", nlohmann::json::object(), "S9", en(10s)));
    const auto pedido = nlohmann::json::parse(p.leido());
    EXPECT_EQ(pedido["sessionId"], "S9");
}

TEST(ProtocoloDevtools, ErroresCierreBasuraYTiempo) {
    const struct {
        const char* caso;
        std::string llega;
        bool cerrar;
        bool rota;
    } casos[] = {
        {"el navegador contesta un error", m(R"({"id":1,"error":{"code":-32000,"message":"x"}})"),
         false, false},
        {"cierra su salida", "", true, true},
        {"cierra a media respuesta", R"({"id":1,"res)", true, true},
        {"manda algo que no es JSON", m("no json"), false, true},
        {"manda una lista", m("[1,2]"), false, true},
        {"no contesta", "", false, true},
    };
    for (const auto& k : casos) {
        Par p;
        if (!k.llega.empty()) p.enviar(k.llega);
        if (k.cerrar) p.cerrar_navegador();
        EXPECT_FALSE(_devtools_llamar(p.c, "Page.enable", nlohmann::json::object(), "", en(300ms)))
            << k.caso;
        EXPECT_EQ(p.c.rota, k.rota) << k.caso;
        // Nothing more is tried on a broken connection.
        if (k.rota) {
            EXPECT_FALSE(_devtools_llamar(p.c, "Page.enable", {}, "", en(300ms))) << k.caso;
        }
    }
}

TEST(ProtocoloDevtools, UnNavegadorQueYaNoLeeNoDetieneLaLlamada) {
    // The engine ignores SIGPIPE; so does this test, to see the write fail instead.
    signal(SIGPIPE, SIG_IGN);
    Par p;
    close(p.del_cliente[0]);
    p.del_cliente[0] = -1;
    EXPECT_FALSE(_devtools_llamar(p.c, "Page.enable", nlohmann::json::object(), "", en(2s)));
    EXPECT_TRUE(p.c.rota);
}

// The stand-in's own read: a client that writes nothing, half a message or closes ends the read
// at its limit instead of hanging the test; a whole message is read without what follows it.
TEST(ProtocoloDevtools, LaLecturaDelDobleTerminaEnSuPlazo) {
    Par p;
    EXPECT_FALSE(prueba::leer_hasta(p.del_cliente[0], '\0', 50ms));
    ASSERT_EQ(write(p.del_cliente[1], "{}\0{\"a\"", 7), 7);
    EXPECT_EQ(prueba::leer_hasta(p.del_cliente[0], '\0', 50ms), std::optional<std::string>("{}"));
    EXPECT_FALSE(prueba::leer_hasta(p.del_cliente[0], '\0', 50ms));
    close(p.del_cliente[1]);
    p.del_cliente[1] = -1;
    EXPECT_FALSE(prueba::leer_hasta(p.del_cliente[0], '\0', 10s));
}

}  // namespace
}  // namespace velarix
