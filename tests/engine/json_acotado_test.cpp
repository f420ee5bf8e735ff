/*
 * Checks two readers of JSON text against nlohmann's own parser. _parse_json must build the same
 * tree or, on refusal, return false, leave the output null and fill the error text when one is
 * asked for. _parse_entero_o_pegado tells apart one whole value, several values joined by commas,
 * and anything else; joined values come back as one array. Many expected results are computed by
 * running ordered_json::parse on the same input, so the readers are held to the library's handling
 * of repeated keys, numbers and messages.
 */
#include "engine/json_acotado.h"

#include <gtest/gtest.h>

namespace velarix {
namespace {

TEST(JsonAcotado, MismoArbolQueNlohmann) {
    // 103 members over 100 distinct keys: k3, k99 and k0 come twice. In ordered_json a repeated
    // key keeps its first place and takes its last value, so k0 stays first but ends as {"k0": 1}.
    std::string grande = "{";
    for (int i = 0; i < 100; ++i)
        grande += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    grande += R"("k3": "otra", "k99": [1], "k0": {"k0": 0, "k0": 1}})";
    for (const std::string& t :
         {std::string(R"({"a": 1, "b": [true, null, -0.0, 1e5, 18446744073709551615], "a": 2})"),
          std::string(R"([1, "é😀", {"x": {}}, []])"), std::string(" \"texto\" "), grande}) {
        ordered_json mio;
        ASSERT_TRUE(_parse_json(t, mio)) << t;
        // Compared as text because == takes -0.0 and 0.0, or 100000 and 1e5, as equal, while
        // dump() writes them differently.
        EXPECT_EQ(mio.dump(), ordered_json::parse(t).dump()) << t;
    }
}

TEST(JsonAcotado, RechazaLoQueNoEsJsonONiveladoDeMas) {
    ordered_json v;
    std::string error;
    // nlohmann skips a leading UTF-8 byte order mark, so refusing "\xEF\xBB\xBF{}" is stricter
    // than the library. 1e999 is well formed but overflows a double.
    for (const std::string& t :
         {std::string(""), std::string("{} x"), std::string("{'a': 1}"), std::string("NaN"),
          std::string("1e999"), std::string("\xEF\xBB\xBF{}"), std::string("\"\xFF\""),
          std::string(R"("\ud800")")}) {
        EXPECT_FALSE(_parse_json(t, v, &error)) << t;
        EXPECT_TRUE(v.is_null());
        EXPECT_FALSE(error.empty());
    }
    // Exactly at the limit is accepted; one more pair of brackets is refused, with an error that
    // starts with "anidamiento".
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
    // A comma must stand between two whole values: "{}," and "7 8, 9" give nothing, not a partial
    // list. hondo alone is at the nesting limit, but as an element of the joined array it would be
    // one level past it, so hondo + ", 1" is refused. A null valor skips the tree comparison.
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

namespace velarix {
namespace {

// Strings of 64 KiB and more are decoded apart from nlohmann's reader: the same tree, the same
// refusals and the same failure text.
const std::string LARGO(70000, 'a');

std::string sin_prefijo(const std::string& t) {
    // nlohmann's messages open with a tag such as "[json.exception.parse_error.101] "; the first
    // "] " ends it. Text without the tag is returned whole.
    const auto fin = t.find("] ");
    return t.rfind("[json.exception", 0) == 0 && fin != std::string::npos ? t.substr(fin + 2) : t;
}

TEST(JsonAcotado, TextosLargosComoNlohmann) {
    const std::vector<std::string> casos = {
        "\"" + LARGO + "\"",
        "[\"" + LARGO + "\", \"corto\", 1, \"" + LARGO + "b\"]",
        "{\"" + LARGO + "\": {\"x\": \"" + LARGO + "\"}, \"y\": true}",
        "{\"k\": \"" + LARGO + "\", \"k\": \"" + LARGO + "2\"}",
        "\"" + LARGO + R"(\"\\\/\b\f\n\r\t\u0000\u00e9\u20AC\ud83d\ude00 é€😀\u007f)" + "\x7f\"",
        "\"" + LARGO + "\\\\\"",      // an escaped backslash just before the closing quote
        "\"\\\"" + LARGO + "\\\"\"",  // escaped quotes at both ends
        "  \"" + std::string(70000, '\\') + "\"  ",  // 35,000 escaped backslashes
    };
    for (const auto& t : casos) {
        ordered_json mio;
        std::string error;
        ASSERT_TRUE(_parse_json(t, mio, &error)) << error;
        EXPECT_EQ(mio.dump(), ordered_json::parse(t).dump());
    }
}

TEST(JsonAcotado, TextosLargosMalFormadosComoNlohmann) {
    // The faults lie inside the long text, at its missing end, or after it in the last three.
    // nlohmann's message gives the column and the last token read, so equal messages mean the
    // position is still counted right across the long text.
    const std::vector<std::string> casos = {
        "\"" + LARGO + "\\ud800\"",
        "\"" + LARGO + "\\udc00x\"",
        "\"" + LARGO + "\\u12\"",
        "\"" + LARGO + "\\x\"",
        "\"" + LARGO + "\t\"",
        "\"" + LARGO + "\xFF\"",
        "\"" + LARGO + "\xC3\"",
        "\"" + LARGO + "\xED\xA0\x80\"",
        "\"" + LARGO,
        "{\"a\": \"" + LARGO + "\" \"b\"}",
        "[\"" + LARGO + "\", tru]",
        "\"" + LARGO + "\" x",
    };
    for (const auto& t : casos) {
        std::string esperado;
        try {
            [[maybe_unused]] const ordered_json v = ordered_json::parse(t);
            FAIL() << "nlohmann acepta " << t.substr(t.size() - 20);
        } catch (const ordered_json::exception& e) {
            esperado = sin_prefijo(e.what());
        }
        // Starts from a value that is not null, so the check below proves that a refusal clears
        // the output.
        ordered_json v = 1;
        std::string error;
        EXPECT_FALSE(_parse_json(t, v, &error));
        EXPECT_TRUE(v.is_null());
        EXPECT_EQ(error, esperado);
        v = 1;
        EXPECT_FALSE(_parse_json(t, v));
        EXPECT_TRUE(v.is_null());
    }
}

TEST(JsonAcotado, PegadoConTextosLargos) {
    std::string resto;
    for (int i = 0; i < 8000; ++i) resto += "{\"n\": " + std::to_string(i) + "}, ";
    resto += "{\"t\": \"" + LARGO + "\"}";
    ordered_json v;
    // One object in front, 8,000 numbered ones and the long one at the end make 8,002, so number
    // 7999 sits at index 8000.
    ASSERT_EQ(_parse_entero_o_pegado("{\"a\": \"" + LARGO + "\"},\n" + resto, v),
              FormaJson::pegada);
    ASSERT_EQ(v.size(), 8002u);
    EXPECT_EQ(v[0]["a"], LARGO);
    EXPECT_EQ(v[8000]["n"], 7999);
    EXPECT_EQ(v[8001]["t"], LARGO);
    // The fault comes at the very end, after thousands of good values; none of them may remain in
    // v.
    for (const std::string& t : {"{}, " + resto + ",", "{}, " + resto + "]", "{}, [" + resto}) {
        EXPECT_EQ(_parse_entero_o_pegado(t, v), FormaJson::ninguna);
        EXPECT_TRUE(v.is_null());
    }
    // A long text that is no JSON at all.
    EXPECT_EQ(_parse_entero_o_pegado(std::string(200000, 'A'), v), FormaJson::ninguna);
    EXPECT_EQ(_parse_entero_o_pegado("1, " + std::string(200000, ' ') + "2", v), FormaJson::pegada);
    EXPECT_EQ(v, ordered_json::parse("[1, 2]"));
}

}  // namespace
}  // namespace velarix
