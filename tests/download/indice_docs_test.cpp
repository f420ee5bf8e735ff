/*
 * Checks that finding records by field value through positions kept during a walk gives the same
 * outcome as reading the whole list. The positions are in use while an IndiceDuranteRecorrido
 * object lives; without one, _candidatos answers with each position. Two tests ask for positions
 * directly, and the last runs a list of mails through the stages twice, with and without the
 * object, and compares log and documents. The records live in the shared STATE, so the helpers
 * here take STATE_LOCK for each call.
 */
#include "download/indice_docs.h"

#include <cctype>

#include <gtest/gtest.h>

#include "download/cabeceras.h"
#include "download/etapas.h"
#include "tests/download/correo_prueba.h"

namespace velarix {
namespace {

using namespace prueba;
using json = nlohmann::ordered_json;

// A generation code of the usual form, told apart by its last digits.
std::string codigo(int n) { return "0A0B0C0D-1111-4222-8333-" + std::to_string(100000000000 + n); }

// Adding n to a twelve-digit base keeps the last group at twelve digits without padding: codigo(2)
// ends in 100000000002.
const std::string C1 = codigo(1), C2 = codigo(2), C3 = codigo(3);

std::vector<size_t> candidatos(std::initializer_list<CampoDoc> campos,
                               const std::vector<std::string>& valores) {
    // STATE_LOCK is a plain std::mutex, which one thread cannot take twice, so a test must not
    // hold it when it calls this helper or anexar.
    std::lock_guard<std::mutex> g(STATE_LOCK);
    return _candidatos(campos, valores);
}

void anexar(json d) {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    STATE.docs.push_back(std::move(d));
}

TEST(IndiceDocs, FueraDeUnRecorridoTodosSonCandidatos) {
    estado_limpio();
    anexar({{"numDTE", "A"}});
    anexar({{"numDTE", "B"}});
    // The value zzz is in neither record and both positions still come back: a candidate is a
    // record worth reading, not yet a match.
    EXPECT_EQ(candidatos({CampoDoc::num_dte}, {"zzz"}), (std::vector<size_t>{0, 1}));
}

TEST(IndiceDocs, DuranteUnRecorridoSoloLosQueTienenElValor) {
    estado_limpio();
    anexar({{"numDTE", "n-1"}, {"codigoGen", C1}, {"pdfFile", "a.pdf"}});
    // The object's lifetime is what keeps the positions in use, so it stays in scope to the end of
    // the test although nothing is called on it.
    const IndiceDuranteRecorrido indice;
    anexar({{"numDTE", "n-2"}, {"codigoGen", C2}, {"_pdfHash", "h2"}});
    // A numeric numDTE and a null codigoGen have to be tolerated; position 2 turns up in none of
    // the answers below.
    anexar({{"numDTE", 3}, {"codigoGen", nullptr}});
    anexar({{"numDTE", "n-1"}, {"pdfFile", "b.pdf"}});
    // Records from before the walk and appended during it; exact and upper-cased keys.
    EXPECT_EQ(candidatos({CampoDoc::num_dte}, {"n-1"}), (std::vector<size_t>{0, 3}));
    // Each value is sought in both fields and the positions are merged: N-1 gives 0 and 3 through
    // the number, C2 gives 1 through the code.
    EXPECT_EQ(candidatos({CampoDoc::num_dte_mayus, CampoDoc::codigo_gen_mayus}, {"N-1", C2}),
              (std::vector<size_t>{0, 1, 3}));
    // num_dte compares the text as stored, so N-1 misses the n-1 that num_dte_mayus finds.
    EXPECT_EQ(candidatos({CampoDoc::num_dte}, {"N-1"}), std::vector<size_t>{});
    EXPECT_EQ(candidatos({CampoDoc::pdf_hash}, {"h2"}), std::vector<size_t>{1});
    // b.pdf is at position 3 and a.pdf at 0, yet the answer is 0, 3: the order is that of the
    // list, not of the values asked for.
    EXPECT_EQ(candidatos({CampoDoc::pdf_file}, {"b.pdf", "a.pdf"}), (std::vector<size_t>{0, 3}));

    // A record changed in place is found by its new value once reported.
    {
        // The change and its report share one hold of the lock, so no other thread that takes it
        // can look up between the two.
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.docs[1]["pdfFile"] = "c.pdf";
        _doc_cambiado(1);
    }
    EXPECT_EQ(candidatos({CampoDoc::pdf_file}, {"c.pdf"}), std::vector<size_t>{1});

    // A new list ("/api/limpiar" meanwhile) is read anew.
    estado_limpio();
    // The new record takes position 0, where a.pdf stood in the old list; a position kept from
    // before would answer for the wrong record.
    anexar({{"pdfFile", "z.pdf"}});
    EXPECT_EQ(candidatos({CampoDoc::pdf_file}, {"a.pdf"}), std::vector<size_t>{});
    EXPECT_EQ(candidatos({CampoDoc::pdf_file}, {"z.pdf"}), std::vector<size_t>{0});
}

// The stages find the same records through the positions as by reading every record: the
// same mails give the same lines and the same documents with the index kept or not.
TEST(IndiceDocs, LasEtapasDanLoMismoConYSinIndice) {
    // The name carries C2 with its letters in lower case, while the JSON mail is built from the
    // upper-case code.
    std::string por_codigo = "factura_" + C2 + "_2025.pdf";
    for (auto& ch : por_codigo)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string pdf = pdf_con_texto("Factura");
    const std::vector<std::string> correos = {
        mensaje(cabeceras("Factura", "v@p.com", "<a@p>"),
                {texto("x"), adjunto("f.json", "application/json", dte_json(C1)),
                 adjunto("factura.pdf", "application/pdf", pdf)}),
        mensaje(cabeceras("Factura", "v@p.com", "<a@p>"),
                {texto("x"), adjunto("f.json", "application/json", dte_json(C1)),
                 adjunto("factura.pdf", "application/pdf", pdf)}),
        mensaje(cabeceras("DTE", "v@p.com", "<f@p>"),
                {texto("x"), adjunto("solo.json", "application/json", dte_json(C2))}),
        mensaje(cabeceras("PDF", "v@p.com", "<g@p>"),
                {texto("x"), adjunto(por_codigo, "application/pdf", pdf_con_texto("p"))}),
        mensaje(cabeceras("Copia", "w@q.com", "<h@q>"),
                {texto("x"), adjunto("otro_nombre.pdf", "application/pdf", pdf)}),
        mensaje(cabeceras("DTE", "w@q.com", "<i@q>"),
                {texto("x"), adjunto("b.json", "application/json", dte_json(C3, "DTE-03-X-2")),
                 adjunto("factura.pdf", "application/pdf", pdf_con_texto("segunda"))}),
        mensaje(cabeceras("Sin JSON", "w@q.com", "<j@q>"),
                {texto("x"), adjunto("DTE-03-M001.pdf", "application/pdf", pdf_con_texto("s"))}),
        mensaje(cabeceras("Sin JSON", "w@q.com", "<k@q>"),
                {texto("x"), adjunto("DTE-03-M001.pdf", "application/pdf", pdf_con_texto("s"))}),
        mensaje(cabeceras("Aviso", "v@p.com", "<l@p>"),
                {texto("x"), adjunto("evento.json", "application/json", evento_mh(C1, C3))}),
    };
    auto pasar = [&](bool con_indice) {
        estado_limpio();
        // The optional lets the flag decide whether the object exists, and its destruction on
        // return keeps one pass from leaving it on for the next.
        std::optional<IndiceDuranteRecorrido> indice;
        if (con_indice) indice.emplace();
        CuentaEnCurso cuenta;
        cuenta.usuario = "contador@example.com";
        for (size_t n = 0; n < correos.size(); ++n) {
            CorreoEnCurso c;
            c.num = std::to_string(n + 1);
            c.msg = _parsear_mensaje(correos[n]);
            c.asunto = _decode_hdr(_cabecera_mensaje(c.msg.get(), "Subject"));
            c.msg_id = _cabecera_mensaje(c.msg.get(), "Message-ID").value_or(c.num);
            _procesar_correo(cuenta, c);
        }
        return std::make_pair(lineas_log(), documentos());
    };
    const auto sin = pasar(false);
    const auto con = pasar(true);
    EXPECT_EQ(con.first, sin.first);
    EXPECT_EQ(con.second, sin.second);
    // The fixed count keeps the two comparisons above from passing on empty lists: nine mails
    // leave four records.
    EXPECT_EQ(sin.second.size(), 4u);
}

}  // namespace
}  // namespace velarix
