// How "declarados" reads a month's work state: the keys of its records, read as a stream that
// ends with its two lists, with the same keys the parsed value would give.
#include <gtest/gtest.h>

#include "archive/declarados.h"
#include "tests/archive/comun.h"

namespace velarix {
namespace {

using namespace prueba;

// The month "declarados" gives for a work state `sesion`; null when the month is left out.
ordered_json mes_de(const std::string& sesion) {
    DatosTemporales d;
    escribir(d.raiz() / "CLIENTE" / "2025" / "01 Enero" / "_sesion.json", sesion);
    const ordered_json r = _arch_declarados("CLIENTE");
    EXPECT_EQ(r["ok"], true);
    if (r["meses"].empty()) return nullptr;
    return r["meses"][0];
}

ordered_json claves_del_mes(const std::string& sesion) {
    const ordered_json m = mes_de(sesion);
    return m.is_null() ? m : m["claves"];
}

TEST(DeclaradosLectura, LasClavesComoElValorLeido) {
    struct Caso {
        const char* nombre;
        std::string sesion;
        ordered_json claves;
    };
    // Past the reader's 1 MiB pieces: an "ñ" cut by a piece's end, and bytes that are no
    // UTF-8 (read as U+FFFD, as the engine's readers read them).
    const std::string relleno((1 << 20) - 24, ' ');
    const Caso casos[] = {
        {"registros y repetidos",
         R"({"version":1,"docs":[{"codigoGen":"A","numControl":"C1"},{"numControl":"C2"},)"
         R"({"codigoGen":"A"},{"codigoGen":""},null,"x",{"codigoGen":5},)"
         R"({"codigoGen":"B","numDTE":"n","codigoGen":"B2","x":{"codigoGen":"hondo"}}],)"
         R"("ventas":[{"codigoGen":"VENTA"}]})",
         {"A", "C1", "C2", "B2"}},
        {"sin docs", R"({"ventas":[{"codigoGen":"V"}]})", ordered_json::array()},
        {"docs que no es lista", R"({"docs":{"codigoGen":"A"}})", ordered_json::array()},
        {"ñ partida entre dos piezas",
         "{\"docs\":[" + relleno + "{\"codigoGen\":\"\xC3\xB1\"}]}",
         {"\xC3\xB1"}},
        {"bytes que no son UTF-8",
         "{\"docs\":[{\"codigoGen\":\"a\xFF\xC3\"}]}",
         {"a\xEF\xBF\xBD\xEF\xBF\xBD"}},
        {"blancos entre los valores y dentro de las cadenas",
         "{" + std::string(200000, ' ') + "\"docs\" :\n[ {\"codigoGen\": \"a \\\"  b  \"} ,\t" +
             std::string(70000, '\n') + "{\"numControl\":\"x" + std::string(1200000, ' ') +
             "y\"}]}",
         {"a \"  b  ", "x" + std::string(1200000, ' ') + "y"}},
        {"muchas piezas de blancos seguidas",
         "{" + std::string(16 << 20, ' ') + "\"docs\":[{\"codigoGen\":\"A\"}]}",
         {"A"}},
        {"no es JSON", "{roto", nullptr},
        {"una lista", R"([{"docs":[]}])", nullptr},
        {"con marca de orden de bytes", "\xEF\xBB\xBF{\"docs\":[]}", nullptr},
        {"cortado dentro de docs", R"({"docs":[{"codigoGen":"A"})", nullptr},
        {"demasiado hondo dentro de docs",
         R"({"docs":[{"x":)" + std::string(600, '[') + std::string(600, ']') + "}]}", nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(claves_del_mes(c.sesion), c.claves);
    }
}

// The sales and the annulled records of either list are read as the purchases are; a work state
// damaged after its purchases still declares them, and none of its sales.
TEST(DeclaradosLectura, VentasYAnulados) {
    const ordered_json m = mes_de(
        R"({"docs":[{"codigoGen":"C1","anuladoMH":true},{"codigoGen":"C2","anuladoMH":false},)"
        R"({"codigoGen":"C3","anuladoMH":"si","anuladoMH":""},{"codigoGen":"C4","anuladoMH":{}}],)"
        R"("ventas":[{"codigoGen":"V1","estadoMH":"Invalidado"},{"numControl":"V2","estadoMH":5},)"
        R"({"codigoGen":"V3","estadoMH":"ANULADO","estadoMH":"PROCESADO"},)"
        R"({"codigoGen":"V4","anuladoMH":1,"x":{"anuladoMH":0}}],"fin":)" +
        std::string(1000, '[') + "roto");
    ASSERT_FALSE(m.is_null());
    EXPECT_EQ(m["claves"], (ordered_json{"C1", "C2", "C3", "C4"}));
    EXPECT_EQ(m["ventas"], (ordered_json{"V1", "V2", "V3", "V4"}));
    EXPECT_EQ(m["anulados"], (ordered_json{"C1", "C4", "V1", "V4"}));
    const ordered_json roto = mes_de(R"({"docs":[{"codigoGen":"A"}],"ventas":[{"codigoGen":"V"},)" +
                                     std::string(1000, '[') + "roto");
    ASSERT_FALSE(roto.is_null());
    EXPECT_EQ(roto["claves"], (ordered_json{"A"}));
    EXPECT_EQ(roto["ventas"], ordered_json::array());
}

// What follows the two lists is not read, so it can neither cost the reading nor leave the
// month's records out.
TEST(DeclaradosLectura, NoLeeMasAllaDeSusListas) {
    EXPECT_EQ(claves_del_mes(R"({"docs":[{"codigoGen":"A"}],"ventas":[],"otro":[)" +
                             std::string(1000, '[') + "roto"),
              (ordered_json{"A"}));
}

}  // namespace
}  // namespace velarix
