/*
 * Exercises the HTTP layer from the request line to the reply text, without a socket. Requests
 * built by con go through the path splitter, the Host and Origin rule, the checks made on headers
 * alone, and the GET and POST routers; replies are turned into text with a fixed time so they can
 * be compared exactly. The router tests share the global STATE with the code they call: they fill
 * or reset it under STATE_LOCK, release the lock before calling the router, and clean up what they
 * left.
 */
#include "api/manejador.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <mutex>
#include <thread>

#include "api/rutas_get.h"
#include "api/rutas_post.h"
#include "engine/log.h"
#include "engine/estado.h"

namespace velarix {
namespace {

Peticion con(std::string metodo, std::string destino,
             std::vector<std::pair<std::string, std::string>> h) {
    return _peticion(std::move(metodo), std::move(destino), std::move(h));
}

TEST(RutaDePeticion, SinConsultaNiFragmentoNiEsquema) {
    struct {
        const char* destino;
        const char* ruta;
        const char* consulta;
    } casos[] = {
        {"/api/status?x=1", "/api/status", "x=1"},
        {"/index.html#arriba", "/index.html", ""},
        {"/a?b#c", "/a", "b"},
        {"http://127.0.0.1:18765/api/ping?q", "/api/ping", "q"},
        {"http://127.0.0.1:18765", "", ""},
        {"//host/x", "/x", ""},
        {"/api/json/3", "/api/json/3", ""},
        {"/API/Status/", "/API/Status/", ""},
        {"/a%20b", "/a%20b", ""},
    };
    for (const auto& c : casos) {
        // Starts as a value that no row expects, so a row without a query proves that _ruta_de
        // clears the output instead of leaving it untouched.
        std::string q = "?";
        EXPECT_EQ(_ruta_de(c.destino, &q), c.ruta) << c.destino;
        EXPECT_EQ(q, c.consulta) << c.destino;
    }
}

TEST(OrigenLocal, HostYOrigin) {
    const int p = 18765;
    struct {
        std::vector<std::pair<std::string, std::string>> h;
        bool pasa;
    } casos[] = {
        {{{"Host", "127.0.0.1:18765"}}, true},
        {{{"host", "LOCALHOST:18765"}}, true},
        {{{"Host", "127.0.0.1:18765"}, {"Origin", "http://127.0.0.1:18765"}}, true},
        {{{"Host", "127.0.0.1:18765"}, {"Origin", "http://localhost:18765"}}, true},
        {{}, false},
        {{{"Host", "127.0.0.1"}}, false},
        {{{"Host", "127.0.0.1:18766"}}, false},
        {{{"Host", "evil.com:18765"}}, false},
        {{{"Host", "127.0.0.1.evil.com:18765"}}, false},
        {{{"Host", ""}}, false},
        {{{"Host", "127.0.0.1:18765"}, {"Origin", "null"}}, false},
        {{{"Host", "127.0.0.1:18765"}, {"Origin", ""}}, false},
        {{{"Host", "127.0.0.1:18765"}, {"Origin", "http://127.0.0.1:18766"}}, false},
        {{{"Host", "127.0.0.1:18765"}, {"Origin", "https://127.0.0.1:18765"}}, false},
        {{{"Host", "127.0.0.1:18765"}, {"Origin", "http://evil.com"}}, false},
    };
    for (const auto& c : casos) {
        std::string texto;
        // Only the failure message uses this text, to tell which set of headers gave the wrong
        // answer.
        for (const auto& [k, v] : c.h) texto += k + "=" + v + " ";
        EXPECT_EQ(_origen_local(con("GET", "/", c.h), p), c.pasa) << texto;
    }
}

TEST(Respuestas, TextoConServerDateYSoloLasCabecerasDeLaRuta) {
    Respuesta r = _json({{"ok", true}});
    // Time 0 makes the Date header constant, so the whole text can be compared. Content-Length is
    // 12 because {"ok": true} is written with a space after the colon.
    EXPECT_EQ(_texto_respuesta(r, 0),
              "HTTP/1.0 200 OK\r\nServer: Velarix\r\nDate: Thu, 01 Jan 1970 00:00:00 GMT\r\n"
              "Content-Type: application/json; charset=utf-8\r\nContent-Length: 12\r\n\r\n{\"ok\": "
              "true}");
    // An empty reply gains Server and Date but no Content-Type or Content-Length.
    EXPECT_EQ(
        _texto_respuesta(_vacia(404), 0),
        "HTTP/1.0 404 Not Found\r\nServer: Velarix\r\nDate: Thu, 01 Jan 1970 00:00:00 GMT\r\n\r\n");
}

// The Date header follows the second of each reply, one second after another and back to an
// earlier one, on this thread and on another.
TEST(Respuestas, LaFechaEsLaDeCadaRespuesta) {
    // The order of the rows matters: a repeated second, the next one, a far jump and a return to 0
    // would each expose a date text kept from an earlier reply.
    const struct {
        std::time_t fecha;
        const char* texto;
    } casos[] = {
        {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
        {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
        {1, "Thu, 01 Jan 1970 00:00:01 GMT"},
        {1700000000, "Tue, 14 Nov 2023 22:13:20 GMT"},
        {1700000001, "Tue, 14 Nov 2023 22:13:21 GMT"},
        {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
    };
    // Cuts the date out of the reply; 8 is the length of "\r\nDate: ", and the value runs to the
    // next CRLF.
    auto fecha_de = [](std::time_t t) {
        const std::string s = _texto_respuesta(_vacia(204), t);
        const auto i = s.find("\r\nDate: ") + 8;
        return s.substr(i, s.find("\r\n", i) - i);
    };
    for (const auto& c : casos) EXPECT_EQ(fecha_de(c.fecha), c.texto) << c.fecha;
    std::string en_otro;
    // The join ends the thread within this statement, so en_otro is fully written before it is
    // read below.
    std::thread([&] { en_otro = fecha_de(1700000000); }).join();
    EXPECT_EQ(en_otro, "Tue, 14 Nov 2023 22:13:20 GMT");
    EXPECT_EQ(fecha_de(1), "Thu, 01 Jan 1970 00:00:01 GMT");
}

// Every reply of markup forbids frames of any site, once, and a policy of the route's own keeps
// its rules and gains the frame rule; other replies are written as the route left them.
TEST(Respuestas, ElMarcadoNoSeDejaEnmarcar) {
    // Advances one character after a match, not the whole length. The patterns begin and end with
    // CRLF, so two equal header lines in a row share one, and a longer step would count them as
    // one.
    auto cuenta = [](const std::string& t, const std::string& que) {
        std::size_t n = 0;
        for (auto i = t.find(que); i != std::string::npos; i = t.find(que, i + 1)) ++n;
        return n;
    };
    Respuesta propia;
    // The lower-case header name checks that the route's own policy is recognised whatever its
    // case; otherwise a second policy header would be added beside it.
    propia.cabeceras = {{"Content-Type", "text/html; charset=utf-8"},
                        {"content-security-policy", "default-src 'none'"}};
    Respuesta svg;
    // Mixed case on purpose: the media type must be recognised as markup regardless of case.
    svg.cabeceras = {{"Content-Type", "Image/SVG+XML"}};
    Respuesta pdf;
    pdf.cabeceras = {{"Content-Type", "application/pdf"}};
    const struct {
        const char* nombre;
        Respuesta r;
        bool marcado;
    } casos[] = {
        {"pagina", _ruta_pagina(con("GET", "/", {})), true},
        {"error estandar", _error_estandar(400, "x"), true},
        {"svg", svg, true},
        {"politica propia", propia, true},
        {"json", _json({{"ok", true}}), false},
        {"pdf", pdf, false},
        {"vacia", _vacia(403), false},
    };
    for (const auto& c : casos) {
        const std::string t = _texto_respuesta(c.r, 0);
        // Keeps the CRLF that closes the last header, so a pattern ending in CRLF also matches
        // there, and leaves out the body, whose text must not be counted.
        const std::string cabeza = t.substr(0, t.find("\r\n\r\n") + 2);
        EXPECT_EQ(cuenta(cabeza, "\r\nX-Frame-Options: DENY\r\n"), c.marcado ? 1u : 0u) << c.nombre;
        EXPECT_EQ(cuenta(cabeza, "frame-ancestors 'none'"), c.marcado ? 1u : 0u) << c.nombre;
        // Lowered so that a policy header written by the route and one added later fall under the
        // same count, whatever case each uses.
        std::string minusculas = cabeza;
        for (auto& ch : minusculas) ch = static_cast<char>(std::tolower(ch));
        EXPECT_EQ(cuenta(minusculas, "\r\ncontent-security-policy: "), c.marcado ? 1u : 0u)
            << c.nombre;
    }
    const std::string t = _texto_respuesta(propia, 0);
    EXPECT_NE(t.find("\r\ncontent-security-policy: default-src 'none'; frame-ancestors 'none'\r\n"),
              std::string::npos);
}

// An optional with a value is a reply settled by the headers alone; an empty one lets the request
// go on to its route. The method is judged first: HEAD without Host gets 501, while GET without
// Host gets 403.
TEST(Respuestas, MetodosYReglaDeOrigenAntesDeLaRuta) {
    const std::vector<std::pair<std::string, std::string>> local = {{"Host", "127.0.0.1:18765"}};
    EXPECT_EQ(_responder_cabeceras(con("PUT", "/api/ping", local), 18765)->codigo, 501);
    EXPECT_EQ(_responder_cabeceras(con("HEAD", "/", {}), 18765)->codigo, 501);
    EXPECT_EQ(_responder_cabeceras(con("GET", "/api/ping", {}), 18765)->codigo, 403);
    EXPECT_EQ(_responder_cabeceras(con("OPTIONS", "/x", local), 18765)->cabeceras.size(), 2u);
    EXPECT_FALSE(_responder_cabeceras(con("POST", "/api/quit", local), 18765).has_value());
    EXPECT_EQ(_responder_cabeceras(con("POST", "/api/quit", {{"Host", "x:18765"}}), 18765)->codigo,
              403);
}

TEST(RouterPost, RutasExactasYEl404) {
    const std::vector<std::pair<std::string, std::string>> local = {{"Host", "127.0.0.1:18765"}};
    {
        // The lock is held only for this block. The route sets cierre_pedido itself, and a
        // std::mutex cannot be taken twice by the same thread.
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.cierre_pedido = 0;
    }
    Respuesta r = do_POST(con("POST", "/api/cerrar-ventana?x=1", local), "1");
    EXPECT_EQ(r.cuerpo, "{\"ok\": true}");
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        EXPECT_GT(STATE.cierre_pedido, 0);
        // Put back to 0 so that the close request does not outlive this check in the shared state.
        STATE.cierre_pedido = 0;
    }
    // Near misses of real routes: a trailing slash or another case is a different path and gets a
    // bare 404, even with a body sent.
    for (const char* ruta : {"/api/cerrar-ventana/", "/API/QUIT", "/api/quit/", "/nada"}) {
        Respuesta n = do_POST(con("POST", ruta, local), "0123456789");
        EXPECT_EQ(n.codigo, 404) << ruta;
        EXPECT_TRUE(n.cabeceras.empty());
        EXPECT_TRUE(n.cuerpo.empty());
    }
    Respuesta q = do_POST(con("POST", "/api/quit", local), "");
    EXPECT_EQ(q.cuerpo, "{\"ok\": true}");
    // Only its presence is checked; the test never calls it.
    EXPECT_TRUE(static_cast<bool>(q.despues));  // the exit timer starts only after the write
}

// Of 500 log lines the status carries the last 120, so the first one is 500 - 120 + 1 = 381. A
// retencion of 0 is not counted, which leaves ret_count at 1 for two documents that both have the
// field.
TEST(RouterGet, EstadoConLasUltimas120LineasYDocumentosSinArchivos) {
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.descarga_log.clear();
        for (int i = 1; i <= 500; ++i) STATE.descarga_log.push_back(std::to_string(i));
        STATE.docs = {
            ordered_json::parse(
                R"({"a": 1, "jsonData": {"x": 1}, "tieneJSON": true, "pdfData": "p", "retencion": 0.01})"),
            ordered_json::parse(R"({"tienePDF": true, "retencion": 0})")};
    }
    const std::vector<std::pair<std::string, std::string>> local = {{"Host", "127.0.0.1:18765"}};
    ordered_json st = ordered_json::parse(do_GET(con("GET", "/api/status", local)).cuerpo);
    ASSERT_EQ(st["log"].size(), 120u);
    EXPECT_EQ(st["log"][0], "381");
    EXPECT_EQ(st["log"][119], "500");
    EXPECT_EQ(st["docs_count"], 2);
    EXPECT_EQ(st["json_count"], 1);
    EXPECT_EQ(st["pdf_count"], 1);
    EXPECT_EQ(st["ret_count"], 1);
    Respuesta d = do_GET(con("GET", "/api/docs", local));
    // Compared as text, which also fixes the key order and number format. jsonData and pdfData are
    // left out of the list, and with no annulled codes there is no "invalidados" key.
    EXPECT_EQ(d.cuerpo,
              "{\"docs\": [{\"a\": 1, \"tieneJSON\": true, \"retencion\": 0.01}, {\"tienePDF\": "
              "true, \"retencion\": 0}], "
              "\"total\": 2, \"json_count\": 1, \"pdf_count\": 1, \"ret_count\": 1}");
    // Codes annulled by this run's events travel with the list, for the records the page
    // imported before their event arrived.
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        // Given with B first and expected back with A first, so the reply's order by code is
        // checked too.
        STATE.codigos_invalidados = {{"BBBBBBBB-0000", "06141234567890"},
                                     {"AAAAAAAA-0000", "123456789"}};
    }
    ordered_json con_inv = ordered_json::parse(do_GET(con("GET", "/api/docs", local)).cuerpo);
    EXPECT_EQ(con_inv["invalidados"],
              ordered_json::parse(R"([{"codigo": "AAAAAAAA-0000", "nit": "123456789"},
                                      {"codigo": "BBBBBBBB-0000", "nit": "06141234567890"}])"));
    EXPECT_EQ(con_inv["total"], 2);
    // Taken after the last do_GET and held to the end of the test while the shared state is
    // emptied for the tests that follow.
    std::lock_guard<std::mutex> g(STATE_LOCK);
    STATE.codigos_invalidados.clear();
    STATE.descarga_log.clear();
    STATE.docs.clear();
}

}  // namespace
}  // namespace velarix
