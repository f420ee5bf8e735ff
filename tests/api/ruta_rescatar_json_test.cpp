/*
 * Drives the route that turns the texts of uploaded files into document records, calling it
 * directly with a JSON body and reading its JSON answer. The body holds a list "archivos" of names
 * and texts, and the answer holds "resultados" with one entry per file read, in the same order. A
 * file that cannot be used fails in its own entry, whereas a malformed request empties the list
 * and adds one "error". The route also writes to the shared STATE.descarga_log, so tests that
 * inspect it clear it first and take STATE_LOCK only outside the call.
 */
#include "api/ruta_rescatar_json.h"

#include <gtest/gtest.h>

#include <mutex>

#include "engine/estado.h"

namespace velarix {
namespace {

const std::string DTE =
    R"({"identificacion": {"tipoDte": "03", "codigoGeneracion": "C0DE0000-0000-0000-0000-000000000001"}, "resumen": {"totalPagar": 11.3}})";

// Expects 200 for failures too, since they are told inside the body. EXPECT is used because
// gtest's ASSERT macros cannot be used in a function that returns a value.
ordered_json cuerpo_de(const Respuesta& r) {
    EXPECT_EQ(r.codigo, 200);
    return ordered_json::parse(r.cuerpo);
}

// The first text is a document followed by a comma and a second object, which is not one valid
// JSON value. The reader still accepts it and puts the seal from the trailing object in both
// selloRecep and jsonData.
TEST(RescatarJson, UnResultadoPorArchivoEnOrden) {
    ordered_json pedido = {
        {"archivos",
         {{{"nombre", "bueno.json"}, {"texto", DTE + ",{\"selloRecibido\":\"SELLO-PEGADO-1\"}"}},
          {{"nombre", "malo.json"}, {"texto", "no es json"}},
          {{"texto", ""}},
          {{"nombre", ""}, {"texto", nullptr}}}}};
    auto r = cuerpo_de(ruta_rescatar_json(pedido.dump()));
    ASSERT_EQ(r["resultados"].size(), 4u);
    const auto& ok = r["resultados"][0];
    // ordered_json keeps insertion order, so the first key here is the first one in the reply.
    EXPECT_EQ(ok.begin().key(), "ok");
    EXPECT_EQ(ok["ok"], true);
    EXPECT_EQ(ok["archivo"], "bueno.json");
    EXPECT_EQ(ok["doc"]["jsonFile"], "bueno.json");
    EXPECT_EQ(ok["doc"]["selloRecep"], "SELLO-PEGADO-1");
    EXPECT_EQ(ok["doc"]["jsonData"]["selloRecibido"], "SELLO-PEGADO-1");
    // Column 2 because "no" starts like the literal null and breaks at the "o".
    const ordered_json fallo = {
        {"ok", false},
        {"archivo", "malo.json"},
        {"mensaje", "El archivo no tiene una estructura DTE reconocible."},
        {"motivo", "no es JSON válido: la lectura se detuvo en la línea 1, columna 2"}};
    EXPECT_EQ(r["resultados"][1], fallo);
    // Compares the written form as well, so the order of the keys is fixed along with their
    // values.
    EXPECT_EQ(r["resultados"][1].dump(), fallo.dump());
    // A missing name and an empty one both fall back to archivo.json.
    EXPECT_EQ(r["resultados"][2]["archivo"], "archivo.json");
    EXPECT_EQ(r["resultados"][3]["archivo"], "archivo.json");
    // A null text is treated as an empty file, not as a malformed request.
    EXPECT_EQ(r["resultados"][3]["ok"], false);
    EXPECT_EQ(r["resultados"][3]["motivo"], "el archivo está vacío");
}

// A JSON that holds no document is not said to be unreadable: only a text that is not JSON.
TEST(RescatarJson, MotivoSoloParaTextosQueNoSonJson) {
    ordered_json pedido = {
        {"archivos", {{{"nombre", "hola.json"}, {"texto", R"({"hola": "mundo"})"}}}}};
    auto r = cuerpo_de(ruta_rescatar_json(pedido.dump()));
    ASSERT_EQ(r["resultados"].size(), 1u);
    EXPECT_EQ(r["resultados"][0]["ok"], false);
    EXPECT_FALSE(r["resultados"][0].contains("motivo"));
}

// Files are named 0 to 400; the last kept is "399" and the 401st is dropped without an error. All
// of them hold the same document, so repeated codes are not merged either.
TEST(RescatarJson, LeeSoloLosPrimeros400) {
    ordered_json archivos = ordered_json::array();
    for (int i = 0; i < 401; ++i)
        archivos.push_back({{"nombre", std::to_string(i)}, {"texto", DTE}});
    auto r = cuerpo_de(ruta_rescatar_json(ordered_json({{"archivos", archivos}}).dump()));
    ASSERT_EQ(r["resultados"].size(), 400u);
    EXPECT_EQ(r["resultados"][399]["archivo"], "399");
}

// An empty body, a missing list, a null one and an empty one all mean no files. The exact
// comparison also shows that no "error" key is added.
TEST(RescatarJson, CuerpoVacioYArchivosVacios) {
    for (const char* c :
         {"", "{}", R"({"archivos": null})", R"({"archivos": []})", R"({"otra": 1})"}) {
        auto r = cuerpo_de(ruta_rescatar_json(c));
        EXPECT_EQ(r, ordered_json::parse(R"({"resultados": []})")) << c;
    }
}

// The last body has a valid first item, yet the number 3 after it fails the whole request and no
// partial result is returned.
TEST(RescatarJson, FalloDelPedidoEntero) {
    for (const char* c :
         {"no es json", "[]", "5", R"({"archivos": "texto"})", R"({"archivos": {"a": 1}})",
          R"({"archivos": [{"nombre": "a", "texto": "{}"}, 3]})"}) {
        auto r = cuerpo_de(ruta_rescatar_json(c));
        EXPECT_EQ(r["resultados"], ordered_json::array()) << c;
        ASSERT_TRUE(r["error"].is_string()) << c;
        EXPECT_FALSE(r["error"].get<std::string>().empty());
        // The message is cut to 200 bytes at most.
        EXPECT_LE(r["error"].get<std::string>().size(), 200u);
        EXPECT_EQ(r.size(), 2u);
    }
}

TEST(RescatarJson, SurrogadoSueltoNoTumbaElPedido) {
    // A lone surrogate escape reaches the reader as its three bytes (ED A0 80, read then as
    // Windows-1252); in a name it becomes U+FFFD; a proper pair stays one character.
    const std::string c =
        R"({"archivos": [{"nombre": "s\udc00.json", "texto": "{\"identificacion\": {\"codigoGeneracion\": \"CG\"}, \"emisor\": {\"nombre\": \"A\ud800B\"}}"},)"
        R"( {"nombre": "par.json", "texto": "{\"identificacion\": {\"codigoGeneracion\": \"\ud83d\ude00\"}}"}]})";
    auto r = cuerpo_de(ruta_rescatar_json(c));
    ASSERT_EQ(r["resultados"].size(), 2u) << r.dump();
    EXPECT_EQ(r["resultados"][0]["ok"], true);
    EXPECT_EQ(r["resultados"][0]["archivo"], "s\xEF\xBF\xBD.json");
    EXPECT_EQ(r["resultados"][0]["doc"]["codigoGen"], "CG");
    // Read as Windows-1252, ED is U+00ED, A0 is U+00A0 and 80 is U+20AC, the three characters
    // between A and B.
    EXPECT_EQ(r["resultados"][0]["doc"]["proveedor"], "A\u00ED\u00A0\u20ACB");
    // The pair D83D DE00 joins into U+1F600, which takes these four bytes in UTF-8.
    EXPECT_EQ(r["resultados"][1]["doc"]["codigoGen"], "\xF0\x9F\x98\x80");
    // A body that is broken for another reason still fails as a whole.
    const std::string roto = R"({"archivos": [{"texto": "\ud800 \uDFFF"}], })";
    // This body has two faults, lone surrogates and a comma before the closing brace. Replacing
    // the surrogates cannot make it parse, so the request fails.
    auto f = cuerpo_de(ruta_rescatar_json(roto));
    EXPECT_EQ(f["resultados"], ordered_json::array());
    ASSERT_TRUE(f["error"].is_string());
    // The failure told is the body's own, at its own place, not the marked body's.
    std::string error;
    // Parses the same text directly to obtain the library's own message, instead of copying its
    // wording into the test.
    try {
        [[maybe_unused]] const ordered_json v = ordered_json::parse(roto);
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Drops the bracketed exception name at the start of the library's message; the route's error
    // comes without it and is cut to 200 bytes.
    error = error.substr(error.find("] ") + 2);
    EXPECT_EQ(f["error"], error.substr(0, 200));
    EXPECT_NE(error.find("surrogate"), std::string::npos) << error;
}

// An event file is never a document: an invalidation answers what it annuls and whose it is,
// a contingency event is named in the log; neither carries a record.
TEST(RescatarJson, UnEventoNoEsUnDocumento) {
    const std::string anulado = "DDF8237D-3C4E-44AB-1DDC-AD3604A07BE9";
    // The answer must carry the code under "documento", the one annulled, and not the event's own
    // code under "identificacion". The seal object pasted at the end must not hide the event.
    const std::string invalidacion =
        R"({"identificacion": {"version": 2, "codigoGeneracion": "C138571B-31C7-BF73-8F5A-F0BCFA910383", "fecAnula": "2025-04-05"},
            "emisor": {"nit": "0614-290385-113-0", "nombre": "EMISOR"},
            "documento": {"tipoDte": "03", "codigoGeneracion": ")" +
        anulado +
        R"(", "numeroControl": "DTE-03-S001P001-000000000000194", "fecEmi": "2025-04-05", "montoIva": 910},
            "motivo": {"tipoAnulacion": 2, "motivoAnulacion": "No se realizó la venta"}},{"selloRecibido": "SELLO-PEGADO-DEL-EVENTO"})";
    // Trailing text after the closing brace makes this invalid JSON, so the event has to be
    // recognised after the document has been repaired or cut.
    const std::string contingencia =
        R"({"identificacion": {"version": 3, "codigoGeneracion": "45FE8BE0-1A8F-5402-BD9C-898A59482AE7", "fTransmision": "2025-03-24"},
            "emisor": {"nit": "05012301211011", "nombre": "EMISOR"},
            "detalleDTE": [{"noItem": 1, "codigoGeneracion": "FFD62293-045B-A161-B6DD-334054C16862", "tipoDoc": "03"}],
            "motivo": {"fInicio": "2025-03-24", "tipoContingencia": 1, "motivoContingencia": "Sin conexión"}} basura)";
    // Another form of invalidation, with the annulled code at the top level. It is left open here
    // and closed in the table below, where the emitter is added.
    const std::string antiguo = R"({"codigoGeneracionInvalidado": ")" + anulado + R"(",)";
    struct Caso {
        const char* nombre;
        std::string texto;
        ordered_json espera;
    };
    // The expected nitEmisor has digits only: 0614-290385-113-0 becomes 06142903851130. Whole
    // entries are compared, so a "doc" key in an event's result would fail.
    const std::vector<Caso> casos = {
        {"invalidacion.json",
         invalidacion,
         {{"ok", true},
          {"archivo", "invalidacion.json"},
          {"evento", "invalidacion"},
          {"codigoInvalidado", anulado},
          {"nitEmisor", "06142903851130"}}},
        {"evento.json",
         antiguo + R"( "emisor": {"nit": "06141234567890"}})",
         {{"ok", true},
          {"archivo", "evento.json"},
          {"evento", "invalidacion"},
          {"codigoInvalidado", anulado},
          {"nitEmisor", "06141234567890"}}},
        {"contingencia.json",
         contingencia,
         {{"ok", true}, {"archivo", "contingencia.json"}, {"evento", "contingencia"}}},
    };
    ordered_json archivos = ordered_json::array();
    for (const auto& c : casos) archivos.push_back({{"nombre", c.nombre}, {"texto", c.texto}});
    // An ordinary document after the events shows that they do not disturb the files behind them.
    archivos.push_back({{"nombre", "compra.json"}, {"texto", DTE}});
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.descarga_log.clear();
    }
    auto r = cuerpo_de(ruta_rescatar_json(ordered_json({{"archivos", archivos}}).dump()));
    ASSERT_EQ(r["resultados"].size(), casos.size() + 1);
    for (std::size_t i = 0; i < casos.size(); ++i)
        EXPECT_EQ(r["resultados"][i], casos[i].espera) << casos[i].nombre;
    EXPECT_EQ(r["resultados"][casos.size()]["doc"]["tipoDte"], "03");
    // Locked only now, after the route has returned and written its log lines.
    std::lock_guard<std::mutex> g(STATE_LOCK);
    std::string log;
    for (const auto& l : STATE.descarga_log) log += l + "\n";
    EXPECT_NE(
        log.find("  ⓘ Evento de contingencia (no es un documento, no se carga): contingencia.json"),
        std::string::npos)
        << log;
    // The log shortens the annulled code to its first 22 characters and three dots, while the
    // result above carries all 36.
    EXPECT_NE(log.find("Evento de invalidación (no es un documento): invalidacion.json → invalida "
                       "DDF8237D-3C4E-44AB-1DD..."),
              std::string::npos)
        << log;
}

TEST(RescatarJson, ElLectorEscribeSuLog) {
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.descarga_log.clear();
    }
    ruta_rescatar_json(R"({"archivos": [{"nombre": "x.json", "texto": "[]"}]})");
    std::lock_guard<std::mutex> g(STATE_LOCK);
    // Asserted, not just expected, because the next check indexes the log and would read past the
    // end if it were empty.
    ASSERT_EQ(STATE.descarga_log.size(), 2u);
    EXPECT_NE(STATE.descarga_log[0].find("  ⚠ JSON sin estructura DTE reconocible: x.json"),
              std::string::npos);
}

}  // namespace
}  // namespace velarix
