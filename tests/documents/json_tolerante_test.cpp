/*
 * Checks how a damaged DTE text becomes one JSON value plus an optional seal, and how fields are
 * then looked up in such values. The first tests give whole texts to _json_dte_tolerante and check
 * valor and sello apart; the later ones call the cut of the first object and the two depth-limited
 * searches directly. They share only the constant DTE, so their order doesn't matter.
 */
#include "documents/json_tolerante.h"

#include <gtest/gtest.h>

#include "documents/busqueda.h"

namespace velarix {
namespace {

const char* DTE = R"({"identificacion": {"codigoGeneracion": "A"}, "resumen": {"totalPagar": 1}})";

TEST(JsonTolerante, NadaLegibleDaNulo) {
    // The text null and a text with nothing readable give the same null valor, so the value alone
    // can't tell them apart.
    for (std::string t :
         {std::string(""), std::string("  \n\t "), std::string("\xEF\xBB\xBF\xEF\xBB\xBF  "),
          std::string("null"), std::string("\xEF\xBB\xBF null "), std::string("{\"a\": 1"),
          std::string("sin llaves")}) {
        auto r = _json_dte_tolerante(t);
        EXPECT_TRUE(r.valor.is_null()) << t;
        EXPECT_FALSE(r.sello) << t;
    }
}

TEST(JsonTolerante, TextoJsonEnteroGanaSeaCualSeaSuClase) {
    // The full text is tried as JSON before single objects are picked out, so the list comes back
    // with both items.
    auto r = _json_dte_tolerante(R"([{"identificacion": {"codigoGeneracion": "A"}}, 2])");
    ASSERT_TRUE(r.valor.is_array());
    EXPECT_EQ(r.valor.size(), 2u);
    EXPECT_FALSE(r.sello);
    // The no-break space behind (bytes C2 A0) has to be trimmed like the mark in front, since JSON
    // allows neither as white space.
    EXPECT_EQ(_json_dte_tolerante("\xEF\xBB\xBF \"texto\" \xC2\xA0").valor, "texto");
    EXPECT_EQ(_json_dte_tolerante("12.5").valor, 12.5);
}

TEST(JsonTolerante, ObjetosPegadosDanElDteYElUltimoSello) {
    const std::string s20 = "2024ABCDEF0123456789";
    auto r = _json_dte_tolerante(std::string(DTE) +
                                 ",\n{\"status\":\"OK\"},\n{\"selloRecibido\":\"" + s20 + "\"}");
    ASSERT_TRUE(r.valor.is_object());
    EXPECT_TRUE(r.valor.contains("identificacion"));
    EXPECT_FALSE(r.valor.contains("selloRecibido"));  // the caller decides where the seal goes
    EXPECT_EQ(r.sello, s20);

    // Five characters are too few for a seal; the 11 of SEGUNDO-456 below are enough.
    r = _json_dte_tolerante(std::string(DTE) + ",{\"selloRecibido\":\"12345\"}");
    EXPECT_TRUE(r.valor.contains("identificacion"));
    EXPECT_FALSE(r.sello);

    r = _json_dte_tolerante(std::string(DTE) +
                            ",{\"sello\":\"PRIMERO-123\"},{\"selloRecepcion\":\"SEGUNDO-456\"}");
    EXPECT_EQ(r.sello, "SEGUNDO-456");

    // A set seal value that is not a text gives no seal, even with a text in a later key.
    r = _json_dte_tolerante(std::string(DTE) +
                            ",{\"selloRecibido\": 123456789, \"sello\": \"TEXTO-LARGO\"}");
    EXPECT_FALSE(r.sello);

    // The DTE is the first item with one of the three keys, whatever its value.
    r = _json_dte_tolerante(
        R"({"status": "OK"}, {"documento": null, "n": 1}, {"identificacion": {}})");
    // Only the second object has an n, so 1 instead of the default 0 proves that a null documento
    // was enough to choose it.
    EXPECT_EQ(r.valor.value("n", 0), 1);
}

TEST(JsonTolerante, ParesSueltosDespuesDelObjetoDanElSelloPorPatron) {
    // The tail has no braces, so there is no second object to parse and the seal is matched in the
    // raw text. ABC123 passes with six characters; ABC12 below fails with five.
    auto r = _json_dte_tolerante(std::string(DTE) +
                                 ",\n\"firma\": \"eyJhbGci\",\n\"sello\" : \"ABC123\"");
    ASSERT_TRUE(r.valor.is_object());
    EXPECT_TRUE(r.valor.contains("identificacion"));
    EXPECT_EQ(r.sello, "ABC123");
    r = _json_dte_tolerante(std::string(DTE) + ", \"sello\": \"ABC12\"");
    EXPECT_TRUE(r.valor.is_object());
    EXPECT_FALSE(r.sello);
}

TEST(JsonTolerante, SinDteDaElPrimerObjetoDelTexto) {
    // Neither object has a DTE key, so the first one is taken, while the seal is still found one
    // level down in the second.
    auto r = _json_dte_tolerante(R"({"a": 1}, {"b": {"selloRecibido": "XYZ-987654"}})");
    EXPECT_EQ(r.valor, ordered_json::parse(R"({"a": 1})"));
    EXPECT_EQ(r.sello, "XYZ-987654");
    r = _json_dte_tolerante("Saludos,\nla empresa\n" + std::string(DTE) + "\n--\nfirma");
    EXPECT_TRUE(r.valor.contains("identificacion"));
    EXPECT_FALSE(r.sello);
}

// A member written without its value reads null, and a comma before a closing brace or
// bracket is dropped; the same characters inside texts are left alone.
TEST(JsonTolerante, ValorFaltanteYComaFinalSeReparan) {
    struct Caso {
        const char* texto;
        const char* leido;  // the value read, as JSON
    };
    // The last text has both faults inside a quoted text, where they must survive, next to a real
    // missing value for u.
    const Caso casos[] = {
        {R"({"a": 1, "observaciones": , "b": 2})", R"({"a": 1, "observaciones": null, "b": 2})"},
        {R"({"a": 1, "observaciones": })", R"({"a": 1, "observaciones": null})"},
        {R"({"a": 1, "observaciones": ,
            })",
         R"({"a": 1, "observaciones": null})"},
        {R"({"l": [1, 2, ], "m": {"x": 1,},})", R"({"l": [1, 2], "m": {"x": 1}})"},
        {R"({"t": "a: , b,}", "u": })", R"({"t": "a: , b,}", "u": null})"},
    };
    for (const auto& c : casos) {
        auto r = _json_dte_tolerante(c.texto);
        EXPECT_EQ(r.valor, ordered_json::parse(c.leido)) << c.texto;
    }
    // A seal glued after a mended document is still found.
    auto r = _json_dte_tolerante(
        R"({"identificacion": {"codigoGeneracion": "A"}, "resumen": {"observaciones": }}, {"selloRecibido": "2025SELLO-DE-HACIENDA"})");
    ASSERT_TRUE(r.valor.is_object());
    EXPECT_EQ(r.valor["resumen"]["observaciones"], nullptr);
    EXPECT_EQ(r.sello, "2025SELLO-DE-HACIENDA");
    // Valid text is never rewritten, and what no mending makes JSON still reads as nothing.
    EXPECT_FALSE(_json_reparado(R"({"a": ", }", "b": [1, 2]})"));
    EXPECT_TRUE(_json_dte_tolerante(R"({"a": , "b": })").valor.is_object());
    EXPECT_TRUE(_json_dte_tolerante(R"({"a": 1 "b": 2})").valor.is_null());
    EXPECT_EQ(_motivo_json_ilegible("  "), "el archivo está vacío");
    // In the second line the text "b" fills columns 8 to 10. The column reported is the last
    // character of the unexpected token, not its first.
    EXPECT_EQ(_motivo_json_ilegible("{\n\"a\": 1 \"b\""),
              "no es JSON válido: la lectura se detuvo en la línea 2, columna 10");
}

TEST(PrimerObjeto, LlavesYComillasDentroDeTextosNoCuentan) {
    // The escaped backslash stands right before the real closing quote; taking that quote for an
    // escaped one would run the scan past the end of the text.
    const std::string obj = R"({"t": "a } b { c \" d \\", "n": {"m": 1}})";
    const std::string texto = "xx " + obj + " cola";  // the rest is a view into it
    auto [o, resto] = _primer_objeto_json(texto);
    ASSERT_TRUE(o.is_object());
    EXPECT_EQ(o["t"], "a } b { c \" d \\");
    EXPECT_EQ(resto, " cola");
}

TEST(PrimerObjeto, SinCerrarOInvalidoDaNulo) {
    EXPECT_TRUE(_primer_objeto_json(R"({"a": {"b": 1})").first.is_null());
    // The braces of {a: 1} match but the content isn't JSON, and the search stops there instead of
    // going on to the next object.
    auto [o, resto] = _primer_objeto_json(R"({a: 1} {"b": 2})");
    EXPECT_TRUE(o.is_null());
    EXPECT_TRUE(resto.empty());
    EXPECT_TRUE(
        _json_dte_tolerante(R"({a: 1} {"identificacion": {"tipoDte": "03"}})").valor.is_null());
    EXPECT_TRUE(_primer_objeto_json("sin objeto").first.is_null());
}

TEST(BuscarCampo, ElValorNuloDejaSeguirConElHermano) {
    auto a = ordered_json::parse(R"({"k": null, "x": {"k": 1}})");
    // A null k ends its own branch, so the k under x isn't looked at. In b below, the null under p
    // ends only p, and q is still searched.
    EXPECT_EQ(_buscar_campo(a, "k"), nullptr);
    auto b = ordered_json::parse(R"({"p": {"k": null}, "q": {"k": 1}})");
    ASSERT_NE(_buscar_campo(b, "k"), nullptr);
    EXPECT_EQ(*_buscar_campo(b, "k"), 1);
}

TEST(BuscarCampo, ListasCuentanComoNivelHastaCinco) {
    auto a = ordered_json::parse(R"({"l": [{"k": "en lista"}]})");
    ASSERT_NE(_buscar_campo(a, "k"), nullptr);
    EXPECT_EQ(*_buscar_campo(a, "k"), "en lista");
    // Here k sits five objects below the root, a to e; the f of the next text puts it out of
    // reach.
    auto quinto = ordered_json::parse(R"({"a":{"b":{"c":{"d":{"e":{"k":5}}}}}})");
    ASSERT_NE(_buscar_campo(quinto, "k"), nullptr);
    auto sexto = ordered_json::parse(R"({"a":{"b":{"c":{"d":{"e":{"f":{"k":6}}}}}}})");
    EXPECT_EQ(_buscar_campo(sexto, "k"), nullptr);
}

TEST(BuscarIdentificacion, PasaPorNodosVaciosYPorListasDeUnNivel) {
    auto a = ordered_json::parse(
        R"({"identificacion": {"tipoDte": "", "codigoGeneracion": null},
            "x": {"y": {"identificacion": {"codigoGeneracion": "C"}, "n": 1}}})");
    ASSERT_NE(_buscar_identificacion(a), nullptr);
    // The pointer leads to the node that holds the identification, not to the identification
    // itself: n is its sibling.
    EXPECT_EQ(_buscar_identificacion(a)->at("n"), 1);
    EXPECT_EQ(
        _buscar_identificacion(ordered_json::parse(R"([{"identificacion": {"tipoDte": "03"}}])")),
        nullptr);
    auto en_lista =
        ordered_json::parse(R"({"docs": [1, {"identificacion": {"numeroControl": "N"}}]})");
    EXPECT_NE(_buscar_identificacion(en_lista), nullptr);
    // A list held by a member is opened, but not a list directly inside it.
    auto lista_en_lista =
        ordered_json::parse(R"({"docs": [[{"identificacion": {"numeroControl": "N"}}]]})");
    EXPECT_EQ(_buscar_identificacion(lista_en_lista), nullptr);
    auto sexto = ordered_json::parse(
        R"({"a":{"b":{"c":{"d":{"e":{"f":{"identificacion":{"tipoDte":"03"}}}}}}}})");
    EXPECT_EQ(_buscar_identificacion(sexto), nullptr);
}

}  // namespace
}  // namespace velarix
