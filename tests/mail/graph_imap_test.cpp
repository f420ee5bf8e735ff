// The Graph adapter over a scripted mail API: the listing, its paging rule, the rebuilt messages.
#include "mail/graph_imap.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "engine/base64.h"
#include "engine/estado.h"

namespace velarix {
namespace {

using namespace std::chrono;

const std::string BASE = "https://graph.prueba.test:8443/v1.0";

struct ApiGuionada {
    std::map<std::string, ordered_json> respuestas;  // by full URL
    std::vector<std::string> pedidas;
    GraphIMAP::Getter getter() {
        return [this](const std::string& url, const std::string& token) {
            EXPECT_EQ(token, "tok");
            pedidas.push_back(url);
            auto it = respuestas.find(url);
            if (it == respuestas.end()) throw ErrorCorreo("HTTP Error 404: Not Found");
            return it->second;
        };
    }
};

class Graph : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VELARIX_GRAPH_URL", BASE.c_str(), 1);
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.descarga_log.clear();
    }
    void TearDown() override { unsetenv("VELARIX_GRAPH_URL"); }
    static std::string log() {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        std::string t;
        for (const auto& l : STATE.descarga_log) t += l + "\n";
        return t;
    }
    static const std::string primera_enero() {
        return BASE +
               "/me/mailFolders/inbox/"
               "messages?$filter=receivedDateTime%20ge%202024-01-01T06%3A00%3A00Z"
               "%20and%20receivedDateTime%20lt%202024-02-01T06%3A00%3A00Z&$select=id,subject,"
               "receivedDateTime,hasAttachments,from&$top=50";
    }
};

TEST_F(Graph, BusquedaDeLaVentanaConSusPaginas) {
    ApiGuionada api;
    const std::string segunda = BASE + "/me/messages?$skiptoken=2";
    api.respuestas[primera_enero()] = {{"value", {{{"id", "a"}}, {{"id", "b"}}}},
                                       {"@odata.nextLink", segunda}};
    api.respuestas[segunda] = {{"value", {{{"id", "c"}}}}};
    GraphIMAP g("yo@empresa.test", "tok", 2024y / 1 / 1, 2024y / 1 / 31, false, false,
                api.getter());
    EXPECT_EQ(g.list().items.size(), 0u);
    EXPECT_EQ(g.select("\"INBOX\"").items.at(0).texto, "0");
    RespuestaCorreo r = g.search(std::nullopt, "(SINCE 01-Jan-2024 BEFORE 01-Feb-2024)");
    EXPECT_EQ(r.estado, "OK");
    EXPECT_EQ(r.items.at(0).texto, "1 2 3");
    EXPECT_EQ(api.pedidas, (std::vector<std::string>{primera_enero(), segunda}));
    // A new search starts again from the first page.
    g.search(std::nullopt, "");
    EXPECT_EQ(g.msgs.size(), 3u);
}

TEST_F(Graph, UnDiaTodasLasCarpetasYSinMensajes) {
    ApiGuionada api;
    const std::string url =
        BASE +
        "/me/messages?$filter=receivedDateTime%20ge%202024-02-29T06%3A00%3A00Z%20and"
        "%20receivedDateTime%20lt%202024-03-01T06%3A00%3A00Z&$select=id,subject,"
        "receivedDateTime,hasAttachments,from&$top=50";
    api.respuestas[url] = {{"value", ordered_json::array()}};
    GraphIMAP g("yo", "tok", 2024y / 2 / 29, 2024y / 2 / 29, false, true, api.getter());
    RespuestaCorreo r = g.search(std::nullopt, "");
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].texto, "");
}

TEST_F(Graph, EnlaceDeSiguientePaginaFueraDeLaApiSeDetiene) {
    for (const std::string ajeno : {"https://otro.test:8443/v1.0/me/messages?p=2",
                                    "http://graph.prueba.test:8443/v1.0/me/messages?p=2",
                                    "https://graph.prueba.test/v1.0/me/messages?p=2",
                                    "https://graph.prueba.test:8443@otro.test/x", "no es url"}) {
        ApiGuionada api;
        api.respuestas[primera_enero()] = {{"value", {{{"id", "a"}}}}, {"@odata.nextLink", ajeno}};
        api.respuestas[ajeno] = {{"value", {{{"id", "b"}}}}};
        GraphIMAP g("yo", "tok", 2024y / 1 / 1, 2024y / 1 / 31, false, false, api.getter());
        EXPECT_THROW(g.search(std::nullopt, ""), ErrorCorreo) << ajeno;
        EXPECT_EQ(api.pedidas.size(), 1u) << ajeno;
    }
}

TEST_F(Graph, SesentaPaginasComoMuchoConAviso) {
    ApiGuionada api;
    std::string url = primera_enero();
    for (int i = 1; i <= 61; ++i) {
        std::string sig = BASE + "/me/messages?p=" + std::to_string(i + 1);
        api.respuestas[url] = {{"value", {{{"id", "m" + std::to_string(i)}}}},
                               {"@odata.nextLink", sig}};
        url = sig;
    }
    GraphIMAP g("yo", "tok", 2024y / 1 / 1, 2024y / 1 / 31, false, false, api.getter());
    RespuestaCorreo r = g.search(std::nullopt, "");
    EXPECT_EQ(api.pedidas.size(), 60u);
    EXPECT_EQ(g.msgs.size(), 60u);
    EXPECT_NE(log().find("⚠ Microsoft 365"), std::string::npos) << log();
}

// A hostile listing: pages of more messages than asked for, each linking to itself. The
// listing keeps one page's worth and stops at the page it has already read, saying both.
TEST_F(Graph, PaginaDeMasYEnlaceASiMismaSeDetienen) {
    ApiGuionada api;
    ordered_json muchos = ordered_json::array();
    for (int i = 0; i < 200; ++i) muchos.push_back({{"id", "m" + std::to_string(i)}});
    api.respuestas[primera_enero()] = {{"value", muchos}, {"@odata.nextLink", primera_enero()}};
    GraphIMAP g("yo", "tok", 2024y / 1 / 1, 2024y / 1 / 31, false, false, api.getter());
    RespuestaCorreo r = g.search(std::nullopt, "");
    EXPECT_EQ(api.pedidas.size(), 1u);
    ASSERT_EQ(g.msgs.size(), 50u);
    EXPECT_EQ(g.msgs.back()["id"], "m49");
    EXPECT_EQ(r.items.at(0).texto.substr(r.items.at(0).texto.rfind(' ') + 1), "50");
    EXPECT_NE(log().find("⚠ Microsoft 365: una página del listado trajo más de 50 mensajes"),
              std::string::npos)
        << log();
    EXPECT_NE(log().find("vuelve a una página ya leída"), std::string::npos) << log();
    // Pages that link to one another in a ring stop too.
    ApiGuionada anillo;
    const std::string otra = BASE + "/me/messages?p=2";
    anillo.respuestas[primera_enero()] = {{"value", {{{"id", "a"}}}}, {"@odata.nextLink", otra}};
    anillo.respuestas[otra] = {{"value", {{{"id", "b"}}}}, {"@odata.nextLink", primera_enero()}};
    GraphIMAP h("yo", "tok", 2024y / 1 / 1, 2024y / 1 / 31, false, false, anillo.getter());
    h.search(std::nullopt, "");
    EXPECT_EQ(anillo.pedidas.size(), 2u);
    EXPECT_EQ(h.msgs.size(), 2u);
}

// An attachment list of more entries than asked for: only a page's worth becomes parts.
TEST_F(Graph, ListaDeAdjuntosDeMasSeRecorta) {
    ApiGuionada api;
    api.respuestas[primera_enero()] = {{"value", {{{"id", "m1"}, {"hasAttachments", true}}}}};
    api.respuestas[BASE +
                   "/me/messages/m1?$select=subject,body,internetMessageId,hasAttachments,from"] = {
        {"hasAttachments", true}};
    ordered_json lista = ordered_json::array();
    for (int i = 0; i < 40; ++i)
        lista.push_back({{"@odata.type", "#microsoft.graph.fileAttachment"},
                         {"name", "a" + std::to_string(i) + ".json"},
                         {"contentType", "application/json"},
                         {"contentBytes", _b64_codificar("{}")}});
    api.respuestas[BASE + "/me/messages/m1/attachments?$top=25"] = {{"value", lista}};
    GraphIMAP g("yo", "tok", 2024y / 1 / 1, 2024y / 1 / 31, false, false, api.getter());
    g.search(std::nullopt, "");
    const std::string m = *g.fetch("1", "").items.at(0).literal;
    EXPECT_NE(m.find("filename=\"a24.json\""), std::string::npos);
    EXPECT_EQ(m.find("filename=\"a25.json\""), std::string::npos);
    EXPECT_NE(log().find("solo se revisan los primeros 25"), std::string::npos) << log();
}

TEST_F(Graph, MensajeReconstruidoConSusAdjuntos) {
    ApiGuionada api;
    api.respuestas[primera_enero()] = {
        {"value",
         {{{"id", "AAA/1+x"},
           {"subject", "Resumen"},
           {"hasAttachments", true},
           {"from", {{"emailAddress", {{"address", "resumen@prov.test"}}}}}}}}};
    const std::string msg_url = BASE + "/me/messages/AAA/1%2Bx";
    api.respuestas[msg_url + "?$select=subject,body,internetMessageId,hasAttachments,from"] = {
        {"subject", "Factura ñ"},
        {"body", {{"contentType", "html"}, {"content", "<p>Hola</p>"}}},
        {"internetMessageId", "<id1@prov.test>"},
        {"hasAttachments", false},
        {"from", {{"emailAddress", {{"name", "Proveedor"}, {"address", "facturas@prov.test"}}}}}};
    api.respuestas[msg_url + "/attachments?$top=25"] = {
        {"value",
         {{{"@odata.type", "#microsoft.graph.fileAttachment"},
           {"name", "dte.json"},
           {"contentType", "application/json"},
           {"contentBytes", _b64_codificar("{\"a\":1}")}},
          {{"@odata.type", "#microsoft.graph.fileAttachment"},
           {"contentType", "pdf"},
           {"contentBytes", _b64_codificar("%PDF-1.4")}},
          {{"@odata.type", "#microsoft.graph.fileAttachment"},
           {"name", "vacio.bin"},
           {"contentType", ""},
           {"contentBytes", _b64_codificar("xyz")}},
          {{"@odata.type", "#microsoft.graph.itemAttachment"}, {"name", "correo"}},
          {{"@odata.type", "#microsoft.graph.fileAttachment"}, {"name", "sin.bytes"}},
          {{"@odata.type", "#microsoft.graph.fileAttachment"},
           {"name", "malo.bin"},
           {"contentBytes", "%%%no base64"}}}},
        {"@odata.nextLink", BASE + "/me/messages/AAA/attachments?$skip=25"}};
    GraphIMAP g("yo", "tok", 2024y / 1 / 1, 2024y / 1 / 31, false, false, api.getter());
    g.search(std::nullopt, "");
    RespuestaCorreo r = g.fetch("1", "(RFC822)");
    ASSERT_EQ(r.items.size(), 1u);
    ASSERT_TRUE(r.items[0].es_par());
    EXPECT_EQ(r.items[0].texto, "1");
    const std::string& m = *r.items[0].literal;
    EXPECT_NE(m.find("Subject: =?UTF-8?B?" + _b64_codificar("Factura ñ") + "?=\r\n"),
              std::string::npos)
        << m;
    EXPECT_NE(m.find("Message-ID: <id1@prov.test>\r\n"), std::string::npos);
    EXPECT_NE(m.find("From: facturas@prov.test\r\n"), std::string::npos);
    EXPECT_NE(m.find("Content-Type: multipart/mixed; boundary="), std::string::npos);
    EXPECT_NE(m.find("Content-Type: text/html; charset=\"utf-8\""), std::string::npos);
    EXPECT_NE(m.find(_b64_codificar("<p>Hola</p>")), std::string::npos);
    EXPECT_NE(m.find("Content-Type: application/json; name=\"dte.json\""), std::string::npos);
    EXPECT_NE(m.find("Content-Disposition: attachment; filename=\"dte.json\""), std::string::npos);
    EXPECT_NE(m.find("Content-Type: pdf/octet-stream; name=\"adjunto\""), std::string::npos) << m;
    EXPECT_NE(m.find("Content-Type: application/octet-stream; name=\"vacio.bin\""),
              std::string::npos);
    EXPECT_EQ(m.find("correo\""), std::string::npos);
    EXPECT_EQ(m.find("sin.bytes"), std::string::npos);
    EXPECT_EQ(m.find("malo.bin"), std::string::npos);
    // Only the first page of attachments is read; the cut is logged.
    EXPECT_EQ(api.pedidas.size(), 3u);
    EXPECT_NE(log().find("adjuntos"), std::string::npos);
    EXPECT_THROW(g.fetch("2", ""), ErrorCorreo);
    EXPECT_THROW(g.fetch("0", ""), ErrorCorreo);
    EXPECT_THROW(g.fetch("x", ""), ErrorCorreo);
}

TEST_F(Graph, ValoresQueFaltan) {
    const std::string id_largo(50, 'k');
    ordered_json resumen = {{"id", id_largo}};
    ordered_json mensaje = {{"subject", ""},
                            {"body", {{"contentType", "text"}, {"content", "hola"}}}};
    std::string m = _mensaje_mime(mensaje, resumen, nullptr);
    EXPECT_EQ(m.rfind("Subject: (sin asunto)\r\nMessage-ID: <graph-" + id_largo.substr(0, 40) +
                          "@graph>\r\n",
                      0),
              0u)
        << m;
    EXPECT_EQ(m.find("From:"), std::string::npos);
    EXPECT_NE(m.find("Content-Type: text/plain; charset=\"utf-8\""), std::string::npos);
    EXPECT_EQ(m.find("multipart"), std::string::npos);
    // The summary's subject and sender stand in for the message's.
    resumen["subject"] = "Del resumen";
    resumen["from"] = {{"emailAddress", {{"address", "r@x.test"}}}};
    m = _mensaje_mime({{"from", "no es objeto"}}, resumen, nullptr);
    EXPECT_NE(m.find("Subject: Del resumen\r\n"), std::string::npos);
    EXPECT_NE(m.find("From: r@x.test\r\n"), std::string::npos);
}

// The window's days are El Salvador's (UTC−6): the listing runs from 06:00 UTC of the first
// day, and the rebuilt message carries the reception time as its Date, which the walk reads.
TEST_F(Graph, VentanaEnLaHoraDeElSalvadorYFechaDelMensaje) {
    ApiGuionada api;
    const std::string url =
        BASE +
        "/me/mailFolders/inbox/messages?$filter=receivedDateTime%20ge%202025-11-01T06%3A00%3A00Z"
        "%20and%20receivedDateTime%20lt%202025-12-01T06%3A00%3A00Z&$select=id,subject,"
        "receivedDateTime,hasAttachments,from&$top=50";
    api.respuestas[url] = {
        {"value", {{{"id", "m1"}, {"receivedDateTime", "2025-12-01T01:30:00Z"}}}}};
    GraphIMAP g("yo", "tok", 2025y / 11 / 1, 2025y / 11 / 30, false, false, api.getter());
    EXPECT_EQ(g.search(std::nullopt, "").items.at(0).texto, "1");
    for (const auto& [recibido, fecha] : std::vector<std::pair<std::string, std::string>>{
             {"2025-12-01T01:30:00Z", "Date: 1 Dec 2025 01:30:00 +0000\r\n"},
             {"2025-03-05T23:59:59.123Z", "Date: 5 Mar 2025 23:59:59 +0000\r\n"},
             {"no es fecha", ""},
             {"", ""}}) {
        const std::string m =
            _mensaje_mime({}, {{"id", "m1"}, {"receivedDateTime", recibido}}, nullptr);
        if (fecha.empty())
            EXPECT_EQ(m.find("Date:"), std::string::npos) << recibido;
        else
            EXPECT_NE(m.find(fecha), std::string::npos) << m;
    }
}

TEST_F(Graph, AdjuntosSegunElResumen) {
    ApiGuionada api;
    api.respuestas[primera_enero()] = {{"value", {{{"id", "m1"}, {"hasAttachments", true}}}}};
    api.respuestas[BASE +
                   "/me/messages/m1?$select=subject,body,internetMessageId,hasAttachments,from"] = {
        {"hasAttachments", false}};
    api.respuestas[BASE + "/me/messages/m1/attachments?$top=25"] = {
        {"value", ordered_json::array()}};
    GraphIMAP g("yo", "tok", 2024y / 1 / 1, 2024y / 1 / 31, false, false, api.getter());
    g.search(std::nullopt, "");
    g.fetch("1", "");
    EXPECT_EQ(api.pedidas.back(), BASE + "/me/messages/m1/attachments?$top=25");
}

}  // namespace
}  // namespace velarix
