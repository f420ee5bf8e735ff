// The reader's amounts half: one row per case, the summary and body as JSON, the expected
// record amounts.
#include <gtest/gtest.h>

#include <map>

#include "documents/lector_dte.h"
#include "tests/documents/lectura_util.h"

namespace velarix {
namespace {

// Checks how the reader turns a document's summary, body and tributes into the amounts of a
// record. A table row holds the JSON fragments and the fields to expect; a builder makes a full
// document from it, and the parameterized test reads that document both bare and inside a dteJson
// envelope, expecting the same amounts and an empty log. Separate tests cover where the body is
// taken from and amounts that can't be read, which must void the whole document with a single log
// line.
struct Caso {
    // Becomes the test's name in gtest, so it must be unique in the table and use only letters,
    // digits and underscores.
    const char* nombre;
    // Goes into tipoDte as text and changes the result: with a taxed 500 and no VAT stated, type
    // 11 expects a creditoFiscal of 0, while type 03 has 13 % estimated, as in 95 giving 12.35.
    const char* tipo;
    // Pasted in as it stands, so it must be a complete JSON object. Amounts may be text: " 1_000.5
    // " reads as 1000.5 and "+1.1305e3" as 1130.5, and a text VAT of "130.065" keeps its third
    // decimal.
    const char* resumen;  // the summary map
    // Written without a leading comma, which the builder adds. It mostly carries cuerpoDocumento,
    // whose items change the totals: in the capital row 1000 - 800 - 5 leaves 195, the 25.50 of
    // insurance goes to the exempt purchases, and the negative item, the zero and the plain text
    // add nothing.
    const char* resto;    // further members of the document, or ""
    // Only the fields listed are checked, so a row can stay on one rule. For type 09 the base and
    // the advance are tied by 2 %: an ivaPercibido of 3.50 with no base expects 3.50 / 0.02 = 175,
    // and a base of 200 with no VAT expects an advance of 4.
    std::map<std::string, ordered_json> espera;
};

// Builds the text by joining strings, not through a JSON library, so that number spellings such as
// 13.00 or 10.40 reach the reader exactly as the row writes them. The generation code is a fixed
// "C", and an issuer name is always present.
std::string documento(const Caso& c, bool en_sobre = false) {
    std::string d = std::string(R"({"identificacion": {"tipoDte": ")") + c.tipo +
                    R"(", "codigoGeneracion": "C"}, "emisor": {"nombre": "E"}, "resumen": )" +
                    c.resumen;
    // Tests the first character, so a row with no further members gets no stray comma, which would
    // make the JSON invalid.
    if (*c.resto) d += std::string(", ") + c.resto;
    d += "}";
    // The envelope holds the document as a nested object, not as quoted text, and carries no
    // responseMH.
    return en_sobre ? R"({"dteJson": )" + d + "}" : d;
}

// In the discount and base rows the VAT decides the base. With 100 taxed and a discount of 10, a
// VAT of 13.00 is 13 % of 100, so the discount is already in and the base stays 100; 11.70 is 13 %
// of 90, so it is still to be taken off. With no discount, 10.40 / 0.13 = 80 replaces the stated
// 100, but 14.30 / 0.13 = 110 would exceed it and 100 stays.
const std::vector<Caso>& casos() {
    // totalDescu only counts for what the items don't explain: 105 against item discounts of 55 +
    // 50 leaves nothing to subtract, while 65 against 55 leaves 10 and takes 500 down to 490.
    // Missing VAT and fuel tributes are added to montoTotalOperacion (100 + 13 + 4 = 117), but a
    // stated totalPagar is kept. In the fuel row D1 and the cotrans text add up to 6, and the 9 of
    // C8 stays out.
    static const std::vector<Caso> t = {
        {"descuento_ya_aplicado",
         "03",
         R"({"totalGravada": 100, "descuGravada": 10, "totalIva": 13.00})",
         "",
         {{"comprasIntGravadas", 100.0}, {"creditoFiscal", 13.0}}},
        {"descuento_por_restar",
         "03",
         R"({"totalGravada": 100, "descuGravada": 10, "totalIva": 11.70})",
         "",
         {{"comprasIntGravadas", 90.0}, {"creditoFiscal", 11.7}}},
        {"base_desde_iva",
         "03",
         R"({"totalGravada": 100, "totalIva": 10.40})",
         "",
         {{"comprasIntGravadas", 80.0}, {"creditoFiscal", 10.4}}},
        {"base_desde_iva_excede",
         "03",
         R"({"totalGravada": 100, "totalIva": 14.30})",
         "",
         {{"comprasIntGravadas", 100.0}}},
        {"gravada_nula",
         "03",
         R"({"totalGravada": null, "subTotalVentas": 100})",
         "",
         {{"comprasIntGravadas", 0.0}, {"creditoFiscal", 0.0}, {"totalCompras", 0.0}}},
        {"sin_clave_gravada",
         "03",
         R"({"subTotalVentas": 100, "totalExenta": 20, "totalNoSuj": 5})",
         "",
         {{"comprasIntGravadas", 75.0},
          {"comprasIntExentas", 20.0},
          {"comprasIntNoSuj", 5.0},
          {"creditoFiscal", 9.75},
          {"totalCompras", 109.75}}},
        {"tributos_ultimo_gana",
         "03",
         R"({"totalGravada": 100, "tributos": [{"codigo": "20", "valor": 13}, {"codigo": "20", "valor": 0},
             {"codigo": 20, "valor": 50}, {"descripcion": "IVA 13%", "monto": "12.00"}]})",
         "",
         {{"comprasIntGravadas", 92.31}, {"creditoFiscal", 12.0}}},
        {"iva_texto_cero_detiene_cadena",
         "03",
         R"({"totalGravada": 100, "totalIva": "0.00", "ivaCobrado": 7, "tributos": [{"codigo": "20", "valor": 13}]})",
         "",
         {{"comprasIntGravadas", 100.0}, {"creditoFiscal", 13.0}}},
        {"tributos_del_sobre_primero",
         "03",
         R"({"totalGravada": 100, "tributos": [{"codigo": "20", "valor": 1}]})",
         R"("tributos": [{"nombreTributo": "IVA", "valor": 13}])",
         {{"creditoFiscal", 13.0}}},
        {"combustible",
         "03",
         R"({"totalGravada": 100, "totalIva": 13, "totalPagar": 119, "tributos": [{"codigo": "D1", "valor": "4.00"},
             {"descripcion": "Contribucion cotrans", "valor": 2}, {"codigo": "C8", "valor": 9}]})",
         "",
         {{"comprasIntNoSuj", 6.0}, {"totalCompras", 119.0}}},
        {"capital",
         "03",
         R"({"totalPagar": 1000})",
         R"("cuerpoDocumento": [{"noGravado": 800, "descripcion": "Abono a capital"},
             {"noGravado": 25.50, "descripcion": "Seguro"}, {"noGravado": 5, "codigo": 3225},
             {"noGravado": -3, "descripcion": "x"}, {"noGravado": 0}, "no es item"])",
         {{"totalCompras", 195.0}, {"comprasIntExentas", 25.5}}},
        {"faltante_iva",
         "03",
         R"({"montoTotalOperacion": 100, "totalGravada": 100, "totalIva": 13})",
         "",
         {{"totalCompras", 113.0}}},
        {"faltante_iva_y_fovial",
         "03",
         R"({"montoTotalOperacion": 100, "totalGravada": 100, "totalIva": 13, "tributos": [{"codigo": "D1", "valor": 4.00}]})",
         "",
         {{"totalCompras", 117.0}, {"comprasIntNoSuj", 4.0}}},
        {"total_a_pagar_no_se_corrige",
         "03",
         R"({"totalPagar": 100, "totalGravada": 100, "totalIva": 13})",
         "",
         {{"totalCompras", 100.0}}},
        {"retencion_07",
         "07",
         R"({"totalSujetoRetencion": 1000, "totalIVAretenido": 10})",
         "",
         {{"comprasIntGravadas", 1000.0},
          {"creditoFiscal", 0.0},
          {"totalCompras", 1000.0},
          {"retencion", 10.0},
          {"totalIVAretenido", 10.0},
          {"totalSujetoRetencion", 1000.0},
          {"anticipoAcc", 0.0},
          {"esAnticipo", false}}},
        // The current receipt layout names the retained VAT totalIvaRetenido.
        {"retencion_07_version_2",
         "07",
         R"({"totalSujetoRetencion": 226.50, "totalIvaRetenido": 2.26, "totalIvaRetenidoLetras": "DOS 26/100"})",
         "",
         {{"comprasIntGravadas", 226.5},
          {"retencion", 2.26},
          {"totalIVAretenido", 2.26},
          {"totalSujetoRetencion", 226.5}}},
        {"anticipo_09",
         "09",
         R"({})",
         R"("cuerpoDocumento": {"ivaPercibido": 2.0, "montoSujetoPercepcion": 100.0})",
         {{"comprasIntGravadas", 100.0},
          {"creditoFiscal", 2.0},
          {"anticipoAcc", 2.0},
          {"montoSujetoAnticipo", 100.0},
          {"esAnticipo", true},
          {"totalCompras", 102.0}}},
        {"anticipo_09_lista_texto",
         "09",
         R"({})",
         R"("cuerpoDocumento": [{"ivaPercibido": "3.50"}])",
         {{"comprasIntGravadas", 175.0}, {"montoSujetoAnticipo", 175.0}, {"anticipoAcc", 3.5}}},
        // The advance of a stated base with no VAT anywhere is 2 % of it.
        {"anticipo_09_sin_iva",
         "09",
         R"({})",
         R"("cuerpoDocumento": {"montoSujetoPercepcion": 200.00})",
         {{"creditoFiscal", 4.0},
          {"anticipoAcc", 4.0},
          {"montoSujetoAnticipo", 200.0},
          {"esAnticipo", true}}},
        {"anticipo_09_cuerpo_vacio",
         "09",
         R"({"ivaPerci1": 3})",
         R"("cuerpoDocumento": [])",
         {{"comprasIntGravadas", 150.0}, {"anticipoAcc", 3.0}}},
        {"anticipo_09_primero_no_mapa",
         "09",
         R"({})",
         R"("cuerpoDocumento": [1, {"ivaPercibido": 9}])",
         {{"comprasIntGravadas", 0.0}, {"anticipoAcc", 0.0}, {"esAnticipo", false}}},
        {"importacion_12",
         "12",
         R"({"totalGravada": 0, "totalIva": 130, "totalPagar": 1130})",
         "",
         {{"importacionesGravadas", 1000.0},
          {"comprasIntGravadas", 0.0},
          {"creditoFiscal", 130.0},
          {"totalCompras", 1130.0}}},
        {"importacion_13",
         "13",
         R"({"totalPagar": 500, "totalExenta": 100})",
         "",
         {{"importacionesGravadas", 400.0}, {"comprasIntGravadas", 0.0}}},
        {"sujeto_excluido_14",
         "14",
         R"({"totalGravada": 100, "totalIva": 13, "totalPagar": 113})",
         "",
         {{"esSujetoExcluido", true}, {"comprasIntGravadas", 100.0}, {"creditoFiscal", 13.0}}},
        // An export is zero-rated: no VAT is estimated when the document states none.
        {"exportacion_11",
         "11",
         R"({"totalGravada": 500, "totalPagar": 500})",
         "",
         {{"comprasIntGravadas", 500.0}, {"creditoFiscal", 0.0}, {"totalCompras", 500.0}}},
        {"exportacion_11_iva_declarado",
         "11",
         R"({"totalGravada": 100, "totalIva": 13})",
         "",
         {{"creditoFiscal", 13.0}, {"totalCompras", 113.0}}},
        {"descuento_total_descu",
         "03",
         R"({"totalGravada": 100, "descuGravada": 0, "totalDescu": 5})",
         "",
         {{"comprasIntGravadas", 95.0}, {"creditoFiscal", 12.35}}},
        // totalDescu counts the items' discounts too, which their amounts already leave out.
        {"exportacion_descuentos_de_item",
         "11",
         R"({"totalGravada": 555, "descuento": 0, "totalDescu": 105, "seguro": 45, "flete": 85,
             "montoTotalOperacion": 685, "totalPagar": 685})",
         R"("cuerpoDocumento": [{"montoDescu": 55, "ventaGravada": 55}, {"montoDescu": 50, "ventaGravada": 500}])",
         {{"comprasIntGravadas", 555.0}, {"creditoFiscal", 0.0}, {"totalCompras", 685.0}}},
        {"exportacion_descuento_global_y_de_item",
         "11",
         R"({"totalGravada": 500, "descuento": 10, "totalDescu": 65, "montoTotalOperacion": 490})",
         R"("cuerpoDocumento": [{"montoDescu": "55.00", "ventaGravada": 500}, "no es un item"])",
         {{"comprasIntGravadas", 490.0}, {"totalCompras", 490.0}}},
        {"ccf_sin_iva_descuentos_de_item",
         "03",
         R"({"totalGravada": 495, "totalDescu": 55})",
         R"("cuerpoDocumento": [{"montoDescu": 55, "ventaGravada": 495}])",
         {{"comprasIntGravadas", 495.0}, {"creditoFiscal", 64.35}}},
        // Item and tribute amounts are added in cents: 0.015 + 0.15 is 0.165, which goes to 0.17.
        {"no_gravados_en_centavos",
         "03",
         R"({"totalGravada": 100, "totalIva": 13, "totalPagar": 113.17})",
         R"("cuerpoDocumento": [{"noGravado": 0.015, "descripcion": "Cargo A"}, {"noGravado": 0.15, "descripcion": "Cargo B"}])",
         {{"comprasIntExentas", 0.17}, {"totalCompras", 113.17}}},
        {"combustibles_en_centavos",
         "03",
         R"({"totalGravada": 100, "totalIva": 13, "totalPagar": 113.17,
             "tributos": [{"codigo": "D1", "valor": 0.015}, {"codigo": "C5", "valor": 0.15}]})",
         "",
         {{"comprasIntNoSuj", 0.17}}},
        {"descu_gravada_gana",
         "03",
         R"({"totalGravada": 100, "descuGravada": 10, "totalDescu": 5})",
         "",
         {{"comprasIntGravadas", 90.0}}},
        {"percepcion_y_retencion",
         "03",
         R"({"totalGravada": 100, "totalIva": 13, "ivaPerci1": 1, "ivaRete1": 0, "reteIva": "1.5", "totalPagar": 114})",
         "",
         {{"percepcion", 1.0}, {"retencion", 1.5}, {"totalIVAretenido", 0.0}}},
        {"importes_de_texto",
         "03",
         R"({"totalGravada": " 1_000.5 ", "totalIva": "130.065", "totalPagar": "+1.1305e3"})",
         "",
         {{"comprasIntGravadas", 1000.5}, {"creditoFiscal", 130.065}, {"totalCompras", 1130.5}}},
    };
    // A reference to a function-local static: the rows are built on first use, so they are ready
    // whenever gtest asks for them while registering the tests.
    return t;
}

// Empty fixture; it only gives the tests access to their row through GetParam().
class Importes : public ::testing::TestWithParam<Caso> {};

TEST_P(Importes, ValoresDelRegistro) {
    const Caso& c = GetParam();
    // Bare first, then enveloped. The expectations are the same, so the envelope must not change
    // an amount.
    for (bool en_sobre : {false, true}) {
        auto r = prueba::leer(documento(c, en_sobre));
        // The document is printed so that a failing row can be reproduced. The test on the log
        // matters because a null record could come with no line to show.
        ASSERT_TRUE(r.doc.is_object()) << documento(c, en_sobre) << (r.log.empty() ? "" : r.log[0]);
        // If the reader leaves a field out, indexing it yields null, which then fails either in
        // get<double> or in the comparison, so a missing field can't pass as zero.
        for (const auto& [k, v] : c.espera) {
            // Numbers are compared as doubles within a few units in the last place, whether either
            // side is stored as integer or real. Flags such as esAnticipo aren't numbers and must
            // match exactly, type included.
            if (v.is_number())
                EXPECT_DOUBLE_EQ(r.doc[k].get<double>(), v.get<double>())
                    << k << (en_sobre ? " (sobre)" : "");
            else
                EXPECT_EQ(r.doc[k], v) << k;
        }
        // Holds for odd rows too: items that aren't objects and an empty body are passed over
        // without a warning.
        EXPECT_TRUE(r.log.empty());
    }
}

// The third argument names each test after its row instead of its index, so a failure shows the
// case directly and adding a row doesn't rename the others.
INSTANTIATE_TEST_SUITE_P(Casos, Importes, ::testing::ValuesIn(casos()),
                         [](const auto& info) { return std::string(info.param.nombre); });

// A plain TEST beside the table, since the documents here have shapes that the builder can't
// produce.
TEST(Importes, CuerpoDeLaRaizCuandoElSobreNoLoTiene) {
    // The inner cuerpoDocumento is null, so the items are taken from the envelope's root: 1000
    // less the 800 of capital is 200.
    auto r = prueba::leer(
        R"({"dteJson": {"identificacion": {"codigoGeneracion": "C"}, "resumen": {"totalPagar": 1000},
        "cuerpoDocumento": null}, "cuerpoDocumento": [{"noGravado": 800, "descripcion": "capital"}]})");
    EXPECT_EQ(r.doc["totalCompras"], 200.0);
    // A list around a single document is read as that document.
    r = prueba::leer(
        R"([{"identificacion": {"codigoGeneracion": "C"}, "resumen": {"totalPagar": 1000}}])");
    EXPECT_EQ(r.doc["totalCompras"], 1000.0);
}

// One bad amount voids the record instead of counting as zero, so a purchase is never kept with
// part of its money missing.
TEST(ImportesIlegibles, FallanElDocumentoEntero) {
    // Each row is a whole summary. The near misses mark the limits of the number syntax: "1__0"
    // fails although a single underscore is accepted in the table above, and "4,00" fails even
    // inside a tribute. The numbers 1e308 can be read one by one and fail only when added.
    const std::vector<std::string> malos = {
        R"({"totalPagar": "1,234.56"})",
        R"({"totalPagar": "$10.00"})",
        R"({"totalPagar": "N/A"})",
        R"({"totalPagar": "   "})",
        R"({"totalPagar": [1]})",
        R"({"totalPagar": {"v": 1}})",
        R"({"totalPagar": "nan"})",
        R"({"totalPagar": "-Infinity"})",
        R"({"totalPagar": "1e999"})",
        R"({"totalPagar": "1__0"})",
        R"({"totalGravada": 1e308, "totalExenta": 1e308})",
        R"({"tributos": 5})",
        R"({"tributos": true})",
        R"({"tributos": [{"codigo": "D1", "valor": "4,00"}]})",
    };
    for (const auto& m : malos) {
        auto r = prueba::leer(
            R"({"identificacion": {"codigoGeneracion": "C"}, "resumen": )" + m + "}", "m.json");
        EXPECT_TRUE(r.doc.is_null()) << m;
        // Exactly one line, so the error isn't reported twice; as an ASSERT it also keeps log[0]
        // below from being read when the log is empty.
        ASSERT_EQ(r.log.size(), 1u) << m;
        // rfind with position 0 only tries the start of the line, so this checks the prefix. The
        // reason that follows it is left free.
        EXPECT_EQ(r.log[0].rfind("  ⚠ Error parseando m.json: ", 0), 0u) << r.log[0];
    }
    // Values that are set but read as numbers, and texts and maps that walk to nothing.
    auto r = prueba::leer(
        R"({"identificacion": {"codigoGeneracion": "C"}, "resumen": {"totalPagar": true,
        "totalExenta": "1e-999", "tributos": "texto"}})");
    // true counts as 1. "1e-999" is too small for a double, yet unlike "1e999" it doesn't void the
    // document and adds nothing here.
    EXPECT_EQ(r.doc["totalCompras"], 1.0);
    r = prueba::leer(
        R"({"identificacion": {"codigoGeneracion": "C"}, "resumen": {"totalPagar": 2, "tributos": {"codigo": "D1"}}})");
    // tributos is a map here instead of a list. Unlike the numbers and booleans above it is
    // accepted, and its D1 code adds nothing to the total.
    EXPECT_EQ(r.doc["totalCompras"], 2.0);
}

}  // namespace
}  // namespace velarix
