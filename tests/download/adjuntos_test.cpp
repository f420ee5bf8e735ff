/*
 * Runs the attachment and body steps over whole mails built in memory and compares the file names
 * taken, their order and the log lines written. The builders make the text of a mail, correo_de
 * parses it, and _paso_adjuntos fills the PDF and JSON lists of that CorreoEnCurso. Warnings and
 * the count of unreadable files go to the shared STATE instead. The fixture therefore empties
 * STATE before each test, and a test that checks a second mail's log by itself must empty it again
 * in between.
 */
#include "download/adjuntos.h"

#include <gtest/gtest.h>

#include "download/mime.h"
#include "download/zip_lectura.h"
#include "tests/download/correo_prueba.h"

namespace velarix {
namespace {

using namespace prueba;

// The index and the number matter only where a file has no name of its own, as they go into the
// fallback name; the other tests keep the defaults.
CorreoEnCurso correo_de(const std::string& m, long long i = 0, const std::string& num = "1") {
    CorreoEnCurso c;
    c.msg = _parsear_mensaje(m);
    c.i = i;
    c.num = num;
    return c;
}

// Drops the contents and keeps the order, so that a comparison also checks the sequence in which
// files were taken.
std::vector<std::string> nombres(const std::vector<std::pair<std::string, std::string>>& l) {
    std::vector<std::string> r;
    for (const auto& p : l) r.push_back(p.first);
    return r;
}

class Adjuntos : public ::testing::Test {
  protected:
    void SetUp() override { estado_limpio(); }
};

// With index 3 and number 1234 the nameless PDF must become adjunto_3_1234.pdf.
TEST_F(Adjuntos, PdfSinNombreRecibeElDeRespaldo) {
    Parte pdf{"Content-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n",
              b64_lineas("%PDF-1.4 x")};
    auto c = correo_de(mensaje(cabeceras("x"), {texto("hola"), pdf}), 3, "1234");
    _paso_adjuntos(c);
    ASSERT_EQ(c.adjuntos_pdf.size(), 1u);
    EXPECT_EQ(c.adjuntos_pdf[0].first, "adjunto_3_1234.pdf");
    // Searching backwards from position 0 can match only at the start, so this is a prefix check
    // on the data URL.
    EXPECT_EQ(c.adjuntos_pdf[0].second.rfind("data:application/pdf;base64,", 0), 0u);
}

// A PDF known by its type gains the missing extension, and characters such as : and ? become
// underscores in PDF names but stay in JSON names. A JSON part with no name, or named just
// ".json", is not taken. A name given only in Content-Disposition is enough, even as name= instead
// of filename=.
TEST_F(Adjuntos, NombresDeArchivo) {
    Parte sin_ext = adjunto("Factura 2024", "application/pdf", "%PDF a");
    Parte json_sin_nombre{"Content-Type: application/json\r\n\r\n", "{}"};
    // The builder adds the blank line that ends the headers, so the part's own headers must stop
    // after a single line break.
    json_sin_nombre.cabeceras = "Content-Type: application/json\r\n";
    Parte raro_pdf = adjunto("a:b?.pdf", "application/pdf", "%PDF b");
    Parte raro_json = adjunto("a:b?.json", "application/json", "{\"a\":1}");
    Parte solo_disp{
        "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; "
        "name=dte.json\r\n"
        "Content-Transfer-Encoding: base64\r\n",
        b64_lineas("{\"b\":2}")};
    Parte punto_json = adjunto(".json", "application/json", "{}");
    auto c = correo_de(mensaje(cabeceras("x"), {texto("t"), sin_ext, json_sin_nombre, raro_pdf,
                                                raro_json, solo_disp, punto_json}));
    _paso_adjuntos(c);
    EXPECT_EQ(nombres(c.adjuntos_pdf), (std::vector<std::string>{"Factura 2024.pdf", "a_b_.pdf"}));
    EXPECT_EQ(nombres(c.adjuntos_json), (std::vector<std::string>{"a:b?.json", "dte.json"}));
}

TEST_F(Adjuntos, CorreosAdjuntosEnSuLugarYHastaProfundidadCuatro) {
    // The inner mail needs a boundary of its own: it is embedded as plain text, and the outer
    // boundary inside it would end the outer parts early.
    const std::string interno =
        mensaje(cabeceras("reenvio"),
                {texto("y"), adjunto("dentro.json", "application/json", "{\"d\":1}")}, "f2");
    // Here the mail travels as a base64 file of a generic type with an .eml name, not as
    // message/rfc822, and must be opened all the same.
    Parte eml =
        adjunto("viejo.eml", "application/octet-stream",
                mensaje(cabeceras("eml"),
                        {texto("z"), adjunto("eml.pdf", "application/pdf", "%PDF e")}, "f3"));
    auto c = correo_de(mensaje(
        cabeceras("x"), {adjunto("antes.json", "application/json", "{}"), correo_adjunto(interno),
                         adjunto("despues.json", "application/json", "{}"), eml}));
    _paso_adjuntos(c);
    // Files of the embedded mail come between those before and after it, so mails are walked in
    // place and not left for the end.
    EXPECT_EQ(nombres(c.adjuntos_json),
              (std::vector<std::string>{"antes.json", "dentro.json", "despues.json"}));
    EXPECT_EQ(nombres(c.adjuntos_pdf), (std::vector<std::string>{"eml.pdf"}));

    // Five mails deep: the files of depths 1 to 4 are found, not those of the fifth.
    std::string m =
        mensaje(cabeceras("p5"), {texto("5"), adjunto("p5.json", "application/json", "{}")}, "b5");
    // Builds from the inside out: m starts as the fifth mail, and each turn wraps it in the next
    // one outwards, ending with p1. The root mail below adds depth 0, which puts p1 at depth 1 and
    // p5 at depth 5.
    for (int d = 4; d >= 1; --d)
        m = mensaje(cabeceras("p" + std::to_string(d)),
                    {adjunto("p" + std::to_string(d) + ".json", "application/json", "{}"),
                     correo_adjunto(m)},
                    "b" + std::to_string(d));
    auto h = correo_de(mensaje(cabeceras("raiz"), {texto("0"), correo_adjunto(m)}, "b0"));
    _paso_adjuntos(h);
    EXPECT_EQ(nombres(h.adjuntos_json),
              (std::vector<std::string>{"p1.json", "p2.json", "p3.json", "p4.json"}));
}

// An archive gives at most 200 files, the first ones in its order, so x200 to x249 are dropped.
// Folders are cut from the names, and the log line counts the files taken, not the 250 present.
TEST_F(Adjuntos, EntradasDeZip) {
    std::vector<EntradaPrueba> e;
    for (int k = 0; k < 250; ++k)
        e.push_back(
            {"docs/sub/x" + std::to_string(k) + ".json", "{\"k\":" + std::to_string(k) + "}"});
    auto c = correo_de(
        mensaje(cabeceras("x"), {texto("t"), adjunto("lote.zip", "application/zip", zip_de(e))}));
    _paso_adjuntos(c);
    ASSERT_EQ(c.adjuntos_json.size(), 200u);
    EXPECT_EQ(c.adjuntos_json[0].first, "x0.json");
    EXPECT_EQ(c.adjuntos_json[199].first, "x199.json");
    EXPECT_EQ(lineas_log().back(),
              "   📦 lote.zip: 200 archivo(s) extraidos de la carpeta comprimida");
}

// Folder entries, the __MACOSX companions, other file types and empty files are left out.
// "C:b:c?.pdf" first loses "C:", and then the remaining colon and question mark become
// underscores, which gives b_c_.pdf.
TEST_F(Adjuntos, ZipMezcladoOculosYCarpetas) {
    const std::string z = zip_de({{"carpeta/", ""},
                                  {"__MACOSX/._x.pdf", "basura"},
                                  {"a.json", "{\"a\":1}"},
                                  {"C:b:c?.pdf", "%PDF z"},
                                  {"notas.txt", "x"},
                                  {"vacio.json", ""},
                                  {"Factur\xA0.json", "{}"},
                                  {"ñandú.pdf", "%PDF n", true}});
    auto c = correo_de(mensaje(cabeceras("x"), {adjunto("m.zip", "application/zip", z)}));
    _paso_adjuntos(c);
    // CP437 0xA0 is á; the UTF-8 flag keeps ñandú; a leading drive goes.
    EXPECT_EQ(nombres(c.adjuntos_json), (std::vector<std::string>{"a.json", "Facturá.json"}));
    EXPECT_EQ(nombres(c.adjuntos_pdf), (std::vector<std::string>{"b_c_.pdf", "ñandú.pdf"}));
}

// The whole log is compared, so this also shows that an archive holding nothing of use is passed
// over without a line, while a file that is no archive gets a warning.
TEST_F(Adjuntos, ZipSoloXmlYZipFalso) {
    auto c = correo_de(
        mensaje(cabeceras("x"), {adjunto("x.zip", "application/zip", zip_de({{"a.xml", "<a/>"}})),
                                 adjunto("falso.zip", "application/zip", "solo texto")}));
    _paso_adjuntos(c);
    EXPECT_TRUE(c.adjuntos_json.empty());
    EXPECT_EQ(lineas_log(),
              (std::vector<std::string>{
                  "   ⚠ falso.zip: la carpeta comprimida esta danada o protegida con contrasena"}));
}

// Reads the count under STATE_LOCK because STATE is shared. The tests compare it with the number
// of files or archives named in warnings, which the log alone would not prove.
long long ilegibles() {
    std::lock_guard<std::mutex> g(STATE_LOCK);
    return STATE.descarga_ilegibles;
}

// Counting lote.zip as the first, b.zip and c.zip are the second and third archives and are
// opened; d.zip would be the fourth. It is named by its full path, folder included, and adds one
// to the unreadable count. The other four files are still taken.
TEST_F(Adjuntos, ZipDentroDeZipHastaTresNiveles) {
    const std::string d = zip_de({{"d.json", "{\"n\":4}"}});
    const std::string c = zip_de({{"c.json", "{\"n\":3}"}, {"sub/d.zip", d}});
    const std::string b = zip_de({{"b.pdf", "%PDF b"}, {"c.zip", c}});
    const std::string a = zip_de({{"a.json", "{\"n\":1}"}, {"b.zip", b}, {"z.json", "{}"}});
    auto m = correo_de(mensaje(cabeceras("x"), {adjunto("lote.zip", "application/zip", a)}));
    _paso_adjuntos(m);
    // Members in the order met, each inner archive at its place.
    EXPECT_EQ(nombres(m.adjuntos_json), (std::vector<std::string>{"a.json", "c.json", "z.json"}));
    EXPECT_EQ(nombres(m.adjuntos_pdf), (std::vector<std::string>{"b.pdf"}));
    EXPECT_EQ(lineas_log(),
              (std::vector<std::string>{
                  "   ⚠ lote.zip › b.zip › c.zip › sub/d.zip: carpeta comprimida a más de 3 "
                  "niveles de otras, no se abrió",
                  "   📦 lote.zip: 4 archivo(s) extraidos de la carpeta comprimida"}));
    EXPECT_EQ(ilegibles(), 1);
}

// Encryption hides the data but not the list of names, so cerrado.zip opens and each of its
// members is reported separately. An encrypted member that is itself an archive cannot be opened,
// so only its own name appears. The four warnings make the count of 4.
TEST_F(Adjuntos, ZipInternoDanadoOCifrado) {
    const std::string cifrado_dentro = zip_cifrado({{"s.json", "{}"}, {"s.pdf", "%PDF s"}});
    // Starts with the signature of a local header but has no directory, so looking at the first
    // bytes is not enough to accept it.
    const std::string a = zip_de({{"roto.zip", "PK\x03\x04 no es un zip"},
                                  {"cerrado.zip", cifrado_dentro},
                                  {"bien.json", "{}"}});
    const std::string cifrado_fuera = zip_cifrado({{"interno.zip", zip_de({{"x.json", "{}"}})}});
    auto m =
        correo_de(mensaje(cabeceras("x"), {adjunto("a.zip", "application/zip", a),
                                           adjunto("b.zip", "application/zip", cifrado_fuera)}));
    _paso_adjuntos(m);
    EXPECT_EQ(nombres(m.adjuntos_json), (std::vector<std::string>{"bien.json"}));
    EXPECT_EQ(
        lineas_log(),
        (std::vector<std::string>{
            "   ⚠ a.zip › roto.zip: la carpeta comprimida esta danada o protegida con "
            "contrasena",
            "   ⚠ a.zip › cerrado.zip › s.json: no se pudo leer (dañado o protegido con "
            "contraseña)",
            "   ⚠ a.zip › cerrado.zip › s.pdf: no se pudo leer (dañado o protegido con "
            "contraseña)",
            "   📦 a.zip: 1 archivo(s) extraidos de la carpeta comprimida",
            "   ⚠ b.zip › interno.zip: no se pudo leer (dañado o protegido con contraseña)"}));
    EXPECT_EQ(ilegibles(), 4);
}

// The limits belong to the attachment's whole tree, so nesting files does not win extra room.
TEST_F(Adjuntos, TopesDelZipParaTodoElArbol) {
    // 150 members outside and 100 inside: 200 in all are taken, as from one archive.
    std::vector<EntradaPrueba> dentro, fuera;
    for (int k = 0; k < 100; ++k) dentro.push_back({"d" + std::to_string(k) + ".json", "{}"});
    // The inner archive goes first, so its 100 members use half of the allowance and only f0 to
    // f99 fit after them.
    fuera.push_back({"interno.zip", zip_de(dentro)});
    for (int k = 0; k < 150; ++k) fuera.push_back({"f" + std::to_string(k) + ".json", "{}"});
    auto m =
        correo_de(mensaje(cabeceras("x"), {adjunto("lote.zip", "application/zip", zip_de(fuera))}));
    _paso_adjuntos(m);
    ASSERT_EQ(m.adjuntos_json.size(), 200u);
    EXPECT_EQ(m.adjuntos_json[99].first, "d99.json");
    EXPECT_EQ(m.adjuntos_json[100].first, "f0.json");
    EXPECT_EQ(m.adjuntos_json[199].first, "f99.json");
    // A member over the entry cap inside an inner archive is named, not taken.
    const std::string grande =
        zip_de({{"g.zip", zip_de({{"r.pdf", std::string(ZIP_MAX_ENTRADA + 1, '0')}})}});
    // The first mail's log lines and count must go, because the checks below compare the full log
    // and the exact count for the second mail.
    estado_limpio();
    auto g = correo_de(mensaje(cabeceras("x"), {adjunto("g.zip", "application/zip", grande)}));
    _paso_adjuntos(g);
    EXPECT_TRUE(g.adjuntos_pdf.empty());
    EXPECT_EQ(lineas_log(),
              (std::vector<std::string>{"   ⚠ g.zip › g.zip › r.pdf: pasa de 25 MiB, no se tomó"}));
    EXPECT_EQ(ilegibles(), 1);
}

// A run of one repeated byte deflates to a tiny fraction of its size, so both archives entries are
// small as stored and only the inflated size can tell them apart. Exactly ZIP_MAX_ENTRADA bytes
// are accepted; one more is not.
TEST_F(Adjuntos, TamanosDeEntradaPorLoQueInflan) {
    const std::string justo(ZIP_MAX_ENTRADA, '0');
    const std::string grande(ZIP_MAX_ENTRADA + 1, '0');
    auto c = correo_de(
        mensaje(cabeceras("x"), {adjunto("t.zip", "application/zip",
                                         zip_de({{"justo.pdf", justo}, {"grande.pdf", grande}}))}));
    _paso_adjuntos(c);
    EXPECT_EQ(nombres(c.adjuntos_pdf), (std::vector<std::string>{"justo.pdf"}));
}

// The body joins the unnamed text parts with a line feed, each decoded from its own charset: =F3
// in ISO-8859-1 is ó. An HTML part with a name counts as a file and stays out of the text.
TEST_F(Adjuntos, CuerpoLatin1YHtmlConNombre) {
    Parte latin{
        "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: "
        "quoted-printable\r\n",
        "Factura electr=F3nica\r\n"};
    Parte html_con_nombre{"Content-Type: text/html; name=\"f.html\"\r\n", "<p>no</p>\r\n"};
    auto c = correo_de(mensaje(
        cabeceras("x"), {latin, html_con_nombre, texto("<a href=\"x\">y</a>", "text/html")}));
    _paso_cuerpo(c);
    // The first \r\n is the end of the text part itself, and the lone \n after it is the
    // separator.
    EXPECT_EQ(c.texto_cuerpo, "Factura electrónica\r\n\n<a href=\"x\">y</a>\r\n");
}

TEST_F(Adjuntos, TopeDeArchivosPorCorreo) {
    // Eleven ZIPs of 25 MiB members pass the mail's 256 MiB: the mail fails.
    const std::string z = zip_de({{"a.pdf", std::string(ZIP_MAX_ENTRADA, 'x')}});
    std::vector<Parte> p;
    for (int k = 0; k < 11; ++k)
        p.push_back(adjunto("z" + std::to_string(k) + ".zip", "application/zip", z));
    auto c = correo_de(mensaje(cabeceras("x"), p));
    // Ten of the members make 250 MiB and would fit; the eleventh brings the mail to 275 MiB. Each
    // one alone is exactly at the entry limit, so only the total can cause the failure.
    EXPECT_THROW(_paso_adjuntos(c), std::runtime_error);
}

// Archives whose members inflate whole and then fail their checksum take nothing, but what they
// inflate counts: spread over two attachments of one mail, past the mail's cap the mail fails.
TEST_F(Adjuntos, LoQueInflanLosZipCuentaParaTodoElCorreo) {
    // Seven archives of one 20 MiB member inflate to 140 MiB per attachment, and the two
    // attachments to 280 MiB. Neither passes 256 MiB alone, so the test fails if the total starts
    // again with each attachment.
    std::string miembro = zip_de({{"r.pdf", std::string(20u << 20, 'r')}});
    // The stored CRC, in the local header and in the directory, no longer matches.
    for (const char* firma : {"PK\x03\x04", "PK\x01\x02"}) {
        const size_t p = miembro.find(firma);
        // The checksum field lies 14 bytes into a local header and 16 bytes into a directory
        // entry. XOR with a non-zero byte is certain to change it, and both copies are changed
        // alike so that they still agree with each other.
        miembro[p + (std::string(firma) == "PK\x03\x04" ? 14 : 16)] ^= 0x5A;
    }
    std::vector<EntradaPrueba> siete;
    for (int k = 0; k < 7; ++k) siete.push_back({"m" + std::to_string(k) + ".zip", miembro});
    const std::string z = zip_de(siete);
    auto c = correo_de(mensaje(cabeceras("x"), {adjunto("a.zip", "application/zip", z),
                                                adjunto("b.zip", "application/zip", z)}));
    EXPECT_THROW(_paso_adjuntos(c), ExcesoZip);
    // No file may remain from members whose checksum failed, even though their bytes counted.
    EXPECT_TRUE(c.adjuntos_pdf.empty());
}

// The download's own cap: once its archives have inflated it, a later mail's archive is named
// and not opened, and the mail keeps its other files.
TEST_F(Adjuntos, ElTopeDeLaDescargaNoAbreMasZip) {
    // Lowers the cap to 1 MiB so that the 2 MiB file of spaces below is enough to pass it.
    setenv("VELARIX_MAX_INFLADO_DESCARGA", "1048576", 1);
    const std::string grande = zip_de({{"g.json", std::string(2u << 20, ' ')}});
    auto a = correo_de(mensaje(cabeceras("x"), {adjunto("g.zip", "application/zip", grande)}));
    // The mail that crosses the cap fails as a whole, and what it inflated stays counted for the
    // next one. STATE is deliberately not emptied before the second mail.
    EXPECT_THROW(_paso_adjuntos(a), ExcesoZip);
    auto b = correo_de(
        mensaje(cabeceras("y"), {adjunto("p.zip", "application/zip", zip_de({{"p.json", "{}"}})),
                                 adjunto("q.json", "application/json", "{}")}));
    // The second archive is tiny, so it is refused for what the download has already inflated and
    // not for its own size. The plain JSON beside it needs no inflating and is kept.
    _paso_adjuntos(b);
    EXPECT_EQ(nombres(b.adjuntos_json), (std::vector<std::string>{"q.json"}));
    EXPECT_EQ(
        lineas_log(),
        (std::vector<std::string>{"   ⚠ p.zip: la descarga ya descomprimió 1 MiB, no se abrió"}));
    // The environment belongs to the whole process, so leaving the variable set would impose the 1
    // MiB cap on tests that run later.
    unsetenv("VELARIX_MAX_INFLADO_DESCARGA");
    estado_limpio();
}

}  // namespace
}  // namespace velarix
