// The look-up client: the normalisers, and the request, retries and pauses against the local
// stand-in (pauses counted through the injected sleeper, not slept).
#include "authority/consulta_mh.h"

#include <gtest/gtest.h>

#include <mutex>

#include "engine/base64.h"
#include "engine/estado.h"
#include "tests/authority/portal_prueba.h"

namespace velarix {

namespace prueba {

// The number is written in hexadecimal, so cod(10) ends in 0A and cod(15) in 0F. For numbers up to
// 255 the code has 36 characters and fits the buffer with its terminator.
std::string cod(int n) {
    char b[40];
    std::snprintf(b, sizeof b, "A0000000-0000-0000-0000-0000000000%02X", n);
    return b;
}

// Also used by the completion's scenario. The seal takes the first eight characters of the code,
// which are the same for all codes made by cod: their seal is "SELLO-A0000000" and cannot tell one
// document from another.
nlohmann::json doc_simple(const std::string& c) {
    return {{"documento",
             {{"identificacion",
               {{"tipoDte", "03"},
                {"codigoGeneracion", c},
                {"fecEmi", "2024-03-05"},
                {"numeroControl", "DTE-03-M001P001-000000000000001"}}},
              {"emisor", {{"nit", "06140101011011"}}},
              {"resumen", {{"totalGravada", 100}, {"totalPagar", 113}}}}},
            {"estadoDoc", "PROCESADO"},
            {"selloVal", "SELLO-" + c.substr(0, 8)}};
}

nlohmann::json escenario_pruebas() {
    using J = nlohmann::json;
    const std::string ruta = "/prod/consultas/publica/simple/1";
    J e = J::object();
    auto respuesta = [](int status, J json) { return J{{"status", status}, {"json", json}}; };
    // A success status with a page instead of JSON: the status alone must not make it an answer.
    auto html = J{{"status", 200}, {"body", "<html><body>Mantenimiento</body></html>"}};
    e[cod(1)] = J::array({respuesta(404, {{"descripcionEstado", "no existe"}})});
    e[cod(2)] = J::array({respuesta(403, J::object())});
    e[cod(3)] = J::array({respuesta(500, J::object())});
    // The failure comes first and the document second, so a look-up needs exactly one retry to
    // succeed.
    e[cod(4)] = J::array({respuesta(500, J::object()), respuesta(200, doc_simple(cod(4)))});
    e[cod(5)] = J::array({html});
    e[cod(6)] = J::array({J{{"status", 200}, {"json", doc_simple(cod(6))}, {"espera", 3000}}});
    e[cod(7)] = J::array({respuesta(200, J::array({1, 2}))});
    // Sent as base64 because the byte FF is not valid UTF-8 and dump(), which writes the scenario
    // to its file, throws on such text. The literal is split so that the "b" is not read as part
    // of the hexadecimal escape.
    e[cod(8)] = J::array({J{{"status", 200},
                            {"b64", _b64_codificar(std::string("{\"descripcionEstado\": \"a\xff"
                                                               "b\"}"))}}});
    // A redirect without host, which the client has to resolve against the server it asked. It
    // leads to cod(10), so that code's record also receives requests from this one.
    e[cod(9)] = J::array({J{{"status", 302},
                            {"body", ""},
                            {"ubicacion", ruta + "?codigoGeneracion=" + cod(10) +
                                              "&fechaEmi=2024-03-05&ambiente=01"}}});
    e[cod(10)] = J::array({respuesta(200, doc_simple(cod(10)))});
    e[cod(11)] =
        J::array({J{{"status", 302}, {"body", ""}, {"ubicacion", "http://127.0.0.1:9/x"}}});
    // Redirects to itself, so nothing but the client's own limit ends it.
    e[cod(12)] = J::array(
        {J{{"status", 302}, {"body", ""}, {"ubicacion", ruta + "?codigoGeneracion=" + cod(12)}}});
    e[cod(13)] = J::array({respuesta(429, J::object())});
    e[cod(14)] = J::array({respuesta(400, J::object())});
    // The gap between pieces has to stay below the timeout the test passes, and the whole drip has
    // to outlast the overall deadline; otherwise a different limit would end the look-up.
    e[cod(15)] = J::array({J{{"goteo", {{"bytes", 5}, {"cada", 300}, {"veces", 20}}}}});
    agregar_escenario_recuperacion(e);
    return e;
}

}  // namespace prueba

namespace {

using prueba::cod;
using prueba::portal;

// Exactly 32 hexadecimal digits, once spaces and hyphens are set aside, are regrouped as
// 8-4-4-4-12. With 31 or 33 digits the text is just trimmed and put in capitals, its inner spaces
// and hyphens kept, so a mistyped code stays recognisable.
TEST(NormCodgen, Casos) {
    struct Caso {
        const char* entrada;
        const char* salida;
    } casos[] = {
        {"7037a33bc3b448568a4f60ce67073904", "7037A33B-C3B4-4856-8A4F-60CE67073904"},
        {"  7037A33B c3b4-4856 8A4F-60CE67073904 \t", "7037A33B-C3B4-4856-8A4F-60CE67073904"},
        {"7037a33b-c3b4-4856-8a4f-60ce6707390", "7037A33B-C3B4-4856-8A4F-60CE6707390"},
        {" 7037a33b c3b4 4856 8a4f 60ce670739041 ", "7037A33B C3B4 4856 8A4F 60CE670739041"},
        {"", ""},
        {"  abc-xyz ", "ABC-XYZ"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(_norm_codgen(std::string_view(c.entrada)), c.salida) << c.entrada;
    EXPECT_EQ(_norm_codgen(ordered_json()), "");
}

// The year may come first or last, with a slash or hyphen, even mixed; in the second form the day
// comes first, so 5/3/2026 is 5 March. There is no calendar check: 2026-13-45 comes back as it is.
// Other shapes, such as dots, a two-digit year or a time after the date, are returned unchanged
// rather than refused.
TEST(NormFecha, Casos) {
    struct Caso {
        const char* entrada;
        const char* salida;
    } casos[] = {
        {"2026/3/5", "2026-03-05"},
        {"2026-03-05", "2026-03-05"},
        {" 5/3/2026 ", "2026-03-05"},
        {"05-03-2026", "2026-03-05"},
        {"2026-3/5", "2026-03-05"},
        {"2026-13-45", "2026-13-45"},
        {"2026-03-05T10:00", "2026-03-05T10:00"},
        {"05.03.2026", "05.03.2026"},
        {"", ""},
        {"2026-003-05", "2026-003-05"},
        {"5/3/26", "5/3/26"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(_norm_fecha(std::string_view(c.entrada)), c.salida) << c.entrada;
    EXPECT_EQ(_norm_fecha(ordered_json()), "");
}

// Form encoding: a space becomes "+", "&" becomes %26 and "/" becomes %2F. An empty environment
// turns into 01. The date is not normalised at this level, as "d/m" shows.
TEST(ConsultaMh, QueryFormularioEnSuOrden) {
    EXPECT_EQ(_mh_query("A B&C", "2024-03-05", ""),
              "codigoGeneracion=A+B%26C&fechaEmi=2024-03-05&ambiente=01");
    EXPECT_EQ(_mh_query("X", "d/m", "00"), "codigoGeneracion=X&fechaEmi=d%2Fm&ambiente=00");
}

// Runs one look-up, recording the pauses it asks for; answers the failure's status, or -1
// when the look-up returned a value.
struct Intento {
    // Minus one and not zero, because zero is the status of failures that have no HTTP error
    // behind them, such as a timeout, a refused redirect or a body that is not JSON.
    long code = -1;
    std::string texto;
    ordered_json valor;
    std::vector<double> pausas;
};

Intento consultar(const std::string& c, int intentos = 3, double timeout = 25,
                  const std::string& fecha = "2024-03-05", const std::string& ambiente = "01") {
    portal();
    Intento r;
    try {
        r.valor = _mh_consultar(c, fecha, ambiente, timeout, intentos,
                                [&](double s) { r.pausas.push_back(s); });
    } catch (const FalloConsultaMH& e) {
        r.code = e.code;
        r.texto = e.what();
    }
    return r;
}

TEST(ConsultaMh, PeticionConSusCabecerasYConsulta) {
    // The code is cod(10) in small letters with spaces, the date is day first and the environment
    // is empty; the query recorded below must show all three normalised.
    Intento r = consultar(" a0000000 0000 0000 0000 00000000000a", 3, 25, " 5/3/2024 ", "");
    ASSERT_EQ(r.code, -1) << r.texto;
    EXPECT_EQ(r.valor["estadoDoc"], "PROCESADO");
    auto ps = portal().de(cod(10));
    // Stops here when nothing was recorded, since back() on an empty vector is undefined. The last
    // request is the one wanted, as the redirect from cod(9) may have left earlier ones.
    ASSERT_FALSE(ps.empty());
    const auto& p = ps.back();
    EXPECT_EQ(p["path"], "/prod/consultas/publica/simple/1");
    EXPECT_EQ(p["crudo"], "?codigoGeneracion=" + cod(10) + "&fechaEmi=2024-03-05&ambiente=01");
    std::map<std::string, std::string> h;
    for (const auto& kv : p["headers"]) h[kv[0]] = kv[1];
    EXPECT_EQ(h["User-Agent"], "Mozilla/5.0 (Windows NT 10.0; Win64; x64)");
    EXPECT_EQ(h["Accept"], "application/json, text/plain, */*");
    EXPECT_EQ(h["Accept-Language"], "es-SV,es;q=0.9");
    EXPECT_EQ(h["Referer"],
              "https://127.0.0.1:" + std::to_string(portal().puerto) + "/consultaPublica");
    // Uses count because indexing the map would insert the header being looked for.
    EXPECT_EQ(h.count("Cookie"), 0u);
}

// Attempts, pauses and the status raised, per answer of the stand-in.
TEST(ConsultaMh, ReglaDeReintentos) {
    // A 500, a 429 and a body that is not JSON are retried; 400, 403 and 404 end the look-up at
    // once. The pause is 1.2 times the number of the attempt that failed, with none after the
    // last: three attempts give 1.2 and 2.4. Zero or negative attempts still make one request.
    struct Caso {
        int n;
        int intentos;
        long code;  // -1: a value comes back
        std::vector<double> pausas;
        size_t peticiones;
    } casos[] = {
        {1, 3, 404, {}, 1},         {2, 3, 403, {}, 1},   {14, 3, 400, {}, 1},
        {3, 3, 500, {1.2, 2.4}, 3}, {4, 3, -1, {1.2}, 2}, {13, 3, 429, {1.2, 2.4}, 3},
        {5, 3, 0, {1.2, 2.4}, 3},   {3, 0, 500, {}, 1},   {3, -2, 500, {}, 1},
        {3, 1, 500, {}, 1},         {7, 3, -1, {}, 1},
    };
    for (const auto& c : casos) {
        // The record grows for the whole program and cod(3) appears in four rows, so the requests
        // are counted as a difference.
        size_t antes = portal().de(cod(c.n)).size();
        Intento r = consultar(cod(c.n), c.intentos);
        EXPECT_EQ(r.code, c.code) << c.n << " " << r.texto;
        EXPECT_EQ(r.pausas, c.pausas) << c.n;
        EXPECT_EQ(portal().de(cod(c.n)).size() - antes, c.peticiones) << c.n;
    }
}

TEST(ConsultaMh, RespuestasQueNoSonObjeto) {
    Intento lista = consultar(cod(7));
    EXPECT_EQ(lista.valor, ordered_json::array({1, 2}));
    Intento utf8 = consultar(cod(8));
    ASSERT_EQ(utf8.code, -1) << utf8.texto;
    // The invalid byte is replaced by U+FFFD, the three bytes EF BF BD, and the rest of the text
    // survives.
    EXPECT_EQ(utf8.valor["descripcionEstado"],
              "a\xEF\xBF\xBD"
              "b");
    Intento html = consultar(cod(5), 1);
    EXPECT_EQ(html.code, 0);
    EXPECT_NE(html.texto.find("JSON"), std::string::npos) << html.texto;
}

TEST(ConsultaMh, RespuestaLentaCuentaComoFalloYSeReintenta) {
    Intento r = consultar(cod(6), 2, 1);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.pausas, std::vector<double>({1.2}));
    EXPECT_EQ(portal().de(cod(6)).size(), 2u);
}

// A portal that drips its answer never trips the wait for data: the look-up's overall
// deadline ends it, no attempt starts after it, and the log names the server and the time.
TEST(ConsultaMh, UnPortalQueGoteaNoPasaDelPlazo) {
    portal();
    const char* antes = getenv("VELARIX_MH_PLAZO");
    setenv("VELARIX_MH_PLAZO", "2", 1);
    {
        // The braces release the lock before the look-up, which writes to this log itself.
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.descarga_log.clear();
    }
    Intento r = consultar(cod(15), 3, 1);
    if (antes)
        setenv("VELARIX_MH_PLAZO", antes, 1);
    else
        unsetenv("VELARIX_MH_PLAZO");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.texto.find("no respondió en"), std::string::npos) << r.texto;
    // Three attempts were allowed, yet one request is made: the deadline covers the whole look-up
    // and not each attempt.
    EXPECT_EQ(portal().de(cod(15)).size(), 1u);
    std::vector<std::string> log;
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        log = STATE.descarga_log;
    }
    ASSERT_EQ(log.size(), 1u);
    // The text stops after "2." because the decimals depend on the time measured.
    EXPECT_NE(log[0].find("El portal de Hacienda (127.0.0.1:" + std::to_string(portal().puerto) +
                          ") no respondió en 2."),
              std::string::npos)
        << log[0];
}

TEST(ConsultaMh, RedireccionesSoloHttpsYCincoComoMucho) {
    Intento bien = consultar(cod(9));
    ASSERT_EQ(bien.code, -1) << bien.texto;
    EXPECT_EQ(bien.valor["selloVal"], "SELLO-A0000000");
    Intento http = consultar(cod(11), 1);
    EXPECT_EQ(http.code, 0);
    // A single attempt, so that retries do not add to the count of redirects checked below.
    Intento bucle = consultar(cod(12), 1);
    EXPECT_EQ(bucle.code, 0);
    EXPECT_EQ(portal().de(cod(12)).size(), 6u) << "the first request and five redirects";
}

}  // namespace
}  // namespace velarix
