/*
 * Calls ruta_completar_mh directly with JSON text and compares the parsed reply. With soloLlave
 * set, the reply lists under llaves what was found in the files; without it, the outcome of the
 * files or of a typed code goes under resultados. An unusable file gets an entry of its own, while
 * a request of the wrong shape fails as a whole with a 500. The costly-file cases send the same
 * PDF or JPEG through both modes and expect the same explanation from both.
 */
#include "api/ruta_completar_mh.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/fijado.h"
#include "engine/base64.h"
#include "tests/pdf_prueba.h"
#include "tests/pdfread/comun.h"

namespace velarix {
namespace {

using prueba::fixture;

// Parsing throws on a reply that is not JSON, which fails the test. The ordered type keeps the
// keys as the route wrote them, so the tests can check their order too.
ordered_json cuerpo(const Respuesta& r) { return ordered_json::parse(r.cuerpo); }

TEST(CompletarMhLlave, PdfImagenYArchivoSinDatos) {
    // Five entries for five outcomes, in the order of the checks below: a PDF read by its text, a
    // photo read by its QR, a file known by its name alone, data that does not decode, and an
    // entry with no name whose datos is a number. The first datos carries a data: prefix and the
    // second is bare base64; both forms must work.
    ordered_json pedido = {
        {"soloLlave", true},
        {"archivos",
         {{{"nombre", "factura.PDF"},
           {"datos",
            "data:application/pdf;base64," + _b64_codificar(fixture("llave_etiquetada.pdf"))}},
          {{"nombre", "foto.jpg"}, {"datos", _b64_codificar(fixture("qr_foto.jpg"))}},
          {{"nombre", "c/DTE-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.pdf"}},
          {{"nombre", "x.pdf"}, {"datos", "QUJD\nQQ"}},
          {{"datos", 5}}}}};
    Respuesta r = ruta_completar_mh(pedido.dump());
    ASSERT_EQ(r.codigo, 200);
    ordered_json ll = cuerpo(r)["llaves"];
    ASSERT_EQ(ll.size(), 5u);
    const ordered_json& pdf = ll[0];
    std::vector<std::string> claves;
    for (auto it = pdf.begin(); it != pdf.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{"nombre", "codigoGen", "numControl", "fechas",
                                                "via", "pngPagina"}));
    EXPECT_EQ(pdf["codigoGen"], "7037A33B-C3B4-4856-8A4F-60CE67073904");
    EXPECT_EQ(pdf["numControl"], "DTE-01-M001P001-000000000000123");
    EXPECT_EQ(pdf["via"], "texto");
    EXPECT_EQ(pdf["fechas"][0], "2024-03-05");
    std::string png = pdf["pngPagina"];
    // The prefix has 22 characters, which is where substr(22) cuts below; the ASSERT stops the
    // test before a shorter string is cut.
    ASSERT_EQ(png.rfind("data:image/png;base64,", 0), 0u);
    auto bytes = _b64_decodificar(png.substr(22));
    ASSERT_TRUE(bytes);
    // A PNG file starts with the byte 0x89 followed by the letters PNG, hence the offset of 1.
    EXPECT_EQ(bytes->substr(1, 3), "PNG");

    EXPECT_EQ(ll[1]["codigoGen"], "5D2E9A10-3B4C-4D5E-9F60-718293A4B5C6");
    EXPECT_EQ(ll[1]["via"], "QR");
    EXPECT_EQ(ll[1]["fechas"], ordered_json::array({"2024-03-05"}));
    EXPECT_EQ(ll[1]["numControl"], "");
    EXPECT_FALSE(ll[1].contains("pngPagina"));

    // The code is taken out of the file name although a folder and DTE- come before it and .pdf
    // after it.
    EXPECT_EQ(ll[2]["codigoGen"], "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    EXPECT_EQ(ll[2]["via"], "nombre");
    EXPECT_FALSE(ll[2].contains("pngPagina")) << "no data, no page";

    ordered_json blanco = {{"nombre", "x.pdf"},
                           {"codigoGen", ""},
                           {"numControl", ""},
                           {"fechas", ordered_json::array()},
                           {"via", ""}};
    // Without its line break the text is QUJDQQ: QUJD is a whole group, but the final QQ lacks its
    // padding, so the entire text is refused rather than cut to ABC.
    EXPECT_EQ(ll[3], blanco) << "text that does not decode as base64";
    // The last entry gave no name, so the reply calls it "archivo"; its numeric datos leaves the
    // other fields blank instead of failing the request.
    blanco["nombre"] = "archivo";
    EXPECT_EQ(ll[4], blanco);
}

TEST(CompletarMhLlave, SoloLosPrimeros200) {
    ordered_json archivos = ordered_json::array();
    for (int i = 0; i < 201; ++i)
        archivos.push_back({{"nombre", "f" + std::to_string(i) + ".png"}});
    // soloLlave is the number 1 here, which counts as set just like true. Of the 201 files, f0 to
    // f200, one gets no entry, and the request still yields its list.
    Respuesta r = ruta_completar_mh(ordered_json{{"soloLlave", 1}, {"archivos", archivos}}.dump());
    EXPECT_EQ(cuerpo(r)["llaves"].size(), 200u);
}

TEST(CompletarMhLlave, FallosDeLaPeticionEntera) {
    // One bad element spoils the batch: in the sixth body a.pdf is well formed, yet the 3 after it
    // turns the whole reply into a 500. The last body fails because llave must not be a string; an
    // object is accepted in the batch test below.
    for (const char* c : {"no json", "[]", "{\"soloLlave\": true, \"archivos\": \"x\"}",
                          "{\"soloLlave\": true, \"archivos\": [1]}", "{\"archivos\": \"x\"}",
                          "{\"archivos\": [{\"nombre\": \"a.pdf\"}, 3]}",
                          "{\"archivos\": [{\"nombre\": \"a.pdf\", \"llave\": \"x\"}]}"}) {
        Respuesta r = ruta_completar_mh(c);
        EXPECT_EQ(r.codigo, 500) << c;
        EXPECT_TRUE(cuerpo(r)["error"].is_string()) << c;
    }
}

// Requests answered without any look-up: the empty batch, a code of the wrong form, files
// without data.
TEST(CompletarMhSinConsulta, LoteVacioCodigoMalFormadoYArchivosSinDatos) {
    // An empty body counts as an empty request, not as bad JSON. The third body has a malformed
    // code but an empty fecha, and gives no entry at all; the request after this loop has a date
    // as well, and its code is reported.
    for (const char* c :
         {"", "{}", "{\"codigoGen\": \"7037\", \"fecha\": \"\"}", "{\"archivos\": []}"}) {
        Respuesta r = ruta_completar_mh(c);
        ASSERT_EQ(r.codigo, 200) << c;
        ordered_json j = cuerpo(r);
        std::vector<std::string> claves;
        for (auto it = j.begin(); it != j.end(); ++it) claves.push_back(it.key());
        EXPECT_EQ(claves, (std::vector<std::string>{"resultados", "capacidades", "aviso"})) << c;
        EXPECT_EQ(j["resultados"], ordered_json::array());
        EXPECT_EQ(j["capacidades"],
                  (ordered_json{
                      {"pdf_texto", true}, {"qr", true}, {"pdf_imagen", true}, {"render", true}}));
        EXPECT_EQ(j["aviso"], "");
    }
    // The code has 31 hexadecimal digits, one short of 32. The 1 in archivos would be a 500 in a
    // request without a code, so getting a result here shows that a code with its date is answered
    // without checking the file list.
    ordered_json codigo =
        cuerpo(ruta_completar_mh("{\"codigoGen\": \"7037a33bc3b448568a4f60ce6707390\", \"fecha\": "
                                 "\"2024-03-05\", \"archivos\": [1]}"));
    EXPECT_EQ(codigo["resultados"][0],
              (ordered_json{{"ok", false},
                            {"motivo", "codigo"},
                            {"archivo", "consulta manual"},
                            {"mensaje",
                             "El codigo de generacion no tiene el formato correcto. Debe tener 32 "
                             "caracteres (letras A-F y numeros), con o sin guiones. Ejemplo: "
                             "7037A33B-C3B4-4856-8A4F-60CE67073904"}}));
    // The first file has no datos and the second has text without a single base64 digit; both get
    // the same message. The second has no name either, so it is reported as "archivo", and its
    // llave with an empty code does not spare it the check.
    ordered_json lote =
        cuerpo(ruta_completar_mh("{\"archivos\": [{\"nombre\": \"a.pdf\"}, {\"datos\": \"%%%\", "
                                 "\"llave\": {\"codigoGen\": \"\"}}]}"));
    EXPECT_EQ(lote["resultados"],
              (ordered_json::array({{{"ok", false},
                                     {"motivo", "archivo"},
                                     {"archivo", "a.pdf"},
                                     {"mensaje", "No se pudo leer el archivo."}},
                                    {{"ok", false},
                                     {"motivo", "archivo"},
                                     {"archivo", "archivo"},
                                     {"mensaje", "No se pudo leer el archivo."}}})));
}

TEST(CompletarMhLlave, Ayudantes) {
    // A value counts as set unless it is zero, false, null or an empty string, array or object;
    // "z" is a key that is not there. 0.5 must count, so the number may not be cut to an integer
    // first, and {1} is an array of one element.
    ordered_json o = {{"a", 0},
                      {"b", ""},
                      {"c", ordered_json::array()},
                      {"d", ordered_json::object()},
                      {"e", false},
                      {"f", nullptr},
                      {"g", "x"},
                      {"h", 0.5},
                      {"i", {1}}};
    for (const char* k : {"a", "b", "c", "d", "e", "f", "z"}) EXPECT_FALSE(_fijado(o, k)) << k;
    for (const char* k : {"g", "h", "i"}) EXPECT_TRUE(_fijado(o, k)) << k;
    struct Caso {
        std::string t;
        std::optional<std::string> bytes;
    };
    // Characters outside the alphabet are skipped, and decoding ends once padding completes a
    // group: QQ==QUJD gives A and QUJ=D gives AB. A lone = after two digits is passed over when
    // more digits follow, so QU=JD still gives ABC, while Q=Q= ends with its group open and fails.
    // What precedes the last comma is dropped: a,b,QQ== gives A, where cutting at the first comma
    // would leave b,QQ== and other bytes.
    for (const Caso& c : {Caso{"QQ==", "A"}, Caso{"QQ", std::nullopt}, Caso{"Q", std::nullopt},
                          Caso{"QUJD", "ABC"}, Caso{"QQ==QUJD", "A"}, Caso{"Q=Q=", std::nullopt},
                          Caso{"QU=JD", "ABC"}, Caso{"QUJ=D", "AB"}, Caso{"Q U\n*J D", "ABC"},
                          Caso{"", ""}, Caso{"data:x;base64,QUJD", "ABC"}, Caso{"a,b,QQ==", "A"}})
        EXPECT_EQ(_datos_de_archivo(c.t), c.bytes) << c.t;
    EXPECT_FALSE(_datos_de_archivo(5));
}

// Files the user sends that would cost minutes are refused before any reading or look-up,
// each named with why: a page that inflates past the raw reader's caps, JPEG scans repeated.
TEST(CompletarMhSinConsulta, ArchivosFueraDelPresupuestoDeLectura) {
    // Each sample passes its limit by a clear margin: 40u << 20 is 40 MiB against 32 MiB, and 40
    // scans stand against 32. The same JPEG is sent bare and inside a PDF because the two are
    // refused with different words.
    const std::string inflado = _b64_codificar(prueba::pdf_inflado(40u << 20, "x"));
    const std::string jpeg = _b64_codificar(prueba::jpeg_de_escaneos(40));
    const std::string escaneo = _b64_codificar(prueba::pdf_con_jpeg(prueba::jpeg_de_escaneos(40)));
    const ordered_json archivos = {{{"nombre", "f.pdf"}, {"datos", inflado}},
                                   {{"nombre", "foto.jpg"}, {"datos", jpeg}},
                                   {{"nombre", "escaneo.pdf"}, {"datos", escaneo}}};
    const std::string fin =
        ". Un documento real no pesa tanto; si lo es, escriba su código en la consulta manual.";
    const std::vector<std::string> mensajes = {
        "Este archivo no se leyó: un flujo se descomprime a más de 32 MiB" + fin,
        "Este archivo no se leyó: la imagen trae más de 32 pasadas JPEG" + fin,
        "Este archivo no se leyó: trae una imagen JPEG de más de 32 pasadas" + fin};
    ordered_json lote = cuerpo(ruta_completar_mh(ordered_json{{"archivos", archivos}}.dump()));
    ASSERT_EQ(lote["resultados"].size(), 3u);
    ordered_json llaves =
        cuerpo(ruta_completar_mh(ordered_json{{"soloLlave", true}, {"archivos", archivos}}.dump()));
    ASSERT_EQ(llaves["llaves"].size(), 3u);
    // Both modes must give the same text, under mensaje in one and under error in the other, and
    // in the order the files were sent.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lote["resultados"][i]["motivo"], "limite") << i;
        EXPECT_EQ(lote["resultados"][i]["archivo"], archivos[i]["nombre"]) << i;
        EXPECT_EQ(lote["resultados"][i]["mensaje"], mensajes[i]) << i;
        EXPECT_EQ(llaves["llaves"][i]["error"], mensajes[i]) << i;
        EXPECT_EQ(llaves["llaves"][i]["codigoGen"], "") << i;
    }
}

// A PDF whose reading alone would cost seconds and hundreds of megabytes (its trailer declares
// millions of objects) is stopped at its bound and named, in both file modes, before any
// look-up; a valid PDF beside it in the same request is still read.
TEST(CompletarMhSinConsulta, PdfQueCuestaDeMasAlLeerloSeNombra) {
    // The two PDFs come from one builder and differ in the size they declare, so the small one
    // shows that the declared size, not the kind of file, is what gets the first refused.
    const ordered_json archivos = {
        {{"nombre", "caro.pdf"},
         {"datos", _b64_codificar(prueba::pdf_de_tamano_declarado(8'102'043))}},
        {{"nombre", "7037A33B-C3B4-4856-8A4F-60CE67073904.pdf"},
         {"datos", _b64_codificar(prueba::pdf_de_tamano_declarado(6))}}};
    // The message is checked by its start and its end, which leaves the amount between them free
    // to change.
    const std::string inicio = "Este archivo no se leyó: su lectura pasó de ";
    const std::string fin =
        ". Un documento real no pesa tanto; si lo es, escriba su código en la consulta manual.";
    ordered_json llaves =
        cuerpo(ruta_completar_mh(ordered_json{{"soloLlave", true}, {"archivos", archivos}}.dump()));
    ASSERT_EQ(llaves["llaves"].size(), 2u);
    const std::string error = llaves["llaves"][0].value("error", "");
    EXPECT_EQ(error.rfind(inicio, 0), 0u) << error;
    EXPECT_EQ(error.substr(error.size() - fin.size()), fin);
    EXPECT_EQ(llaves["llaves"][0]["codigoGen"], "");
    EXPECT_FALSE(llaves["llaves"][1].contains("error"));
    EXPECT_EQ(llaves["llaves"][1]["codigoGen"], "7037A33B-C3B4-4856-8A4F-60CE67073904");
    EXPECT_EQ(llaves["llaves"][1]["via"], "nombre");
    // The code came from the file name, so this picture of the page is what shows that the PDF
    // itself was opened.
    EXPECT_TRUE(llaves["llaves"][1].contains("pngPagina"));

    ordered_json lote = cuerpo(ruta_completar_mh(ordered_json{{"archivos", {archivos[0]}}}.dump()));
    ASSERT_EQ(lote["resultados"].size(), 1u);
    EXPECT_EQ(lote["resultados"][0]["motivo"], "limite");
    EXPECT_EQ(lote["resultados"][0]["archivo"], "caro.pdf");
    // Comparing with the earlier error requires the amount in the message to be the same in two
    // separate requests, so it cannot be a figure measured during the run.
    EXPECT_EQ(lote["resultados"][0]["mensaje"], error);
}

// Thirty PDFs of a few kilobytes whose page inflates to megabytes of text, at the head of a
// request, take nothing from the real DTE after them: each is stopped by what its page
// inflates to, and the request's reading time is spent only by files that were read.
TEST(CompletarMhSinConsulta, LosArchivosCarosNoGastanElTiempoDelLote) {
    // Set before the call, so that the request runs under it, and replacing a value that may
    // already be in the environment.
    setenv("VELARIX_PLAZO_PDF_LOTE", "10", 1);
    const std::string caro = _b64_codificar(prueba::pdf_de_texto_inflado(8u << 20));
    ordered_json archivos = ordered_json::array();
    for (int k = 0; k < 30; ++k)
        archivos.push_back({{"nombre", "caro" + std::to_string(k) + ".pdf"}, {"datos", caro}});
    archivos.push_back(
        {{"nombre", "real.pdf"}, {"datos", _b64_codificar(fixture("factura_completa.pdf"))}});
    ordered_json llaves =
        cuerpo(ruta_completar_mh(ordered_json{{"soloLlave", true}, {"archivos", archivos}}.dump()));
    // Removed before the first ASSERT, because a failed ASSERT leaves the test at once and the
    // variable would stay set for later tests in the same process.
    unsetenv("VELARIX_PLAZO_PDF_LOTE");
    ASSERT_EQ(llaves["llaves"].size(), 31u);
    for (int k = 0; k < 30; ++k) {
        const std::string error = llaves["llaves"][k].value("error", "");
        EXPECT_NE(error.find("el contenido de una página se descomprime a más de "),
                  std::string::npos)
            << k << ": " << error;
    }
    // Index 30 is the real invoice, the last of 31 files; finding its code shows that thirty
    // refusals before it left enough time to read it.
    EXPECT_FALSE(llaves["llaves"][30].contains("error")) << llaves["llaves"][30].dump();
    EXPECT_EQ(llaves["llaves"][30]["codigoGen"], "5D2E9A10-3B4C-4D5E-9F60-718293A4B5C6");
}

}  // namespace
}  // namespace velarix
