/*
 * Runs whole mailbox walks against a test Dovecot server and checks the log lines, documents and
 * counters they leave in STATE. The fixture fills one mailbox and shares it among its tests; the
 * later walks start a server of their own. _recorrer_buzon gets either the connection from
 * conectar_imap or a wrapper that hides, records or alters some of its calls, so one behaviour can
 * be varied alone. STATE is reset and VELARIX_CA_FILE set before connecting, and the variable is
 * removed afterwards. The two tests at the end check the date format and the own-sender rule
 * without a mailbox.
 */
#include "download/recorrido.h"
#include "tests/arranque_suite.h"

#include <gtest/gtest.h>

#include <set>

#include "mail/graph_imap.h"
#include "mail/imap.h"
#include "tests/download/correo_prueba.h"
#include "tests/mail/dovecot.h"
#include "tests/download/servidor_http.h"
#include "download/zip_lectura.h"

namespace velarix {
namespace {

using namespace prueba;
using namespace std::chrono;

// The same address is the login, the sender of the mail to be skipped and, in upper case, part of
// the closing log line.
const std::string USUARIO = "contador@prueba.test";
const std::string CLAVE = "clave-del-buzon";
// With a code for each document, a record in STATE can be traced to the mail that brought it.
// C_EVT is the annulment event's own code and is not expected as a document.
const std::string C_PDF = "11111111-AAAA-4BBB-8CCC-000000000001";
const std::string C_ADJ = "11111111-AAAA-4BBB-8CCC-000000000002";
const std::string C_ZIP = "11111111-AAAA-4BBB-8CCC-000000000003";
const std::string C_ENL = "11111111-AAAA-4BBB-8CCC-000000000004";
const std::string C_ANU = "11111111-AAAA-4BBB-8CCC-000000000005";
const std::string C_EVT = "11111111-AAAA-4BBB-8CCC-00000000000E";
const std::string C_DUP = "11111111-AAAA-4BBB-8CCC-000000000006";
const std::string C_SOLO = "22222222-BBBB-4CCC-8DDD-000000000007";
const std::string C_CLI = "11111111-AAAA-4BBB-8CCC-000000000008";
const std::string C_TRASH = "11111111-AAAA-4BBB-8CCC-000000000009";

// Today in El Salvador, the zone of the download's window.
Fecha hoy() { return _dia_el_salvador(floor<seconds>(system_clock::now())); }

// The lines of one mail: after its "📧 " line, up to the next line without indent.
std::vector<std::string> bloque(const std::vector<std::string>& l, const std::string& asunto) {
    // The search ends at the first mail with the subject, so for two mails with equal subjects
    // only the lines of the first are returned.
    std::vector<std::string> r;
    for (size_t i = 0; i < l.size(); ++i) {
        if (l[i] != "📧 " + asunto) continue;
        // The pre-filter line of an own mail belongs to the next message, which has no "📧".
        for (size_t j = i + 1; j < l.size() && l[j].rfind(" ", 0) == 0 &&
                               l[j] != "  ↷ enviado por el contribuyente — omitido";
             ++j)
            r.push_back(l[j]);
        return r;
    }
    // A mail that was not logged gives this line, which no expectation contains, while a mail
    // logged without further lines gives an empty vector. Without the difference, a check for an
    // empty block would pass on a mail that was never read.
    r.push_back("(sin línea 📧 para " + asunto + ")");
    return r;
}

// Compares whole lines, so the leading blanks and the symbol have to agree too.
bool tiene(const std::vector<std::string>& l, const std::string& linea) {
    return std::find(l.begin(), l.end(), linea) != l.end();
}

// Filling the mailbox is done once for the suite, while SetUp resets STATE and the environment for
// each test. The tests share the messages, so one that added or removed mail would upset the
// counts the others expect.
class Recorrido : public ::testing::Test {
  protected:
    // Both objects belong to the suite: SetUpTestSuite creates them and TearDownTestSuite deletes
    // them. They start as null, so deleting them after a start that broke off early does nothing.
    static DovecotPrueba* dovecot;
    static ServidorHttp* http;

    static void SetUpTestSuite() {
        // The start runs through arranque, which SetUp consults before it uses either pointer.
        arranque.correr([] {
            dovecot = new DovecotPrueba(USUARIO, CLAVE);
            http = new ServidorHttp();
            // The link mail below points at this path, and the file name in the log, C_ENL +
            // ".json", is the path's last part.
            http->rutas["/dte/" + C_ENL + ".json"] = {
                200, "", dte_json(C_ENL, "DTE-03-M001P001-000000000000004")};
            http->iniciar();
            auto poner = [](const std::string& carpeta, const std::string& m) {
                dovecot->agregar(carpeta, m);
            };
            const std::string de = "Proveedor <ventas@proveedor.com.sv>";
            poner(
                "INBOX",
                mensaje(cabeceras("Factura con PDF", de, "<pdf@p>"),
                        {texto("Adjuntamos su factura"),
                         adjunto("f.json", "application/json", dte_json(C_PDF)),
                         adjunto("factura.pdf", "application/pdf", pdf_con_texto("Factura uno"))}));
            // The JSON sits one level down, in a mail attached to this one. The inner mail uses
            // the boundary "interna", for with the default one its delimiters would be read as the
            // outer mail's and cut it short.
            poner(
                "INBOX",
                mensaje(
                    cabeceras("Reenvio DTE", de, "<adj@p>"),
                    {texto("ver adjunto"),
                     correo_adjunto(mensaje(
                         cabeceras("original", de, "<orig@p>"),
                         {texto("x"), adjunto("adj.json", "application/json",
                                              dte_json(C_ADJ, "DTE-03-M001P001-000000000000002"))},
                         "interna"))}));
            // The entries lie under docs/, but the log and pdfFile are expected to say z.json and
            // z.pdf: the folder inside the archive is dropped.
            poner("INBOX",
                  mensaje(cabeceras("Lote DTE", de, "<zip@p>"),
                          {texto("lote"),
                           adjunto("lote.zip", "application/zip",
                                   zip_de({{"docs/z.json",
                                            dte_json(C_ZIP, "DTE-03-M001P001-000000000000003")},
                                           {"docs/z.pdf", pdf_con_texto("zip")}}))}));
            // The body is Latin-1 in quoted-printable, where =F3 is ó. The full stop after the
            // link ends the sentence; taken as part of the address, it would ask the server for a
            // path it does not have.
            Parte latin{
                "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: "
                "quoted-printable\r\n",
                "Estimado cliente, descargue su factura electr=F3nica en\r\n" +
                    http->url("/dte/" + C_ENL + ".json") + ".\r\n"};
            // In a Q-encoded header the underscore stands for a blank and =F3 for ó, so the log is
            // expected to show the subject as "Factura electrónica: notificación".
            poner("INBOX",
                  mensaje(cabeceras("=?iso-8859-1?q?Factura_electr=F3nica:_notificaci=F3n?=", de,
                                    "<enl@p>"),
                          {latin}));
            poner("INBOX", mensaje(cabeceras("DTE a anular", de, "<anu@p>"),
                                   {texto("x"),
                                    adjunto("anu.json", "application/json",
                                            dte_json(C_ANU, "DTE-03-M001P001-000000000000005"))}));
            // The event names C_ANU, the code of the mail just above, so the two together must
            // leave no document.
            poner("INBOX", mensaje(cabeceras("Aviso DTE", de, "<evt@p>"),
                                   {texto("x"), adjunto("evento.json", "application/json",
                                                        evento_mh(C_ANU, C_EVT))}));
            // The same document arrives under two Message-IDs, so the second is recognised as a
            // duplicate by its code, not by its mail.
            for (const char* id : {"<dup1@p>", "<dup2@p>"})
                poner("INBOX",
                      mensaje(cabeceras("Factura repetida", de, id),
                              {texto("x"),
                               adjunto("dup.json", "application/json",
                                       dte_json(C_DUP, "DTE-03-M001P001-000000000000006"))}));
            // There is no JSON here: the number expected for this document stands in the file
            // name, and its type, 14, in the text of the PDF.
            poner("INBOX",
                  mensaje(cabeceras("Su documento", de, "<solo@p>"),
                          {texto("x"), adjunto(C_SOLO + ".pdf", "application/pdf",
                                               pdf_con_texto("DTE-14-M001P001-000000000000007"))}));
            // The attachment is a valid invoice, so it is the sender alone that keeps it out; read
            // by mistake, it would raise the count of new documents.
            poner("INBOX",
                  mensaje(cabeceras("Factura propia", "Yo <" + USUARIO + ">", "<yo@p>"),
                          {texto("x"), adjunto("yo.json", "application/json",
                                               dte_json("33333333-0000-4000-8000-000000000000"))}));
            poner("INBOX", mensaje(cabeceras("Factura de un colega",
                                             "Colega <otro." + USUARIO + ">", "<colega@p>"),
                                   {texto("nada adjunto")}));
            poner("INBOX", mensaje(cabeceras("Almuerzo", "Ana <ana@example.com>", "<ana@p>"),
                                   {texto("hola")}));
            dovecot->carpeta("Clientes");
            poner(
                "Clientes",
                mensaje(cabeceras("DTE de cliente", de, "<cli@p>"),
                        {texto("x"), adjunto("cli.json", "application/json",
                                             dte_json(C_CLI, "DTE-03-M001P001-000000000000008"))}));
            // The trash also holds a valid invoice, so reading this folder would show in the log
            // and as a document too many.
            dovecot->carpeta("Papelera");
            poner("Papelera",
                  mensaje(cabeceras("DTE borrado", de, "<tr@p>"),
                          {texto("x"), adjunto("tr.json", "application/json", dte_json(C_TRASH))}));
        });
    }
    static void TearDownTestSuite() {
        delete http;
        delete dovecot;
    }
    void SetUp() override {
        // This comes first because the lines below use dovecot, which is null if the suite's start
        // did not get as far as creating it.
        VELARIX_EXIGIR_ARRANQUE(arranque);
        estado_limpio();
        // conectar_imap is called after SetUp, so the test server's own certificate authority is
        // known by the time a connection is made.
        setenv("VELARIX_CA_FILE", dovecot->ca().c_str(), 1);
        setenv("VELARIX_ENLACES_LOCALES", "1", 1);
    }
    // Environment variables belong to the whole process and would otherwise reach the tests that
    // run later in it.
    void TearDown() override {
        unsetenv("VELARIX_CA_FILE");
        unsetenv("VELARIX_ENLACES_LOCALES");
    }
    long long recorrer(bool todas, bool solo_dte = true, Fecha desde = hoy(), Fecha hasta = hoy()) {
        // Each call opens a connection of its own, which c keeps alive until the walk has
        // returned.
        auto c = conectar_imap(USUARIO, CLAVE, "127.0.0.1", std::to_string(dovecot->puerto()));
        // The label is passed with two blanks before and one after, and the closing line shows
        // them: three blanks after "Cuenta" and two before the dash.
        return _recorrer_buzon(*c, "  " + _mayus(USUARIO) + " ", desde, hasta, solo_dte, todas,
                               false);
    }
    static std::string _mayus(std::string s) {
        // The cast is needed because toupper is undefined for negative values, which a plain char
        // can hold for bytes above 127.
        for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return s;
    }
    static prueba::ArranqueSuite arranque;
};
prueba::ArranqueSuite Recorrido::arranque;

DovecotPrueba* Recorrido::dovecot = nullptr;
ServidorHttp* Recorrido::http = nullptr;

TEST_F(Recorrido, BuzonCompleto) {
    const long long nuevos = recorrer(true);
    const auto l = lineas_log();
    // The two folders are INBOX and Clientes; the trash is already left out of this number.
    EXPECT_EQ(l[2], "Revisando 2 carpeta(s)...") << l[2];
    EXPECT_TRUE(tiene(l, "📁 INBOX"));
    EXPECT_TRUE(tiene(l, "📁 Clientes"));
    EXPECT_FALSE(tiene(l, "📁 Papelera"));
    // All the messages of INBOX are counted, the account's own included, although that one gets no
    // "📧" line later.
    EXPECT_TRUE(tiene(l, "  12 correo(s) en el período"));
    EXPECT_EQ(bloque(l, "Factura con PDF"),
              (std::vector<std::string>{"  ✓ JSON nuevo: f.json",
                                        "  ✓ PDF vinculado por correo: factura.pdf"}));
    EXPECT_EQ(bloque(l, "Reenvio DTE"), (std::vector<std::string>{"  ✓ JSON nuevo: adj.json"}));
    EXPECT_EQ(bloque(l, "Lote DTE"),
              (std::vector<std::string>{
                  "   📦 lote.zip: 2 archivo(s) extraidos de la carpeta comprimida",
                  "  ✓ JSON nuevo: z.json", "  ✓ PDF vinculado por correo: z.pdf"}));
    EXPECT_EQ(bloque(l, "Factura electrónica: notificación"),
              (std::vector<std::string>{
                  "  🔗 Enlace a JSON detectado en el correo, intentando descarga directa...",
                  "    ✓ JSON descargado por enlace: " + C_ENL + ".json",
                  "  ✓ JSON nuevo: " + C_ENL + ".json"}));
    EXPECT_EQ(bloque(l, "Su documento"),
              (std::vector<std::string>{"  ✓ PDF DTE (correo sin JSON): " + C_SOLO + ".pdf"}));
    EXPECT_TRUE(tiene(l, "  ↷ enviado por el contribuyente — omitido"));
    EXPECT_FALSE(tiene(l, "📧 Factura propia"));
    // A sender whose address only contains the account's is not the account.
    EXPECT_EQ(bloque(l, "Factura de un colega"), std::vector<std::string>{});
    EXPECT_EQ(bloque(l, "Almuerzo"), std::vector<std::string>{});
    // bloque sees the first of the two equal subjects; the second mail's notice is therefore
    // sought in the whole log on the line after next.
    auto rep = bloque(l, "Factura repetida");
    EXPECT_EQ(rep, (std::vector<std::string>{"  ✓ JSON nuevo: dup.json"}));
    EXPECT_TRUE(tiene(l, "  ⏭ JSON duplicado (DTE ya cargado): dup.json"));
    // Dovecot hands out a folder's new mails in no fixed order: the notice of annulment either
    // removes at the end the document loaded before it, or comes first and keeps it out.
    EXPECT_NE(tiene(l, "  🗑 1 DTE(s) eliminados por invalidación"),
              tiene(l, "  🚫 JSON omitido — DTE ya fue invalidado: anu.json"));
    // The seven are C_PDF, C_ADJ, C_ZIP, C_ENL, C_DUP, C_SOLO and C_CLI. The annulled document is
    // not among them, whether it was loaded and removed or never loaded, so the total does not
    // depend on the order of the mails.
    EXPECT_EQ(l.back(), "✅ Cuenta   " + _mayus(USUARIO) + "  — 7 documentos nuevos");
    EXPECT_EQ(nuevos, 7);

    std::map<std::string, ordered_json> por_numero;
    // Documents are looked up by number because their positions follow the order in which the
    // server hands out the mails.
    for (const auto& d : documentos()) por_numero[d.value("numDTE", "")] = d;
    EXPECT_EQ(por_numero.size(), 7u);
    for (const auto& c : {C_PDF, C_ADJ, C_ZIP, C_ENL, C_DUP, C_SOLO, C_CLI})
        EXPECT_TRUE(por_numero.count(c)) << c;
    EXPECT_FALSE(por_numero.count(C_ANU));
    EXPECT_EQ(por_numero[C_PDF]["pdfFile"], "factura.pdf");
    EXPECT_EQ(por_numero[C_ZIP]["pdfFile"], "z.pdf");
    EXPECT_EQ(por_numero[C_SOLO]["tipoDte"], "14");
    EXPECT_EQ(por_numero[C_SOLO]["tieneJSON"], false);
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        EXPECT_EQ(STATE.descarga_total, 1);  // the last folder with mail held one message
        EXPECT_EQ(STATE.descarga_msg, "Clientes — 1/1");
    }
}

TEST_F(Recorrido, SoloBandejaYVentanaVacia) {
    // The messages were delivered when the suite started, so a window that opens five days ahead
    // finds none. Going through sys_days carries the sum over the end of a month, which a year,
    // month and day cannot do by themselves.
    recorrer(false, true, Fecha{sys_days(hoy()) + days(5)}, Fecha{sys_days(hoy()) + days(6)});
    const auto l = lineas_log();
    EXPECT_TRUE(tiene(l, "Revisando 1 carpeta(s)..."));
    // The folder a walk of every folder would read is named; the trash is not.
    EXPECT_TRUE(tiene(l,
                      "ⓘ Sin «Todas las carpetas» no se revisaron 1 carpeta(s) del buzón: "
                      "Clientes"));
    EXPECT_FALSE(tiene(l, "📁 Clientes"));
    EXPECT_TRUE(tiene(l, "  Sin correos en el período."));
    EXPECT_EQ(l.back(), "✅ Cuenta   " + _mayus(USUARIO) + "  — 0 documentos nuevos");
}

TEST_F(Recorrido, DetenerAntesDelPrimerCorreo) {
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        // Set after SetUp has reset STATE and before the walk begins. The walk then opens no
        // folder, but still has to return 0 and write its closing line.
        STATE.stop_flag = true;
    }
    EXPECT_EQ(recorrer(true), 0);
    const auto l = lineas_log();
    EXPECT_FALSE(tiene(l, "📁 INBOX"));
    EXPECT_EQ(l.back(), "✅ Cuenta   " + _mayus(USUARIO) + "  — 0 documentos nuevos");
}

// A connection that answers no batch (as Microsoft's): each message is judged by the same rule
// once it is fetched whole, and one left out still gets its line.
class SinLotes : public ConexionCorreo {
  public:
    // The wrapped connection is held by reference and not owned, so it must outlive the wrapper.
    // The calls for batches and for fetches sent ahead are not overridden, which leaves them to
    // the base class instead of the wrapped connection; that is what makes this a connection
    // without batches.
    explicit SinLotes(ConexionCorreo& c) : c_(c) {}
    RespuestaCorreo list() override { return c_.list(); }
    RespuestaCorreo select(const std::string& carpeta, bool readonly) override {
        return c_.select(carpeta, readonly);
    }
    RespuestaCorreo search(const std::optional<std::string>& cs, const std::string& q) override {
        return c_.search(cs, q);
    }
    RespuestaCorreo fetch(const std::string& num, const std::string& q) override {
        return c_.fetch(num, q);
    }
    RespuestaCorreo close() override { return c_.close(); }
    RespuestaCorreo logout() override { return c_.logout(); }

  private:
    ConexionCorreo& c_;
};

TEST(RecorridoFechas, CadaCorreoEnUnSoloMesConLotesOSinEllos) {
    estado_limpio();
    DovecotPrueba d(USUARIO, CLAVE);
    setenv("VELARIX_CA_FILE", d.ca().c_str(), 1);
    const std::string de = "From: Proveedor <ventas@proveedor.test>\r\n";
    // Written on 28 November but delivered on 2 December. The month is decided by the delivery, so
    // this mail belongs to December in spite of its Date header.
    d.agregar("INBOX",
              de + "Subject: llego tarde\r\nDate: Fri, 28 Nov 2025 10:00:00 -0600\r\n\r\nx\r\n",
              "2025-12-02 15:00:00 UTC");
    // Delivered at 01:30 UTC on 1 December, which is 19:30 on 30 November in El Salvador, six
    // hours behind. Judged by the UTC day it would fall in December and be missing from November.
    d.agregar("INBOX",
              de + "Subject: ultima tarde\r\nDate: Sun, 30 Nov 2025 19:30:00 -0600\r\n\r\nx\r\n",
              "2025-12-01 01:30:00 UTC");
    // Each mail appears in both months, once as read and once as left out with its date, so a mail
    // lost or read twice would show.
    const struct {
        Fecha desde, hasta;
        std::vector<std::string> lineas;
    } meses[] = {
        {2025y / 11 / 1,
         2025y / 11 / 30,
         {"📧 ultima tarde", "  ↷ llego tarde — del 02/12/2025, fuera del período: omitido"}},
        {2025y / 12 / 1,
         2025y / 12 / 31,
         {"📧 llego tarde", "  ↷ ultima tarde — del 30/11/2025, fuera del período: omitido"}},
    };
    for (bool lotes : {true, false})
        for (const auto& m : meses) {
            estado_limpio();
            auto c = conectar_imap(USUARIO, CLAVE, "127.0.0.1", std::to_string(d.puerto()));
            SinLotes sin(*c);
            _recorrer_buzon(lotes ? *c : sin, USUARIO, m.desde, m.hasta, false, false, false);
            std::vector<std::string> vistas, cuenta;
            for (const auto& l : lineas_log()) {
                if (l.rfind("📧 ", 0) == 0 || l.rfind("  ↷ ", 0) == 0) vistas.push_back(l);
                if (l.find("correo(s) en el período") != std::string::npos) cuenta.push_back(l);
            }
            // Both sides are sorted because the check is about which lines appear, not about the
            // order in which the server numbers the two mails.
            std::sort(vistas.begin(), vistas.end());
            auto esperadas = m.lineas;
            std::sort(esperadas.begin(), esperadas.end());
            EXPECT_EQ(vistas, esperadas) << lotes;
            // Peeked in a batch, the count is of the messages kept; without, of those found.
            EXPECT_EQ(cuenta, std::vector<std::string>{std::string("  ") + (lotes ? "1" : "2") +
                                                       " correo(s) en el período"})
                << lotes;
        }
    unsetenv("VELARIX_CA_FILE");
}

// A connection that records the walk's full fetches and those it sent ahead.
class Registro : public SinLotes {
  public:
    // The base class keeps its reference private, so this class stores its own to the same
    // connection.
    explicit Registro(ConexionCorreo& c) : SinLotes(c), c_(c) {}
    std::map<std::string, ItemCorreo> fetch_varios(const std::vector<std::string>& nums,
                                                   const std::string& q) override {
        // Batches are passed on again, unlike in SinLotes, since the walk takes the message sizes
        // from them.
        return c_.fetch_varios(nums, q);
    }
    void adelantar_fetch(const std::string& num, const std::string& q) override {
        adelantados.push_back(num);
        en_vuelo.insert(num);
        // The peak is taken after the insertion, so the message just sent ahead counts: sent while
        // two others wait, it makes three.
        max_en_vuelo = std::max(max_en_vuelo, en_vuelo.size());
        c_.adelantar_fetch(num, q);
    }
    RespuestaCorreo fetch(const std::string& num, const std::string& q) override {
        // The walk also fetches headers or dates alone; a query that names RFC822 is taken as a
        // fetch of the whole message.
        if (q.find("RFC822") != std::string::npos) {
            enteros.push_back(num);
            // erase returns how many elements it removed, so zero means that this message was
            // fetched without having been sent ahead.
            if (!en_vuelo.erase(num)) sin_adelantar.push_back(num);
        }
        return c_.fetch(num, q);
    }

    std::vector<std::string> adelantados, enteros, sin_adelantar;
    std::set<std::string> en_vuelo;
    size_t max_en_vuelo = 0;

  private:
    ConexionCorreo& c_;
};

// Over Dovecot, with the sizes its dates batch gives: the messages are fetched whole in the
// search's order, each one sent ahead, several in flight while one is handled, never more than
// the connection keeps; the account's own mail is neither fetched nor sent ahead.
TEST(RecorridoAdelanto, VariosFetchsEnVueloEnElOrdenDeLaBusqueda) {
    estado_limpio();
    DovecotPrueba d(USUARIO, CLAVE);
    setenv("VELARIX_CA_FILE", d.ca().c_str(), 1);
    for (int n = 1; n <= 20; ++n) {
        const std::string de =
            n == 7 ? "Yo <" + USUARIO + ">" : "Proveedor <ventas@proveedor.test>";
        // The bodies grow from 100 to 2,000 characters, so the messages differ in size.
        d.agregar("INBOX", "From: " + de + "\r\nSubject: Aviso " + std::to_string(n) +
                               "\r\nMessage-ID: <" + std::to_string(n) + "@p>\r\n\r\n" +
                               std::string(static_cast<size_t>(n) * 100, 'x') + "\r\n");
    }
    auto c = conectar_imap(USUARIO, CLAVE, "127.0.0.1", std::to_string(d.puerto()));
    Registro r(*c);
    _recorrer_buzon(r, USUARIO, hoy(), hoy(), false, false, false);
    std::vector<std::string> avisos;
    for (const auto& l : lineas_log())
        if (l.rfind("📧 Aviso ", 0) == 0) avisos.push_back(l.substr(std::string("📧 ").size()));
    EXPECT_EQ(avisos.size(), 19u);
    EXPECT_FALSE(tiene(avisos, "Aviso 7"));
    // An assertion that ends the test, as the comparisons of order below mean little if messages
    // are missing.
    ASSERT_EQ(r.enteros.size(), 19u);
    // The numbers are compared as integers because as text "10" would come before "9".
    for (size_t i = 1; i < r.enteros.size(); ++i)
        EXPECT_LT(std::stoi(r.enteros[i - 1]), std::stoi(r.enteros[i])) << i;
    EXPECT_EQ(r.sin_adelantar, std::vector<std::string>{});
    // Equal lists mean the same messages in the same order: none was sent ahead twice, and none
    // was sent ahead and then left unread.
    EXPECT_EQ(r.adelantados, r.enteros);
    EXPECT_GT(r.max_en_vuelo, 2u);
    EXPECT_LE(r.max_en_vuelo, FETCHS_ADELANTADOS);
    EXPECT_TRUE(lineas_log().back().rfind("✅ Cuenta", 0) == 0) << lineas_log().back();
    unsetenv("VELARIX_CA_FILE");
}

// A connection whose folder list is the given one, as servers that do not show every folder
// answer it.
class ListaFija : public SinLotes {
  public:
    // The list is fixed at construction and handed out as it is, while the other overridden calls
    // still reach the real server. The walk can thus be told of fewer folders than the server has
    // and still open the ones named.
    ListaFija(ConexionCorreo& c, std::vector<ItemCorreo> lista) : SinLotes(c), lista_(lista) {}
    RespuestaCorreo list() override { return {"OK", lista_}; }

  private:
    std::vector<ItemCorreo> lista_;
};

// A folder list that does not name INBOX (Cyrus answers some logins with none at all): the walk
// reads what it knows of and the log says so, naming it; a list with INBOX, or the Graph
// adapter's empty one (its search covers every folder), says nothing.
TEST(RecorridoCarpetas, ListaSinInboxLoDiceYNombraLoRevisado) {
    DovecotPrueba d(USUARIO, CLAVE);
    setenv("VELARIX_CA_FILE", d.ca().c_str(), 1);
    d.carpeta("Clientes");
    // The part of the warning that follows the number of listed folders, which is 0 in the first
    // row and 1 in the second.
    const std::string aviso = "carpeta(s) listadas): puede haber carpetas sin revisar";
    const struct {
        // No value and an empty vector are different cases: the first uses the server's true list,
        // the second acts as a server that lists nothing.
        std::optional<std::vector<ItemCorreo>> lista;  // none: the server's own
        std::vector<std::string> lineas;
    } casos[] = {
        {std::vector<ItemCorreo>{},
         {"⚠ La lista de carpetas del servidor no nombra INBOX (0 " + aviso,
          "  Se revisan solo: INBOX"}},
        {std::vector<ItemCorreo>{{"(\\HasNoChildren) \".\" Clientes", std::nullopt}},
         {"⚠ La lista de carpetas del servidor no nombra INBOX (1 " + aviso,
          "  Se revisan solo: INBOX, Clientes"}},
        {std::vector<ItemCorreo>{{"(\\HasNoChildren) \".\" \"INBOX\"", std::nullopt},
                                 {"(\\HasNoChildren) \".\" Clientes", std::nullopt}},
         {}},
        {std::nullopt, {}},
    };
    for (const auto& caso : casos) {
        estado_limpio();
        auto c = conectar_imap(USUARIO, CLAVE, "127.0.0.1", std::to_string(d.puerto()));
        // Built in each round, even when the row uses the server's own list; value_or then gives
        // it an empty one that is not used.
        ListaFija fija(*c, caso.lista.value_or(std::vector<ItemCorreo>{}));
        _recorrer_buzon(caso.lista ? static_cast<ConexionCorreo&>(fija) : *c, USUARIO, hoy(), hoy(),
                        false, true, false);
        std::vector<std::string> avisos;
        const auto l = lineas_log();
        // The warning is collected with the line right after it, which names the folders that are
        // read. A row without a warning must collect nothing.
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i].find("no nombra INBOX") != std::string::npos) {
                avisos.push_back(l[i]);
                if (i + 1 < l.size()) avisos.push_back(l[i + 1]);
            }
        EXPECT_EQ(avisos, caso.lineas) << caso.lineas.size();
        // The walk still reads what it was told of.
        EXPECT_EQ(tiene(l, "📁 Clientes"), !caso.lista || !caso.lista->empty());
    }
    // The reset drops the lines of the last round, so the empty log expected below speaks of the
    // Graph case alone.
    estado_limpio();
    // The function passed in answers each request with an empty object, so this case needs no
    // server.
    GraphIMAP g(USUARIO, "tok", hoy(), hoy(), true, false,
                [](const std::string&, const std::string&) { return ordered_json::object(); });
    EXPECT_EQ(_elegir_carpetas(g, true, false), std::vector<std::string>{"INBOX"});
    EXPECT_EQ(lineas_log(), std::vector<std::string>{});
    unsetenv("VELARIX_CA_FILE");
}

// A connection over which another client expunges messages during the walk: one after the
// search, before any of its dates were read, the others once the walk knows their subjects.
class BorraEntretanto : public SinLotes {
  public:
    // Both the connection and the server are references that must outlive the object. The messages
    // to expunge are given by Message-ID, not by their number in the folder.
    BorraEntretanto(ConexionCorreo& c, DovecotPrueba& d, std::string antes,
                    std::vector<std::string> despues)
        : SinLotes(c), c_(c), d_(d), antes_(std::move(antes)), despues_(std::move(despues)) {}
    RespuestaCorreo search(const std::optional<std::string>& cs, const std::string& q) override {
        // The search is answered first and the message expunged afterwards, so the walk is left
        // holding the number of a message that is already gone.
        RespuestaCorreo r = c_.search(cs, q);
        d_.borrar(USUARIO, "INBOX", antes_);
        return r;
    }
    std::map<std::string, ItemCorreo> fetch_varios(const std::vector<std::string>& nums,
                                                   const std::string& q) override {
        // The batch is answered before the deletions, so the walk knows subject and date of these
        // messages when their whole fetch fails. Clearing the list makes the deletions happen in
        // the first batch only.
        auto r = c_.fetch_varios(nums, q);
        for (const auto& id : despues_) d_.borrar(USUARIO, "INBOX", id);
        despues_.clear();
        return r;
    }
    void adelantar_fetch(const std::string& num, const std::string& q) override {
        // Passed on to the real connection, so a fetch sent ahead also meets the expunged
        // messages.
        c_.adelantar_fetch(num, q);
    }

  private:
    ConexionCorreo& c_;
    DovecotPrueba& d_;
    std::string antes_;
    std::vector<std::string> despues_;
};

// A mail expunged by another client while the walk runs is named once, by its subject and date
// when the walk had read them, else by its number, as deleted meanwhile; the others are read.
TEST(RecorridoBorrados, CorreoBorradoEntretantoSeNombraUnaVez) {
    estado_limpio();
    DovecotPrueba d(USUARIO, CLAVE);
    setenv("VELARIX_CA_FILE", d.ca().c_str(), 1);
    for (int n = 1; n <= 5; ++n)
        d.agregar("INBOX",
                  "From: Proveedor <ventas@proveedor.test>\r\nSubject: Aviso " + std::to_string(n) +
                      "\r\nDate: Mon, 15 Dec 2025 10:00:00 -0600\r\n" + "Message-ID: <" +
                      std::to_string(n) + "@p>\r\n\r\nx\r\n",
                  "2025-12-15 16:00:00 UTC");
    auto c = conectar_imap(USUARIO, CLAVE, "127.0.0.1", std::to_string(d.puerto()));
    // Message 2 goes right after the search, 3 and 5 after the first batch; 1 and 4 stay and must
    // be read.
    BorraEntretanto b(*c, d, "<2@p>", {"<3@p>", "<5@p>"});
    _recorrer_buzon(b, USUARIO, 2025y / 12 / 1, 2025y / 12 / 31, false, false, false);
    std::vector<std::string> avisos, vistos;
    for (const auto& l : lineas_log()) {
        if (l.find("⚠") != std::string::npos) avisos.push_back(l);
        if (l.rfind("📧 ", 0) == 0) vistos.push_back(l);
    }
    const std::string borrado = "  ⚠ Correo borrado del buzón durante la descarga, no se leyó: ";
    // The sort goes by bytes, which puts "n.º 2" before the lines with «: n is 6E, while « begins
    // with C2 in UTF-8.
    std::sort(avisos.begin(), avisos.end());
    EXPECT_EQ(avisos, (std::vector<std::string>{borrado + "n.º 2 en INBOX",
                                                borrado + "«Aviso 3» del 15/12/2025 en INBOX",
                                                borrado + "«Aviso 5» del 15/12/2025 en INBOX"}));
    std::sort(vistos.begin(), vistos.end());
    EXPECT_EQ(vistos, (std::vector<std::string>{"📧 Aviso 1", "📧 Aviso 4"}));
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        EXPECT_EQ(STATE.descarga_correos_error, 3);  // the page says the log names them
    }
    EXPECT_TRUE(lineas_log().back().rfind("✅ Cuenta", 0) == 0) << lineas_log().back();

    // A refusal that does not say the message is gone is an error, still naming the mail.
    class Rechaza : public SinLotes {
      public:
        // Refuses one message without deleting anything, to set a refusal apart from a deletion.
        explicit Rechaza(ConexionCorreo& c) : SinLotes(c), c_(c) {}
        std::map<std::string, ItemCorreo> fetch_varios(const std::vector<std::string>& nums,
                                                       const std::string& q) override {
            return c_.fetch_varios(nums, q);
        }
        RespuestaCorreo fetch(const std::string& num, const std::string& q) override {
            // After the first walk the mailbox holds Aviso 1 and Aviso 4, and number 1 is still
            // Aviso 1. Its dates and subject come through the batch as usual; the whole fetch
            // alone is refused, so the log can still name the mail.
            if (num == "1" && q.find("RFC822") != std::string::npos)
                return {"NO", {{"[SERVERBUG] fallo interno", std::nullopt}}};
            return c_.fetch(num, q);
        }

      private:
        ConexionCorreo& c_;
    };
    // The lines and the error count of the first walk are dropped, and the second walk gets a
    // connection of its own.
    estado_limpio();
    auto c2 = conectar_imap(USUARIO, CLAVE, "127.0.0.1", std::to_string(d.puerto()));
    Rechaza rechaza(*c2);
    _recorrer_buzon(rechaza, USUARIO, 2025y / 12 / 1, 2025y / 12 / 31, false, false, false);
    EXPECT_TRUE(tiene(lineas_log(),
                      "  ⚠ Error: el servidor no entregó el correo «Aviso 1» del "
                      "15/12/2025 en INBOX ([SERVERBUG] fallo interno)"));
    // The refusal concerns one mail, and the walk has to go on to the next.
    EXPECT_TRUE(tiene(lineas_log(), "📧 Aviso 4"));
    unsetenv("VELARIX_CA_FILE");
}

// A folder whose name is not ASCII travels in IMAP's modified UTF-7: the log shows it decoded,
// the server still gets it encoded, so its mail is read.
TEST(RecorridoCarpetas, NombreDeCarpetaSeMuestraDecodificado) {
    estado_limpio();
    DovecotPrueba d(USUARIO, CLAVE);
    setenv("VELARIX_CA_FILE", d.ca().c_str(), 1);
    // &APM- is ó: its UTF-16 bytes 00 F3 make the base64 digits A, P and M, set between & and a
    // hyphen.
    const std::string carpeta = "Facturas electr&APM-nicas";
    d.carpeta(carpeta);
    d.agregar(carpeta,
              mensaje(cabeceras("DTE de abril", "Proveedor <ventas@proveedor.com.sv>", "<f@p>"),
                      {texto("x"), adjunto("f.json", "application/json", dte_json(C_CLI))}));
    auto c = conectar_imap(USUARIO, CLAVE, "127.0.0.1", std::to_string(d.puerto()));
    _recorrer_buzon(*c, USUARIO, hoy(), hoy(), true, true, false);
    const auto l = lineas_log();
    EXPECT_TRUE(tiene(l, "📁 Facturas electrónicas"));
    EXPECT_FALSE(tiene(l, "📁 " + carpeta));
    EXPECT_EQ(bloque(l, "DTE de abril"), std::vector<std::string>{"  ✓ JSON nuevo: f.json"});
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        // The progress text shown on the page uses the decoded name as well.
        EXPECT_EQ(STATE.descarga_msg, "Facturas electrónicas — 1/1");
    }
    unsetenv("VELARIX_CA_FILE");
}

// Hostile mails over Dovecot, each beside the next one: an attachment that lists one deflate
// stream ten times, entries that overlap or lie about their size, a PDF whose page inflates
// far past the raw reader's caps, a scan whose JPEG repeats its scans, a mail of thousands of
// parts and one nested thousands deep. Each is refused and named in the log, the mails with
// too many parts count as mails that could not be read, and the download goes on.
TEST(RecorridoHostil, CadaCorreoDentroDeSusTopes) {
    estado_limpio();
    DovecotPrueba d(USUARIO, CLAVE);
    setenv("VELARIX_CA_FILE", d.ca().c_str(), 1);
    const std::string de = "Proveedor <ventas@proveedor.com.sv>";
    // Numbers the Message-IDs from h1 on, so that no two of these mails share one and pass for the
    // same mail.
    int n = 0;
    auto poner = [&](const std::string& asunto, const std::vector<Parte>& partes) {
        d.agregar("INBOX",
                  mensaje(cabeceras(asunto, de, "<h" + std::to_string(++n) + "@p>"), partes));
    };
    // One deflate stream of 1 MiB listed ten times by the directory.
    const std::string mib(1 << 20, 'A');
    const std::string flujo = desinflado(mib);
    // The fields after the name are the ZIP method (8 for deflate, 0 for stored), the checksum,
    // the compressed size, the declared size and the offset of the local header.
    EntradaAMano r{"a.pdf", 8, crc(mib), flujo.size(), mib.size(), 0};
    std::vector<EntradaAMano> diez;
    // The ten entries differ in name but keep the offset 0, so they all point to the one stream
    // written below. Unpacked one by one they would give 10 MiB from 1 MiB of data.
    for (int k = 0; k < 10; ++k) {
        diez.push_back(r);
        diez.back().nombre = "a" + std::to_string(k) + ".pdf";
    }
    // The local header was made from r and says a.pdf, so the first entry takes that name again to
    // agree with it.
    diez[0].nombre = "a.pdf";
    poner("DTE lote repetido",
          {texto("x"), adjunto("repetido.zip", "application/zip",
                               con_directorio(cabecera_local(r) + flujo, diez))});
    // An entry whose data holds another whole; a member that declares 1,000 bytes of 20 MiB.
    const std::string interno = dte_json("11111111-AAAA-4BBB-8CCC-0000000000A1");
    EntradaAMano b{"b.json", 0, crc(interno), interno.size(), interno.size(), 0};
    // A complete entry b, header and data, becomes the stored content of entry a.
    const std::string dentro = cabecera_local(b) + interno;
    EntradaAMano a{"a.json", 0, crc(dentro), dentro.size(), dentro.size(), 0};
    // The offset is the length of a's header, so b begins at the first byte of a's data and both
    // entries claim the same bytes. Each is refused, not just the second.
    b.local = cabecera_local(a).size();
    const std::string veinte(20u << 20, 'B');
    const std::string veinte_z = desinflado(veinte);
    // The checksum and compressed size are true, but the entry declares 1,000 bytes for a stream
    // that yields 20 MiB.
    EntradaAMano m{"m.pdf", 8, crc(veinte), veinte_z.size(), 1000, 0};
    poner("DTE lote solapado", {texto("x"),
                                adjunto("solapado.zip", "application/zip",
                                        con_directorio(cabecera_local(a) + dentro, {a, b})),
                                adjunto("miente.zip", "application/zip",
                                        con_directorio(cabecera_local(m) + veinte_z, {m}))});
    // A stream of 40 MiB, over the 32 MiB named in the log line expected below.
    poner("DTE pdf inflado",
          {texto("x"), adjunto("factura.pdf", "application/pdf",
                               pdf_inflado(40u << 20, "DTE-03-M001P001-000000000000009"))});
    // Forty scans against the 32 that the expected line gives as the limit.
    poner("DTE pdf escaneado", {texto("x"), adjunto("escaneo.pdf", "application/pdf",
                                                    pdf_con_jpeg(jpeg_de_escaneos(40)))});
    // A few hundred bytes whose trailer declares millions of objects: the extractor's opening
    // alone costs seconds and hundreds of megabytes.
    poner("DTE pdf costoso", {texto("x"), adjunto("costoso.pdf", "application/pdf",
                                                  prueba::pdf_de_tamano_declarado(8'102'043))});
    std::vector<Parte> muchas;
    for (int k = 0; k < 1500; ++k) muchas.push_back(texto("p"));
    poner("DTE muchas partes", muchas);
    std::string hondo = "x\r\n";
    // Built from the inside out: round k wraps what exists between delimiters n(k) and declares
    // n(k+1) for the level within. The last round is k = 0, so the mail itself has to declare n0,
    // and 2,000 multiparts lie inside one another.
    for (int k = 1999; k >= 0; --k)
        hondo = "--n" + std::to_string(k) + "\r\nContent-Type: multipart/mixed; boundary=n" +
                std::to_string(k + 1) + "\r\n\r\n" + hondo + "\r\n--n" + std::to_string(k) +
                "--\r\n";
    // Written without mensaje() because the root has to declare the boundary n0 that the loop
    // ended with.
    d.agregar("INBOX", "MIME-Version: 1.0\r\n" + cabeceras("DTE anidado", de, "<hondo@p>") +
                           "Content-Type: multipart/mixed; boundary=n0\r\n\r\n" + hondo);
    // An ordinary mail among the others: its document shows that the refusals did not stop the
    // walk.
    poner("DTE normal", {texto("x"), adjunto("n.json", "application/json",
                                             dte_json("11111111-AAAA-4BBB-8CCC-0000000000A2"))});

    auto c = conectar_imap(USUARIO, CLAVE, "127.0.0.1", std::to_string(d.puerto()));
    const long long nuevos = _recorrer_buzon(*c, USUARIO, hoy(), hoy(), true, false, false);
    const auto l = lineas_log();
    EXPECT_EQ(
        bloque(l, "DTE lote repetido"),
        (std::vector<std::string>{
            "   ⚠ repetido.zip: la carpeta comprimida esta danada o protegida con contrasena"}));
    EXPECT_EQ(bloque(l, "DTE lote solapado"),
              (std::vector<std::string>{std::string("   ⚠ solapado.zip › a.json: ") + ZIP_SOLAPADA,
                                        std::string("   ⚠ solapado.zip › b.json: ") + ZIP_SOLAPADA,
                                        std::string("   ⚠ miente.zip › m.pdf: ") + ZIP_MIENTE}));
    EXPECT_EQ(bloque(l, "DTE pdf inflado"),
              (std::vector<std::string>{
                  "  ⚠ factura.pdf: un flujo se descomprime a más de 32 MiB, no se leyó",
                  "  ⏭ PDF ignorado (no parece DTE y correo sin JSONs): factura.pdf"}));
    EXPECT_EQ(bloque(l, "DTE pdf escaneado"),
              (std::vector<std::string>{
                  "  ⚠ escaneo.pdf: trae una imagen JPEG de más de 32 pasadas, no se leyó",
                  "  ⏭ PDF ignorado (no parece DTE y correo sin JSONs): escaneo.pdf"}));
    const auto costoso = bloque(l, "DTE pdf costoso");
    // The test must stop here if a line is missing, as the next checks index both.
    ASSERT_EQ(costoso.size(), 2u);
    // Only the beginning and the end of this line are compared; the limit named between them is
    // left open.
    EXPECT_EQ(costoso[0].rfind("  ⚠ costoso.pdf: su lectura pasó de ", 0), 0u) << costoso[0];
    EXPECT_TRUE(costoso[0].ends_with(", no se leyó")) << costoso[0];
    EXPECT_EQ(costoso[1], "  ⏭ PDF ignorado (no parece DTE y correo sin JSONs): costoso.pdf");
    for (const char* asunto : {"DTE muchas partes", "DTE anidado"})
        EXPECT_EQ(
            bloque(l, asunto),
            (std::vector<std::string>{"  ⚠ Error: el correo tiene más de 1000 partes: no se leyó"}))
            << asunto;
    EXPECT_EQ(bloque(l, "DTE normal"), (std::vector<std::string>{"  ✓ JSON nuevo: n.json"}));
    // The one new document is that of the ordinary mail; the JSON hidden in the overlapping
    // entries must not be loaded.
    EXPECT_EQ(nuevos, 1);
    {
        std::lock_guard<std::mutex> g(STATE_LOCK);
        // The mail of many parts and the nested one. A mail with an unreadable attachment is
        // itself read, so it counts in the next figure and not here.
        EXPECT_EQ(STATE.descarga_correos_error, 2);
        EXPECT_EQ(STATE.descarga_ilegibles, 7);  // the archive, three members, three PDFs
    }
    unsetenv("VELARIX_CA_FILE");
}

TEST(Fi, FechasImap) {
    // IMAP wants English month abbreviations whatever the language of the system; the day is
    // padded to two digits, so 5 becomes 05.
    EXPECT_EQ(fi(Fecha{year(2025), month(3), day(5)}), "05-Mar-2025");
    EXPECT_EQ(fi(Fecha{year(2024), month(12), day(31)}), "31-Dec-2024");
}

TEST(EsPropio, DireccionesEnteras) {
    // Case is ignored on both sides, and so are the blanks around the account's address.
    EXPECT_TRUE(_es_propio("Yo Mismo <Ana@X.sv>", " ana@x.SV "));
    EXPECT_FALSE(_es_propio("Mariana <mariana@x.sv>", "ana@x.sv"));
    // With several addresses in the header, one equal to the account is enough, wherever it
    // stands.
    EXPECT_TRUE(_es_propio("a@b.sv, Ana <ana@x.sv>", "ana@x.sv"));
    // An empty account matches nobody; otherwise a walk without a known address could skip mail
    // from others as its own.
    EXPECT_FALSE(_es_propio("Ana <ana@x.sv>", ""));
}

}  // namespace
}  // namespace velarix
