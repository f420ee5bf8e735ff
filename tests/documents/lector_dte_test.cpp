// The reader's identity half: encodings, envelopes, identification fall-backs, seal places,
// parties, the record's keys and the log lines.
#include "documents/lector_dte.h"

#include <gtest/gtest.h>

#include "tests/documents/lectura_util.h"

namespace velarix {
namespace {

using prueba::leer;
using V = std::vector<std::string>;

const std::string CG = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
const std::string NC = "DTE-03-M001P001-000000000000123";

// extra_idf is spliced in behind fecEmi, inside the identification, so it has to begin with a
// comma unless it is empty. The base text carries no seal, and its amounts add up: 100.0 + 13.0 =
// 113.0.
std::string dte_basico(const std::string& extra_idf = "") {
    return R"({"identificacion": {"version": 3, "tipoDte": "03", "numeroControl": ")" + NC +
           R"(", "codigoGeneracion": ")" + CG + R"(", "fecEmi": "2024-05-06")" + extra_idf +
           R"(}, "emisor": {"nit": "0614-010101-101-1", "nrc": "12345-6", "nombre": "FERRETERÍA EL MARTILLO, S.A."},
       "receptor": {"nit": "06140202021015", "nombre": "Cliente Ñandú"},
       "resumen": {"totalGravada": 100.0, "totalIva": 13.0, "totalPagar": 113.0}})";
}

TEST(LectorDte, RegistroCon41ClavesEnSuOrden) {
    auto r = leer(dte_basico());
    ASSERT_TRUE(r.doc.is_object());
    // The keys are compared as a list in iteration order, which ordered_json keeps as inserted, so
    // a key added, dropped or moved in the record fails here.
    const V claves = {"numDTE",
                      "numControl",
                      "selloRecep",
                      "codigoGen",
                      "tipoDte",
                      "claseDoc",
                      "fecha",
                      "receptor",
                      "nitReceptor",
                      "proveedor",
                      "nitProv",
                      "nrcProv",
                      "duiProv",
                      "comprasIntGravadas",
                      "comprasIntExentas",
                      "comprasIntNoSuj",
                      "internacionesExentas",
                      "importacionesExentas",
                      "internacionesGravadas",
                      "importacionesGravadas",
                      "importacionesServicios",
                      "creditoFiscal",
                      "totalCompras",
                      "retencion",
                      "percepcion",
                      "anticipoAcc",
                      "montoSujetoAnticipo",
                      "esAnticipo",
                      "totalIVAretenido",
                      "totalSujetoRetencion",
                      "tipoOp",
                      "clasif",
                      "sector",
                      "tipoCG",
                      "tieneJSON",
                      "tienePDF",
                      "jsonData",
                      "jsonFile",
                      "pdfData",
                      "pdfFile",
                      "esSujetoExcluido"};
    V vistas;
    for (auto it = r.doc.begin(); it != r.doc.end(); ++it) vistas.push_back(it.key());
    EXPECT_EQ(vistas, claves);
    // The generation code comes first for numDTE; TipoYPartes shows the next choices, the control
    // number and then the file name.
    EXPECT_EQ(r.doc["numDTE"], CG);
    EXPECT_EQ(r.doc["numControl"], NC);
    EXPECT_EQ(r.doc["tipoDte"], "03");
    EXPECT_EQ(r.doc["claseDoc"], "4");
    EXPECT_EQ(r.doc["fecha"], "2024-05-06");
    EXPECT_EQ(r.doc["proveedor"], "FERRETERÍA EL MARTILLO, S.A.");
    EXPECT_EQ(r.doc["nitProv"], "0614-010101-101-1");
    EXPECT_EQ(r.doc["nrcProv"], "12345-6");
    EXPECT_EQ(r.doc["receptor"], "Cliente Ñandú");
    EXPECT_EQ(r.doc["nitReceptor"], "06140202021015");
    EXPECT_EQ(r.doc["jsonFile"], "f.json");
    EXPECT_EQ(r.doc["jsonData"], ordered_json::parse(dte_basico()));
    EXPECT_TRUE(r.doc["pdfData"].is_null());
    EXPECT_TRUE(r.doc["tieneJSON"].get<bool>());
    EXPECT_FALSE(r.doc["esSujetoExcluido"].get<bool>());
    // is_number_float rejects an integer, so even an amount with no source here, such as
    // internacionesExentas, must be stored as a floating number.
    for (const char* k : {"comprasIntGravadas", "internacionesExentas", "totalCompras"})
        EXPECT_TRUE(r.doc[k].is_number_float()) << k;
    EXPECT_TRUE(r.log.empty());
}

TEST(LectorDte, Codificaciones) {
    // A byte-order mark; Latin-1 bytes that are not UTF-8; Windows-1252 keeps the euro sign and
    // curly quotes (bytes 0x80, 0x93, 0x94) instead of control characters.
    auto r = leer("\xEF\xBB\xBF" + dte_basico());
    EXPECT_EQ(r.doc["codigoGen"], CG);
    std::string latin = dte_basico();
    // The 11 is a length in bytes: nine plain letters and the Í, which takes two in UTF-8. The new
    // text is split in two literals because A is a hexadecimal digit and would join the escape
    // before it.
    latin.replace(latin.find("FERRETERÍA"), 11,
                  "FERRETER\xCD"
                  "A");
    r = leer(latin);
    EXPECT_EQ(r.doc["proveedor"], "FERRETERÍA EL MARTILLO, S.A.");
    std::string win = dte_basico();
    // Byte E9 is the é, and the other three are the ones named above. Caf starts its own literal
    // because its C would otherwise join the escape.
    win.replace(win.find("FERRETERÍA"), 11,
                "\x93"
                "Caf\xE9 \x80"
                "\x94");
    r = leer(win);
    EXPECT_EQ(r.doc["proveedor"], "“Café €” EL MARTILLO, S.A.");
    // 0x81 has no Windows-1252 character: the file is read as Latin-1.
    std::string sin_cp = dte_basico();
    sin_cp.replace(sin_cp.find("FERRETERÍA"), 11, "X\x81Y");
    r = leer(sin_cp);
    // Latin-1 maps a byte to the code point of the same number, so 0x81 becomes U+0081, written C2
    // 81 in UTF-8.
    EXPECT_EQ(r.doc["proveedor"], "X\xC2\x81Y EL MARTILLO, S.A.");
    EXPECT_TRUE(r.log.empty());
}

TEST(LectorDte, SelloPegadoSeGuardaEnLaRaiz) {
    const std::string sello = "2024AAAABBBBCCCCDDDDEEEEFFFF000011112222";
    auto r =
        leer(dte_basico() + ",{\"estado\":\"PROCESADO\"},{\"selloRecibido\":\"" + sello + "\"}",
             "pegado.json");
    ASSERT_TRUE(r.doc.is_object());
    // The root had no seal, so the glued one goes into jsonData as well as into the record, and
    // the recovery line is logged.
    EXPECT_EQ(r.doc["selloRecep"], sello);
    EXPECT_EQ(r.doc["jsonData"]["selloRecibido"], sello);
    EXPECT_EQ(r.log,
              V{"  ⓘ pegado.json: archivo con formato irregular — recuperado correctamente"});
    // A seal in the identification comes first; the root keeps its own seal.
    r = leer(dte_basico(R"(, "selloRecibido": "SELLO-DE-LA-IDENTIFICACION")") +
             ",{\"selloRecibido\":\"" + sello + "\"}");
    // The record takes the seal of the identification, while the root, which had none of its own,
    // receives the glued one.
    EXPECT_EQ(r.doc["selloRecep"], "SELLO-DE-LA-IDENTIFICACION");
    EXPECT_EQ(r.doc["jsonData"]["selloRecibido"], sello);
    std::string con_sello = dte_basico();
    // Position 1 is right behind the opening brace, which puts the seal at the root. It wins over
    // the glued one, and no recovery line is logged although the text is still two glued objects.
    con_sello.insert(1, "\"selloRecibido\": \"PROPIO-DE-LA-RAIZ\", ");
    r = leer(con_sello + ",{\"selloRecibido\":\"" + sello + "\"}");
    EXPECT_EQ(r.doc["selloRecep"], "PROPIO-DE-LA-RAIZ");
    EXPECT_TRUE(r.log.empty());
}

TEST(LectorDte, RaizDeTextoYSobres) {
    // dump turns the document into one quoted JSON text, so it has to be parsed twice before an
    // object appears. jsonData then holds that object, not the text.
    auto r = leer(ordered_json(dte_basico()).dump());
    EXPECT_EQ(r.doc["codigoGen"], CG);
    EXPECT_TRUE(r.doc["jsonData"].is_object());

    r = leer(
        R"({"dteJson": )" + dte_basico() +
        R"(, "responseMH": {"estado": "PROCESADO", "selloRecibido": "SELLO-DE-HACIENDA-1234"}})");
    EXPECT_EQ(r.doc["codigoGen"], CG);
    EXPECT_EQ(r.doc["selloRecep"], "SELLO-DE-HACIENDA-1234");
    // jsonData is the file's root with its envelope, so responseMH is found beside dteJson.
    EXPECT_EQ(r.doc["jsonData"]["responseMH"]["estado"], "PROCESADO");

    for (const char* sobre : {"dte", "documento"}) {
        r = leer(std::string("{\"") + sobre + "\": " + dte_basico() + "}");
        EXPECT_EQ(r.doc["totalCompras"], 113.0) << sobre;
    }
    r = leer(R"({"ok": true, "data": {"dteJson": )" + dte_basico() + "}}");
    EXPECT_EQ(r.doc["codigoGen"], CG);
    r = leer(R"({"data": )" + dte_basico() + "}");
    EXPECT_EQ(r.doc["codigoGen"], CG);

    // The brackets make the whole text valid JSON, so nothing counts as glued: the document is the
    // first item, and the seal in the second is ignored.
    r = leer("[" + dte_basico() + R"(, {"selloRecibido": "NO-CUENTA-PARA-NADA-1234"}])");
    EXPECT_EQ(r.doc["codigoGen"], CG);
    EXPECT_EQ(r.doc["selloRecep"], "");
    EXPECT_TRUE(r.log.empty());
}

TEST(LectorDte, DataConDteJsonNuloBuscaEnProfundidad) {
    // dteJson is null, so the document is found deeper, under otro. The warning is written even
    // though a record comes back; the next text gives the same warning with a null record, so only
    // doc tells success from failure.
    auto r = leer(R"({"data": {"dteJson": null, "otro": )" + dte_basico() + "}}", "d.json");
    EXPECT_EQ(r.doc["codigoGen"], CG);
    EXPECT_EQ(r.log,
              (V{"  ⚠ JSON sin estructura DTE reconocible: d.json", "    Claves raíz: ['data']"}));
    r = leer(R"({"data": {"dteJson": null}, "x": 1})", "d.json");
    EXPECT_TRUE(r.doc.is_null());
    EXPECT_EQ(r.log, (V{"  ⚠ JSON sin estructura DTE reconocible: d.json",
                        "    Claves raíz: ['data', 'x']"}));
}

TEST(LectorDte, ListasRaizVaciasOSinMapa) {
    for (const char* t : {"[]", "[1, 2]", "[null]"}) {
        auto r = leer(t, "l.json");
        EXPECT_TRUE(r.doc.is_null()) << t;
        EXPECT_EQ(r.log,
                  (V{"  ⚠ JSON sin estructura DTE reconocible: l.json", "    Claves raíz: []"}))
            << t;
    }
}

TEST(LectorDte, RaizPlana) {
    // With no identification and no parties, the root itself serves for them: nombre gives the
    // supplier and totalPagar the total.
    auto r = leer(
        R"({"tipoDte": "01", "codigoGeneracion": "PLANO-1", "nombre": "Tienda", "totalPagar": 5.5, "otra": 1})");
    ASSERT_TRUE(r.doc.is_object());
    EXPECT_EQ(r.doc["codigoGen"], "PLANO-1");
    EXPECT_EQ(r.doc["tipoDte"], "01");
    EXPECT_EQ(r.doc["proveedor"], "Tienda");
    EXPECT_EQ(r.doc["totalCompras"], 5.5);
    EXPECT_TRUE(r.log.empty());
}

TEST(LectorDte, IdentificacionDeRespaldo) {
    // A null identification doesn't end the search: the sibling ident2, which has a generation
    // code, takes its place, and nothing is logged.
    auto r = leer(
        R"({"identificacion": null, "emisor": {"nombre": "E"}, "ident2": {"codigoGeneracion": "HIJO", "tipoDte": "05"}})");
    EXPECT_EQ(r.doc["codigoGen"], "HIJO");
    EXPECT_EQ(r.doc["tipoDte"], "05");
    EXPECT_TRUE(r.log.empty());

    r = leer(R"({"dte": {"x": {"y": {"identificacion": {"numeroControl": "N-HONDO"}}}}})");
    EXPECT_EQ(r.doc["numControl"], "N-HONDO");

    // The document's fields lie directly in the envelope. They are accepted, with a warning that
    // lists the keys of the dte level, not those of the root.
    r = leer(
        R"({"dte": {"codigoGeneracion": "NIVEL", "fecEmi": "2024-01-02", "selloRecibido": "S-DEL-SOBRE-123", "resumen": {"totalPagar": 7}}})",
        "w.json");
    EXPECT_EQ(r.doc["codigoGen"], "NIVEL");
    EXPECT_EQ(r.doc["fecha"], "2024-01-02");
    EXPECT_EQ(r.doc["selloRecep"], "S-DEL-SOBRE-123");
    EXPECT_EQ(r.log,
              (V{"  ⚠ JSON sin campo identificacion: w.json",
                 "    Claves wrap: ['codigoGeneracion', 'fecEmi', 'selloRecibido', 'resumen']"}));

    // uuid and numControl keep the file from being refused, but neither is copied to the record,
    // so numDTE falls back to the file name.
    r = leer(R"({"dte": {"uuid": "U-1", "numControl": "NC-VIEJO"}})", "u.json");
    EXPECT_EQ(r.doc["codigoGen"], "");
    EXPECT_EQ(r.doc["numControl"], "");
    EXPECT_EQ(r.doc["numDTE"], "u.json");
    EXPECT_EQ(r.log.size(), 2u);

    // With none of the expected fields the record is null, and a third line shows the content in
    // Python's notation: None, True, and double quotes around a text with an apostrophe.
    r = leer(R"({"dte": {"cliente": "Ana's", "n": [1, 2.5, null, true]}})", "n.json");
    EXPECT_TRUE(r.doc.is_null());
    EXPECT_EQ(r.log,
              (V{"  ⚠ JSON sin campo identificacion: n.json", "    Claves wrap: ['cliente', 'n']",
                 "    No se encontraron campos DTE. Primeros 200 chars: {'cliente': \"Ana's\", "
                 "'n': [1, 2.5, None, True]}"}));
}

TEST(LectorDte, PrimerosDoscientosCaracteres) {
    std::string largo(300, 'x');
    auto r = leer(R"({"dte": {"nota": "ñ)" + largo + R"("}})", "p.json");
    ASSERT_EQ(r.log.size(), 3u);
    const std::string pre = "    No se encontraron campos DTE. Primeros 200 chars: ";
    // The cut counts characters, not bytes. Ten characters come before the ñ, which counts as one
    // though it takes two bytes, and that leaves 200 - 11 = 189 x.
    EXPECT_EQ(r.log[2], pre + "{'nota': 'ñ" + std::string(200 - 11, 'x'));
}

TEST(LectorDte, LugaresDelSello) {
    const std::string base = R"("identificacion": {"codigoGeneracion": "C"})";
    // sello is a JSON value and not a string, so that a case can expect the number 42.
    struct Caso {
        std::string raiz;
        ordered_json sello;
    };
    // Under names that only contain sello or certificado, a text of 16 characters is taken and the
    // one of 15 gives an empty seal; the exact name sello is copied even as a number. The cases
    // after it set the order: identification, then the authority's reply, then the root.
    const std::vector<Caso> casos = {
        {"{" + base + R"(, "firmaSelloMH": "0123456789ABCDEF"})", "0123456789ABCDEF"},
        {"{" + base + R"(, "SELLOmh": "0123456789ABCDE"})", ""},
        {"{" + base + R"(, "xCertificado": "0123456789ABCDEF"})", "0123456789ABCDEF"},
        {"{" + base + R"(, "sello": 42})", 42},
        {R"({"identificacion": {"codigoGeneracion": "C", "selloCertificacion": "DE-LA-IDF"}, "responseMH": {"selloRecibido": "DE-HACIENDA"}})",
         "DE-LA-IDF"},
        {R"({"identificacion": {"codigoGeneracion": "C"}, "respuestaHacienda": {"selloCertificacion": "RH"}, "selloRecibido": "RAIZ"})",
         "RH"},
        {R"({"dteJson": {"identificacion": {"codigoGeneracion": "C", "selloRecibido": "DTEJSON"}}, "selloRecibido": "RAIZ"})",
         "DTEJSON"},
        // The authority's reply under names in another case, and a bank's acknowledgement.
        {"{" + base +
             R"(, "ResponseMH": {"version": 2, "ambiente": "01", "estado": "PROCESADO", "SelloRecibido": "2024F3A1B2C3D4E5F6A7B8C9D0E1F2A3B4C5", "codigoMsg": "001", "observaciones": []}})",
         "2024F3A1B2C3D4E5F6A7B8C9D0E1F2A3B4C5"},
        {"{" + base +
             R"(, "acuseMH": {"codigoGeneracion": "C", "numValidacion": "2024E1D2C3B4A5968778695A4B3C2D1E0F1A", "fechaHoraProcesamiento": "2024-05-02 10:11:12"}})",
         "2024E1D2C3B4A5968778695A4B3C2D1E0F1A"},
        {R"({"dteJson": {)" + base + R"(, "RESPUESTAHACIENDA": {"selloRecibido": "EN-EL-SOBRE"}}})",
         "EN-EL-SOBRE"},
    };
    for (const auto& c : casos) {
        auto r = leer(c.raiz);
        ASSERT_TRUE(r.doc.is_object()) << c.raiz;
        EXPECT_EQ(r.doc["selloRecep"], c.sello) << c.raiz;
    }
}

TEST(LectorDte, TipoYPartes) {
    struct Caso {
        std::string idf;
        std::string tipo;
    };
    // A number is padded to two digits and a text is trimmed. Without a usable type, the two
    // digits behind DTE- in the control number decide, so DTE-11-X gives 11. Small letters or a
    // single digit don't match, and the type becomes 03.
    const std::vector<Caso> casos = {
        {R"("tipoDte": 3)", "03"},
        {R"("tipoDte": " 14 ")", "14"},
        {R"("codigoTipoDte": "07")", "07"},
        {R"("numeroControl": "DTE-07-00000000-000000000000001")", "07"},
        {R"("numeroControl": "  DTE-11-X")", "11"},
        {R"("numeroControl": "dte-07-00000000-000000000000001")", "03"},
        {R"("numeroControl": "DTE-7-")", "03"},
        {R"("tipoDte": "", "numeroControl": "DTE-09-1")", "09"},
    };
    for (const auto& c : casos) {
        auto r = leer(R"({"identificacion": {"codigoGeneracion": "C", )" + c.idf + "}}");
        EXPECT_EQ(r.doc["tipoDte"], c.tipo) << c.idf;
    }
    auto r = leer(
        R"({"identificacion": {"codigoGeneracion": "C"}, "emisor": {"nombreComercial": "N"}, "receptor": null})");
    EXPECT_EQ(r.doc["proveedor"], "Sin nombre");
    EXPECT_EQ(r.doc["receptor"], "");
    EXPECT_EQ(r.doc["nitReceptor"], "");
    // The same parts in a CCF and in an excluded subject's invoice, whose receiver is the subject
    // who sells: {control, proveedor, nitProv, nrcProv, receptor, nitReceptor}.
    const std::vector<V> partes = {
        {"DTE-03-1", "R", "DUI-1", "", "RS", "77"},
        {"DTE-14-1", "RS", "", "77", "", ""},
    };
    // Both rounds read the same parties; only the control number differs. For 03 the supplier's
    // number comes from documento and the receiver's from nrc, as no nit is given. For 14 the
    // receiver moves to the supplier's side and its 77 lands in nrcProv.
    for (const V& p : partes) {
        r = leer(
            R"({"identificacion": {"numeroControl": ")" + p[0] +
            R"(", "fechaEmision": "2024-02-03"}, "emisor": {"razonSocial": "R", "documento": "DUI-1"}, "receptor": {"razonSocial": "RS", "nrc": "77"}})");
        EXPECT_EQ(r.doc["numDTE"], p[0]);
        EXPECT_EQ(r.doc["fecha"], "2024-02-03");
        const V leido = {p[0],
                         r.doc["proveedor"],
                         r.doc["nitProv"],
                         r.doc["nrcProv"],
                         r.doc["receptor"],
                         r.doc["nitReceptor"]};
        EXPECT_EQ(leido, p);
        EXPECT_EQ(r.doc["esSujetoExcluido"].get<bool>(), p[0] == "DTE-14-1");
    }
    r = leer(R"({"identificacion": {"version": 1}})", "sin.json");
    EXPECT_EQ(r.doc["numDTE"], "sin.json");
    EXPECT_EQ(r.doc["tipoDte"], "03");
}

// An excluded subject's invoice whose subject is given under `nodo`.
std::string factura_sujeto(const std::string& nodo) {
    // The amounts tell gross from net: 350 bought less 35 of income tax leaves 315 to pay. The
    // subject has a numDocumento but no nit, so nitProv has to come from there.
    return R"({"identificacion": {"version": 1, "tipoDte": "14", "codigoGeneracion": "C14", "fecEmi": "2025-03-10"},
            "emisor": {"nit": "06141809480014", "nrc": "81981", "nombre": "MI EMPRESA, S.A. DE C.V."}, ")" +
           nodo +
           R"(": {"tipoDocumento": "13", "numDocumento": "01234567-8", "nombre": "JUANA PÉREZ"},
            "cuerpoDocumento": [{"numItem": 1, "cantidad": 1, "descripcion": "Servicio de limpieza", "precioUni": 350, "compra": 350}],
            "resumen": {"totalCompra": 350, "descu": 0, "totalDescu": 0, "subTotal": 350, "ivaRete1": 0,
                        "reteRenta": 35, "totalPagar": 315, "observaciones": null}})";
}

// An excluded subject's invoice is issued by the buyer itself: the seller is the subject, and
// the purchase is its gross amount, before the income tax withheld from the subject.
TEST(LectorDte, SujetoExcluidoEsElVendedorPorElMontoBruto) {
    auto r = leer(factura_sujeto("sujetoExcluido"));
    ASSERT_TRUE(r.doc.is_object());
    EXPECT_EQ(r.doc["proveedor"], "JUANA PÉREZ");
    EXPECT_EQ(r.doc["nitProv"], "01234567-8");
    EXPECT_EQ(r.doc["totalCompras"], 350.0);
    EXPECT_TRUE(r.doc["esSujetoExcluido"].get<bool>());
    // Systems that name the subject under "receptor" give the same record.
    const ordered_json propio = r.doc;
    auto api = leer(factura_sujeto("receptor"));
    // propio is const, and reading a missing key of a const ordered_json is undefined, so the
    // listed keys have to exist in the record.
    for (const char* k : {"proveedor", "nitProv", "nrcProv", "receptor", "nitReceptor",
                          "totalCompras", "esSujetoExcluido"})
        EXPECT_EQ(api.doc[k], propio[k]) << k;
    // Without a subject the issuer stays the supplier, and a CCF keeps its total to pay.
    r = leer(
        R"({"identificacion": {"tipoDte": "14", "codigoGeneracion": "C"}, "emisor": {"nombre": "E"}, "resumen": {"totalPagar": 9}})");
    EXPECT_EQ(r.doc["proveedor"], "E");
    EXPECT_EQ(r.doc["totalCompras"], 9.0);
    // For type 03 both the subject and totalCompra are ignored: the total is 9, not 5, and with no
    // emisor the supplier gets the fixed text.
    r = leer(
        R"({"identificacion": {"tipoDte": "03", "codigoGeneracion": "C"}, "sujetoExcluido": {"nombre": "X"}, "resumen": {"totalCompra": 5, "totalPagar": 9}})");
    EXPECT_EQ(r.doc["proveedor"], "Sin nombre");
    EXPECT_EQ(r.doc["totalCompras"], 9.0);
}

// Production invoices whose summary ends in a member with no value: every amount is read.
TEST(LectorDte, ValorFaltanteSeLeeComoNulo) {
    // Two repairs meet at one spot: observaciones gets its null, and the comma behind it, now last
    // before the brace, is dropped.
    const std::string fc =
        R"({"identificacion": {"version": 1, "ambiente": "01", "tipoDte": "01", "numeroControl": "DTE-01-M001P001-000000000012345", "codigoGeneracion": "5B1E3C8A-1F2D-4E6B-9A7C-3D2E1F0A9B8C", "fecEmi": "2025-03-04"},
            "emisor": {"nit": "06140101001012", "nrc": "12345", "nombre": "TIENDA, S.A. DE C.V."},
            "receptor": {"nombre": "CONTADOR", "numDocumento": null},
            "resumen": {"totalGravada": 1.25, "subTotal": 1.25, "totalIva": 0.14, "montoTotalOperacion": 1.25, "totalPagar": 1.25, "totalLetras": "UNO 25/100", "observaciones": ,
            }})";
    // The gap lies in mid-object here, with pagos behind it. The amounts agree: 439.73 + 57.17 =
    // 496.90, where 57.17 is the valor of the tributos entry.
    const std::string ccf =
        R"({"identificacion": {"version": 3, "ambiente": "01", "tipoDte": "03", "numeroControl": "DTE-03-M001P001-000000000004567", "codigoGeneracion": "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", "fecEmi": "2025-03-11"},
            "emisor": {"nit": "06142002001013", "nrc": "54321", "nombre": "DISTRIBUIDORA, S.A. DE C.V."},
            "resumen": {"totalGravada": 439.73, "subTotal": 439.73, "tributos": [{"codigo": "20", "descripcion": "Impuesto al Valor Agregado 13%", "valor": 57.17}], "montoTotalOperacion": 496.90, "totalPagar": 496.90, "observaciones": , "pagos": null}})";
    auto r = leer(fc, "fc.json");
    ASSERT_TRUE(r.doc.is_object()) << (r.log.empty() ? "" : r.log[0]);
    EXPECT_EQ(r.doc["totalCompras"], 1.25);
    r = leer(ccf, "ccf.json");
    ASSERT_TRUE(r.doc.is_object()) << (r.log.empty() ? "" : r.log[0]);
    EXPECT_EQ(r.doc["totalCompras"], 496.90);
    EXPECT_EQ(r.doc["creditoFiscal"], 57.17);
    EXPECT_EQ(r.doc["comprasIntGravadas"], 439.73);
    // A file that no mending reads is named with why.
    r = leer("{\"identificacion\": {\"tipoDte\": \"03\"} \"resumen\": {}}", "roto.json");
    EXPECT_TRUE(r.doc.is_null());
    ASSERT_EQ(r.log.size(), 1u);
    // The comma between the two members is missing. The text "resumen" fills columns 38 to 46, and
    // the column reported is its last character.
    EXPECT_EQ(r.log[0],
              "  ⚠ No se pudo decodificar JSON: roto.json (no es JSON válido: la lectura se "
              "detuvo en la línea 1, columna 46)");
}

TEST(LectorDte, FallosDelTodoDanNuloConSuLinea) {
    struct Caso {
        std::string texto;
        std::string inicio;
    };
    // A root text is parsed a second time: words that aren't JSON give JSONDecodeError, and a text
    // that again holds a text gives TypeError, so unwrapping happens once. An amount with a
    // thousands comma, 1,234.56, gives ValueError and no record at all, not one without the
    // amount.
    const std::vector<Caso> casos = {
        {"null", "  ⚠ No se pudo decodificar JSON: x.json"},
        {"\x01\x02\xFF", "  ⚠ No se pudo decodificar JSON: x.json"},
        {"", "  ⚠ No se pudo decodificar JSON: x.json"},
        {R"("no es json")", "  ⚠ Error parseando x.json: JSONDecodeError: "},
        {"12", "  ⚠ Error parseando x.json: TypeError: "},
        {"true", "  ⚠ Error parseando x.json: TypeError: "},
        {R"("\"otra vez texto\"")", "  ⚠ Error parseando x.json: TypeError: "},
        {R"({"identificacion": "texto"})", "  ⚠ Error parseando x.json: TypeError: "},
        {R"({"identificacion": [1]})", "  ⚠ Error parseando x.json: TypeError: "},
        {R"({"identificacion": {"codigoGeneracion": "C"}, "responseMH": "PROCESADO"})",
         "  ⚠ Error parseando x.json: TypeError: "},
        {R"({"identificacion": {"codigoGeneracion": "C"}, "resumen": {"totalPagar": "1,234.56"}})",
         "  ⚠ Error parseando x.json: ValueError: "},
    };
    for (const auto& c : casos) {
        auto r = leer(c.texto, "x.json");
        EXPECT_TRUE(r.doc.is_null()) << c.texto;
        // A failure writes exactly one line; the check also stops the test before log[0] is read
        // from an empty list.
        ASSERT_EQ(r.log.size(), 1u) << c.texto;
        EXPECT_EQ(r.log[0].substr(0, c.inicio.size()), c.inicio) << c.texto << " -> " << r.log[0];
    }
    // The authority answer is read only when the seal is sought there.
    auto r = leer(
        R"({"identificacion": {"codigoGeneracion": "C", "selloRecibido": "S"}, "responseMH": "x"})");
    // A text under responseMH made a case above fail; here the identification already gives the
    // seal, so the same kind of value isn't reached.
    EXPECT_EQ(r.doc["selloRecep"], "S");
}

}  // namespace
}  // namespace velarix
