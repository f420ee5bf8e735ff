// Every sample document of the shared corpus, when that folder is present, becomes a record
// whose identity and totals are those of the document.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "documents/lector_dte.h"
#include "tests/documents/lectura_util.h"

namespace velarix {
namespace {

namespace fs = std::filesystem;

// Runs the sample files of the corpus folder through the reader and checks the resulting record
// against the raw JSON parsed on its own. The first test walks the folder: identity fields are
// compared with the file itself, and money with a table keyed by file name, so a sample missing
// from the table still has its identity checked. The second test opens two samples by name for
// amounts that the table doesn't hold. Both are skipped when the folder is absent.
std::string leer_archivo(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Totals as the documents state them (sale, credit and debit notes, retention, export,
// excluded subject, donation); the donation states none that a purchase book reads.
struct Totales {
    double total, iva, gravada;
    const char* sello;  // "" when the document carries none
};

// Keyed by bare file name and built once, on the first call. The taxed base need not add up with
// the VAT to the total: the first row has 31.15, which is 4.05 / 0.13 to the cent, while 31.15 +
// 4.05 is 35.20 and not 35.13.
const std::map<std::string, Totales>& esperados() {
    static const std::map<std::string, Totales> t = {
        {"calfarosv_dte01_fc_envelope.json",
         {35.13, 4.05, 31.15, "2023E7C54C101E784BB6A45568E1F53C25154321"}},
        {"calfarosv_dte01_fc_jws_payload.json", {35.13, 4.05, 31.15, ""}},
        {"calfarosv_dte03_ccf_envelope.json",
         {26.54, 3.05, 23.49, "20239E4C3C42E9BD41B8B5CCB24DF3A66C32GHHE"}},
        {"calfarosv_dte03_ccf_jws_payload.json", {26.54, 3.05, 23.49, ""}},
        {"calfarosv_dte05_nc_envelope.json",
         {1349.66, 155.27, 1194.39, "2023E7C54C101E784BB6A45568E1F53C25183Z9W"}},
        {"calfarosv_dte05_nc_jws_payload.json", {1349.66, 155.27, 1194.39, ""}},
        {"calfarosv_dte06_nd_envelope.json", {339.0, 39.0, 300.0, ""}},
        {"calfarosv_dte07_cr_envelope.json",
         {444.44, 0.0, 444.44, "2023E7C54C101E784BB6A45568E1F53C25183123"}},
        {"calfarosv_dte07_cr_jws_payload.json", {444.44, 0.0, 444.44, ""}},
        {"calfarosv_dte11_fex_envelope.json", {500.0, 0.0, 500.0, ""}},
        {"calfarosv_dte14_fse_envelope.json",
         {280.0, 0.0, 0.0, "2023B4B857EED11848628222E45D720E70CDBRTA"}},
        {"calfarosv_dte15_cd_envelope.json", {0.0, 0.0, 0.0, ""}},
        {"freund_ccf_v3_with_responseMH.json", {113.0, 13.0, 100.0, nullptr}},
    };
    return t;
}

TEST(Corpus, CadaMuestraDaSuRegistro) {
    const fs::path dir = fs::path(VELARIX_CORPUS_DIR) / "dte-samples";
    // Must come before the directory_iterator below, which throws when the folder doesn't exist.
    if (!fs::is_directory(dir)) GTEST_SKIP() << "sin el corpus de muestras en " << dir.string();
    int leidos = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".json") continue;
        const std::string nombre = e.path().filename().string();
        const std::string bytes = leer_archivo(e.path());
        const ordered_json raiz = ordered_json::parse(bytes);
        // at() throws on a missing key, so a sample without identificacion at its root fails the
        // test here.
        const ordered_json& idf = raiz.at("identificacion");
        auto r = prueba::leer(bytes, nombre);
        // Stops the whole test at the first sample that gives no record, since the checks below
        // index into it.
        ASSERT_TRUE(r.doc.is_object()) << nombre;
        // The message is evaluated only when the check fails, so log[0] is never read from an
        // empty log.
        EXPECT_TRUE(r.log.empty()) << nombre << ": " << r.log[0];
        EXPECT_EQ(r.doc["codigoGen"], idf.at("codigoGeneracion")) << nombre;
        // numDTE repeats the generation code; the control number has its own field, numControl.
        EXPECT_EQ(r.doc["numDTE"], idf.at("codigoGeneracion")) << nombre;
        EXPECT_EQ(r.doc["numControl"], idf.at("numeroControl")) << nombre;
        EXPECT_EQ(r.doc["tipoDte"], idf.at("tipoDte")) << nombre;
        EXPECT_EQ(r.doc["fecha"], idf.at("fecEmi")) << nombre;
        EXPECT_EQ(r.doc["jsonData"], raiz) << nombre;
        EXPECT_EQ(r.doc["jsonFile"], nombre);
        // Counted before the table lookup, so samples without expected totals count too.
        ++leidos;
        auto it = esperados().find(nombre);
        if (it == esperados().end()) continue;
        const Totales& t = it->second;
        EXPECT_DOUBLE_EQ(r.doc["totalCompras"].get<double>(), t.total) << nombre;
        EXPECT_DOUBLE_EQ(r.doc["creditoFiscal"].get<double>(), t.iva) << nombre;
        EXPECT_DOUBLE_EQ(r.doc["comprasIntGravadas"].get<double>(), t.gravada) << nombre;
        // A null sello means that the expected seal is taken from the file's own responseMH.
        const std::string sello =
            t.sello ? t.sello : raiz.at("responseMH").at("selloRecibido").get<std::string>();
        EXPECT_EQ(r.doc["selloRecep"], sello) << nombre;
    }
    // Thirteen is the number of rows in the table; a larger corpus passes, a smaller one fails.
    EXPECT_GE(leidos, 13);
}

TEST(Corpus, RetencionYSujetoExcluido) {
    const fs::path dir = fs::path(VELARIX_CORPUS_DIR) / "dte-samples";
    if (!fs::is_directory(dir)) GTEST_SKIP() << "sin el corpus de muestras en " << dir.string();
    auto r = prueba::leer(leer_archivo(dir / "calfarosv_dte07_cr_envelope.json"));
    // 57.78 is 13 % of 444.44 (57.7772) to the cent. It is VAT withheld, so the table above
    // expects 0.0 as this sample's creditoFiscal.
    EXPECT_EQ(r.doc["retencion"], 57.78);
    EXPECT_EQ(r.doc["totalIVAretenido"], 57.78);
    EXPECT_EQ(r.doc["totalSujetoRetencion"], 444.44);
    r = prueba::leer(leer_archivo(dir / "calfarosv_dte14_fse_envelope.json"));
    EXPECT_TRUE(r.doc["esSujetoExcluido"].get<bool>());
    EXPECT_EQ(r.doc["receptor"], "");  // the excluded subject is not a receiver
    // The seller is the subject, bought for the amount before the income tax withheld.
    EXPECT_EQ(r.doc["proveedor"], "MARVIN ANTONIO");
    EXPECT_EQ(r.doc["nitProv"], "06141208911494");
    EXPECT_EQ(r.doc["totalCompras"], 280.0);
}

}  // namespace
}  // namespace velarix
