/*
 * Pins down how an annulment event is told from an invoice, which code and issuer are read from
 * it, and what it does to the records in STATE. Three tables feed JSON to the functions that
 * recognise the event, extract the annulled code and extract the issuer's NIT. The last two tests
 * put records in STATE.docs, call _aplicar_invalidacion and read back the marks, the set
 * codigos_invalidados and the log. Code and issuer must both agree for a record to be marked. The
 * tests touch STATE directly under STATE_LOCK and release it before they call the function under
 * test.
 */
#include "download/invalidaciones.h"

#include <gtest/gtest.h>

#include "tests/download/correo_prueba.h"

namespace velarix {
namespace {

using namespace prueba;
using json = nlohmann::ordered_json;

// COD is the document to annul and PROPIO the event's own code; they differ at both ends, so
// taking one for the other shows in the result.
const std::string COD = "0A1B2C3D-0000-4000-8000-00000000000A";
const std::string PROPIO = "FFFFFFFF-0000-4000-8000-00000000000F";

// One row for _es_invalidacion. obj is JSON text, parsed when its row is run.
struct CasoEvento {
    const char* nombre;
    std::string fn;
    std::string asunto;
    std::string obj;
    bool esperado;
};

TEST(EsInvalidacion, Tabla) {
    // A file name or subject that speaks of annulment is enough for an unknown object, but not for
    // a genuine invoice: {"x":1} as anulacion_01.json is an event, dte_json(COD) as anulacion.json
    // is not. The bytes CC 81 are a combining accent after a plain o, which splits the word and
    // spoils the match. In the content, tipoDocumento counts as the number 2 or the text "2", not
    // "02", and a tipoEvento, when present, decides before it. A motivo needs a document number
    // beside it.
    const std::vector<CasoEvento> casos = {
        {"nombre con anulacion", "anulacion_01.json", "", R"({"x":1})", true},
        {"asunto con invalidacion", "x.json", "aviso de invalidación de dte", R"({"x":1})", true},
        {"acento combinado no cuenta", "anulacio\xCC\x81n.json", "", R"({"x":1})", false},
        {"factura genuina llamada anulacion", "anulacion.json", "", dte_json(COD), false},
        {"factura genuina con asunto de invalidacion", "f.json", "invalida", dte_json(COD), false},
        {"codigoDteInvalidado", "e.json", "", R"({"codigoDteInvalidado":"x"})", true},
        {"tipoEvento INVALID", "e.json", "",
         R"({"identificacion":{"tipoEvento":"EvINVALIDacion"}})", true},
        {"tipoDocumento entero 2", "e.json", "", R"({"identificacion":{"tipoDocumento":2}})", true},
        {"tipoDocumento texto 2", "e.json", "", R"({"identificacion":{"tipoDocumento":"2"}})",
         true},
        {"tipoDocumento texto 02", "e.json", "", R"({"identificacion":{"tipoDocumento":"02"}})",
         false},
        {"tipoEvento manda sobre tipoDocumento", "e.json", "",
         R"({"identificacion":{"tipoEvento":"x","tipoDocumento":2}})", false},
        {"motivo sin codigo", "e.json", "", R"({"motivo":"m"})", false},
        {"motivo con numeroDocumento", "e.json", "", R"({"motivo":"m","numeroDocumento":"1"})",
         true},
        {"evento con codigo", "e.json", "", R"({"evento":{"codigoGeneracion":"c"}})", true},
        {"disposicion de la autoridad", "e.json", "", evento_mh(COD, PROPIO), true},
        {"lista", "e.json", "", "[1,2]", false},
    };
    // The row "lista" also passes through here: an array has no keys to look up and has to give
    // false, not throw.
    for (const auto& c : casos)
        EXPECT_EQ(_es_invalidacion(c.fn, c.asunto, json::parse(c.obj)), c.esperado) << c.nombre;
}

TEST(ExtraerCodigo, Tabla) {
    struct Caso {
        std::string obj;
        // Empty when the object holds no usable code.
        std::optional<std::string> esperado;
    };
    // A code needs more than ten characters and comes back in upper case: 0123456789 gives
    // nothing, 0123456789a gives 0123456789A. A number is turned into text first, so 12345678901
    // passes with its eleven digits. In the row where documento is a list, it is passed over and
    // the code under evento is taken.
    const std::vector<Caso> casos = {
        {R"({"identificacion":{"codigoGeneracion":"aaaaaaaa-1111"},"documento":{"codigoGeneracion":"bbbbbbbb-2222"}})",
         "AAAAAAAA-1111"},
        {R"({"codigoGeneracion":"0123456789"})", std::nullopt},
        {R"({"codigoGeneracion":"0123456789a"})", "0123456789A"},
        {R"({"codigoGeneracionR":12345678901})", "12345678901"},
        {R"({"documento":[{"codigoGeneracion":"cccccccccccc"}],"evento":{"codigoGeneracionDoc":"dddddddddddd"}})",
         "DDDDDDDDDDDD"},
        // The authority's layout: the annulled document, not the event's own code.
        {evento_mh(COD, PROPIO), COD},
        {R"({"motivo":"m"})", std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(_extraer_codigo_invalidado(json::parse(c.obj)), c.esperado) << c.obj;
}

TEST(NitEmisorEvento, Tabla) {
    // The result holds digits alone, so 0614-123456-789-0 becomes 06141234567890 and a lone hyphen
    // becomes the empty text. The root's emisor comes first; when it has no nit, the one inside
    // documento is used. An emisor given as text instead of an object yields nothing. Empty means
    // no issuer, and such an event annuls nothing.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {evento_mh(COD, PROPIO), "06141234567890"},
        {R"({"emisor":{"nit":"0614-123456-789-0"},"codigoDteInvalidado":"x"})", "06141234567890"},
        {R"({"emisor":{"nit":123456789}})", "123456789"},
        {R"({"documento":{"codigoGeneracion":"c","emisor":{"nit":"06141234567890"}}})",
         "06141234567890"},
        {R"({"emisor":{"nombre":"X"},"documento":{"emisor":{"nit":"1"}}})", "1"},
        {R"({"codigoGeneracion":"0A1B2C3D-0000-4000-8000-00000000000A"})", ""},
        {R"({"codigoDteInvalidado":"c","emisor":"06141234567890"})", ""},
        {R"({"emisor":{"nit":"-"}})", ""},
    };
    for (const auto& [obj, nit] : casos)
        EXPECT_EQ(_nit_emisor_evento(json::parse(obj)), nit) << obj;
}

// Only a record of the event's code whose issuer NIT has the event's issuer digits is marked;
// the code is recorded with that issuer.
TEST(AplicarInvalidacion, RegistraMarcaYEscribe) {
    estado_limpio();
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        // The checks below go by position. Record 0 agrees through a lower-case code and a
        // hyphenated NIT, record 1 through its numDTE, having no codigoGen. Record 2 has another
        // code, record 3 the right code with another NIT, record 4 the right code and no NIT.
        STATE.docs.push_back({{"numDTE", "x"},
                              {"codigoGen", "0a1b2c3d-0000-4000-8000-00000000000a"},
                              {"nitProv", "0614-123456-789-0"}});
        STATE.docs.push_back({{"numDTE", COD}, {"nitProv", "06141234567890"}});
        STATE.docs.push_back({{"numDTE", "otro"}, {"codigoGen", "OTRO"}});
        STATE.docs.push_back({{"numDTE", "ajeno"}, {"codigoGen", COD}, {"nitProv", "0614999"}});
        STATE.docs.push_back({{"numDTE", "sin nit"}, {"codigoGen", COD}});
    }
    CuentaEnCurso cuenta;
    _aplicar_invalidacion(cuenta, "evento.json", json::parse(evento_mh(COD, PROPIO)));
    // This event has neither code nor issuer: it adds the last log line and changes no record.
    _aplicar_invalidacion(cuenta, "vacio.json", json::parse(R"({"motivo":"m"})"));
    auto d = documentos();
    EXPECT_TRUE(d[0].value("esInvalidado", false));
    EXPECT_TRUE(d[1].value("esInvalidado", false));
    // A record left alone does not get the key at all, not even as false.
    for (size_t i : {2, 3, 4}) EXPECT_FALSE(d[i].contains("esInvalidado")) << i;
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        // Two records were marked, yet the set has one entry, as it is keyed by code and issuer
        // digits.
        EXPECT_EQ(STATE.codigos_invalidados,
                  (std::set<DocumentoInvalidado>{{COD, "06141234567890"}}));
        EXPECT_TRUE(_invalidado_en_estado(d[1]));
        EXPECT_FALSE(_invalidado_en_estado(d[3]));
        EXPECT_TRUE(_invalidado_de_otro_emisor(d[3]));
        // A record without a NIT is treated as another issuer's, since nothing shows that it is
        // the event's.
        EXPECT_TRUE(_invalidado_de_otro_emisor(d[4]));
    }
    // The code is shown by its first 22 characters. The lines follow the order of the records, and
    // record 2, whose code differs, leaves none.
    EXPECT_EQ(lineas_log(),
              (std::vector<std::string>{
                  "  🚫 Invalidación detectada: evento.json → invalida 0A1B2C3D-0000-4000-800... "
                  "(emisor NIT 06141234567890)",
                  "    ⚠ DTE marcado como INVALIDADO: 0A1B2C3D-0000-4000-800",
                  "    ⚠ DTE marcado como INVALIDADO: 0A1B2C3D-0000-4000-800",
                  "    ⚠ DTE no anulado: 0A1B2C3D-0000-4000-800 es de otro emisor (NIT 0614999)",
                  "    ⚠ DTE no anulado: 0A1B2C3D-0000-4000-800 es de otro emisor (NIT "
                  "desconocido)",
                  "  🚫 Evento de invalidación (sin código identificable): vacio.json"}));
}

// Files that name a code but no issuer (anyone can send one) annul nothing and record nothing.
TEST(AplicarInvalidacion, SinEmisorNoAnulaNada) {
    estado_limpio();
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        // The record has the code in both fields and a NIT of its own, so the event's lack of an
        // issuer is what keeps it unmarked.
        STATE.docs.push_back({{"numDTE", COD}, {"codigoGen", COD}, {"nitProv", "06141234567890"}});
    }
    CuentaEnCurso cuenta;
    _aplicar_invalidacion(cuenta, "anulacion.json",
                          json::parse(R"({"codigoGeneracion":")" + COD + R"("})"));
    _aplicar_invalidacion(cuenta, "x.json",
                          json::parse(R"({"codigoDteInvalidado":")" + COD + R"("})"));
    EXPECT_FALSE(documentos()[0].contains("esInvalidado"));
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        EXPECT_TRUE(STATE.codigos_invalidados.empty());
    }
    EXPECT_EQ(lineas_log(),
              (std::vector<std::string>{
                  "  🚫 Evento de invalidación sin emisor (no anula nada): anulacion.json → "
                  "0A1B2C3D-0000-4000-800...",
                  "  🚫 Evento de invalidación sin emisor (no anula nada): x.json → "
                  "0A1B2C3D-0000-4000-800..."}));
}

}  // namespace
}  // namespace velarix
