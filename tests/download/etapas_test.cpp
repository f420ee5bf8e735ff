/*
 * Runs whole mails through _procesar_correo and checks the log lines written and the documents
 * left in the global STATE. A mail is built from headers and attachments, parsed as a message, and
 * its JSON and PDF files are then loaded, linked to a document, refreshed, annulled or ignored.
 * Most tests send several mails in a row, since what happens to a file depends on the documents
 * and annulments already read, so their order is part of each case. The last test covers the
 * helpers for file names, PDF-only records and PDF hashes on their own.
 */
#include "download/etapas.h"

#include <gtest/gtest.h>

#include "download/cabeceras.h"
#include "download/enlace_pdf.h"
#include "tests/download/correo_prueba.h"

namespace velarix {
namespace {

using namespace prueba;
using json = nlohmann::ordered_json;

const std::string C1 = "11111111-2222-4333-8444-555555555555";
// The one code here with letters, which lets a test lower its case in a file name. The other two
// are all digits and could not show whether case matters.
const std::string C2 = "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE";
const std::string C3 = "99999999-8888-4777-8666-555555555555";

class Etapas : public ::testing::Test {
  protected:
    // Kept across the mails of one test, so nuevos_docs adds up over them. GoogleTest builds a new
    // fixture for each test, so nothing passes from one test to another through it.
    CuentaEnCurso cuenta;
    void SetUp() override {
        estado_limpio();
        cuenta.usuario = "contador@example.com";
    }
    // Runs the stages on one mail as the walk does; the lines written meanwhile.
    std::vector<std::string> procesar(const std::string& m, const std::string& num = "1") {
        // The log is global and grows with each mail, so the lines before this call are skipped by
        // position. This is what lets a test compare one mail's lines exactly.
        const size_t antes = lineas_log().size();
        CorreoEnCurso c;
        c.num = num;
        c.msg = _parsear_mensaje(m);
        c.asunto = _decode_hdr(_cabecera_mensaje(c.msg.get(), "Subject"));
        // A mail without a Message-ID is known by the user, "_" and its number. As num is "1"
        // unless given, two such mails in one test would share an identity; give them different
        // numbers if they must count as separate mails.
        c.msg_id =
            _cabecera_mensaje(c.msg.get(), "Message-ID").value_or(cuenta.usuario + "_" + num);
        _procesar_correo(cuenta, c);
        auto l = lineas_log();
        // The offset is cast to a signed type because iterator arithmetic takes signed distances.
        return std::vector<std::string>(l.begin() + static_cast<long>(antes), l.end());
    }
};

TEST_F(Etapas, DteConPdfLuegoRepetidoLuegoInvalidado) {
    const std::string pdf = pdf_con_texto("Factura");
    const std::string m1 =
        mensaje(cabeceras("Factura electronica", "v@p.com", "<a@p>"),
                {texto("adjunto"), adjunto("f.json", "application/json", dte_json(C1)),
                 adjunto("factura.pdf", "application/pdf", pdf)});
    EXPECT_EQ(procesar(m1),
              (std::vector<std::string>{"  ✓ JSON nuevo: f.json",
                                        "  ✓ PDF vinculado por correo: factura.pdf"}));
    auto d = documentos();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["codigoGen"], C1);
    EXPECT_EQ(d[0]["tienePDF"], true);
    EXPECT_EQ(d[0]["pdfFile"], "factura.pdf");
    // The hash is worked out here from the same bytes as a data URL, so this fails if the stored
    // hash is taken over another form of the file.
    EXPECT_EQ(d[0]["_pdfHash"], *_hash_pdf("data:application/pdf;base64," + _b64_codificar(pdf)));
    EXPECT_EQ(d[0]["emailMsgId"], "<a@p>");
    // The account's list of new documents gets the invoice once; its PDF is joined to that record
    // and adds none.
    EXPECT_EQ(cuenta.nuevos_docs.size(), 1u);

    // The same mail again: refreshed in place, keeps its PDF, and its PDF is not linked again.
    EXPECT_EQ(procesar(m1), (std::vector<std::string>{
                                "  ⏭ JSON duplicado (DTE ya cargado): f.json",
                                "  ⏭ Correo duplicado — 1 PDF(s) ignorados (JSON ya procesado)"}));
    d = documentos();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["tienePDF"], true);
    EXPECT_EQ(d[0]["pdfFile"], "factura.pdf");

    // The authority's own event layout, in a mail whose subject says nothing.
    const std::string ev =
        mensaje(cabeceras("Aviso", "v@p.com", "<b@p>"),
                {texto("x"), adjunto("evento.json", "application/json", evento_mh(C1, C3))});
    // evento_mh takes the annulled code first and then the event's own, so this event annuls C1
    // and is itself C3. It works because its issuer NIT is that of the loaded document. The log
    // shows the first 22 of the code's 36 characters.
    EXPECT_EQ(procesar(ev),
              (std::vector<std::string>{
                  "  🚫 Invalidación detectada: evento.json → invalida 11111111-2222-4333-844... "
                  "(emisor NIT 06141234567890)",
                  "    ⚠ DTE marcado como INVALIDADO: 11111111-2222-4333-844"}));
    // Annulling marks the record and leaves it in the list. The next mail shows the other half of
    // the rule: a copy arriving after the event is not loaded.
    EXPECT_EQ(documentos()[0]["esInvalidado"], true);

    // Read later in the run, the annulled document is dropped.
    const std::string tarde =
        mensaje(cabeceras("Reenvio", "v@p.com", "<c@p>"),
                {texto("x"), adjunto("otra.json", "application/json", dte_json(C1))});
    EXPECT_EQ(procesar(tarde),
              (std::vector<std::string>{"  🚫 JSON omitido — DTE ya fue invalidado: otra.json"}));
}

// A document re-sent in a later mail keeps naming the mail it first came in.
TEST_F(Etapas, ReenvioConservaElCorreoDeOrigen) {
    procesar(mensaje(cabeceras("Factura marzo", "v@p.com", "<a@p>"),
                     {texto("x"), adjunto("f.json", "application/json", dte_json(C1))}));
    EXPECT_EQ(procesar(mensaje(cabeceras("RV: Factura marzo (reenvio)", "v@p.com", "<r@p>"),
                               {texto("x"), adjunto("f.json", "application/json", dte_json(C1))})),
              (std::vector<std::string>{"  ⏭ JSON duplicado (DTE ya cargado): f.json"}));
    auto d = documentos();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["emailMsgId"], "<a@p>");
    EXPECT_EQ(d[0]["emailAsunto"], "Factura marzo");
}

// The signed envelope with its seal, then the bare payload in a later mail: the refresh keeps
// the seal and the sealed file, and says so; a copy with new amounts says what it changed.
TEST_F(Etapas, CopiaSinSelloNoBorraElSello) {
    const std::string sello = "2025A1B2C3D4E5F60718293A4B5C6D7E8F90ABCD";
    // The envelope holds the document under dteJson and the seal under respuestaHacienda, while
    // the later mails carry the bare document, which has no seal at all.
    const std::string sobre =
        R"({"dteJson": )" + dte_json(C1) +
        R"(, "respuestaHacienda": {"estado": "PROCESADO", "selloRecibido": ")" + sello + R"("}})";
    procesar(mensaje(cabeceras("Factura", "v@p.com", "<a@p>"),
                     {texto("x"), adjunto("firmado.json", "application/json", sobre)}));
    ASSERT_EQ(documentos().size(), 1u);
    // Confirms that the seal was read in the first place; otherwise the checks that it is kept
    // would prove nothing.
    ASSERT_EQ(documentos()[0]["selloRecep"], sello);
    EXPECT_EQ(
        procesar(mensaje(cabeceras("Copia", "v@p.com", "<b@p>"),
                         {texto("x"), adjunto("payload.json", "application/json", dte_json(C1))})),
        (std::vector<std::string>{
            "  ⏭ JSON duplicado (DTE ya cargado): payload.json",
            "    Se conserva lo ya cargado (esta copia lo trae vacío): selloRecep"}));
    auto d = documentos();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["selloRecep"], sello);
    // The file name and the stored JSON stay those of the sealed copy too. Taking the newer JSON
    // with the older seal would leave a record whose file does not contain its own seal.
    EXPECT_EQ(d[0]["jsonFile"], "firmado.json");
    EXPECT_EQ(d[0]["jsonData"]["respuestaHacienda"]["selloRecibido"], sello);

    std::string cambiado = dte_json(C1);
    const auto k = cambiado.find("\"ivaRete1\":0");
    // Guards the edit below: if dte_json stopped writing the field this way, find would return
    // npos and replace would throw. The 12 characters replaced are exactly "ivaRete1":0 with its
    // quotes, so only the amount changes, from 0 to 1.00.
    ASSERT_NE(k, std::string::npos);
    cambiado.replace(k, 12, "\"ivaRete1\":1.00");
    EXPECT_EQ(
        procesar(mensaje(cabeceras("Corregida", "v@p.com", "<c@p>"),
                         {texto("x"), adjunto("corregida.json", "application/json", cambiado)})),
        (std::vector<std::string>{
            "  ⏭ JSON duplicado (DTE ya cargado): corregida.json",
            "    Actualizado con esta copia: retencion",
            "    Se conserva lo ya cargado (esta copia lo trae vacío): selloRecep"}));
    // A copy is merged field by field: a value it brings replaces the old one, here retencion,
    // while one it leaves empty does not erase what was loaded.
    EXPECT_EQ(documentos()[0]["retencion"], 1.0);
    EXPECT_EQ(documentos()[0]["selloRecep"], sello);
}

// A stranger's mail cannot annul a supplier's document: an event in the authority's layout by
// another company, a one-key file named like an annulment and a bare "codigoDteInvalidado"
// leave the purchase in place, and a later copy of it is still read.
TEST_F(Etapas, EventoDeOtroEmisorOSinEmisorNoAnula) {
    const std::string m1 =
        mensaje(cabeceras("Factura", "v@p.com", "<a@p>"),
                {texto("x"), adjunto("f.json", "application/json", dte_json(C1))});
    procesar(m1);
    // Three ways of naming C1 as annulled. The first is a full event, but from another NIT. The
    // second counts as an event by its file name and the third by its key; neither names an
    // issuer, so there is nothing to compare with the supplier and they annul nothing.
    const std::string ajeno = mensaje(
        cabeceras("Aviso", "x@otra.com", "<b@o>"),
        {texto("x"),
         adjunto("evento.json", "application/json", evento_mh(C1, C3, "06140101010101")),
         adjunto("anulacion.json", "application/json", R"({"codigoGeneracion":")" + C1 + R"("})"),
         adjunto("datos.json", "application/json", R"({"codigoDteInvalidado":")" + C1 + R"("})")});
    EXPECT_EQ(procesar(ajeno),
              (std::vector<std::string>{
                  "  🚫 Invalidación detectada: evento.json → invalida 11111111-2222-4333-844... "
                  "(emisor NIT 06140101010101)",
                  "    ⚠ DTE no anulado: 11111111-2222-4333-844 es de otro emisor (NIT "
                  "06141234567890)",
                  "  🚫 Evento de invalidación sin emisor (no anula nada): anulacion.json → "
                  "11111111-2222-4333-844...",
                  "  🚫 Evento de invalidación sin emisor (no anula nada): datos.json → "
                  "11111111-2222-4333-844..."}));
    auto d = documentos();
    ASSERT_EQ(d.size(), 1u);
    // The key must be absent, not merely false: a refused event leaves no trace on the document.
    EXPECT_FALSE(d[0].contains("esInvalidado"));
    const std::string m2 =
        mensaje(cabeceras("Reenvio", "v@p.com", "<c@p>"),
                {texto("x"), adjunto("g.json", "application/json", dte_json(C1))});
    // The foreign event is remembered by the code it named, so a later copy of C1 is checked
    // against it, reported as not annulled, and then handled as an ordinary duplicate.
    EXPECT_EQ(procesar(m2), (std::vector<std::string>{
                                "  ⚠ JSON no anulado — el evento de invalidación de su código es "
                                "de otro emisor: g.json",
                                "  ⏭ JSON duplicado (DTE ya cargado): g.json"}));
    EXPECT_EQ(documentos().size(), 1u);
}

// A contingency event names the documents its issuer sent late and is none of them.
TEST_F(Etapas, EventoDeContingenciaNoEsDocumento) {
    // It has an identificacion with its own code, C3, and an emisor, much as a document has, so
    // those two blocks cannot be what tells them apart. It also lists C1, which must still load as
    // new from the same mail: being named in the event neither loads a document nor blocks it.
    const std::string contingencia =
        R"({"identificacion": {"version": 3, "ambiente": "01", "codigoGeneracion": ")" + C3 +
        R"(", "fTransmision": "2025-03-24", "hTransmision": "11:03:28"},
            "emisor": {"nit": "06141234567890", "nombre": "PROVEEDOR DE PRUEBA"},
            "detalleDTE": [{"noItem": 1, "codigoGeneracion": ")" +
        C1 + R"(", "tipoDoc": "03"}],
            "motivo": {"fInicio": "2025-03-24", "fFin": "2025-03-24", "tipoContingencia": 1,
                       "motivoContingencia": "Sin conexión con Hacienda"}})";
    const std::string m =
        mensaje(cabeceras("Contingencia", "v@p.com", "<k@p>"),
                {texto("x"), adjunto("contingencia.json", "application/json", contingencia),
                 adjunto("f.json", "application/json", dte_json(C1))});
    EXPECT_EQ(procesar(m), (std::vector<std::string>{
                               "  ⓘ Evento de contingencia (no es un documento, no se carga): "
                               "contingencia.json",
                               "  ✓ JSON nuevo: f.json"}));
    auto d = documentos();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["codigoGen"], C1);
}

TEST_F(Etapas, FacturaLlamadaAnulacionNoEsEvento) {
    // Both the subject and the file name speak of annulment, but the file holds a full document,
    // and its content decides. The one-key anulacion.json of EventoDeOtroEmisorOSinEmisorNoAnula
    // is the opposite case.
    const std::string m =
        mensaje(cabeceras("Anulación de contrato", "v@p.com"),
                {texto("x"), adjunto("anulacion.json", "application/json", dte_json(C2))});
    EXPECT_EQ(procesar(m), (std::vector<std::string>{"  ✓ JSON nuevo: anulacion.json"}));
}

TEST_F(Etapas, VariosPdfEnCorreoConUnJson) {
    // One JSON and four PDFs. The first PDF goes to the JSON's document though its name says
    // nothing; after that a PDF needs a name that looks like a DTE to get a record of its own.
    // copia.pdf has the same content as recibo.pdf and is reported as a duplicate, not as an
    // unlikely name, so the content is compared first.
    const std::string m =
        mensaje(cabeceras("DTE", "v@p.com", "<d@p>"),
                {texto("x"), adjunto("f.json", "application/json", dte_json(C2)),
                 adjunto("recibo.pdf", "application/pdf", pdf_con_texto("uno")),
                 adjunto("DTE-03-ABC.pdf", "application/pdf", pdf_con_texto("dos")),
                 adjunto("logo.pdf", "application/pdf", pdf_con_texto("tres")),
                 adjunto("copia.pdf", "application/pdf", pdf_con_texto("uno"))});
    EXPECT_EQ(procesar(m),
              (std::vector<std::string>{
                  "  ✓ JSON nuevo: f.json", "  ✓ PDF vinculado por correo: recibo.pdf",
                  "  ✓ PDF (doc extra en correo con JSONs): DTE-03-ABC.pdf",
                  "  ⏭ PDF extra ignorado (no parece DTE): logo.pdf",
                  "  ⏭ PDF duplicado (mismo contenido que doc existente): copia.pdf"}));
    auto d = documentos();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1]["numDTE"], "DTE-03-ABC");
    EXPECT_EQ(d[1]["tipoDte"], "03");
    // The JSON document and the extra PDF's record both count as new; the two PDFs left out do
    // not.
    EXPECT_EQ(cuenta.nuevos_docs.size(), 2u);
}

TEST_F(Etapas, PdfSoloConCodigoYTipoDelNumeroDeControl) {
    const std::string nombre = C3 + ".pdf";
    // The file name gives the code and the text inside the PDF gives the control number, whose
    // second part, 14, becomes the document type.
    const std::string m = mensaje(
        cabeceras("Su factura", "v@p.com", "<e@p>"),
        {texto("x"),
         adjunto(nombre, "application/pdf", pdf_con_texto("DTE-14-M001P001-000000000000077"))});
    EXPECT_EQ(procesar(m), (std::vector<std::string>{"  ✓ PDF DTE (correo sin JSON): " + nombre}));
    auto d = documentos();
    ASSERT_EQ(d.size(), 1u);
    // The keys are compared in order as well as by name, so adding, removing or moving a field of
    // a PDF-only record means changing this list. There is no codigoGen among them: the code taken
    // from the file name is stored in numDTE.
    const std::vector<std::string> claves = {"numDTE",
                                             "tipoDte",
                                             "claseDoc",
                                             "fecha",
                                             "proveedor",
                                             "nitProv",
                                             "nrcProv",
                                             "duiProv",
                                             "comprasIntGravadas",
                                             "comprasIntExentas",
                                             "internacionesExentas",
                                             "importacionesExentas",
                                             "internacionesGravadas",
                                             "importacionesGravadas",
                                             "importacionesServicios",
                                             "creditoFiscal",
                                             "totalCompras",
                                             "retencion",
                                             "percepcion",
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
                                             "esSujetoExcluido",
                                             "_pdfHash",
                                             "emailMsgId",
                                             "emailAsunto"};
    std::vector<std::string> tiene;
    for (auto it = d[0].begin(); it != d[0].end(); ++it) tiene.push_back(it.key());
    EXPECT_EQ(tiene, claves);
    EXPECT_EQ(d[0]["numDTE"], C3);
    EXPECT_EQ(d[0]["tipoDte"], "14");
    // With no JSON there is no supplier to read, so the record gets this fixed text instead of an
    // empty name.
    EXPECT_EQ(d[0]["proveedor"], "Sin nombre");
    EXPECT_EQ(d[0]["emailAsunto"], "Su factura");

    // The same PDF-only mail again: its file is recognised.
    EXPECT_EQ(procesar(m),
              (std::vector<std::string>{"  ⏭ PDF ignorado — doc ya tiene PDF: " + nombre}));
}

TEST_F(Etapas, PdfPosteriorSeUnePorNombreDelCodigo) {
    procesar(mensaje(cabeceras("DTE", "v@p.com", "<f@p>"),
                     {texto("x"), adjunto("solo.json", "application/json", dte_json(C2))}));
    // The code sits between other words and in lower case, while the loaded document has it in
    // capitals, so the match must look inside the name and ignore case.
    std::string nombre = "factura_" + C2 + "_2025.pdf";
    // tolower is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char first.
    for (auto& ch : nombre) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(
        procesar(mensaje(cabeceras("PDF", "v@p.com", "<g@p>"),
                         {texto("x"), adjunto(nombre, "application/pdf", pdf_con_texto("p"))})),
        (std::vector<std::string>{"  ✓ PDF vinculado por nombre/hash: " + nombre}));
    // The stored name is the one the attachment had, not a form changed for matching.
    EXPECT_EQ(documentos()[0]["pdfFile"], nombre);
}

TEST_F(Etapas, MismoNombreDeArchivoDeOtroCorreoNoEsElMismoPdf) {
    // The first factura.pdf is linked to C1. If the file name alone identified a PDF, the second
    // mail's factura.pdf would be taken for this one and C2 would be left without its PDF.
    procesar(mensaje(cabeceras("DTE", "v@p.com", "<h@p>"),
                     {texto("x"), adjunto("a.json", "application/json", dte_json(C1)),
                      adjunto("factura.pdf", "application/pdf", pdf_con_texto("primera"))}));
    // Another issuer's invoice under the same common file name goes to its own document.
    EXPECT_EQ(procesar(mensaje(
                  cabeceras("DTE", "w@q.com", "<i@q>"),
                  {texto("x"), adjunto("b.json", "application/json", dte_json(C2, "DTE-03-X-2")),
                   adjunto("factura.pdf", "application/pdf", pdf_con_texto("segunda"))})),
              (std::vector<std::string>{"  ✓ JSON nuevo: b.json",
                                        "  ✓ PDF vinculado por correo: factura.pdf"}));
    auto d = documentos();
    EXPECT_EQ(d[1]["tienePDF"], true);
}

TEST_F(Etapas, NombreCortoNoCoincideConNumeroDeControl) {
    {
        // The document is put straight into STATE under its lock, with just the fields this match
        // needs. It has no PDF yet, so a wrong match on DTE03.pdf would link the file to it and
        // show in the log.
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.docs.push_back({{"numDTE", C1},
                              {"codigoGen", C1},
                              {"numControl", "DTE-03-M001P001-000000000000123"},
                              {"emailMsgId", "<k@p>"}});
    }
    EXPECT_EQ(procesar(mensaje(
                  cabeceras("x", "v@p.com", "<j@p>"),
                  {texto("x"), adjunto("DTE03.pdf", "application/pdf", pdf_con_texto("c"))})),
              (std::vector<std::string>{"  ✓ PDF DTE (correo sin JSON): DTE03.pdf"}));
    // A name that is the whole control number names that document, from whatever mail.
    const std::string otro = "DTE-03-M001P001-000000000000123.pdf";
    // The stem equals numControl in full, which is enough to link it although the sender and the
    // Message-ID differ. DTE03 was only the beginning of that number once the hyphens are dropped,
    // and it got a record of its own.
    EXPECT_EQ(procesar(mensaje(cabeceras("x", "w@q.com", "<z@q>"),
                               {texto("x"), adjunto(otro, "application/pdf", pdf_con_texto("e"))})),
              (std::vector<std::string>{"  ✓ PDF vinculado por nombre/hash: " + otro}));
    // A document that already holds its PDF keeps it: the copy is dropped.
    estado_limpio();
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        STATE.docs.push_back({{"numDTE", C1},
                              {"codigoGen", C1},
                              {"numControl", "DTE-03-M001P001-000000000000123"},
                              {"tienePDF", true},
                              {"pdfFile", "propio.pdf"},
                              {"emailMsgId", "<k@p>"}});
    }
    // This mail has the same Message-ID as the stored document and the file is named after its
    // control number, so both point to it; still propio.pdf is not replaced.
    EXPECT_EQ(procesar(mensaje(cabeceras("x", "v@p.com", "<k@p>"),
                               {texto("x"), adjunto("DTE-03-M001P001-000000000000123.pdf",
                                                    "application/pdf", pdf_con_texto("d"))})),
              (std::vector<std::string>{
                  "  ⏭ PDF omitido — ya vinculado a doc existente (correo duplicado): "
                  "DTE-03-M001P001-000000000000123.pdf"}));
}

// A document loaded from its JSON, then its PDF re-sent in later mails under its control
// number: one record, which takes the first PDF; another issuer's document with the same
// control number (its own generation code inside the PDF) stays a document of its own.
TEST_F(Etapas, PdfReenviadoConNumeroDeControlEsDelDocumentoCargado) {
    const std::string nc = "DTE-03-M001P001-000000000000001";
    procesar(mensaje(cabeceras("Factura", "v@p.com", "<l@p>"),
                     {texto("x"), adjunto("f.json", "application/json", dte_json(C1, nc))}));
    const std::string fn = nc + ".pdf";
    struct Caso {
        const char* msg_id;
        std::string pdf;
        std::vector<std::string> lineas;
        size_t docs;
    };
    // The cases build on each other and must run in this order: the first gives the document its
    // PDF, the second finds it already has one, and the third, with the same file name, carries
    // the code C3 in its text, which outweighs the name and opens a second document.
    const std::vector<Caso> casos = {
        {"<m@q>",
         pdf_con_texto("Factura reenviada"),
         {"  ✓ PDF vinculado por nombre/hash: " + fn},
         1},
        {"<n@q>",
         pdf_con_texto("Otra copia"),
         {"  ⏭ PDF omitido — ya vinculado a doc existente (correo duplicado): " + fn},
         1},
        {"<o@r>", pdf_con_texto(C3), {"  ✓ PDF DTE (correo sin JSON): " + fn}, 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.msg_id);
        EXPECT_EQ(procesar(mensaje(cabeceras("Reenvio", "w@q.com", c.msg_id),
                                   {texto("x"), adjunto(fn, "application/pdf", c.pdf)})),
                  c.lineas);
        EXPECT_EQ(documentos().size(), c.docs);
    }
    // The first record is still the one loaded from JSON, and its hash is that of the first
    // re-sent PDF, so the two later files left it alone.
    auto d = documentos();
    EXPECT_EQ(d[0]["tieneJSON"], true);
    EXPECT_EQ(d[0]["tienePDF"], true);
    EXPECT_EQ(d[0]["pdfFile"], fn);
    EXPECT_EQ(d[0]["_pdfHash"], *_hash_pdf("data:application/pdf;base64," +
                                           _b64_codificar(pdf_con_texto("Factura reenviada"))));
    // Beside a new document of another mail, the re-sent PDF is still the loaded one's.
    const std::string con_json =
        mensaje(cabeceras("DTE", "w@q.com", "<p@q>"),
                {texto("x"), adjunto("g.json", "application/json", dte_json(C2, "DTE-03-X-9")),
                 adjunto("g.pdf", "application/pdf", pdf_con_texto("g")),
                 adjunto(fn, "application/pdf", pdf_con_texto("Tercera copia"))});
    // g.pdf goes to the mail's new document, while the other PDF is recognised by the control
    // number in its name even though a JSON came with it. It is dropped because that document has
    // its PDF, leaving three records: C1, C3 and C2.
    EXPECT_EQ(procesar(con_json),
              (std::vector<std::string>{
                  "  ✓ JSON nuevo: g.json", "  ✓ PDF vinculado por correo: g.pdf",
                  "  ⏭ PDF omitido — ya vinculado a doc existente (correo duplicado): " + fn}));
    EXPECT_EQ(documentos().size(), 3u);
}

// A PDF-only document completed from the tax authority is known by its code since: the same
// bill mailed again (another mail, other bytes, a name without the code) is that document,
// not a new one without data.
TEST_F(Etapas, PdfDeUnDocumentoCompletadoSeReconocePorSuCodigo) {
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        // The record has a codigoGen and a PDF but no JSON, and its PDF has another file name, so
        // the code inside the new PDF is the only thing that ties the two together.
        STATE.docs.push_back({{"numDTE", C3},
                              {"codigoGen", C3},
                              {"fecha", "2025-03-05"},
                              {"tieneJSON", false},
                              {"tienePDF", true},
                              {"pdfFile", "factura_energia.pdf"},
                              {"origenMH", true},
                              {"emailMsgId", "<e1@p>"}});
    }
    EXPECT_EQ(procesar(mensaje(cabeceras("Su factura", "v@p.com", "<e2@p>"),
                               {texto("x"), adjunto("DTE_energia_marzo.pdf", "application/pdf",
                                                    pdf_con_texto(C3))})),
              (std::vector<std::string>{
                  "  ⏭ PDF omitido — ya vinculado a doc existente (correo duplicado): "
                  "DTE_energia_marzo.pdf"}));
    ASSERT_EQ(documentos().size(), 1u);
    // The matched record is left as it was, with its origenMH mark still set.
    EXPECT_EQ(documentos()[0]["origenMH"], true);
}

TEST_F(Etapas, JsonNoReconocidoYPdfNoDte) {
    // A JSON that is not recognised gets two warnings, with its root keys between them to show
    // what it held. It does not count as one of the mail's JSON files either: logo.pdf is then
    // judged as in a mail without any, by its name.
    EXPECT_EQ(
        procesar(mensaje(cabeceras("x", "v@p.com"),
                         {texto("x"), adjunto("datos.json", "application/json", R"({"hola":1})"),
                          adjunto("logo.pdf", "application/pdf", pdf_con_texto("logo"))})),
        (std::vector<std::string>{
            "  ⚠ JSON sin estructura DTE reconocible: datos.json", "    Claves raíz: ['hola']",
            "  ⚠ JSON no reconocido como DTE: datos.json",
            "  ⏭ PDF ignorado (no parece DTE y correo sin JSONs): logo.pdf"}));
}

struct CasoNombre {
    const char* fn;
    bool esperado;
};

// abcdef12 passes and abcdefg1 does not because g is no hexadecimal digit, so a run of eight
// hexadecimal digits is what makes the first look like a code. A name that is only an extension
// has nothing to match.
TEST(NombreDte, Tabla) {
    for (auto c : {CasoNombre{"factura_20250106.pdf", true}, CasoNombre{"abcdef12-x.pdf", true},
                   CasoNombre{"abcdefg1.pdf", false}, CasoNombre{"mi_dte.pdf", true},
                   CasoNombre{"logo.pdf", false}, CasoNombre{".pdf", false}})
        EXPECT_EQ(_nombre_parece_dte(c.fn), c.esperado) << c.fn;
    // The extension is removed whatever its case, and only the last one, but a name made of
    // nothing else is kept whole so that the stem is not empty.
    EXPECT_EQ(_tallo(".pdf"), ".pdf");
    EXPECT_EQ(_tallo("a.b.PDF"), "a.b");
    // numDTE is not built like the stem above: from x.pdf.PDF the lower-case ".pdf" goes and the
    // upper-case one stays, giving x.PDF.
    EXPECT_EQ(_doc_solo_pdf("x.pdf.PDF", "d", std::nullopt, "03", "m", "a")["numDTE"], "x.PDF");
    // Three base64 characters do not fill a group of four, so the data cannot be decoded and there
    // is no hash. Callers have to check for a value before using it; one more character makes it
    // valid on the next line.
    EXPECT_FALSE(_hash_pdf("data:application/pdf;base64,QUJ").has_value());
    EXPECT_EQ(*_hash_pdf("data:application/pdf;base64,QUJD"), "902fbdd2b1df0c4f70b4a5d23525e932");
}

}  // namespace
}  // namespace velarix
