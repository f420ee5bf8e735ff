// The IMAP login and the mailbox operations against a real Dovecot on 127.0.0.1.
#include "mail/imap.h"
#include "tests/arranque_suite.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "engine/estado.h"
#include "tests/mail/dovecot.h"

namespace velarix {
namespace {

const std::string USUARIO = "cuenta@prueba.test";
// A quote, a backslash and a blank go in a quoted string; the ñ makes it a literal.
const std::string CLAVE = "cla\"ve\\ de ñandú";
const std::string CLAVE_ASCII = "cla\"ve\\ prueba";

// Compared byte for byte with the fetched literal, so the line ends must stay CRLF. The From line
// is also repeated in the header checks below; change both together.
const std::string MENSAJE =
    "From: Proveedor <facturas@proveedor.test>\r\n"
    "Subject: DTE de prueba\r\n"
    "Date: Mon, 15 Jan 2024 10:00:00 +0000\r\n"
    "Message-ID: <1@proveedor.test>\r\n"
    "\r\n"
    "Cuerpo del mensaje.\r\n";

// All tests share one server whose mailboxes are filled once: two messages in INBOX, one in
// "Elementos enviados", none in Facturas. A test that added, removed or marked messages would
// change the counts and the "1 2" answers the others expect.
class Imap : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        arranque.correr([] {
            // Writing to a connection the peer has closed raises SIGPIPE, which by default kills
            // the whole test process; ignored, the write fails with an error instead.
            std::signal(SIGPIPE, SIG_IGN);
            dovecot = new prueba::DovecotPrueba(USUARIO, CLAVE);
            dovecot->usuario("ascii@prueba.test", CLAVE_ASCII);
            dovecot->carpeta("Elementos enviados");
            dovecot->carpeta("Facturas");
            dovecot->agregar("INBOX", MENSAJE);
            dovecot->agregar("INBOX", MENSAJE);
            dovecot->agregar("Elementos enviados", MENSAJE);
        });
    }
    static void TearDownTestSuite() {
        delete dovecot;
        dovecot = nullptr;
    }
    void SetUp() override {
        // Must come before the lines below, which dereference dovecot: the pointer stays null when
        // startup did not get as far as creating the server.
        VELARIX_EXIGIR_ARRANQUE(arranque);
        // Set again for each test because TearDown removes it and the certificate test points it
        // elsewhere.
        setenv("VELARIX_CA_FILE", dovecot->ca().c_str(), 1);
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.descarga_log.clear();
    }
    void TearDown() override { unsetenv("VELARIX_CA_FILE"); }

    static std::vector<std::string> log() {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        std::vector<std::string> v;
        // Drops the prefix up to and including the first "] ", so that tests compare texts alone:
        // "[x] Hola" becomes "Hola".
        for (const auto& l : STATE.descarga_log) v.push_back(l.substr(l.find("] ") + 2));
        return v;
    }
    static std::string puerto() { return std::to_string(dovecot->puerto()); }

    static prueba::DovecotPrueba* dovecot;
    static prueba::ArranqueSuite arranque;
};
prueba::ArranqueSuite Imap::arranque;
prueba::DovecotPrueba* Imap::dovecot = nullptr;

TEST_F(Imap, EntraListaExaminaBuscaYTraeMensajes) {
    auto c = conectar_imap(USUARIO, CLAVE, "127.0.0.1", puerto());
    EXPECT_EQ(log(), (std::vector<std::string>{"Conectando a 127.0.0.1 como " + USUARIO + "...",
                                               "✓ Autenticado correctamente"}));

    RespuestaCorreo l = c->list();
    ASSERT_EQ(l.estado, "OK");
    std::vector<std::string> nombres;
    for (const auto& it : l.items) {
        auto carpeta = _carpeta_de_lista(it);
        ASSERT_TRUE(carpeta) << it.texto;
        EXPECT_EQ(carpeta->delimitador, std::optional<std::string>("."));
        nombres.push_back(carpeta->nombre);
    }
    // The order of the LIST replies is not part of what is checked, so the names are sorted before
    // comparing.
    std::sort(nombres.begin(), nombres.end());
    // Dovecot sends INBOX and Facturas as atoms, the name with a blank quoted.
    EXPECT_EQ(nombres, (std::vector<std::string>{"Elementos enviados", "Facturas", "INBOX"}));

    RespuestaCorreo s = c->select("Elementos enviados");
    ASSERT_EQ(s.estado, "OK");
    // For a successful select the first item is the number of messages in the mailbox.
    EXPECT_EQ(s.items.at(0).texto, "1");
    s = c->select("INBOX");
    ASSERT_EQ(s.estado, "OK");
    EXPECT_EQ(s.items.at(0).texto, "2");

    RespuestaCorreo b = c->search(std::nullopt, "(SINCE 01-Jan-2000 BEFORE 01-Jan-2100)");
    ASSERT_EQ(b.estado, "OK");
    EXPECT_EQ(b.items.at(0).texto, "1 2");
    b = c->search(std::nullopt, "(SINCE 01-Jan-2100 BEFORE 02-Jan-2100)");
    // A search without matches still yields one item, with empty text, rather than an empty list;
    // callers can read the first item in both cases.
    ASSERT_EQ(b.items.size(), 1u);
    EXPECT_EQ(b.items[0].texto, "");

    RespuestaCorreo f = c->fetch("2", "(RFC822)");
    ASSERT_EQ(f.estado, "OK");
    ASSERT_TRUE(f.items.at(0).es_par());
    EXPECT_EQ(*f.items[0].literal, MENSAJE);
    // rfind with position 0 tests for a prefix. The text of a pair is the response line that
    // announces the literal, here "2 (RFC822 {" followed by the size.
    EXPECT_EQ(f.items[0].texto.rfind("2 (RFC822 {", 0), 0u) << f.items[0].texto;

    f = c->fetch("1", "(BODY.PEEK[HEADER.FIELDS (FROM)])");
    ASSERT_EQ(f.estado, "OK");
    auto par = std::find_if(f.items.begin(), f.items.end(), [](auto& i) { return i.es_par(); });
    ASSERT_NE(par, f.items.end());
    // The server ends a header section with an empty line, hence the second CRLF after the only
    // field asked for.
    EXPECT_EQ(*par->literal, "From: Proveedor <facturas@proveedor.test>\r\n\r\n");

    EXPECT_EQ(c->close().estado, "OK");
    EXPECT_EQ(c->logout().estado, "BYE");
    // The messages were read through EXAMINE: they stay unseen.
    auto d = conectar_imap(USUARIO, CLAVE, "localhost", puerto());
    d->select("INBOX");
    // Message 2 was fetched with RFC822, which sets \Seen in a mailbox opened for writing; the
    // answer would then be "1".
    EXPECT_EQ(d->search(std::nullopt, "UNSEEN").items.at(0).texto, "1 2");
    d->logout();
}

// Dovecot answering fetches sent ahead of each other, one of them refused, with a search
// between them: each call gets its own reply and the connection goes on.
TEST_F(Imap, FetchsEnVueloContraDovecot) {
    auto c = conectar_imap(USUARIO, CLAVE, "127.0.0.1", puerto());
    ASSERT_EQ(c->select("INBOX").estado, "OK");
    const std::string cab = "(BODY.PEEK[HEADER.FIELDS (FROM)])";
    // Sent in the order 2, 9, 1, 1 and asked for below as 1, 9, 1, 2, so replies have to be
    // matched to their calls and not handed out in order of arrival.
    c->adelantar_fetch("2", "(RFC822)");
    c->adelantar_fetch("9", "(RFC822)");  // there is no message 9
    c->adelantar_fetch("1", cab);
    c->adelantar_fetch("1", "(INTERNALDATE RFC822)");
    // Gives the first literal, or a marker text when there is none, so a missing literal shows up
    // as a failed comparison and no empty optional is dereferenced.
    auto literal = [](const RespuestaCorreo& r) {
        for (const auto& it : r.items)
            if (it.es_par()) return *it.literal;
        return std::string("(sin literal)");
    };
    // Two fetches of message 1 are in flight; the item list tells them apart, so it must be the
    // same text in both calls.
    EXPECT_EQ(literal(c->fetch("1", cab)), "From: Proveedor <facturas@proveedor.test>\r\n\r\n");
    // A refusal may show as a state other than OK, as OK without items, or as an ErrorCorreo; the
    // three count alike. ErrorConexion is a kind of ErrorCorreo and has to be caught first, since
    // a lost connection is not a refusal.
    bool rechazado = false;
    try {
        const RespuestaCorreo r = c->fetch("9", "(RFC822)");
        rechazado = r.estado != "OK" || r.items.empty();
    } catch (const ErrorConexion& e) {
        ADD_FAILURE() << e.what();
    } catch (const ErrorCorreo&) {
        rechazado = true;
    }
    EXPECT_TRUE(rechazado);
    const RespuestaCorreo r = c->fetch("1", "(INTERNALDATE RFC822)");
    EXPECT_EQ(literal(r), MENSAJE);
    EXPECT_NE(r.items.at(0).texto.find("INTERNALDATE"), std::string::npos) << r.items[0].texto;
    EXPECT_EQ(literal(c->fetch("2", "(RFC822)")), MENSAJE);
    c->adelantar_fetch("2", "(RFC822)");
    // The search reads and discards the reply sent ahead, so the fetch after it has to go to the
    // server again and still return the whole message.
    EXPECT_EQ(c->search(std::nullopt, "ALL").items.at(0).texto, "1 2");
    EXPECT_EQ(literal(c->fetch("2", "(RFC822)")), MENSAJE);
    EXPECT_EQ(c->logout().estado, "BYE");
}

TEST_F(Imap, ClaveEnCadenaEntreComillasLlegaIntacta) {
    auto c = conectar_imap("ascii@prueba.test", CLAVE_ASCII, "127.0.0.1", puerto());
    EXPECT_EQ(c->logout().estado, "BYE");
}

TEST_F(Imap, ClaveEquivocadaDaElTextoDelServidorSinLaClave) {
    try {
        conectar_imap(USUARIO, "no-es-la-clave", "127.0.0.1", puerto());
        FAIL() << "entró";
    } catch (const ErrorCorreo& e) {
        std::string t = e.what();
        EXPECT_NE(t.find("[AUTHENTICATIONFAILED]"), std::string::npos) << t;
        EXPECT_EQ(t.find("no-es-la-clave"), std::string::npos) << t;
    }
    // The line announcing a successful login must be missing, which an exact comparison of the
    // whole log proves.
    EXPECT_EQ(log(), (std::vector<std::string>{"Conectando a 127.0.0.1 como " + USUARIO + "..."}));
}

TEST_F(Imap, CertificadoNoConfiableNoDejaLlegarElLogin) {
    struct Caso {
        const char* ca;  // "otra": a CA that signed nothing here; "": only the system's roots
        const char* host;
    };
    // Each case breaks one thing: a CA that did not sign the certificate, no test CA at all, and
    // the right CA with an address the certificate does not cover. The last one fails only if the
    // host is checked as well as the chain.
    const Caso casos[] = {{"otra", "127.0.0.1"}, {"", "localhost"}, {"propia", "127.0.0.2"}};
    // The server's log is shared by the suite; its length now marks where this test's entries
    // begin.
    const std::string antes = dovecot->log();
    for (const auto& caso : casos) {
        std::string ca = std::string(caso.ca) == "otra"     ? dovecot->otra_ca()
                         : std::string(caso.ca) == "propia" ? dovecot->ca()
                                                            : "";
        if (ca.empty())
            unsetenv("VELARIX_CA_FILE");
        else
            setenv("VELARIX_CA_FILE", ca.c_str(), 1);
        try {
            conectar_imap("nadie@prueba.test", CLAVE, caso.host, puerto());
            FAIL() << caso.host << " aceptado";
        } catch (const ErrorCorreo& e) {
            EXPECT_NE(std::string(e.what()).find("certificate verify failed"), std::string::npos)
                << e.what();
        }
    }
    // No login was attempted: the server never saw the user.
    std::string despues = dovecot->log().substr(antes.size());
    // No other test uses this user name, and it would appear here only if a LOGIN had got through.
    EXPECT_EQ(despues.find("nadie@prueba.test"), std::string::npos) << despues;
    std::size_t rechazos = 0;
    for (std::size_t i = despues.find("SSL_accept() failed"); i != std::string::npos;
         i = despues.find("SSL_accept() failed", i + 1))
        ++rechazos;
    // One failed handshake for each case proves that the three attempts did reach the server; more
    // are allowed, as one attempt may be logged more than once.
    EXPECT_GE(rechazos, 3u) << despues;
}

TEST_F(Imap, SeleccionRechazadaDejaSinBuzon) {
    auto c = conectar_imap(USUARIO, CLAVE, "127.0.0.1", puerto());
    RespuestaCorreo s = c->select("No existe");
    EXPECT_EQ(s.estado, "NO");
    ASSERT_EQ(s.items.size(), 1u);
    // The refused select leaves no mailbox selected, so both commands throw instead of running
    // against an earlier one.
    EXPECT_THROW(c->search(std::nullopt, "ALL"), ErrorCorreo);
    EXPECT_THROW(c->fetch("1", "(RFC822)"), ErrorCorreo);
    // The connection itself goes on.
    EXPECT_EQ(c->select("INBOX").estado, "OK");
    EXPECT_EQ(c->search(std::nullopt, "ALL").items.at(0).texto, "1 2");
    c->logout();
}

TEST_F(Imap, PuertoMalEscritoFallaDespuesDeLaLineaYAntesDeConectar) {
    try {
        conectar_imap(USUARIO, CLAVE, "127.0.0.1", "99x3");
        FAIL();
    } catch (const ErrorCorreo& e) {
        EXPECT_NE(std::string(e.what()).find("'99x3'"), std::string::npos) << e.what();
    }
    // The port is parsed after this line is logged, so the log holds it even though no connection
    // was tried.
    EXPECT_EQ(log(), (std::vector<std::string>{"Conectando a 127.0.0.1 como " + USUARIO + "..."}));
}

TEST(PuertoImap, TextosDelPuerto) {
    // Empty text and 0 mean the default 993, outer blanks are dropped, and leading zeros do not
    // make the number octal: "00143" is 143, not 99.
    const std::pair<const char*, int> validos[] = {{"993", 993},   {"", 993},      {"0", 993},
                                                   {" 993 ", 993}, {"1143", 1143}, {"00143", 143}};
    for (const auto& [t, p] : validos) EXPECT_EQ(_puerto_imap(t), p) << t;
    // Rejected are trailing letters, inner blanks, signs, exponents and values above 65535 such as
    // 70000.
    for (const char* t : {"99x", "abc", "9 9", "-1", "70000", "+", "1e3"})
        EXPECT_THROW(_puerto_imap(t), ErrorCorreo) << t;
}

TEST_F(Imap, LineasYNulEnLasCredencialesSeRechazanSinConectar) {
    // The explicit length 3 keeps the NUL; built from the bare literal, the string would end at
    // "a".
    for (std::string clave :
         {std::string("a\r\nA2 LOGOUT"), std::string("a\nb"), std::string("a\0b", 3)}) {
        try {
            conectar_imap(USUARIO, clave, "127.0.0.1", "1");  // port 1: nothing listens
            FAIL();
        } catch (const ErrorCorreo& e) {
            std::string t = e.what();
            // The error names the command and carries no system error, which shows that the
            // password was checked before connecting to the closed port.
            EXPECT_NE(t.find("LOGIN"), std::string::npos) << t;
            EXPECT_EQ(t.find("Errno"), std::string::npos) << t;
        }
    }
}

TEST_F(Imap, ConexionRechazadaDaElTextoDelSistema) {
    try {
        conectar_imap(USUARIO, CLAVE, "127.0.0.1", "1");
        FAIL();
    } catch (const ErrorCorreo& e) {
        EXPECT_NE(std::string(e.what()).find("Connection refused"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace velarix
