// The IMAP dialogue against a scripted server: literals, refusals, a BAD reply, a cut.
#include "mail/sesion_imap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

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

// A server's bytes handed out from `salida` as the session reads them, then the end of stream.
LectorImap::Fuente leer_de(std::string& salida) {
    return [&salida](char* b, std::size_t n) {
        std::size_t k = std::min(n, salida.size());
        std::copy_n(salida.data(), k, b);
        salida.erase(0, k);
        return k;
    };
}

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
    c->adelantar_fetch("3", "(RFC822)");  // already in flight: ignored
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

// The reply of the FETCH of message n with the literal `cuerpo`.
std::string respuesta_fetch(int n, const std::string& cuerpo) {
    return "* " + std::to_string(n) + " FETCH (RFC822 {" + std::to_string(cuerpo.size()) + "}\r\n" +
           cuerpo + ")\r\n";
}

std::string inicio_de_sesion(const std::string& existe) {
    return "* " + existe + " EXISTS\r\nA0002 OK\r\n";
}

// Eight fetches in flight, asked for out of order: each gets its own message whatever order
// the server answered and completed them in (two of one message among them), a NO or a BAD
// stays with its own fetch, and a ninth is not sent.
TEST(SesionImap, FetchsEnVueloCadaUnoRecibeSuRespuesta) {
    ServidorGuionado s(
        SALUDO,
        {{"A0001 LOGIN \"u\" \"p\"", "A0001 OK\r\n"},
         {"A0002 EXAMINE \"INBOX\"", inicio_de_sesion("9")},
         // Its completion comes after a later fetch of the same message, as Dovecot may send it.
         {"A0003 FETCH 1 (RFC822)", respuesta_fetch(1, "uno")},
         // The flags of a message whose fetch is in flight come inside this reply.
         {"A0004 FETCH 2 (RFC822)",
          "* 7 FETCH (FLAGS (\\Seen))\r\n" + respuesta_fetch(2, "dos") + "A0004 OK\r\n"},
         // Run side by side: 3 and 4 answered in the other order, completions swapped too.
         {"A0005 FETCH 3 (RFC822)", ""},
         {"A0006 FETCH 4 (RFC822)",
          respuesta_fetch(4, "cuatro") + respuesta_fetch(3, "tres") + "A0006 OK\r\nA0005 OK\r\n"},
         {"A0007 FETCH 5 (RFC822)", "A0007 NO [UNAVAILABLE] no se pudo leer\r\n"},
         {"A0008 FETCH 6 (RFC822)", "A0008 BAD Error in IMAP command\r\n"},
         {"A0009 FETCH 7 (RFC822)", respuesta_fetch(7, "siete") + "A0009 OK\r\n"},
         {"A0010 FETCH 1 (BODY.PEEK[HEADER])",
          respuesta_fetch(1, "cabecera") + "A0010 OK\r\nA0003 OK\r\n"},
         {"A0011 FETCH 9 (RFC822)", respuesta_fetch(9, "nueve") + "A0011 OK\r\n"}});
    auto c = s.sesion();
    c->saludo();
    c->login("u", "p");
    c->select("INBOX");
    for (int n = 1; n <= 7; ++n) c->adelantar_fetch(std::to_string(n), "(RFC822)");
    c->adelantar_fetch("1", "(BODY.PEEK[HEADER])");
    c->adelantar_fetch("9", "(RFC822)");  // a ninth: ignored
    EXPECT_EQ(s.lineas.size(), 10u);
    auto literal = [](const RespuestaCorreo& r) {
        for (const auto& it : r.items)
            if (it.es_par()) return *it.literal;
        return std::string("(sin literal)");
    };
    EXPECT_EQ(literal(c->fetch("3", "(RFC822)")), "tres");
    EXPECT_EQ(literal(c->fetch("1", "(BODY.PEEK[HEADER])")), "cabecera");
    EXPECT_EQ(literal(c->fetch("1", "(RFC822)")), "uno");
    RespuestaCorreo r = c->fetch("2", "(RFC822)");
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(*r.items[0].literal, "dos");
    EXPECT_EQ(literal(c->fetch("4", "(RFC822)")), "cuatro");
    r = c->fetch("5", "(RFC822)");
    EXPECT_EQ(r.estado, "NO");
    EXPECT_EQ(r.items.at(0).texto, "[UNAVAILABLE] no se pudo leer");
    try {
        c->fetch("6", "(RFC822)");
        ADD_FAILURE() << "sin error";
    } catch (const ErrorConexion& e) {
        ADD_FAILURE() << "a BAD does not end the connection: " << e.what();
    } catch (const ErrorCorreo& e) {
        EXPECT_STREQ(e.what(), "FETCH command error: BAD Error in IMAP command");
    }
    r = c->fetch("7", "(RFC822)");
    ASSERT_EQ(r.items.size(), 3u);
    EXPECT_EQ(r.items[0].texto, "7 (FLAGS (\\Seen))");
    EXPECT_EQ(*r.items[1].literal, "siete");
    EXPECT_EQ(s.lineas.size(), 10u);  // every reply above was one sent ahead
    EXPECT_EQ(literal(c->fetch("9", "(RFC822)")), "nueve");
    EXPECT_EQ(s.lineas.back(), "A0011 FETCH 9 (RFC822)");
    EXPECT_FALSE(s.cerrada);
}

// Commands issued while fetches are in flight: a batch and a fetch of something else keep the
// replies for their own fetches; a search or a select reads them, drops them and gets its own.
TEST(SesionImap, OtroComandoConFetchsEnVueloRecibeLaSuya) {
    const std::string cab = "(BODY.PEEK[HEADER.FIELDS (FROM)])";
    ServidorGuionado s(
        SALUDO, {{"A0001 LOGIN \"u\" \"p\"", "A0001 OK\r\n"},
                 {"A0002 EXAMINE \"INBOX\"", inicio_de_sesion("3")},
                 {"A0003 FETCH 1 (RFC822)", respuesta_fetch(1, "uno") + "A0003 OK\r\n"},
                 {"A0004 FETCH 2 (RFC822)", respuesta_fetch(2, "dos") + "A0004 OK\r\n"},
                 {"A0005 FETCH 3 " + cab,
                  "* 3 FETCH (BODY[HEADER.FIELDS (FROM)] {7}\r\nFrom: c)\r\nA0005 OK\r\n"},
                 {"A0006 FETCH 1,2 " + cab,
                  "* 1 FETCH (BODY[HEADER.FIELDS (FROM)] {7}\r\nFrom: a)\r\n"
                  "* 2 FETCH (BODY[HEADER.FIELDS (FROM)] {7}\r\nFrom: b)\r\nA0006 OK\r\n"},
                 {"A0007 FETCH 3 (RFC822)", respuesta_fetch(3, "tres") + "A0007 OK\r\n"},
                 {"A0008 SEARCH ALL", "* SEARCH 1 2\r\nA0008 OK\r\n"},
                 {"A0009 FETCH 2 (RFC822)", respuesta_fetch(2, "dos otra vez") + "A0009 OK\r\n"},
                 {"A0010 FETCH 1 (RFC822)", respuesta_fetch(1, "uno") + "A0010 OK\r\n"},
                 {"A0011 EXAMINE \"Otra\"", "* 0 EXISTS\r\nA0011 OK\r\n"},
                 {"A0012 FETCH 1 (RFC822)", "A0012 NO no such message\r\n"}});
    auto c = s.sesion();
    c->saludo();
    c->login("u", "p");
    c->select("INBOX");
    c->adelantar_fetch("1", "(RFC822)");
    c->adelantar_fetch("2", "(RFC822)");
    RespuestaCorreo r = c->fetch("3", cab);  // not in flight: sent now, the others kept
    EXPECT_EQ(*r.items.at(0).literal, "From: c");
    const auto lote = c->fetch_varios({"1", "2"}, cab);
    ASSERT_EQ(lote.size(), 2u);
    EXPECT_EQ(*lote.at("2").literal, "From: b");
    EXPECT_EQ(*c->fetch("1", "(RFC822)").items.at(0).literal, "uno");
    c->adelantar_fetch("3", "(RFC822)");
    EXPECT_EQ(c->search(std::nullopt, "ALL").items.at(0).texto, "1 2");
    // Both replies were dropped by the search: each fetch is sent again.
    EXPECT_EQ(*c->fetch("2", "(RFC822)").items.at(0).literal, "dos otra vez");
    c->adelantar_fetch("1", "(RFC822)");
    EXPECT_EQ(c->select("Otra").items.at(0).texto, "0");
    // The reply read in INBOX is not given to the same fetch in another mailbox.
    EXPECT_EQ(c->fetch("1", "(RFC822)").estado, "NO");
    EXPECT_EQ(s.lineas.size(), 12u);
}

// The connection ends while fetches are in flight: the fetch being read says so, and so does
// every one after it, whether its reply came whole or not; nothing is reported as an answer.
TEST(SesionImap, ConexionPerdidaConFetchsEnVuelo) {
    const struct {
        std::string corte;    // what the server sends last before it closes
        std::string primero;  // the command whose read meets the end
        std::string error;
    } casos[] = {
        {"* 2 FETCH (RFC822 {50}\r\nmedio", "FETCH 2", "FETCH: connection lost"},
        {"* BYE apagando\r\n", "FETCH 2", "FETCH: connection lost (apagando)"},
        {"* 2 FETCH (RFC822 {50}\r\nmedio", "SEARCH", "SEARCH: connection lost"},
    };
    for (const auto& caso : casos) {
        ServidorGuionado s(SALUDO,
                           {{"A0001 LOGIN \"u\" \"p\"", "A0001 OK\r\n"},
                            {"A0002 EXAMINE \"INBOX\"", inicio_de_sesion("3")},
                            {"A0003 FETCH 1 (RFC822)", respuesta_fetch(1, "uno") + "A0003 OK\r\n"},
                            {"A0004 FETCH 2 (RFC822)", caso.corte},
                            {"A0005 FETCH 3 (RFC822)", ""}});
        auto c = s.sesion();
        c->saludo();
        c->login("u", "p");
        c->select("INBOX");
        for (const char* n : {"1", "2", "3"}) c->adelantar_fetch(n, "(RFC822)");
        EXPECT_EQ(*c->fetch("1", "(RFC822)").items.at(0).literal, "uno");
        auto primero = [&] {
            if (caso.primero == "SEARCH")
                c->search(std::nullopt, "ALL");
            else
                c->fetch("2", "(RFC822)");
        };
        for (const auto& paso : {std::function<void()>(primero),
                                 std::function<void()>([&] { c->fetch("3", "(RFC822)"); }),
                                 std::function<void()>([&] { c->fetch("2", "(RFC822)"); })}) {
            try {
                paso();
                ADD_FAILURE() << caso.error << ": no error";
            } catch (const ErrorConexion& e) {
                EXPECT_EQ(e.what(), caso.error);
            }
        }
        EXPECT_TRUE(s.cerrada) << caso.error;
        c->logout();
        EXPECT_EQ(s.lineas.size(), 5u) << caso.error;  // nothing sent once it ended
    }
}

// The size limits with fetches in flight: a reply read ahead is cut at the response and literal
// limits as one read alone, and replies read ahead and not yet asked for count together
// against the command limit, so a server cannot make them pile up.
TEST(SesionImap, TopesConFetchsEnVuelo) {
    LimitesImap limites;
    limites.literal = 30 * 1024;
    limites.respuesta = 40 * 1024;
    limites.comando = 64 * 1024;
    const std::string k25(25 * 1024, 'x');
    const struct {
        std::string dos;                 // the reply to the fetch of message 2
        std::vector<std::string> orden;  // the messages asked for, in order
        std::string error;               // of the last one asked for; "" for none
    } casos[] = {
        // 25 KiB each: read in the order sent, each is handed out before the next is read.
        {respuesta_fetch(2, k25), {"1", "2", "3"}, ""},
        // Asked for last first: the two before it are held, 75 KiB in all.
        {respuesta_fetch(2, k25), {"3"}, "FETCH: replies larger than 64 KiB"},
        {"* 2 FETCH (RFC822 {40000}\r\n", {"1", "2"}, "FETCH: literal larger than 30 KiB"},
        {"* 2 FETCH (BODY[1] {20000}\r\n" + std::string(20000, 'y') + " BODY[2] {30000}\r\n",
         {"1", "2"},
         "FETCH: response larger than 40 KiB"},
    };
    for (const auto& caso : casos) {
        std::string salida = SALUDO + "A0001 OK\r\n" + inicio_de_sesion("3") +
                             respuesta_fetch(1, k25) + "A0003 OK\r\n" + caso.dos + "A0004 OK\r\n" +
                             respuesta_fetch(3, k25) + "A0005 OK\r\n";
        bool cerrada = false;
        SesionImap sesion(
            leer_de(salida), [](std::string_view) {}, [&] { cerrada = true; }, {}, limites);
        sesion.saludo();
        sesion.login("u", "p");
        ASSERT_EQ(sesion.select("INBOX").estado, "OK");
        for (const char* n : {"1", "2", "3"}) sesion.adelantar_fetch(n, "(RFC822)");
        std::string error;
        for (const auto& n : caso.orden) {
            try {
                RespuestaCorreo r = sesion.fetch(n, "(RFC822)");
                EXPECT_EQ(r.items.at(0).literal->size(), k25.size()) << n;
            } catch (const ErrorConexion& e) {
                error = e.what();
                break;
            }
        }
        EXPECT_EQ(error, caso.error);
        EXPECT_EQ(cerrada, !caso.error.empty()) << caso.error;
    }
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

// A command keeps of its untagged responses only what it needs, and every response counts what
// it really costs against the command limit: its bytes on the wire, line end included, and the
// memory of keeping it. Bare "*" lines answering LOGIN are three bytes each, not one; folder
// names kept by LIST cost their records as well; a flood of EXISTS counts keeps only the last.
TEST(SesionImap, LasRespuestasSueltasCuentanLoQueCuestanYSeGuardaLoQueSeUsa) {
    LimitesImap limites;
    limites.comando = 64 * 1024;
    auto repetir = [](const std::string& l, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += l;
        return r;
    };
    auto lista = [](int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += "* LIST () \"/\" \"F" + std::to_string(i) + "\"\r\n";
        return r;
    };
    const struct {
        std::string nombre;    // of the case
        std::string servidor;  // after the greeting
        std::function<std::string(SesionImap&)> cliente;
        std::string esperado;  // what the client got, or the error that ended it
    } casos[] = {
        {"30,000 bare lines answering LOGIN", repetir("*\r\n", 30000) + "A0001 OK\r\n",
         [](SesionImap& c) {
             c.login("u", "p");
             return std::string("entró");
         },
         "LOGIN: replies larger than 64 KiB"},
        {"1,500 folder names in 30 KB", "A0001 OK\r\n" + lista(1500) + "A0002 OK\r\n",
         [](SesionImap& c) {
             c.login("u", "p");
             return std::to_string(c.list().items.size()) + " carpetas";
         },
         "LIST: replies larger than 64 KiB"},
        {"5,000 EXISTS counts in 60 KB",
         "A0001 OK\r\n" + repetir("* 1 EXISTS\r\n", 4999) + "* 7 EXISTS\r\nA0002 OK\r\n",
         [](SesionImap& c) {
             c.login("u", "p");
             return c.select("INBOX").items.at(0).texto + " mensajes";
         },
         "7 mensajes"},
        {"an ordinary login and folder list",
         "* CAPABILITY IMAP4rev1\r\nA0001 OK\r\n* OK aviso\r\n" + lista(20) + "A0002 OK\r\n",
         [](SesionImap& c) {
             c.login("u", "p");
             return std::to_string(c.list().items.size()) + " carpetas";
         },
         "20 carpetas"},
    };
    for (const auto& caso : casos) {
        std::string salida = SALUDO + caso.servidor;
        SesionImap sesion(
            leer_de(salida), [](std::string_view) {}, [] {}, {}, limites);
        sesion.saludo();
        std::string obtenido;
        try {
            obtenido = caso.cliente(sesion);
        } catch (const ErrorConexion& e) {
            obtenido = e.what();
        }
        EXPECT_EQ(obtenido, caso.esperado) << caso.nombre;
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
