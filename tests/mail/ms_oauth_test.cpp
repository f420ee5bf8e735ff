// The token refresh and the Graph GET over HTTPS against local stand-ins (a node process).
#include "mail/ms_oauth.h"
#include "tests/arranque_suite.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "mail/conexion_correo.h"
#include "mail/graph_imap.h"
#include "mail/http_correo.h"
#include "mail/lector_imap.h"

namespace velarix {
namespace {

class MsOauth : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        arranque.correr([] {
            // mkdtemp writes the final name over the six X, so this has to be a writable array and
            // not a pointer to a literal.
            char p[] = "/tmp/velarix-ms-XXXXXX";
            if (!mkdtemp(p)) throw std::runtime_error("mkdtemp");
            dir = p;
            // The shell leaves node in the background, with its output in "salida" and its process
            // id, taken from $!, in "pid".
            std::string orden = "node " + std::string(VELARIX_TESTS_DIR) +
                                "/mail/microsoft_servidor.js > " + dir + "/salida & echo $! > " +
                                dir + "/pid";
            // This status is the shell's, not node's: a node that dies at once still gives 0 and
            // is noticed only because no line appears below.
            if (std::system(orden.c_str()) != 0)
                throw std::runtime_error("microsoft_servidor.js no arrancó");
            std::string linea;
            // Waits up to 200 × 50 ms = 10 s for the first line, opening the file anew on each
            // turn.
            for (int i = 0; i < 200 && linea.empty(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                std::ifstream f(dir + "/salida");
                std::getline(f, linea);
            }
            if (linea.empty())
                throw std::runtime_error("microsoft_servidor.js no dio su dirección");
            auto j = ordered_json::parse(linea);
            base = j["base"];
            setenv("VELARIX_LOGIN_URL", base.c_str(), 1);
            setenv("VELARIX_GRAPH_URL", (base + "/v1.0").c_str(), 1);
            setenv("VELARIX_CA_FILE", j["ca"].get<std::string>().c_str(), 1);
        });
    }
    void SetUp() override { VELARIX_EXIGIR_ARRANQUE(arranque); }
    static void TearDownTestSuite() {
        std::ifstream f(dir + "/pid");
        int pid = 0;
        f >> pid;
        // Without a readable pid file the value stays 0, and kill with 0 would signal the test's
        // own process group.
        if (pid > 0) ::kill(pid, SIGTERM);
        unsetenv("VELARIX_LOGIN_URL");
        unsetenv("VELARIX_GRAPH_URL");
        unsetenv("VELARIX_CA_FILE");
        std::system(("rm -rf " + dir).c_str());
    }
    static std::string dir, base;
    static prueba::ArranqueSuite arranque;
};
prueba::ArranqueSuite MsOauth::arranque;
std::string MsOauth::dir, MsOauth::base;

constexpr const char* ID_PRUEBA = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

TEST_F(MsOauth, RenuevaElTokenDeAcceso) {
    setenv("VELARIX_MS_CLIENT_ID", ID_PRUEBA, 1);
    // The empty client id makes the call take the one from the environment variable set above.
    EXPECT_EQ(_ms_access_token("bueno", "", ""), "AT-1");
    unsetenv("VELARIX_MS_CLIENT_ID");
    // An empty tenant becomes "common" in the path; a given one is used as it is.
    EXPECT_EQ(_ms_token_endpoint(""), base + "/common/oauth2/v2.0/token");
    EXPECT_EQ(_ms_token_endpoint("org"), base + "/org/oauth2/v2.0/token");
}

TEST_F(MsOauth, RenovacionRechazadaDaLosCodigosSinElCuerpo) {
    try {
        _ms_access_token("vencido", "cid", "org");
        FAIL();
    } catch (const ErrorCorreo& e) {
        // The message joins the HTTP status with the error code and the AADSTS number from the
        // reply; the exact comparison proves that nothing else of the body is included.
        EXPECT_STREQ(e.what(), "HTTP Error 400: Bad Request — invalid_grant: AADSTS70008: vencido");
    }
}

TEST_F(MsOauth, GraphGetConElTokenYSusFallos) {
    ordered_json r = _graph_get(base + "/v1.0/me/x", "T0K");
    EXPECT_EQ(r["auth"], "Bearer T0K");
    try {
        _graph_get(base + "/v1.0/me/otra", "T0K");
        FAIL();
    } catch (const ErrorCorreo& e) {
        EXPECT_STREQ(e.what(), "HTTP Error 404: Not Found");
    }
    // Without the test CA the stand-in's certificate is refused.
    unsetenv("VELARIX_CA_FILE");
    // The same address and token worked above, so only the missing CA can make this fail.
    EXPECT_THROW(_graph_get(base + "/v1.0/me/x", "T0K"), ErrorCorreo);
    EXPECT_THROW(_graph_get("http://127.0.0.1:1/v1.0/me/x", "T0K"), ErrorCorreo);
    std::ifstream f(dir + "/salida");
    std::string l;
    std::getline(f, l);
    // The CA path is read again from the server's first line and restored, because the tests that
    // follow share this environment.
    setenv("VELARIX_CA_FILE", ordered_json::parse(l)["ca"].get<std::string>().c_str(), 1);
}

// A Graph or sign-in reply that never ends is cut at the size an IMAP reply may reach, instead
// of growing until the engine runs out of memory.
TEST_F(MsOauth, RespuestasSinFinSeCortanEnElTopeDeUnaRespuestaImap) {
    // Built from the same constant the code uses, so the test still holds if the limit changes.
    const std::string tope = "reply larger than " + _tamano_texto(IMAP_MAX_RESPUESTA);
    try {
        _graph_get(base + "/v1.0/me/sin-fin", "T0K");
        ADD_FAILURE() << "Graph";
    } catch (const ErrorCorreo& e) {
        EXPECT_EQ(e.what(), tope);
    }
    try {
        _ms_access_token("sin-fin", ID_PRUEBA, "");
        ADD_FAILURE() << "token";
    } catch (const ErrorCorreo& e) {
        EXPECT_EQ(e.what(), tope);
    }
}

// Microsoft refuses the all-zero placeholder: without a real id nothing is sent at all.
TEST_F(MsOauth, SinIdentificadorRealNoSePideNingunToken) {
    // The cast lets the list be deduced as const char*, which a bare nullptr beside string
    // literals would prevent. Four settings by two account values give eight refusals.
    for (const char* ajuste : {static_cast<const char*>(nullptr), "",
                               "00000000-0000-0000-0000-000000000000", "no-es-un-guid"}) {
        if (ajuste)
            setenv("VELARIX_MS_CLIENT_ID", ajuste, 1);
        else
            unsetenv("VELARIX_MS_CLIENT_ID");
        for (const char* propio : {"", "00000000-0000-0000-0000-000000000000"}) {
            try {
                _ms_access_token("bueno", propio, "");
                ADD_FAILURE() << (ajuste ? ajuste : "(sin ajuste)") << " / " << propio;
            } catch (const ErrorCorreo& e) {
                EXPECT_STREQ(e.what(), MS_SIN_CLIENT_ID);
            }
        }
    }
    unsetenv("VELARIX_MS_CLIENT_ID");
}

TEST(MsOauthFormas, IdentificadorDeAplicacion) {
    const char* const ID = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
    const char* const CEROS = "00000000-0000-0000-0000-000000000000";
    struct Caso {
        const char* ajuste;  // nullptr: the variable is not set
        const char* propio;
        std::string esperado;
    };
    // The account's own id wins once trimmed, unless it is empty or all zeros, and need not be a
    // GUID. The environment's value is the fallback and must be one: without hyphens, or with a
    // "z", it yields an empty id.
    const Caso casos[] = {
        {nullptr, "", ""},
        {nullptr, CEROS, ""},
        {nullptr, "mi-cliente", "mi-cliente"},
        {ID, "", ID},
        {ID, CEROS, ID},
        {ID, " mi-cliente ", "mi-cliente"},
        {CEROS, "", ""},
        {"  0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0 ", "", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"},
        {"0f1e2d3c4b5a69788796a5b4c3d2e1f0", "", ""},
        {"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1fz", "", ""},
    };
    for (const Caso& c : casos) {
        if (c.ajuste)
            setenv("VELARIX_MS_CLIENT_ID", c.ajuste, 1);
        else
            unsetenv("VELARIX_MS_CLIENT_ID");
        EXPECT_EQ(_ms_client_id(c.propio), c.esperado)
            << (c.ajuste ? c.ajuste : "-") << " / " << c.propio;
    }
    unsetenv("VELARIX_MS_CLIENT_ID");
}

TEST(MsOauthFormas, Base64UrlYFormulario) {
    // The bits of fb ff fe split into 62, 63, 63, 62, the two values whose characters differ from
    // plain base64: "-__-" instead of "+//+".
    EXPECT_EQ(b64url(std::string("\xfb\xff\xfe", 3)), "-__-");
    EXPECT_EQ(b64url("a"), "YQ");
    // In a form a blank becomes "+" and ñ its two UTF-8 bytes; an empty value keeps its "=".
    EXPECT_EQ(_formulario({{"a b", "c&d=e/ñ"}, {"x", ""}}), "a+b=c%26d%3De%2F%C3%B1&x=");
    // In a path a blank is %20 instead, and the true argument leaves the slash alone.
    EXPECT_EQ(_codificar_url("a b/c:d~", true), "a%20b/c%3Ad~");
    // The host is lowercased and the default port written out, so equal origins compare equal; a
    // plain http address gives an empty text.
    EXPECT_EQ(_origen_https("https://H.test/x"), "https://h.test:443");
    EXPECT_EQ(_origen_https("http://h.test/x"), "");
}

}  // namespace
}  // namespace velarix
