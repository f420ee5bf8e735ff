// The document file routes called directly over STATE docs: names, index rule, base64
// tolerance and ZIP contents read back with libzip.
#include "api/rutas_archivos.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <mutex>

#include "engine/base64.h"
#include "engine/estado.h"
#include "engine/zip_escritura.h"

using namespace velarix;

namespace {

// A missing header comes back as a marker holding its name, so a failed comparison tells a header
// that was never sent from one with an empty value.
std::string cabecera(const Respuesta& r, const std::string& nombre) {
    for (const auto& [k, v] : r.cabeceras)
        if (k == nombre) return v;
    return "<sin " + nombre + ">";
}

// Members of a ZIP in archive order: name -> content.
std::vector<std::pair<std::string, std::string>> leer_zip(const std::string& bytes) {
    // An archive that libzip cannot open gives an empty list, which is why the tests assert the
    // number of members before they index into the result.
    zip_error_t err;
    zip_error_init(&err);
    // The 0 keeps ownership of the buffer with the caller: libzip reads straight from `bytes`,
    // which must outlive the archive.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
    std::vector<std::pair<std::string, std::string>> out;
    // The archive takes over the source only when opening succeeds. After a failure it still
    // belongs to this function and has to be freed here.
    if (!za) {
        zip_source_free(src);
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, i, 0, &st);
        // The size is the uncompressed one, so a single read can fill the string with the whole
        // member.
        std::string datos(st.size, '\0');
        zip_file_t* f = zip_fopen_index(za, i, 0);
        zip_fread(f, datos.data(), st.size);
        zip_fclose(f);
        out.emplace_back(st.name, datos);
    }
    // Discarding closes the archive without writing anything and releases the source too. The
    // names and contents in `out` are copies, so they remain valid.
    zip_discard(za);
    return out;
}

// The second line holds bytes above 0x7F that are not valid UTF-8, so a body handled as text on
// its way through a route would no longer compare equal.
const std::string PDF = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj<<>>endobj\n%%EOF\n";
const std::string PDF_B64 = "JVBERi0xLjQKJeLjz9MKMSAwIG9iajw8Pj5lbmRvYmoKJSVFT0YK";

class RutasArchivos : public ::testing::Test {
  protected:
    // Replaces the whole list, so positions in `docs` are the indices used in the route paths. The
    // lock ends with this function and is not held while a route runs.
    void poner(std::vector<ordered_json> docs) {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.docs = std::move(docs);
    }
    // STATE is global and would otherwise carry these documents into the next test.
    void TearDown() override { poner({}); }
};

// Starts from a document that has both files and lets `extra` replace single fields. A field given
// as null stays present with a null value, so doc({{"pdfData", nullptr}}) still has tienePDF true.
ordered_json doc(ordered_json extra) {
    ordered_json d = {{"numDTE", "N1"},
                      {"codigoGen", "ABC"},
                      {"tieneJSON", true},
                      {"tienePDF", true},
                      {"jsonData", {{"a", 1}}},
                      {"jsonFile", "a.json"},
                      {"pdfData", "data:application/pdf;base64," + PDF_B64},
                      {"pdfFile", "a.pdf"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = it.value();
    return d;
}

}  // namespace

TEST(Base64Tolerante, Casos) {
    // Characters outside the alphabet are skipped, but an unfinished group without its padding
    // gives no value. Complete padding ends the data, so "QQ==QUJD" is just "A". In "Q=QJD" the
    // early "=" is ignored and QQJD decodes to the bytes 41 02 43; the expected literal is split
    // because "\x02C" would be read as one hex escape.
    struct Caso {
        std::string entrada;
        std::optional<std::string> salida;
    } casos[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"QU\nJD\r\n", "ABC"},
        {" Q U J D ", "ABC"},
        {"QUJ", std::nullopt},
        {"Q", std::nullopt},
        {"", ""},
        {"QQ==QUJD", "A"},
        {"Q=QJD", std::string("A\x02"
                              "C")},
        {"QU*JD", "ABC"},
        // A stray "=" does not count towards the padding of a later group.
        {"QU=JDQQ=", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(_b64_tolerante(c.entrada), c.salida) << c.entrada;
    EXPECT_EQ(_b64_data_url("data:application/pdf;base64," + PDF_B64), PDF);
    EXPECT_EQ(_b64_data_url(PDF_B64), PDF);
    // The data follow the last comma, as for every file the page sends: a media type parameter
    // may hold a comma, base64 never does.
    EXPECT_EQ(_b64_data_url("data:application/pdf;name=\"a,b.pdf\";base64," + PDF_B64), PDF);
    // Only "basura" is decoded here: its six letters are one full group and two left over without
    // padding, hence no value.
    EXPECT_FALSE(_b64_data_url("x," + PDF_B64 + ",basura").has_value());
}

// The last path segment must be a whole decimal number, sign and leading zeros allowed.
// "/api/pdf/3/" fails because that segment is empty.
TEST(IndiceRuta, Casos) {
    EXPECT_EQ(_indice_ruta("/api/pdf/7"), 7);
    EXPECT_EQ(_indice_ruta("/api/json/+1"), 1);
    EXPECT_EQ(_indice_ruta("/api/json/01"), 1);
    EXPECT_EQ(_indice_ruta("/api/json/-1"), -1);
    // Too many digits do not throw: the result is merely large, and so can be treated like any
    // index past the end of the list.
    EXPECT_GT(_indice_ruta("/api/json/99999999999999999999999"), 1000000);
    for (const char* malo : {"/api/json/", "/api/json/abc", "/api/pdf/3/", "/api/json/1.0",
                             "/api/json/+", "/api/json/1a"})
        EXPECT_THROW(_indice_ruta(malo), std::invalid_argument) << malo;
}

TEST(Disposicion, RespaldoAsciiYUtf8) {
    EXPECT_EQ(_disposicion_adjunto("a.json"), "attachment; filename=\"a.json\"");
    // The fallback replaces each character, not each byte: the three bytes of "—" become one "_".
    // The filename* part, which carries the exact name in percent-encoded UTF-8, appears only when
    // the name is not plain ASCII.
    EXPECT_EQ(_disposicion_adjunto("Factura — 5 €.json"),
              "attachment; filename=\"Factura _ 5 _.json\"; "
              "filename*=UTF-8''Factura%20%E2%80%94%205%20%E2%82%AC.json");
    EXPECT_EQ(_disposicion_adjunto("año.json"),
              "attachment; filename=\"a_o.json\"; filename*=UTF-8''a%C3%B1o.json");
}

TEST(ZipEnMemoria, VacioEsElRegistroFinal) {
    std::string z = _zip_escribir({}, true);
    // The signature's 4 bytes and 18 zeros make 22, the size by which the route tests below
    // recognise an empty archive.
    EXPECT_EQ(z, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    auto m = leer_zip(_zip_escribir({{"ñ.json", "{}"}, {"b.pdf", PDF}}, true));
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].first, "ñ.json");
    EXPECT_EQ(m[1].second, PDF);
}

TEST_F(RutasArchivos, JsonDeUnDocumento) {
    // By index: 0 is a good document whose name has forbidden characters, 1 has no data, 2 has
    // neither file name nor code, 3 has a line break in its name and 4 has a number for a name.
    poner({doc({{"jsonData", ordered_json::parse(R"({"b": 10.50, "a": "é"})")},
                {"jsonFile", "a:b?.json"}}),
           doc({{"jsonData", nullptr}}), doc({{"jsonFile", nullptr}, {"codigoGen", ""}}),
           doc({{"jsonFile", "línea\nrota.json"}}), doc({{"jsonFile", 5}})});
    Respuesta r = ruta_json_doc("/api/json/0");
    EXPECT_EQ(r.codigo, 200);
    // The keys keep their stored order, b before a, and 10.50 is written as the number 10.5.
    EXPECT_EQ(r.cuerpo, "{\n  \"b\": 10.5,\n  \"a\": \"é\"\n}");
    // Comparing the whole vector fixes the order of the headers as well. The length counts bytes,
    // so "é" adds two.
    EXPECT_EQ(r.cabeceras, (std::vector<std::pair<std::string, std::string>>{
                               {"Content-Type", "application/json; charset=utf-8"},
                               {"Content-Disposition", "attachment; filename=\"a_b_.json\""},
                               {"Content-Length", std::to_string(r.cuerpo.size())},
                               {"Cache-Control", "no-cache"}}));
    EXPECT_EQ(ruta_json_doc("/api/json/1").codigo, 404);
    // With jsonFile null the name is codigoGen plus ".json", and an empty code leaves just the
    // extension.
    EXPECT_EQ(cabecera(ruta_json_doc("/api/json/2"), "Content-Disposition"),
              "attachment; filename=\".json\"");
    // The line break becomes "_" in both forms of the name, since a raw one would split the
    // header; "í" is lost only in the fallback.
    EXPECT_EQ(cabecera(ruta_json_doc("/api/json/3"), "Content-Disposition"),
              "attachment; filename=\"l_nea_rota.json\"; filename*=UTF-8''l%C3%ADnea_rota.json");
    EXPECT_EQ(ruta_json_doc("/api/json/4").codigo, 500);
    // Five documents were placed, so index 5 is the first past the end. It and -1 are answered
    // 404, while text that is no number gives 500.
    EXPECT_EQ(ruta_json_doc("/api/json/5").codigo, 404);
    EXPECT_EQ(ruta_json_doc("/api/json/-1").codigo, 404);
    EXPECT_EQ(ruta_json_doc("/api/json/abc").codigo, 500);
}

TEST_F(RutasArchivos, PdfVerYDescargar) {
    // By index: 0 is a data URL, 1 is bare base64 without a file name, 2 has no data and 3 has
    // base64 that cannot be decoded.
    poner({doc({{"pdfFile", "Factura Nº 12.pdf"}}),
           doc({{"pdfData", PDF_B64}, {"pdfFile", nullptr}, {"numDTE", "X Y"}}),
           doc({{"pdfData", nullptr}}), doc({{"pdfData", "QUJ"}})});
    Respuesta v = ruta_pdf_ver("/api/pdfview/0");
    EXPECT_EQ(v.codigo, 200);
    EXPECT_EQ(v.cuerpo, PDF);
    EXPECT_EQ(v.cabeceras, (std::vector<std::pair<std::string, std::string>>{
                               {"Content-Type", "application/pdf"},
                               {"Content-Disposition", "inline"},
                               {"Content-Length", std::to_string(PDF.size())},
                               {"Cache-Control", "no-cache"}}));
    Respuesta d = ruta_pdf_doc("/api/pdf/0");
    EXPECT_EQ(d.cuerpo, PDF);
    EXPECT_EQ(d.cabeceras.size(), 3u);
    // Spaces are replaced here too, unlike in the JSON names: "º" and the space after it give the
    // two underscores, and no filename* is added.
    EXPECT_EQ(cabecera(d, "Content-Disposition"), "attachment; filename=\"Factura_N__12.pdf\"");
    EXPECT_EQ(ruta_pdf_doc("/api/pdf/1").cuerpo, PDF);
    EXPECT_EQ(cabecera(ruta_pdf_doc("/api/pdf/1"), "Content-Disposition"),
              "attachment; filename=\"X_Y.pdf\"");
    EXPECT_EQ(ruta_pdf_doc("/api/pdf/2").codigo, 404);
    EXPECT_EQ(ruta_pdf_ver("/api/pdfview/3").codigo, 500);
    // An index outside the list gives 500 on the PDF routes, where the JSON route gives 404.
    EXPECT_EQ(ruta_pdf_ver("/api/pdfview/4").codigo, 500);
    EXPECT_EQ(ruta_pdf_doc("/api/pdf/-1").codigo, 500);
}

TEST_F(RutasArchivos, ZipsConNombresUnicosYSinFallidos) {
    // Document 1 repeats the PDF name of 0, and its JSON name, built from the code, differs from
    // "X.JSON" only in case. Document 2 fails in both forms, 3 has no files, and 4 has names that
    // would climb out of the folder when extracted.
    poner({doc({{"pdfFile", "factura.pdf"}, {"jsonFile", "X.JSON"}}),
           doc({{"pdfFile", "factura.pdf"}, {"jsonFile", nullptr}, {"codigoGen", "X"}}),
           doc({{"pdfData", "QUJ"}, {"jsonFile", 7}}),
           doc({{"tienePDF", false}, {"tieneJSON", false}}),
           doc({{"pdfFile", nullptr}, {"numDTE", "..\\..\\malo"}, {"jsonFile", "../x"}})});
    Respuesta p = ruta_pdf_todos("/api/pdf/todos");
    EXPECT_EQ(p.codigo, 200);
    EXPECT_EQ(cabecera(p, "Content-Disposition"), "attachment; filename=\"PDFs_DTE.zip\"");
    auto mp = leer_zip(p.cuerpo);
    ASSERT_EQ(mp.size(), 3u);
    EXPECT_EQ(mp[0].first, "factura.pdf");
    EXPECT_EQ(mp[1].first, "factura (2).pdf");
    EXPECT_EQ(mp[2].first, ".._.._malo.pdf");
    EXPECT_EQ(mp[1].second, PDF);

    auto mj = leer_zip(ruta_json_todos("/api/json/todos").cuerpo);
    ASSERT_EQ(mj.size(), 3u);
    EXPECT_EQ(mj[0].first, "X.JSON");
    // "X.json" counts as taken by "X.JSON", because the two would overwrite each other on a file
    // system that ignores case.
    EXPECT_EQ(mj[1].first, "X (2).json");
    EXPECT_EQ(mj[2].first, ".._x.json");
    EXPECT_EQ(mj[0].second, "{\n  \"a\": 1\n}");

    // Documents that claim a file but all fail still give an archive, an empty one. A 404 is kept
    // for when no document claims a file.
    poner({doc({{"pdfData", "QUJ"}, {"jsonFile", 7}})});
    EXPECT_EQ(ruta_pdf_todos("").cuerpo.size(), 22u);
    EXPECT_EQ(ruta_json_todos("").cuerpo.size(), 22u);
    poner({doc({{"tieneJSON", false}, {"tienePDF", false}})});
    EXPECT_EQ(ruta_json_todos("").codigo, 404);
    EXPECT_EQ(ruta_pdf_todos("").codigo, 404);
}
