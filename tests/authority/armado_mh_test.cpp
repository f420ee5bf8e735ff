// The assembly of one answer: type rules, seal, state and annulment, names cut short, the
// comparison that sets aside a receptor taken for the issuer, and an answer about another
// document. No network here.
#include "authority/armado_mh.h"

#include <gtest/gtest.h>

#include "engine/texto.h"

namespace velarix {
namespace {

// Builds the smallest answer the assembly accepts. It has no supplier name, seal or state, and
// tests rely on those gaps: with no extras, estadoMH comes out empty, and a look-up by text must
// find the supplier elsewhere. The extras go beside "documento", not inside it.
ordered_json respuesta(ordered_json extra = ordered_json::object()) {
    ordered_json r = {{"documento",
                       {{"identificacion",
                         {{"tipoDte", "03"},
                          {"codigoGeneracion", "c"},
                          {"fecEmi", "2024-03-05"},
                          {"numeroControl", "DTE-03-M001P001-000000000000001"}}},
                        {"emisor", {{"nit", "06140101011011"}}},
                        {"resumen", {{"totalGravada", 100}, {"totalPagar", 113}}}}}};
    // A key given twice is replaced, not merged: an extra named "documento" would drop the whole
    // base document.
    for (auto& [k, v] : extra.items()) r[k] = v;
    return r;
}

// The rows fill one source at a time and leave the other JSON null, so the function must accept
// null for either. A number is trimmed and padded ("3" gives "03"), a control number yields the
// digits after "DTE-", and a name matches whatever its case or accents. Names that share a word
// must stay apart: both liquidation names contain LIQUIDACIÓN but give 09 and 08, and a name
// starting with FACTURA can be 11 or 14. An unknown name gives an empty type, not an error.
TEST(ArmadoMh, TipoPorRespuestaControlONombre) {
    struct Caso {
        ordered_json resp;
        ordered_json doc;
        const char* tipo;
    } casos[] = {
        {{{"tipoDte", "3"}}, {}, "03"},
        {{{"tipoDte", " 14 "}}, {}, "14"},
        {{}, {{"numControl", " DTE-14-ABCD1234-000000000000001"}}, "14"},
        {{{"nombDte", "Comprobante de Crédito Fiscal"}}, {}, "03"},
        {{{"nombDte", "COMPROBANTE DE CREDITO FISCAL"}}, {}, "03"},
        {{{"nombDte", "FACTURA DE EXPORTACIÓN"}}, {}, "11"},
        {{{"nombDte", "DOCUMENTO CONTABLE DE LIQUIDACIÓN"}}, {}, "09"},
        {{{"nombDte", "COMPROBANTE DE LIQUIDACIÓN"}}, {}, "08"},
        {{{"nombDte", "FACTURA SUJETO EXCLUIDO"}}, {}, "14"},
        {{{"nombDte", "Nota de débito"}}, {}, "06"},
        {{{"nombDte", "RECIBO"}}, {}, ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(_tipo_de_respuesta(c.resp, c.doc), c.tipo) << c.resp.dump();
}

// A name counts as cut when it ends in a word that calls for another (LOS, Y, DE) or has just two
// words, as "JUAN PEREZ" does. Three words with a normal ending pass, and so does a finished
// company form such as "S.A." or "ANONIMA".
TEST(ArmadoMh, NombresCortados) {
    struct Caso {
        const char* nombre;
        bool cortado;
    } casos[] = {
        {"DISTRIBUIDORA LA UNION, S.A. DE C.V.", false},
        {"COMERCIAL LOS", true},
        {"INVERSIONES GARCIA Y", true},
        {"JUAN PEREZ", true},
        {"FERRETERIA EL SOL SA DE", true},
        {"FERRETERIA EL SOL, S.A.", false},
        {"SERVICIOS TECNICOS ANONIMA", false},
        {"TRES PALABRAS AQUI", false},
    };
    for (const auto& c : casos) EXPECT_EQ(_nombre_cortado(c.nombre), c.cortado) << c.nombre;
}

// Case, outer spaces and punctuation are ignored, so "s.a." equals "SA". A name cut short matches
// its longer form, but being a prefix is not enough: "ABC SA" also begins "ABC SA DE CV" and is
// refused. Accents count here, unlike in the type names above.
TEST(ArmadoMh, ComparacionDeNombres) {
    EXPECT_TRUE(_mismo_nombre_mh(" empresa cliente, s.a. ", "EMPRESA CLIENTE SA"));
    EXPECT_TRUE(_mismo_nombre_mh("EMPRESA CLIENTE UNO SA DE", "EMPRESA CLIENTE UNO SA DE CV"));
    EXPECT_FALSE(_mismo_nombre_mh("ABC SA", "ABC SA DE CV"));
    EXPECT_FALSE(_mismo_nombre_mh("ÁRBOL VERDE", "ARBOL VERDE"));
}

TEST(ArmadoMh, SelloEstadoYAnulacion) {
    // An empty selloVal must not hide selloRecibido, so the seal is "S2". The state stays
    // PROCESADO while "invalidacion" is present, which shows that the annulment is taken from that
    // object and not from the state. The receptor's number is given as a JSON number and has to
    // come out as text.
    ResultadoMH r = _mh_armar_doc(respuesta({{"selloVal", ""},
                                             {"selloRecibido", "S2"},
                                             {"estadoDoc", "PROCESADO"},
                                             {"invalidacion", {{"x", 1}}},
                                             {"numeIdenRecep", 6149999}}),
                                  "c", "2024-01-01", "manual", "manual");
    ASSERT_TRUE(r["ok"]) << r.dump();
    // Collected in iteration order, because ordered_json keeps insertion order and the comparison
    // therefore fixes the order of the keys as well as their names.
    std::vector<std::string> claves;
    for (auto it = r.begin(); it != r.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{"ok", "archivo", "via", "doc", "estado", "anulado",
                                                "descripcion"}));
    const ordered_json& d = r["doc"];
    EXPECT_EQ(d["selloRecep"], "S2");
    EXPECT_EQ(d["codigoGen"], "C");
    // The document's own fecEmi wins over the 2024-01-01 passed as the date asked.
    EXPECT_EQ(d["fecha"], "2024-03-05");
    EXPECT_EQ(d["docReceptorMH"], "6149999");
    EXPECT_TRUE(d["anuladoMH"]);
    EXPECT_TRUE(r["anulado"]);
    EXPECT_EQ(d["viaLlave"], "manual");
    EXPECT_FALSE(d.contains("provPendiente")) << "a typed key has no supplier step";

    // With no state and no annulment in the answer, the fields are still there, as an empty text
    // and false, so a reader need not test for their presence.
    ResultadoMH sin_sello = _mh_armar_doc(respuesta(), "c", "", "manual", "manual");
    EXPECT_EQ(sin_sello["doc"]["estadoMH"], "");
    EXPECT_FALSE(sin_sello["anulado"]);
}

// An answer about another document than the one asked is refused with both named, whatever
// else it holds; the same document written in another letter case or without its hyphens is
// taken under the code asked.
TEST(ArmadoMh, RespuestaDeOtroDocumento) {
    // A contains letters, so a change of case really alters it; B differs from it in its digits.
    const std::string A = "7037A33B-C3B4-4856-8A4F-60CE67073904",
                      B = "11111111-2222-4333-8444-555555555555";
    const std::string CONTROL = "DTE-03-M001P001-000000000000001";
    // Varies just the two identifiers that are compared. The supplier and the totals stay valid,
    // so a refusal can come from nothing but the mismatch.
    auto con = [](std::string codigo, std::string control) {
        return ordered_json{{"documento",
                             {{"identificacion",
                               {{"tipoDte", "03"},
                                {"codigoGeneracion", codigo},
                                {"fecEmi", "2024-01-15"},
                                {"numeroControl", control}}},
                              {"emisor", {{"nit", "06140101011011"}}},
                              {"resumen", {{"totalGravada", 9999}, {"totalPagar", 11298.87}}}}},
                            {"estadoDoc", "PROCESADO"}};
    };
    const std::string OTRO = "Hacienda respondio con otro documento: se pidio ";
    const std::string FIN = ". No se tomo nada de esa respuesta.";
    const struct {
        const char* caso;
        ordered_json resp;
        // An empty control_pedido means that no control number was asked, and the one in the
        // answer is then not compared. An identifier missing from the answer is no mismatch
        // either: the last row is taken with both of them empty.
        std::string pedido, control_pedido;
        std::string mensaje;  // empty: taken
    } casos[] = {
        {"otro código", con(B, CONTROL), A, "",
         OTRO + "el codigo de generacion " + A + " y la respuesta trae el " + B + FIN},
        {"código pedido en minúsculas y sin guiones", con(B, CONTROL),
         "7037a33bc3b448568a4f60ce67073904", "",
         OTRO + "el codigo de generacion " + A + " y la respuesta trae el " + B + FIN},
        {"otro número de control", con(A, "DTE-03-M001P001-000000000000999"), A, CONTROL,
         OTRO + "el numero de control " + CONTROL +
             " y la respuesta trae el DTE-03-M001P001-000000000000999" + FIN},
        {"el mismo en minúsculas", con("7037a33b-c3b4-4856-8a4f-60ce67073904", CONTROL), A,
         " dte-03-m001p001-000000000000001 ", ""},
        {"el mismo sin guiones", con("7037A33BC3B448568A4F60CE67073904", CONTROL), A, "", ""},
        {"número de control no pedido", con(A, "DTE-03-M001P001-000000000000999"), A, "", ""},
        {"respuesta sin código", con("", ""), A, CONTROL, ""},
    };
    for (const auto& c : casos) {
        // The arguments between the file name and the control number are left empty just to reach
        // that last parameter.
        const ResultadoMH r = _mh_armar_doc(c.resp, c.pedido, "2024-01-15", "QR", "f.pdf", {},
                                            std::nullopt, nullptr, c.control_pedido);
        if (c.mensaje.empty()) {
            ASSERT_TRUE(r["ok"]) << c.caso << ": " << r.dump();
            // The code comes from the request, in capitals, and not from the answer: when the
            // answer writes it without hyphens, the result still carries A with its hyphens.
            EXPECT_EQ(r["doc"]["codigoGen"], _mayusculas(c.pedido)) << c.caso;
            continue;
        }
        // Comparing the whole object proves that no "doc" or total of the other document slips
        // through. codigoGen repeats the request exactly as written, while the message shows it
        // normalised: for the row without hyphens, the first holds the 32 bare characters and the
        // second holds A.
        EXPECT_EQ(r, (ordered_json{{"ok", false},
                                   {"motivo", "otro_documento"},
                                   {"archivo", "f.pdf"},
                                   {"codigoGen", c.pedido},
                                   {"mensaje", c.mensaje}}))
            << c.caso;
    }
}

TEST(ArmadoMh, DocumentoIlegible) {
    // The answer does hold a "documento", but nothing recognisable in it. That gives the motive
    // "parse" with the code asked, rather than an empty document marked as good.
    ResultadoMH r = _mh_armar_doc({{"documento", {{"x", 1}}}}, "C1", "2024-01-01", "QR", "");
    EXPECT_EQ(r,
              (ordered_json{{"ok", false},
                            {"motivo", "parse"},
                            {"archivo", ""},
                            {"codigoGen", "C1"},
                            {"mensaje", "El documento se obtuvo pero no se pudo interpretar."}}));
}

TEST(ArmadoMh, ProveedorDelTextoSinNombreEnElDocumento) {
    // The text's NIT reads 06140101901013 without hyphens and the document's is 06140101011011, so
    // the check below can tell which one was kept. The name under RECEPTOR is there to be passed
    // over.
    const std::string texto =
        "NIT: 0614-010190-101-3\nNRC: 1234-5\nNombre o razón social: COMERCIAL LOS\nRECEPTOR\n"
        "Nombre: EMPRESA CLIENTE UNO\n";
    ResultadoMH r = _mh_armar_doc(respuesta(), "C", "2024-03-05", "texto", "f.pdf", texto);
    const ordered_json& d = r["doc"];
    EXPECT_EQ(d["proveedor"], "COMERCIAL LOS");
    EXPECT_TRUE(d["provDesdePDF"]);
    // "COMERCIAL LOS" is one of the names that _nombre_cortado reports as cut, so it is used but
    // marked incomplete.
    EXPECT_TRUE(d["provIncompleto"]);
    EXPECT_EQ(d["nitProv"], "06140101011011") << "the document's own NIT stays";

    // A text that yields no supplier leaves the document marked as pending, with an empty NRC. The
    // same answer under a typed key carries no such mark.
    ResultadoMH nada = _mh_armar_doc(respuesta(), "C", "2024-03-05", "texto", "f.pdf", "sin datos");
    EXPECT_TRUE(nada["doc"]["provPendiente"]);
    EXPECT_EQ(nada["doc"]["nrcProv"], "");
}

}  // namespace
}  // namespace velarix
