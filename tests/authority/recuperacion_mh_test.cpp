// The completion of a file or page key: the candidate dates, the failures and their messages,
// and the assembly of the authority's answer with the supplier read from the PDF.
#include "authority/recuperacion_mh.h"

#include <gtest/gtest.h>

#include "tests/authority/portal_prueba.h"
#include "tests/pdfread/comun.h"

namespace velarix {

namespace prueba {

std::string rcod(int n) {
    char b[40];
    std::snprintf(b, sizeof b, "B0000000-0000-0000-0000-0000000000%02X", n);
    return b;
}

// A bare code is answered whatever the date; "code@date" gives the answer for that date alone,
// which lets a test make one date fail and another succeed.
void agregar_escenario_recuperacion(nlohmann::json& e) {
    using J = nlohmann::json;
    auto r = [](int status, J json) { return J::array({J{{"status", status}, {"json", json}}}); };
    e[rcod(1)] = r(404, {{"descripcionEstado", "no existe"}});
    e[rcod(2) + "@2026-03-05"] = r(404, J::object());
    e[rcod(2) + "@2024-03-05"] = r(403, J::object());
    // This and the next are successful answers without a document: one brings a description to
    // quote, the other just a state.
    e[rcod(3)] = r(200, {{"action", "x"}, {"descripcionEstado", "X"}});
    e[rcod(4)] = r(200, {{"estadoDoc", "RECHAZADO"}});
    // The state stays PROCESADO beside the annulment, and the type is given as "3", to be padded
    // on assembly.
    J anulado = doc_simple(rcod(5));
    anulado["invalidacion"] = {{"fecha", "2024-03-20"}};
    anulado["numeIdenRecep"] = "06142505881021";
    anulado["tipoDte"] = "3";
    e[rcod(5)] = J::array({J{{"status", 200}, {"json", anulado}}});
    // The document is found under 2026-05-03 but says 2024-03-05 inside, so a test can tell the
    // date asked from the document's own.
    e[rcod(6) + "@2026-05-03"] = r(200, doc_simple(rcod(6)));
    e["5D2E9A10-3B4C-4D5E-9F60-718293A4B5C6"] = J::array(
        {J{{"status", 200}, {"json", doc_simple("5D2E9A10-3B4C-4D5E-9F60-718293A4B5C6")}}});
}

}  // namespace prueba

namespace {

using prueba::portal;
using prueba::rcod;

using prueba::fixture;

// Mimics the key the page sends. Without a date the field is null, not absent, and the
// alternatives are an empty list.
ordered_json llave(const std::string& codigo, ordered_json fecha = nullptr,
                   ordered_json alt = ordered_json::array()) {
    return {{"codigoGen", codigo}, {"fecha", fecha}, {"fechasAlt", alt}};
}

// The format is refused only when no key comes with the file: foto.HEIC without one gives
// "formato", while foto.heic with a code goes on to ask for its date. A key with an empty code
// counts as no key.
TEST(Recuperacion, FormatoYSinLlave) {
    ResultadoMH r = _mh_recuperar("xx", "foto.HEIC", nullptr);
    EXPECT_EQ(r, (ordered_json{{"ok", false},
                               {"motivo", "formato"},
                               {"archivo", "foto.HEIC"},
                               {"mensaje", "Formato no admitido. Use PDF, JPG, PNG o WEBP."}}));
    r = _mh_recuperar("", "nota.txt", llave(""));
    EXPECT_EQ(r["motivo"], "sin_llave");
    EXPECT_EQ(r["mensaje"].get<std::string>().rfind("No se pudo leer el codigo QR", 0), 0u);
    // A whole PDF without a key: the message speaks of the label to look for and must not call the
    // file damaged. The extension is accepted in capitals.
    r = _mh_recuperar(fixture("carta.pdf"), "factura.PDF", nullptr);
    EXPECT_EQ(r["motivo"], "sin_llave");
    EXPECT_NE(r["mensaje"].get<std::string>().find("\"Codigo de Generacion\""), std::string::npos);
    EXPECT_EQ(r["mensaje"].get<std::string>().find("dañado"), std::string::npos);
    // Without a date no look-up is made. NingunaFechaDevuelveElDocumento depends on that, since it
    // counts exactly five requests for this same code. The code comes back normalised.
    r = _mh_recuperar("", "foto.heic", llave("b0000000000000000000000000000001"));
    EXPECT_EQ(r, (ordered_json{{"ok", false},
                               {"motivo", "sin_fecha"},
                               {"archivo", "foto.heic"},
                               {"codigoGen", rcod(1)},
                               {"mensaje",
                                "Se leyo el codigo de generacion pero no la fecha de "
                                "emision. Escriba la fecha manualmente."}}));
}

// A file that is not a whole PDF is named and called damaged, not searched in vain for its
// key: text named .pdf, a PDF cut short, a PDF whose body is garbage.
TEST(Recuperacion, PdfDanadoSeNombraComoDanado) {
    const std::string carta = fixture("carta.pdf");
    // The cut file keeps its header but loses its end; the garbage one has both header and %%EOF,
    // so checking those two marks would not be enough. The last has no bytes at all.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"texto.pdf", "Esto es una nota de texto con extension pdf, no un documento."},
        {"cortado.pdf", carta.substr(0, carta.size() / 2)},
        {"basura.pdf", "%PDF-1.4\n" + std::string(2000, 'x') + "\n%%EOF\n"},
        {"vacio.pdf", ""},
    };
    for (const auto& [nombre, datos] : casos) {
        ordered_json r = _mh_recuperar(datos, nombre, nullptr);
        EXPECT_EQ(r["ok"], false) << nombre;
        // The motive is the same as for a whole PDF without a key; the message alone tells the two
        // apart.
        EXPECT_EQ(r["motivo"], "sin_llave") << nombre;
        const std::string m = r["mensaje"].get<std::string>();
        EXPECT_NE(m.find("«" + nombre + "»"), std::string::npos) << m;
        EXPECT_NE(m.find("está dañado o incompleto"), std::string::npos) << m;
        EXPECT_EQ(m.find("No se encontro"), std::string::npos) << m;
    }
}

TEST(Recuperacion, FechasDeLaLlaveAntesQueLasDelArchivo) {
    // The key's own date goes first, then its alternatives, then the file's. Dates are normalised
    // before comparing, the empty one is dropped, and 2026-05-03, present in both lists, is kept
    // once.
    EXPECT_EQ(_fechas_de_llave(llave("x", "5/3/2026", ordered_json::array({"2026-05-03", ""})),
                               std::vector<std::string>{"2026-05-03", "2026-04-30"}),
              (std::vector<std::string>{"2026-03-05", "2026-05-03", "2026-04-30"}));
    // The list stops at five: three dates from the key leave room for two of the file's four, so
    // "c" and "d" are lost. This bounds the look-ups that one file can cause.
    EXPECT_EQ(_fechas_de_llave(
                  llave("x", "2026-01-01", ordered_json::array({"2026-01-02", "2026-01-03"})),
                  std::vector<std::string>{"a", "b", "c", "d"}),
              (std::vector<std::string>{"2026-01-01", "2026-01-02", "2026-01-03", "a", "b"}));
}

TEST(Recuperacion, NingunaFechaDevuelveElDocumento) {
    portal();
    // The page key's dates, then the three of the PDF's text: five look-ups.
    ResultadoMH r = _mh_recuperar(fixture("llave_etiquetada.pdf"), "f.pdf",
                                  llave(rcod(1), "5/3/2026", ordered_json::array({"2026-05-03"})));
    EXPECT_EQ(r["motivo"], "no_encontrado");
    EXPECT_EQ(r["codigoGen"], rcod(1));
    EXPECT_EQ(r["fechasProbadas"], ordered_json::array({"2026-03-05", "2026-05-03", "2024-03-05",
                                                        "2024-05-03", "2000-01-01"}));
    // For an HTTP error the message ends with the status, although this answer also carried the
    // description "no existe".
    EXPECT_EQ(r["mensaje"],
              "Hacienda no devolvio el documento. Verifique la fecha de emision, o puede que el "
              "DTE no haya sido transmitido. HTTP Error 404");
    // One request per date, because a 404 is not retried.
    EXPECT_EQ(portal().de(rcod(1)).size(), 5u);
    std::vector<std::string> claves;
    for (auto it = r.begin(); it != r.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{"ok", "motivo", "archivo", "codigoGen",
                                                "fechasProbadas", "mensaje"}));
}

TEST(Recuperacion, RechazoTerminaEnLaPrimeraFechaQueLoRecibe) {
    // The key's date gets a 404, which moves on to the first date of the PDF; that one gets a 403,
    // which ends the search as it would for the remaining date.
    ResultadoMH r =
        _mh_recuperar(fixture("llave_etiquetada.pdf"), "f.pdf", llave(rcod(2), "2026-03-05"));
    EXPECT_EQ(r["motivo"], "bloqueado");
    EXPECT_EQ(r["codigoGen"], rcod(2));
    EXPECT_NE(r["mensaje"].get<std::string>().find("(error 403)"), std::string::npos);
    EXPECT_EQ(portal().de(rcod(2)).size(), 2u) << "the third date is never tried";
}

TEST(Recuperacion, TextoDelUltimoFallo) {
    const std::string base =
        "Hacienda no devolvio el documento. Verifique la fecha de emision, o puede que el DTE "
        "no haya sido transmitido. ";
    // The file is empty in both calls: a key with code and date is enough. The description "X"
    // closes the first message. The second has none and ends after the fixed text, without quoting
    // the state RECHAZADO.
    EXPECT_EQ(_mh_recuperar("", "x.jpg", llave(rcod(3), "2024-01-01"))["mensaje"], base + "X");
    EXPECT_EQ(_mh_recuperar("", "x.jpg", llave(rcod(4), "2024-01-01"))["mensaje"], base);
}

TEST(Recuperacion, SegundaFechaDevuelveElDocumento) {
    // The first date brings no document and the second does. A .heic file is no obstacle here,
    // since its key came with it.
    ResultadoMH r = _mh_recuperar(
        "", "foto.heic", llave(rcod(6), "2026-03-05", ordered_json::array({"2026-05-03"})));
    ASSERT_TRUE(r["ok"]) << r.dump();
    EXPECT_EQ(r["via"], "QR");
    const ordered_json& d = r["doc"];
    EXPECT_EQ(d["fecha"], "2024-03-05") << "the document's own date stays";
    EXPECT_EQ(d["codigoGen"], rcod(6));
    EXPECT_TRUE(d["origenMH"]);
    EXPECT_EQ(d["viaLlave"], "QR");
    // The answer names no supplier, yet neither mark is set: with a photo there is no PDF text
    // from which to read one.
    EXPECT_FALSE(d.contains("provDesdePDF"));
    EXPECT_FALSE(d.contains("provPendiente"));
}

TEST(Recuperacion, FotoConQRYPdfConProveedorLeido) {
    // No key is passed, so code and date have to be read from the QR in the picture, and the
    // scenario must hold an answer for that code.
    ResultadoMH foto = _mh_recuperar(fixture("qr_foto.jpg"), "foto.jpg", nullptr);
    ASSERT_TRUE(foto["ok"]) << foto.dump();
    EXPECT_EQ(foto["via"], "QR");
    EXPECT_FALSE(foto["doc"].contains("provPendiente"));

    // The authority's answer and the PDF's text complete each other here: type, seal, annulment
    // and receptor number come from the first, while both names, missing in it, come from the
    // second.
    ResultadoMH r = _mh_recuperar(fixture("emisor_lado_a_lado.pdf"), "factura.pdf",
                                  llave(rcod(5), "2024-03-05"));
    ASSERT_TRUE(r["ok"]) << r.dump();
    EXPECT_TRUE(r["anulado"]);
    EXPECT_EQ(r["estado"], "PROCESADO");
    const ordered_json& d = r["doc"];
    EXPECT_EQ(d["tipoDte"], "03");
    EXPECT_TRUE(d["anuladoMH"]);
    EXPECT_EQ(d["selloRecep"], "SELLO-B0000000");
    EXPECT_EQ(d["docReceptorMH"], "06142505881021");
    EXPECT_EQ(d["proveedor"], "DISTRIBUIDORA EJEMPLO, SOCIEDAD ANONIMA DE CAPITAL VARIABLE");
    EXPECT_TRUE(d["provDesdePDF"]);
    // The name ends in a finished company form, so it is not taken as cut short.
    EXPECT_FALSE(d.contains("provIncompleto"));
    EXPECT_EQ(d["receptor"], "EMPRESA CLIENTE UNO");
    EXPECT_EQ(d["tieneJSON"], true);
    // Stays false although a PDF was handed in: assembling the document does not count that file
    // as its stored PDF.
    EXPECT_EQ(d["tienePDF"], false);
}

}  // namespace
}  // namespace velarix
