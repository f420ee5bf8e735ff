#include "api/ruta_rescatar_json.h"

#include <gtest/gtest.h>

#include <mutex>

#include "engine/estado.h"

namespace velarix {
namespace {

const std::string DTE =
    R"({"identificacion": {"tipoDte": "03", "codigoGeneracion": "C0DE0000-0000-0000-0000-000000000001"}, "resumen": {"totalPagar": 11.3}})";

ordered_json cuerpo_de(const Respuesta& r) {
    EXPECT_EQ(r.codigo, 200);
    return ordered_json::parse(r.cuerpo);
}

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
    EXPECT_EQ(ok.begin().key(), "ok");
    EXPECT_EQ(ok["ok"], true);
    EXPECT_EQ(ok["archivo"], "bueno.json");
    EXPECT_EQ(ok["doc"]["jsonFile"], "bueno.json");
    EXPECT_EQ(ok["doc"]["selloRecep"], "SELLO-PEGADO-1");
    EXPECT_EQ(ok["doc"]["jsonData"]["selloRecibido"], "SELLO-PEGADO-1");
    const ordered_json fallo = {
        {"ok", false},
        {"archivo", "malo.json"},
        {"mensaje", "El archivo no tiene una estructura DTE reconocible."},
        {"motivo", "no es JSON válido: la lectura se detuvo en la línea 1, columna 2"}};
    EXPECT_EQ(r["resultados"][1], fallo);
    EXPECT_EQ(r["resultados"][1].dump(), fallo.dump());
    EXPECT_EQ(r["resultados"][2]["archivo"], "archivo.json");
    EXPECT_EQ(r["resultados"][3]["archivo"], "archivo.json");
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

TEST(RescatarJson, LeeSoloLosPrimeros400) {
    ordered_json archivos = ordered_json::array();
    for (int i = 0; i < 401; ++i)
        archivos.push_back({{"nombre", std::to_string(i)}, {"texto", DTE}});
    auto r = cuerpo_de(ruta_rescatar_json(ordered_json({{"archivos", archivos}}).dump()));
    ASSERT_EQ(r["resultados"].size(), 400u);
    EXPECT_EQ(r["resultados"][399]["archivo"], "399");
}

TEST(RescatarJson, CuerpoVacioYArchivosVacios) {
    for (const char* c :
         {"", "{}", R"({"archivos": null})", R"({"archivos": []})", R"({"otra": 1})"}) {
        auto r = cuerpo_de(ruta_rescatar_json(c));
        EXPECT_EQ(r, ordered_json::parse(R"({"resultados": []})")) << c;
    }
}

TEST(RescatarJson, FalloDelPedidoEntero) {
    for (const char* c :
         {"no es json", "[]", "5", R"({"archivos": "texto"})", R"({"archivos": {"a": 1}})",
          R"({"archivos": [{"nombre": "a", "texto": "{}"}, 3]})"}) {
        auto r = cuerpo_de(ruta_rescatar_json(c));
        EXPECT_EQ(r["resultados"], ordered_json::array()) << c;
        ASSERT_TRUE(r["error"].is_string()) << c;
        EXPECT_FALSE(r["error"].get<std::string>().empty());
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
    EXPECT_EQ(r["resultados"][0]["doc"]["proveedor"], "A\u00ED\u00A0\u20ACB");
    EXPECT_EQ(r["resultados"][1]["doc"]["codigoGen"], "\xF0\x9F\x98\x80");
    // A body that is broken for another reason still fails as a whole.
    const std::string roto = R"({"archivos": [{"texto": "\ud800 \uDFFF"}], })";
    auto f = cuerpo_de(ruta_rescatar_json(roto));
    EXPECT_EQ(f["resultados"], ordered_json::array());
    ASSERT_TRUE(f["error"].is_string());
    // The failure told is the body's own, at its own place, not the marked body's.
    std::string error;
    try {
        [[maybe_unused]] const ordered_json v = ordered_json::parse(roto);
    } catch (const std::exception& e) {
        error = e.what();
    }
    error = error.substr(error.find("] ") + 2);
    EXPECT_EQ(f["error"], error.substr(0, 200));
    EXPECT_NE(error.find("surrogate"), std::string::npos) << error;
}

TEST(RescatarJson, ElLectorEscribeSuLog) {
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.descarga_log.clear();
    }
    ruta_rescatar_json(R"({"archivos": [{"nombre": "x.json", "texto": "[]"}]})");
    std::lock_guard<std::mutex> g(STATE_LOCK);
    ASSERT_EQ(STATE.descarga_log.size(), 2u);
    EXPECT_NE(STATE.descarga_log[0].find("  ⚠ JSON sin estructura DTE reconocible: x.json"),
              std::string::npos);
}

}  // namespace
}  // namespace velarix
