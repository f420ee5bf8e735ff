/*
 * Checks a reader that finds a text member of a JSON object without parsing the whole body.
 * _miembros_texto walks the body and gives the spans of the member's texts, _sin_tramos gives the
 * body with those spans emptied, and _texto_json_al_frente decodes one span inside its own string.
 * comparar runs the three on one body and holds them to a full nlohmann parse; the other tests
 * cover bodies and escapes that must be refused.
 */
#include "engine/miembro_json.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include <nlohmann/json.hpp>

namespace velarix {
namespace {

using ordered_json = nlohmann::ordered_json;

// What the walk and the in-place reading give, against a parse of the whole text: the last
// "zip" member's characters, and the rest of the body with the members emptied.
void comparar(const std::string& cuerpo) {
    SCOPED_TRACE(cuerpo.substr(0, 200));
    const ordered_json entero = ordered_json::parse(cuerpo);
    const auto m = _miembros_texto(cuerpo, "zip");
    ASSERT_TRUE(m);
    const auto it = entero.find("zip");
    // With a repeated key the last one counts, as in the parser: for {"zip":"texto","zip":5} the
    // span of "texto" is emptied but the flag is false.
    ASSERT_EQ(m->ultimo_es_texto, it != entero.end() && it->is_string());
    ordered_json resto = ordered_json::parse(_sin_tramos(cuerpo, m->tramos));
    ordered_json esperado = entero;
    if (m->ultimo_es_texto) {
        esperado["zip"] = "";
        // Works on a copy because the decoding overwrites the string and leaves only the decoded
        // text in it.
        std::string texto = cuerpo;
        ASSERT_TRUE(_texto_json_al_frente(texto, m->tramos.back().ini, m->tramos.back().fin));
        EXPECT_EQ(texto, it->get<std::string>());
    }
    EXPECT_EQ(resto, esperado);
}

TEST(MiembroJson, ElTextoSeHallaComoLoLeeElAnalizador) {
    const std::string casos[] = {
        R"({"accion":"restaurar","zip":"UEsDBA=="})",
        R"({"zip":"UEsDBA==","accion":"restaurar"})",
        " \r\n{ \t\"zip\" \n:\r \"UEs\\/DBA==\" ,\n \"accion\" : \"restaurar\" } \n",
        R"({"accion":"restaurar","zip":"data:application\/zip;base64,UEs\u0044BA\u003d\u003d"})",
        R"({"zip":"a\"b\\\\\"c\\","x":"\\"})",
        R"({"zip":"\ud83d\ude00 \u00f1 \b\f\n\r\t\/"})",
        R"({"zip":"primero","accion":"restaurar","zip":"segundo"})",
        R"({"zip":"texto","zip":5})",
        R"({"zip":{"zip":"dentro"},"a":["zip","}","]"]})",
        R"({"\u007aip":"con la clave escrita en escapes"})",
        R"({"zipp":"otra clave","Zip":"otra","zi":"p"})",
        R"({"a":[1,2.5e3,true,false,null,{"b":"}\""}],"zip":""})",
        R"({})",
        R"({"configuracion":{"dte_logo":"zip"}})",
    };
    for (const auto& c : casos) comparar(c);
}

TEST(MiembroJson, TextosAlAzarConEscapes) {
    // A fixed seed gives the same 300 bodies in every run, so a failure can be repeated.
    std::mt19937 azar(7);
    // Each piece is complete by itself, surrogate pair included, so any sequence of them is valid
    // JSON text.
    const std::string piezas[] = {
        "A", "z", "+", "/", "\\/", "\\\"", "\\\\", "\\n", "\\u0041", "\\u00e9", "\\ud834\\udd1e",
        " ", ",", "=", "ñ"};
    for (int n = 0; n < 300; ++n) {
        std::string texto;
        const int largo = static_cast<int>(azar() % 40);
        for (int i = 0; i < largo; ++i) texto += piezas[azar() % std::size(piezas)];
        comparar(R"({"accion":"restaurar", "zip" : ")" + texto + R"(", "otro":")" + texto + "\"}");
    }
}

TEST(MiembroJson, LoQueNoEsUnObjetoNoSeHalla) {
    // The whole body must be one well-formed object: a good zip followed by a stray x, or by a
    // missing brace, is still refused.
    const std::string casos[] = {"",
                                 "[]",
                                 "\"zip\"",
                                 "{",
                                 R"({"zip":"sin cerrar})",
                                 R"({"zip" "UEs"})",
                                 R"({"zip":"UEs",})",
                                 R"({"zip":"a"} x)",
                                 R"({"zip":})",
                                 "{\"zip\":\"a\"",
                                 R"({zip:"a"})"};
    for (const auto& c : casos) EXPECT_FALSE(_miembros_texto(c, "zip")) << c;
}

TEST(MiembroJson, UnEscapeDesconocidoNoSeLee) {
    for (std::string c :
         {R"(a\x)", R"(\u12)", R"(\u12G4)", R"(\ud834)", R"(\udd1e)", R"(\ud834\u0041)", "a\\"}) {
        std::string t = c;
        EXPECT_FALSE(_texto_json_al_frente(t, 0, c.size())) << c;
    }
}

}  // namespace
}  // namespace velarix
