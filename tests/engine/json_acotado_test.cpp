#include "engine/json_acotado.h"

#include <gtest/gtest.h>

namespace velarix {
namespace {

TEST(JsonAcotado, MismoArbolQueNlohmann) {
    std::string grande = "{";
    for (int i = 0; i < 100; ++i)
        grande += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    grande += R"("k3": "otra", "k99": [1], "k0": {"k0": 0, "k0": 1}})";
    for (const std::string& t :
         {std::string(R"({"a": 1, "b": [true, null, -0.0, 1e5, 18446744073709551615], "a": 2})"),
          std::string(R"([1, "é😀", {"x": {}}, []])"), std::string(" \"texto\" "), grande}) {
        ordered_json mio;
        ASSERT_TRUE(_parse_json(t, mio)) << t;
        EXPECT_EQ(mio.dump(), ordered_json::parse(t).dump()) << t;
    }
}

TEST(JsonAcotado, RechazaLoQueNoEsJsonONiveladoDeMas) {
    ordered_json v;
    std::string error;
    for (const std::string& t :
         {std::string(""), std::string("{} x"), std::string("{'a': 1}"), std::string("NaN"),
          std::string("1e999"), std::string("\xEF\xBB\xBF{}"), std::string("\"\xFF\""),
          std::string(R"("\ud800")")}) {
        EXPECT_FALSE(_parse_json(t, v, &error)) << t;
        EXPECT_TRUE(v.is_null());
        EXPECT_FALSE(error.empty());
    }
    const std::string hondo =
        std::string(PROFUNDIDAD_JSON_MAX, '[') + std::string(PROFUNDIDAD_JSON_MAX, ']');
    EXPECT_TRUE(_parse_json(hondo, v));
    EXPECT_FALSE(_parse_json("[" + hondo + "]", v, &error));
    EXPECT_EQ(error.rfind("anidamiento", 0), 0u);
}

}  // namespace
}  // namespace velarix

namespace velarix {
namespace {

TEST(JsonAcotado, EnteroOPegadoComoUnaLista) {
    struct Caso {
        std::string texto;
        FormaJson forma;
        const char* valor;
    };
    const std::string hondo =
        std::string(PROFUNDIDAD_JSON_MAX, '[') + std::string(PROFUNDIDAD_JSON_MAX, ']');
    const std::vector<Caso> casos = {
        {"1", FormaJson::entera, "1"},
        {R"({"a": 1} , {"b": 2},3)", FormaJson::pegada, R"([{"a": 1}, {"b": 2}, 3])"},
        {"[1],[2]", FormaJson::pegada, "[[1], [2]]"},
        {"{},", FormaJson::ninguna, nullptr},
        {"{} ,  ", FormaJson::ninguna, nullptr},
        {"{} {}", FormaJson::ninguna, nullptr},
        {"{}, {", FormaJson::ninguna, nullptr},
        {"1]", FormaJson::ninguna, nullptr},
        {"\r7\r67., 18", FormaJson::ninguna, nullptr},
        {"7 8, 9", FormaJson::ninguna, nullptr},
        {"\"a\" , \"b\"", FormaJson::pegada, R"(["a", "b"])"},
        {hondo, FormaJson::entera, nullptr},
        {hondo + ", 1", FormaJson::ninguna, nullptr},
    };
    for (const auto& c : casos) {
        ordered_json v;
        EXPECT_EQ(_parse_entero_o_pegado(c.texto, v), c.forma) << c.texto.substr(0, 40);
        if (c.valor) {
            EXPECT_EQ(v, ordered_json::parse(c.valor)) << c.texto;
        }
        if (c.forma == FormaJson::ninguna) {
            EXPECT_TRUE(v.is_null());
        }
    }
}

}  // namespace
}  // namespace velarix
