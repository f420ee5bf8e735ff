// The IMAP dialogue against a scripted server: literals, refusals, a BAD reply, a cut.
#include "mail/sesion_imap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace velarix {
namespace {

// A server that answers each complete line of the client with the next step of its script;
// when the script is done (or a step says so) the connection is closed. It hands its bytes
// out a few at a time so that every reply crosses read boundaries.
class ServidorGuionado {
  public:
    struct Paso {
        std::string espera;  // the client's line, its tag included
        std::string responde;
    };
    ServidorGuionado(std::string saludo, std::vector<Paso> guion)
        : salida_(std::move(saludo)), guion_(guion.begin(), guion.end()) {}

    std::unique_ptr<SesionImap> sesion() {
        return std::make_unique<SesionImap>(
            [this](char* b, std::size_t n) {
                std::size_t k = std::min({n, salida_.size(), std::size_t{7}});
                std::copy_n(salida_.data(), k, b);
                salida_.erase(0, k);
                return k;
            },
            [this](std::string_view d) { recibir(d); }, [this] { cerrada = true; });
    }

    std::vector<std::string> lineas;  // what the client sent, line by line
    bool cerrada = false;

  private:
    void recibir(std::string_view d) {
        entrada_ += d;
        for (std::size_t f; (f = entrada_.find("\r\n")) != std::string::npos;) {
            std::string l = entrada_.substr(0, f);
            entrada_.erase(0, f + 2);
            lineas.push_back(l);
            if (guion_.empty()) continue;
            EXPECT_EQ(l, guion_.front().espera);
            salida_ += guion_.front().responde;
            guion_.pop_front();
        }
    }
    std::string salida_;
    std::string entrada_;
    std::deque<Paso> guion_;
};

const std::string SALUDO = "* OK IMAP4rev1 listo\r\n";

TEST(SesionImap, ListaConNombresAtomoCadenaYLiteralYDelimitadorNil) {
    ServidorGuionado s(SALUDO, {{"A0001 LOGIN \"u\" \"p\"", "A0001 OK hecho\r\n"},
                                {"A0002 LIST \"\" *",
                                 "* LIST (\\HasNoChildren) \"/\" INBOX\r\n"
                                 "* LIST (\\Noselect \\HasChildren) \"/\" \"[Gmail]\"\r\n"
                                 "* LIST () \"/\" \"con \\\"comillas\\\" y \\\\\"\r\n"
                                 "* LIST () \"/\" {14}\r\nFacturas\r\n2024\r\n"
                                 "* LIST () NIL Suelta\r\n"
                                 "* 3 EXISTS\r\n"
                                 "A0002 OK LIST hecho\r\n"}});
    auto c = s.sesion();
    c->saludo();
    c->login("u", "p");
    RespuestaCorreo r = c->list();
    ASSERT_EQ(r.estado, "OK");
    ASSERT_EQ(r.items.size(), 5u);  // the EXISTS is not LIST data
    std::vector<std::string> nombres;
    for (const auto& it : r.items) nombres.push_back(_carpeta_de_lista(it).value().nombre);
    EXPECT_EQ(nombres, (std::vector<std::string>{"INBOX", "[Gmail]", "con \"comillas\" y \\",
                                                 "Facturas\r\n2024", "Suelta"}));
    EXPECT_TRUE(r.items[3].es_par());
    EXPECT_EQ(r.items[3].texto, "() \"/\" {14}");
    EXPECT_EQ(_carpeta_de_lista(r.items[1])->atributos,
              (std::vector<std::string>{"\\Noselect", "\\HasChildren"}));
    EXPECT_EQ(_carpeta_de_lista(r.items[4])->delimitador, std::nullopt);
    EXPECT_EQ(_carpeta_de_lista({"no es una lista", std::nullopt}), std::nullopt);
}

TEST(SesionImap, NombresYClavesSalenEntreComillasOComoLiteral) {
    ServidorGuionado s(SALUDO, {{"A0001 LOGIN {5}", "+ sigue\r\n"},
                                {"usu\xc3\xb1 \"c\\\"l\\\\\"", "A0001 OK hecho\r\n"},
                                {"A0002 EXAMINE \"con \\\"comillas\\\"\"",
                                 "* 4 EXISTS\r\n* 0 RECENT\r\nA0002 OK [READ-ONLY] hecho\r\n"},
                                {"A0003 SELECT {8}", "+ sigue\r\n"},
                                {"Se\xc3\xb1"
                                 "ales",
                                 "A0003 NO no existe\r\n"}});
    auto c = s.sesion();
    c->saludo();
    c->login("usu\xc3\xb1", "c\"l\\");
    RespuestaCorreo r = c->select("con \"comillas\"");
    EXPECT_EQ(r.estado, "OK");
    EXPECT_EQ(r.items.at(0).texto, "4");
    r = c->select(
        "Se\xc3\xb1"
        "ales",
        false);
    EXPECT_EQ(r.estado, "NO");
    EXPECT_EQ(r.items.at(0).texto, "no existe");
    EXPECT_THROW(c->search(std::nullopt, "ALL"), ErrorCorreo);
}

TEST(SesionImap, FetchConLiteralesYTextoFinal) {
    const std::string cuerpo = "From: a@b.test\r\n\r\n{5}\r\nno es un literal\r\n";
    ServidorGuionado s(
        SALUDO,
        {{"A0001 LOGIN \"u\" \"p\"", "A0001 OK\r\n"},
         {"A0002 EXAMINE \"INBOX\"", "* 2 EXISTS\r\nA0002 OK\r\n"},
         {"A0003 SEARCH (SINCE 01-Jan-2024 BEFORE 01-Feb-2024)", "* SEARCH 1 2\r\nA0003 OK\r\n"},
         {"A0004 FETCH 2 (RFC822)", "* 1 FETCH (FLAGS (\\Seen))\r\n* 2 FETCH (RFC822 {" +
                                        std::to_string(cuerpo.size()) + "}\r\n" + cuerpo +
                                        " FLAGS ())\r\nA0004 OK\r\n"},
         {"A0005 FETCH 1 (BODY.PEEK[HEADER.FIELDS (FROM)])",
          "* 1 FETCH (BODY[HEADER.FIELDS (FROM)] {3}\r\nabc BODY[TEXT] {2}\r\nde)\r\n"
          "A0005 OK\r\n"}});
    auto c = s.sesion();
    c->saludo();
    c->login("u", "p");
    c->select("INBOX");
    EXPECT_EQ(c->search(std::nullopt, "(SINCE 01-Jan-2024 BEFORE 01-Feb-2024)").items.at(0).texto,
              "1 2");
    RespuestaCorreo r = c->fetch("2", "(RFC822)");
    ASSERT_EQ(r.items.size(), 3u);
    EXPECT_FALSE(r.items[0].es_par());  // the unsolicited flags of message 1
    ASSERT_TRUE(r.items[1].es_par());
    EXPECT_EQ(r.items[1].texto, "2 (RFC822 {" + std::to_string(cuerpo.size()) + "}");
    EXPECT_EQ(*r.items[1].literal, cuerpo);
    EXPECT_EQ(r.items[2].texto, " FLAGS ())");
    r = c->fetch("1", "(BODY.PEEK[HEADER.FIELDS (FROM)])");
    ASSERT_EQ(r.items.size(), 3u);
    EXPECT_EQ(*r.items[0].literal, "abc");
    EXPECT_EQ(r.items[1].texto, " BODY[TEXT] {2}");
    EXPECT_EQ(*r.items[1].literal, "de");
    EXPECT_EQ(r.items[2].texto, ")");
}

TEST(SesionImap, FetchDeVariosMensajesEnUnIntercambio) {
    ServidorGuionado s(
        SALUDO,
        {{"A0001 LOGIN \"u\" \"p\"", "A0001 OK\r\n"},
         {"A0002 EXAMINE \"INBOX\"", "* 4 EXISTS\r\nA0002 OK\r\n"},
         // 3 was expunged meanwhile: the server answers the others and completes with NO.
         {"A0003 FETCH 1,2,3,4 (BODY.PEEK[HEADER.FIELDS (FROM)])",
          "* 2 FETCH (FLAGS (\\Seen))\r\n* 1 FETCH (BODY[HEADER.FIELDS (FROM)] {9}\r\nFrom: "
          "a\r\n)\r\n"
          "* 2 FETCH (BODY[HEADER.FIELDS (FROM)] {0}\r\n)\r\n"
          "* 4 FETCH (BODY[HEADER.FIELDS (FROM)] {9}\r\nFrom: d\r\n BODY[TEXT] {1}\r\nx)\r\n"
          "A0003 NO some messages no longer exist\r\n"},
         {"A0004 FETCH 1 (BODY.PEEK[HEADER.FIELDS (FROM)])", "A0004 BAD unknown\r\n"}});
    auto c = s.sesion();
    c->saludo();
    c->login("u", "p");
    EXPECT_THROW(c->fetch_varios({"1"}, "(RFC822)"), ErrorCorreo);  // nothing selected
    c->select("INBOX");
    EXPECT_THROW(c->fetch_varios({"1:4"}, "(RFC822)"), ErrorCorreo);  // numbers only, no ranges
    EXPECT_TRUE(c->fetch_varios({}, "(RFC822)").empty());
    const auto r = c->fetch_varios({"1", "2", "3", "4"}, "(BODY.PEEK[HEADER.FIELDS (FROM)])");
    std::map<std::string, std::string> literales;
    for (const auto& [num, item] : r) literales[num] = *item.literal;
    EXPECT_EQ(literales, (std::map<std::string, std::string>{
                             {"1", "From: a\r\n"}, {"2", ""}, {"4", "From: d\r\n"}}));
    // What stands after the first literal comes along as text (an internal date may).
    EXPECT_NE(r.at("4").texto.find("BODY[TEXT]"), std::string::npos);
    EXPECT_THROW(c->fetch_varios({"1"}, "(BODY.PEEK[HEADER.FIELDS (FROM)])"), ErrorCorreo);  // BAD
}

TEST(SesionImap, FetchAdelantadoLoLeeElFetchQueLeCorresponde) {
    const std::string m2 = "* 2 FETCH (RFC822 {4}\r\nuno )\r\n";
    ServidorGuionado s(
        SALUDO, {{"A0001 LOGIN \"u\" \"p\"", "A0001 OK\r\n"},
                 {"A0002 EXAMINE \"INBOX\"", "* 3 EXISTS\r\nA0002 OK\r\n"},
                 {"A0003 FETCH 2 (RFC822)", m2 + "A0003 OK\r\n"},
                 // Sent ahead, then a batch comes first: the reply waits for its own fetch.
                 {"A0004 FETCH 3 (RFC822)", "* 3 FETCH (RFC822 {4}\r\ntres)\r\nA0004 OK\r\n"},
                 {"A0005 FETCH 1,2 (BODY.PEEK[HEADER.FIELDS (FROM)])",
                  "* 1 FETCH (BODY[HEADER.FIELDS (FROM)] {1}\r\na)\r\nA0005 OK\r\n"},
                 // Sent ahead and never asked for: the next other command reads it and drops it.
                 {"A0006 FETCH 1 (RFC822)", "A0006 NO gone\r\n"},
                 {"A0007 EXAMINE \"Otra\"", "* 0 EXISTS\r\nA0007 OK\r\n"},
                 {"A0008 FETCH 1 (RFC822)", "A0008 BAD no\r\n"},
                 {"A0009 FETCH 1 (RFC822)", "* BYE cerrando\r\n"}});
    auto c = s.sesion();
    c->saludo();
    c->adelantar_fetch("1", "(RFC822)");  // nothing selected: ignored
    c->login("u", "p");
    c->select("INBOX");
    c->adelantar_fetch("2", "(RFC822)");
    RespuestaCorreo r = c->fetch("2", "(RFC822)");
    EXPECT_EQ(r.estado, "OK");
    ASSERT_TRUE(r.items.at(0).es_par());
    EXPECT_EQ(*r.items[0].literal, "uno ");
    c->adelantar_fetch("3", "(RFC822)");
    c->adelantar_fetch("1", "(RFC822)");  // one at a time: ignored
    EXPECT_EQ(c->fetch_varios({"1", "2"}, "(BODY.PEEK[HEADER.FIELDS (FROM)])").size(), 1u);
    r = c->fetch("3", "(RFC822)");
    EXPECT_EQ(*r.items.at(0).literal, "tres");
    c->adelantar_fetch("1", "(RFC822)");
    EXPECT_EQ(c->select("Otra").estado, "OK");
    EXPECT_THROW(c->fetch("1", "(RFC822)"), ErrorCorreo);  // sent again: A0008 BAD
    c->adelantar_fetch("1", "(RFC822)");
    try {
        c->fetch("1", "(RFC822)");
        ADD_FAILURE() << "no error";
    } catch (const ErrorCorreo& e) {
        EXPECT_EQ(std::string(e.what()), "FETCH: connection lost (cerrando)");
    }
    EXPECT_TRUE(s.cerrada);
    const std::vector<std::string> fetches(s.lineas.begin() + 2, s.lineas.end());
    EXPECT_EQ(fetches.size(), 7u);
}

TEST(SesionImap, RespuestaBadNoLlevaLaClaveAlTexto) {
    ServidorGuionado s(SALUDO, {{"A0001 LOGIN \"yo@x.test\" \"s3cr\\\"eto\"",
                                 "A0001 BAD sintaxis: \"s3cr\\\"eto\" y s3cr\"eto\r\n"}});
    auto c = s.sesion();
    c->saludo();
    try {
        c->login("yo@x.test", "s3cr\"eto");
        FAIL();
    } catch (const ErrorCorreo& e) {
        std::string t = e.what();
        EXPECT_EQ(t.rfind("LOGIN command error: BAD", 0), 0u) << t;
        EXPECT_EQ(t.find("s3cr"), std::string::npos) << t;
        EXPECT_EQ(t.find("yo@x.test"), std::string::npos) << t;
    }
}

TEST(SesionImap, LoginRechazadoDaElTextoConSuCodigo) {
    ServidorGuionado s(SALUDO,
                       {{"A0001 LOGIN \"u\" \"p\"",
                         "A0001 NO [AUTHENTICATIONFAILED] Invalid credentials (Failure)\r\n"}});
    auto c = s.sesion();
    c->saludo();
    try {
        c->login("u", "p");
        FAIL();
    } catch (const ErrorCorreo& e) {
        EXPECT_STREQ(e.what(), "[AUTHENTICATIONFAILED] Invalid credentials (Failure)");
    }
}

TEST(SesionImap, SaludoQueNoEsOk) {
    for (const char* saludo :
         {"* BYE demasiadas conexiones\r\n", "* PREAUTH ya dentro\r\n", "basura\r\n", ""}) {
        ServidorGuionado s(saludo, {});
        auto c = s.sesion();
        EXPECT_THROW(c->saludo(), ErrorCorreo) << saludo;
        EXPECT_TRUE(s.cerrada);
    }
    ServidorGuionado s("* BYE demasiadas conexiones\r\n", {});
    try {
        s.sesion()->saludo();
    } catch (const ErrorCorreo& e) {
        EXPECT_STREQ(e.what(), "BYE demasiadas conexiones");
    }
}

TEST(SesionImap, ConexionCortadaEnMedioDeUnLiteral) {
    ServidorGuionado s(SALUDO, {{"A0001 LOGIN \"u\" \"p\"", "A0001 OK\r\n"},
                                {"A0002 EXAMINE \"INBOX\"", "* 1 EXISTS\r\nA0002 OK\r\n"},
                                {"A0003 FETCH 1 (RFC822)", "* 1 FETCH (RFC822 {500}\r\nFrom: a"}});
    auto c = s.sesion();
    c->saludo();
    c->login("u", "p");
    c->select("INBOX");
    try {
        c->fetch("1", "(RFC822)");
        FAIL();
    } catch (const ErrorCorreo& e) {
        EXPECT_STREQ(e.what(), "FETCH: connection lost");
    }
    EXPECT_TRUE(s.cerrada);
    EXPECT_THROW(c->select("INBOX"), ErrorCorreo);
    EXPECT_EQ(c->logout().estado, "NO");
}

TEST(SesionImap, BadDeUnComandoYLogout) {
    ServidorGuionado s(SALUDO, {{"A0001 LOGIN \"u\" \"p\"", "A0001 OK\r\n"},
                                {"A0002 EXAMINE \"INBOX\"", "A0002 OK\r\n"},
                                {"A0003 SEARCH NO-CRITERIO", "A0003 BAD Error in IMAP command\r\n"},
                                {"A0004 LOGOUT", "* BYE adios\r\nA0004 OK\r\n"}});
    auto c = s.sesion();
    c->saludo();
    c->login("u", "p");
    c->select("INBOX");
    try {
        c->search(std::nullopt, "NO-CRITERIO");
        FAIL();
    } catch (const ErrorCorreo& e) {
        EXPECT_STREQ(e.what(), "SEARCH command error: BAD Error in IMAP command");
    }
    RespuestaCorreo r = c->logout();
    EXPECT_EQ(r.estado, "BYE");
    EXPECT_EQ(r.items.at(0).texto, "adios");
    EXPECT_TRUE(s.cerrada);
}

TEST(SesionImap, ArgumentosDeLaBusquedaYDelFetchSinSaltos) {
    ServidorGuionado s(SALUDO, {{"A0001 LOGIN \"u\" \"p\"", "A0001 OK\r\n"},
                                {"A0002 EXAMINE \"INBOX\"", "A0002 OK\r\n"}});
    auto c = s.sesion();
    c->saludo();
    c->login("u", "p");
    c->select("INBOX");
    EXPECT_THROW(c->search(std::nullopt, "ALL\r\nA9 LOGOUT"), ErrorCorreo);
    EXPECT_THROW(c->fetch("1 (RFC822)\r\nA9", "(RFC822)"), ErrorCorreo);
    EXPECT_THROW(c->fetch("x", "(RFC822)"), ErrorCorreo);
    EXPECT_THROW(c->select(std::string("IN\0BOX", 6)), ErrorCorreo);
    EXPECT_EQ(s.lineas.size(), 2u);  // nothing of these reached the server
}

// A server that never ends its answer to the command after LOGIN: each limit cuts it with its
// own text, the connection is closed, and the error is one that ends the account's walk.
TEST(SesionImap, RespuestaSinFinSeCortaEnSuLimite) {
    LimitesImap limites;
    limites.linea = 1024;
    limites.literal = 16 * 1024;
    limites.respuesta = 32 * 1024;
    limites.comando = 64 * 1024;
    const struct {
        std::string inicio, patron, error;
    } casos[] = {
        {"", "* OK " + std::string(100, 'x') + "\r\n", "EXAMINE: replies larger than 64 KiB"},
        {"* 1 FETCH (BODY[1] {1000}\r\n", std::string(1000, 'x') + " BODY[2] {1000}\r\n",
         "EXAMINE: response larger than 32 KiB"},
        {"* OK ", std::string(100, 'x'), "EXAMINE: response line longer than 1 KiB"},
        {"* 1 FETCH (RFC822 {20000}\r\n", "x", "EXAMINE: literal larger than 16 KiB"},
    };
    for (const auto& c : casos) {
        std::string salida = SALUDO + "A0001 OK\r\n" + c.inicio;
        std::size_t leidos = 0;
        bool cerrada = false;
        SesionImap sesion(
            [&](char* b, std::size_t n) {
                while (salida.size() < n) salida += c.patron;
                std::copy_n(salida.data(), n, b);
                salida.erase(0, n);
                leidos += n;
                return n;
            },
            [](std::string_view) {}, [&] { cerrada = true; }, {}, limites);
        sesion.saludo();
        sesion.login("u", "p");
        try {
            sesion.select("INBOX");
            ADD_FAILURE() << c.error;
        } catch (const ErrorConexion& e) {
            EXPECT_EQ(e.what(), c.error);
        }
        EXPECT_TRUE(cerrada) << c.error;
        EXPECT_LT(leidos, 200u * 1024) << c.error;  // nothing read far past the limit
        EXPECT_EQ(sesion.logout().estado, "NO");
    }
}

// The pre-filter's batch of headers is cut at the response cap and its caller goes on: the
// next fetch names the cap that ended the connection, not only that it is closed.
TEST(SesionImap, TrasElCorteLosComandosSiguientesNombranElTope) {
    LimitesImap limites;
    limites.respuesta = 32 * 1024;
    std::string salida = SALUDO + "A0001 OK\r\nA0002 OK\r\n* 1 FETCH (BODY[1] {1000}\r\n";
    const std::string patron = std::string(1000, 'x') + " BODY[2] {1000}\r\n";
    SesionImap sesion(
        [&](char* b, std::size_t n) {
            while (salida.size() < n) salida += patron;
            std::copy_n(salida.data(), n, b);
            salida.erase(0, n);
            return n;
        },
        [](std::string_view) {}, [] {}, {}, limites);
    sesion.saludo();
    sesion.login("u", "p");
    ASSERT_EQ(sesion.select("INBOX").estado, "OK");
    const std::string tope = "FETCH: response larger than 32 KiB";
    try {
        sesion.fetch_varios({"1", "2"}, "(BODY.PEEK[HEADER.FIELDS (FROM)])");
        ADD_FAILURE() << "sin corte";
    } catch (const ErrorConexion& e) {
        EXPECT_EQ(e.what(), tope);
    }
    for (int i = 0; i < 2; ++i) {
        try {
            sesion.fetch("1", "(RFC822)");
            ADD_FAILURE() << "sin error";
        } catch (const ErrorConexion& e) {
            EXPECT_EQ(e.what(), tope);
        }
    }
    EXPECT_EQ(sesion.logout().estado, "NO");
}

TEST(LectorImap, MarcaDeLiteral) {
    const std::pair<const char*, long long> casos[] = {{"* 1 FETCH (RFC822 {12}", 12},
                                                       {"x {0}", 0},
                                                       {"{7+}", 7},
                                                       {"x {12", -1},
                                                       {"x 12}", -1},
                                                       {"x {}", -1},
                                                       {"x {1a}", -1},
                                                       {"", -1}};
    for (const auto& [t, n] : casos) EXPECT_EQ(_literal_al_final(t), n) << t;
}

}  // namespace
}  // namespace velarix
