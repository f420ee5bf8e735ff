#include "mail/deteccion_servidor.h"
#include "tests/arranque_suite.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/mail/dns_prueba.h"

namespace velarix {
namespace {

class Deteccion : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        arranque.correr([] {
            dns = new prueba::DnsPrueba({
                {"empresa-m365.test", {"empresa-m365-test.mail.protection.outlook.com"}},
                {"workspace.test", {"ASPMX.L.GOOGLE.COM", "alt1.aspmx.l.google.com"}},
                {"mixto.test", {"mx1.hostinger.com", "aspmx.l.google.com"}},
                {"hostinger.test", {"mx1.hostinger.com", "mx2.hostinger.com"}},
                {"titan.test", {"mx1.titan.email"}},
                {"zoho.test", {"mx.zoho.com"}},
                {"godaddy.test", {"smtp.secureserver.net"}},
                {"ionos.test", {"mx00.kundenserver.de"}},
                {"ovh.test", {"mx1.mail.ovh.net"}},
                {"propio.test", {"propio.test"}},
                {"sub.test", {"mail.sub.test"}},
                {"parecido.test", {"mail.noparecido.test"}},
                {"raiz.test", {"a.root-servers.net", "mx.raiz.test"}},
                {"muchos.test",
                 {"m1.otro.test", "m2.otro.test", "m3.otro.test", "m4.otro.test", "m5.otro.test",
                  "m6.otro.test", "m7.hostinger.com"}},
            });
            setenv("VELARIX_DNS", dns->direccion().c_str(), 1);
        });
    }
    void SetUp() override { VELARIX_EXIGIR_ARRANQUE(arranque); }
    static void TearDownTestSuite() {
        unsetenv("VELARIX_DNS");
        delete dns;
    }
    static prueba::DnsPrueba* dns;
    static prueba::ArranqueSuite arranque;
};
prueba::ArranqueSuite Deteccion::arranque;
prueba::DnsPrueba* Deteccion::dns = nullptr;

TEST_F(Deteccion, DireccionesSinDominioUtil) {
    for (const char* e : {"", "sin-arroba", "a@", "a@localhost", "  @  "})
        EXPECT_EQ(_detectar_imap(e).dump(), R"({"ok":false,"msg":"Escriba un correo válido."})")
            << e;
}

TEST_F(Deteccion, DominiosConocidosSinConsulta) {
    const int antes = dns->consultas();
    struct Caso {
        const char* email;
        const char* json;
    };
    const Caso casos[] = {
        {"Ana@GMAIL.com ",
         R"({"ok":true,"tipo":"gmail","host":"imap.gmail.com","port":993,"msg":"Correo de Gmail: elija el tipo \"Gmail\" y use una contraseña de aplicación."})"},
        {"x@hotmail.es",
         R"({"ok":true,"tipo":"m365","host":"","port":993,"msg":"Cuenta personal de Microsoft: elija \"Microsoft 365 / Outlook\" y use el botón \"Conectar con Microsoft\"."})"},
        {"x@yahoo.com",
         R"({"ok":true,"tipo":"imap","host":"imap.mail.yahoo.com","port":993,"msg":"Detectado: correo de Yahoo (requiere contraseña de aplicación)."})"},
        {"a@b@me.com",
         R"({"ok":true,"tipo":"imap","host":"imap.mail.me.com","port":993,"msg":"Detectado: correo de iCloud (requiere contraseña de aplicación)."})"},
        {"outlook.com",  // no "@": the whole text is the domain
         R"({"ok":true,"tipo":"m365","host":"","port":993,"msg":"Cuenta personal de Microsoft: elija \"Microsoft 365 / Outlook\" y use el botón \"Conectar con Microsoft\"."})"},
    };
    for (const auto& c : casos) EXPECT_EQ(_detectar_imap(c.email).dump(), c.json) << c.email;
    EXPECT_EQ(dns->consultas(), antes);
}

TEST_F(Deteccion, ProveedoresPorSusMx) {
    struct Caso {
        const char* dominio;
        const char* tipo;
        const char* host;
        const char* msg;
    };
    const Caso casos[] = {
        {"empresa-m365.test", "m365", "",
         "Detectado: su correo está en Microsoft 365. Elija \"Microsoft 365 / Outlook\" y use el "
         "botón \"Conectar con Microsoft\"."},
        {"workspace.test", "gmail", "imap.gmail.com",
         "Detectado: su correo está en Google Workspace. Elija tipo \"Gmail\" y use una "
         "contraseña de aplicación."},
        {"mixto.test", "gmail", "imap.gmail.com", nullptr},
        {"hostinger.test", "imap", "imap.hostinger.com",
         "Detectado: su correo está en Hostinger. Servidor: imap.hostinger.com"},
        {"titan.test", "imap", "imap.titan.email", nullptr},
        {"zoho.test", "imap", "imap.zoho.com", nullptr},
        {"godaddy.test", "imap", "imap.secureserver.net", nullptr},
        {"ionos.test", "imap", "imap.ionos.com", nullptr},
        {"ovh.test", "imap", "ssl0.ovh.net", nullptr},
        {"propio.test", "imap", "mail.propio.test",
         "Detectado: su correo está en su propio hosting (tipo cPanel). Servidor: "
         "mail.propio.test"},
        {"sub.test", "imap", "mail.sub.test", nullptr},
        {"parecido.test", "imap", "mail.parecido.test",
         "Proveedor no reconocido (mail.noparecido.test). Sugerencia: mail.parecido.test — si no "
         "funciona, consulte el panel de su hosting."},
    };
    for (const auto& c : casos) {
        ordered_json r = _detectar_imap(std::string("alguien@") + c.dominio);
        EXPECT_EQ(r["ok"], true) << c.dominio;
        EXPECT_EQ(r["tipo"], c.tipo) << c.dominio;
        EXPECT_EQ(r["host"], c.host) << c.dominio;
        EXPECT_EQ(r["port"], 993);
        ASSERT_TRUE(r.contains("mx")) << c.dominio;
        if (c.msg) {
            EXPECT_EQ(r["msg"], c.msg) << c.dominio;
        }
        std::vector<std::string> claves;
        for (auto it = r.begin(); it != r.end(); ++it) claves.push_back(it.key());
        EXPECT_EQ(claves, (std::vector<std::string>{"ok", "tipo", "host", "port", "mx", "msg"}));
    }
    EXPECT_EQ(_detectar_imap("a@workspace.test")["mx"],
              ordered_json({"aspmx.l.google.com", "alt1.aspmx.l.google.com"}));
}

TEST_F(Deteccion, SeisMxComoMuchoYNingunRootServers) {
    EXPECT_EQ(_mx_lookup("muchos.test"),
              (std::vector<std::string>{"m1.otro.test", "m2.otro.test", "m3.otro.test",
                                        "m4.otro.test", "m5.otro.test", "m6.otro.test"}));
    // The seventh, a Hostinger host, takes no part in the tests.
    EXPECT_EQ(_detectar_imap("a@muchos.test")["host"], "mail.muchos.test");
    EXPECT_EQ(_mx_lookup("raiz.test"), (std::vector<std::string>{"mx.raiz.test"}));
}

TEST_F(Deteccion, SinMxOConDominioQueNoEsNombreDeHost) {
    const char* esperado =
        R"({"ok":false,"tipo":"imap","host":"","port":993,"msg":"No se pudo consultar el dominio (sin internet o dominio nuevo). Escriba el servidor de su hosting (ej: imap.hostinger.com o mail.nadie.test)."})";
    EXPECT_EQ(_detectar_imap("a@nadie.test").dump(), esperado);
    const int antes = dns->consultas();
    for (const char* e : {"a@-malo.test", "a@con espacio.test", "a@x..test", "a@ñandú.test",
                          "a@con_raya.test", "a@a.b;rm -rf"}) {
        ordered_json r = _detectar_imap(e);
        EXPECT_EQ(r["ok"], false) << e;
        EXPECT_FALSE(r.contains("mx")) << e;
    }
    EXPECT_EQ(dns->consultas(), antes);  // none of these was asked for
}

TEST(NombreHost, Gramatica) {
    for (const char* s : {"a.b", "mail.example.com", "x-1.y"}) EXPECT_TRUE(_es_nombre_host(s)) << s;
    EXPECT_TRUE(_es_nombre_host(std::string(63, 'a') + ".b"));
    for (const char* s : {"", ".", "a..b", "-a.b", "a-.b", "a.b.", "a b.c", "a_b.c", "á.com"})
        EXPECT_FALSE(_es_nombre_host(s)) << s;
    EXPECT_FALSE(_es_nombre_host(std::string(64, 'a') + ".b"));
}

}  // namespace
}  // namespace velarix
