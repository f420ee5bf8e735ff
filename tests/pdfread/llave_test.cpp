/*
 * Runs the key reader over PDFs, scans and plain bytes and checks which source gives the code: the
 * page's QR code first, then a labelled code in the text, then the file name, then an unlabelled
 * code in the text. Smaller tests call the parts that feed this choice: the QR text rules, the
 * control number, and the raw text with its inflated streams and size caps. A table of recorded
 * readings then pins the key and the text for many files. The last tests put counting hooks into
 * the QR level to see how often a page is taken or enlarged.
 */
#include "pdfread/llave.h"
#include "pdfread/qr.h"
#include "pdfread/texto_crudo.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "comun.h"
#include "engine/texto.h"
#include "tests/pdf_prueba.h"

namespace velarix {
namespace {

using prueba::fixture;
using V = std::vector<std::string>;

// The three codes differ so that the code in a result tells which source won. COD_B serves both in
// file names and inside the scans' compressed streams, so where a file has it in both places only
// via tells the two apart.
const std::string COD_A = "7037A33B-C3B4-4856-8A4F-60CE67073904";
const std::string COD_B = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
const std::string COD_QR = "5D2E9A10-3B4C-4D5E-9F60-718293A4B5C6";

// Deflates s into a complete zlib stream, header and checksum included, the form a FlateDecode
// body has. The buffer starts at zlib's worst-case size.
std::string zlib_de(const std::string& s) {
    uLongf n = compressBound(s.size());
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(s.data()),
              s.size(), 9);
    // compress2 has put the real length in n. Without this cut the zero padding would follow the
    // stream and shift what the tests append after it.
    out.resize(n);
    return out;
}

TEST(LlaveDesdePdf, CodigoEtiquetadoEnMinusculasSaleEnMayusculas) {
    auto r = _llave_desde_pdf(fixture("llave_etiquetada.pdf"), "factura.pdf");
    EXPECT_EQ(r.llave.codigo, COD_A);
    EXPECT_EQ(r.llave.via, "texto");
    // "01" is also what comes back when no code is found, so this alone does not show that the
    // page names an environment.
    EXPECT_EQ(r.llave.ambiente, "01");
    // Labelled day/month/year (both readings), then the file's own creation date.
    EXPECT_EQ(r.llave.fechas, (V{"2024-03-05", "2024-05-03", "2000-01-01"}));
    EXPECT_NE(r.texto.find("Código de Generación"), std::string::npos);
    EXPECT_EQ(r.texto.find("2000-01-01"), std::string::npos)
        << "the date line is not part of texto";
}

// A digit between label and code makes the code unlabelled, which ranks below the file name.
// Without a name the same code is still found by the any-code rule, and via is "texto" for both
// text levels.
TEST(LlaveDesdePdf, EtiquetaSeparadaPorUnDigitoCedeAlNombreDelArchivo) {
    std::string pdf = fixture("llave_etiqueta_con_digito.pdf");
    auto con_nombre = _llave_desde_pdf(pdf, "DTE-" + COD_B + ".pdf");
    EXPECT_EQ(con_nombre.llave.codigo, COD_B);
    EXPECT_EQ(con_nombre.llave.via, "nombre");
    auto sin_nombre = _llave_desde_pdf(pdf);
    EXPECT_EQ(sin_nombre.llave.codigo, COD_A);
    EXPECT_EQ(sin_nombre.llave.via, "texto");
}

// The counterpart of the test before: here the label holds, so the code in the name loses although
// it is valid.
TEST(LlaveDesdePdf, EtiquetaGanaAlNombre) {
    auto r = _llave_desde_pdf(fixture("llave_etiquetada.pdf"), COD_B + ".pdf");
    EXPECT_EQ(r.llave.codigo, COD_A);
    EXPECT_EQ(r.llave.via, "texto");
}

// Walks the levels with bytes that have no page to render, so the QR level cannot answer and just
// text and name compete.
TEST(LlaveDesdePdf, NivelesSobreBytesQueNoSonPdf) {
    struct Caso {
        std::string datos, nombre;
        std::optional<std::string> codigo;
        std::string via;
    };
    // Puts the code well inside the text after 90 characters that are not hexadecimal. The space
    // before the code leaves the extra F at its end as the reason for refusing it.
    std::string relleno(90, 'x');
    // The first two rows stand on both sides of the label's reach: a space, 81 dots and a space
    // make 83 characters and lose the label, while a space and 79 dots make exactly 80 and keep
    // it. The label written with \xD3 is split into two literals because the D of DIGO is a
    // hexadecimal digit and would be taken into the escape. In file names, a 0 after the code
    // spoils it, but an x before it does not.
    std::vector<Caso> casos = {
        // More than 80 other characters between label and code: not labelled.
        {"Codigo de generacion " + std::string(81, '.') + " " + COD_A, COD_B, COD_B, "nombre"},
        {"Codigo de generacion " + std::string(79, '.') + COD_A, COD_B, COD_A, "texto"},
        // A further hexadecimal digit: not a code for the any-code rule, still for the label.
        {relleno + " " + COD_A + "F", "", std::nullopt, ""},
        {"C\xD3"
         "DIGO DE GENERACI\xD3N: " +
             COD_A + "F",
         "", COD_A, "texto"},
        {"codigodegeneracion" + COD_A, "", COD_A, "texto"},
        {"", COD_A + "0.pdf", std::nullopt, ""},
        {"", "x" + COD_B + ".pdf", COD_B, "nombre"},
        {"", "sin codigo.pdf", std::nullopt, ""},
    };
    for (const auto& c : casos) {
        auto r = _llave_desde_pdf(c.datos, c.nombre);
        EXPECT_EQ(r.llave.codigo, c.codigo) << c.datos << " | " << c.nombre;
        EXPECT_EQ(r.llave.via, c.via) << c.datos;
        // Dates go with a code: when none is found, the list is empty and the environment stays at
        // its default.
        if (!c.codigo) {
            EXPECT_TRUE(r.llave.fechas.empty());
            EXPECT_EQ(r.llave.ambiente, "01");
        }
        // The bytes come back converted from Latin-1, so the \xD3 of the label row takes two bytes
        // in texto.
        EXPECT_EQ(r.texto, _desde_latin1(c.datos))
            << "a non-PDF is read through its raw text alone";
    }
}

// With neither bytes nor name the reader answers with empty fields instead of failing.
TEST(LlaveDesdePdf, ArchivoVacio) {
    auto r = _llave_desde_pdf("", "");
    EXPECT_FALSE(r.llave.codigo);
    EXPECT_TRUE(r.texto.empty());
    EXPECT_TRUE(r.llave.via.empty());
}

TEST(LlaveDesdePdf, EscaneoSinTextoLeeElStreamComprimido) {
    struct Caso {
        const char* archivo;
        const char* inicio;
    };
    // A one-page scan's texto is the raw text alone; three pages add the line feeds that
    // join their empty pages and the one before the raw text.
    for (Caso c : {Caso{"crudo_byte_extra.pdf", "%PDF"}, Caso{"crudo_dos_bytes_extra.pdf", "%PDF"},
                   Caso{"crudo_checksum_lf.pdf", "%PDF"},
                   Caso{"crudo_escaneo_tres_paginas.pdf", "\n\n\n%PDF"}}) {
        // No file name is given, so COD_B can only come from the inflated stream.
        auto r = _llave_desde_pdf(fixture(c.archivo));
        EXPECT_EQ(r.llave.codigo, COD_B) << c.archivo;
        EXPECT_EQ(r.llave.via, "texto") << c.archivo;
        // rfind with position 0 looks for a match at the very start, so this is a starts-with test
        // that does not scan the rest of a long text.
        EXPECT_EQ(r.texto.rfind(c.inicio, 0), 0u) << c.archivo;
    }
}

// The list is compared in order and is not sorted by date: the 16th comes after the 25th. Callers
// that take the first candidate depend on that order.
TEST(LlaveDesdePdf, FechaDeCreacionEntraEntreLasCandidatas) {
    auto r = _llave_desde_pdf(fixture("fecha_creacion.pdf"));
    EXPECT_EQ(r.llave.codigo, COD_A);
    EXPECT_EQ(r.llave.fechas, (V{"2026-07-20", "2026-07-25", "2026-07-16", "2026-07-30"}));
}

// The page also has a labelled COD_A, which is what the reader gives when the QR level cannot
// render this same page. When the QR code wins, environment and date are its own, and no date from
// the text or the file is added.
TEST(LlaveDesdePdf, QrDeLaPaginaGanaAlTexto) {
    auto r = _llave_desde_pdf(fixture("qr_en_pagina.pdf"));
    EXPECT_EQ(r.llave.codigo, COD_QR);
    EXPECT_EQ(r.llave.via, "QR");
    EXPECT_EQ(r.llave.ambiente, "00");
    EXPECT_EQ(r.llave.fechas, V{"2024-03-05"});
}

// Pins the length below which a PDF's extracted text is followed by its raw text. The line feed
// that ends the page counts: 78 letters and a line feed are 79 characters and get the raw text, 79
// letters and a line feed are 80 and do not.
TEST(LlaveDesdePdf, TextoDe79CaracteresRecibeElCrudoYDe80No) {
    auto r79 = _llave_desde_pdf(fixture("texto_79.pdf"));
    // The first line feed ends the page's text and the second joins the raw text to it.
    EXPECT_EQ(r79.texto.substr(0, 80), std::string(78, 'A') + "\n\n");
    EXPECT_NE(r79.texto.find("%PDF"), std::string::npos);
    auto r80 = _llave_desde_pdf(fixture("texto_80.pdf"));
    EXPECT_EQ(r80.texto, std::string(79, 'A') + "\n");
    // Eighty characters without a code give no key, even though the raw text was not tried.
    EXPECT_FALSE(r80.llave.codigo);
}

// Reads the QR code's text alone, with no page. Blanks are allowed around the equals signs and
// inside the code. After codGen= the 8-4-4-4-12 grouping is not required, as the row of hyphens
// shows, while a code found elsewhere in the text must not run on into another hexadecimal digit.
// Missing fields give no date and environment "01".
TEST(LlaveDeQr, Reglas) {
    struct Caso {
        std::optional<std::string> texto;
        std::optional<std::string> codigo, fecha;
        std::string ambiente;
    };
    // The code is in lower case here and expected in upper case, so the rows also check the
    // conversion.
    std::string base =
        "ambiente=00&codGen=7037a33b-c3b4-4856-8a4f-60ce67073904&fechaEmi=2024-03-05";
    std::vector<Caso> casos = {
        {base, COD_A, "2024-03-05", "00"},
        {"ambiente = 00&codGen =\t7037a33b-c3b4-4856- 8a4f-60ce67073904&fechaEmi= 2024-03-05",
         COD_A, "2024-03-05", "00"},
        // A line end inside the code breaks it.
        {"codGen=7037a33b-c3b4-4856\n-8a4f-60ce67073904", std::nullopt, std::nullopt, "01"},
        {"https://x/?v=" + COD_B, COD_B, std::nullopt, "01"},
        {"https://x/?v=" + COD_B + "0", std::nullopt, std::nullopt, "01"},
        {"codGen=------------------------------------", "------------------------------------",
         std::nullopt, "01"},
        {"", std::nullopt, std::nullopt, "01"},
        {std::nullopt, std::nullopt, std::nullopt, "01"},
    };
    for (const auto& c : casos) {
        // Keeps an absent text apart from an empty one, which are separate rows. The view points
        // into c.texto, which outlives the call.
        DatosQR q =
            _llave_de_qr(c.texto ? std::optional<std::string_view>(*c.texto) : std::nullopt);
        EXPECT_EQ(q.codigo, c.codigo) << c.texto.value_or("(none)");
        EXPECT_EQ(q.fecha, c.fecha) << c.texto.value_or("(none)");
        EXPECT_EQ(q.ambiente, c.ambiente) << c.texto.value_or("(none)");
    }
}

// The prefix DTE must be in upper case, but the letters of the block after the type may be in
// lower case and come back in upper case. Not finding a number gives an empty string.
TEST(NumctrlDesdePdf, Casos) {
    EXPECT_EQ(_numctrl_desde_pdf(fixture("llave_etiquetada.pdf")),
              "DTE-01-M001P001-000000000000123");
    EXPECT_EQ(_numctrl_desde_pdf(fixture("llave_sin_codigo.pdf")), "");
    EXPECT_EQ(_numctrl_desde_pdf("no es pdf: dte-01-M001P001-000000000000123"), "");
    // The last block is cut at 18 digits: of the 22 given, 1234567890123456789999 keeps
    // 123456789012345678.
    EXPECT_EQ(_numctrl_desde_pdf("no es pdf: DTE-03-abcd1234-1234567890123456789999"),
              "DTE-03-ABCD1234-123456789012345678");
    EXPECT_EQ(_numctrl_desde_pdf(""), "");
    // Here the number exists only in deflated form, so finding it shows that the control number is
    // also searched in the inflated streams.
    std::string comprimido = "1 0 obj\n<< >>\nstream\n" +
                             zlib_de("(DTE-01-00000001-000000000000001) Tj") +
                             "\nendstream\nendobj\n";
    EXPECT_EQ(_numctrl_desde_pdf(comprimido), "DTE-01-00000001-000000000000001");
}

TEST(PdfTextoCrudo, PartesUnidasPorSaltoDeLinea) {
    EXPECT_EQ(_pdf_texto_crudo(""), "");
    // Three bodies with different line ends: the first has CR LF on both sides, the second is not
    // zlib data, and the third runs straight into endstream.
    std::string datos = "A\xD3stream\r\n" + zlib_de("uno") +
                        "\r\nendstream stream\nnada\nendstream stream\n" + zlib_de("dos") +
                        "endstream";
    // Latin-1 bytes come back as their characters; streams that do not inflate add nothing.
    std::string esperado = "A\xC3\x93stream\r\n";
    // The prefix is one byte longer than the input's, since \xD3 becomes the two bytes C3 93.
    EXPECT_EQ(_pdf_texto_crudo(datos).substr(0, esperado.size()), esperado);
    std::string t = _pdf_texto_crudo(datos);
    // The last 8 bytes are a line feed and uno, then a line feed and dos. The stream that did not
    // inflate leaves not even an empty line between them.
    EXPECT_EQ(t.substr(t.size() - 8), "\nuno\ndos");
}

// An image's samples are not read as text, however its dictionary is written; any other
// stream, a form or a plain content stream, is. A scan whose deflated samples happen to spell a
// code gives no key from them.
TEST(PdfTextoCrudo, LasMuestrasDeUnaImagenNoSeLeenComoTexto) {
    struct Caso {
        const char* diccionario;
        bool leido;
    };
    // The same compressed bytes go under each dictionary, so a different result can come only from
    // the dictionary.
    const std::string muestras = zlib_de("muestras " + COD_A);
    // The refused rows vary what separates /Subtype from /Image: a space, nothing, a line feed.
    // The accepted ones show that the name must match whole, since /ImageX is read, and that
    // /ImageMask without the subtype does not make an image.
    for (Caso c :
         {Caso{"<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace "
               "/DeviceGray /BitsPerComponent 8 /Filter /FlateDecode >>",
               false},
          Caso{"<</Subtype/Image/Width 8/Height 8/Filter/FlateDecode>>", false},
          Caso{"<< /Subtype\n/Image /Filter /FlateDecode >>", false},
          Caso{"<< /Type /XObject /Subtype /Form /BBox [0 0 8 8] /Filter /FlateDecode >>", true},
          Caso{"<< /Filter /FlateDecode /ImageMask true >>", true},
          Caso{"<< /Subtype /ImageX /Filter /FlateDecode >>", true},
          Caso{"<< /Filter /FlateDecode >>", true}}) {
        // The page draws the image and has no text of its own, so the image's stream is the one
        // place where the code can be found.
        const std::string pdf = prueba::pdf_de_una_pagina(
            "/XObject << /Im0 5 0 R >>",
            prueba::flujo_pdf(zlib_de("q 612 0 0 792 0 0 cm /Im0 Do Q"), "/FlateDecode"),
            std::string(c.diccionario) + "\nstream\n" + muestras + "\nendstream");
        const std::string crudo = _pdf_texto_crudo(pdf);
        EXPECT_EQ(crudo.find("muestras " + COD_A) != std::string::npos, c.leido) << c.diccionario;
        // Repeats the check through the whole reader, where a code taken from image samples would
        // become the document's key.
        const auto k = _llave_desde_pdf(pdf);
        EXPECT_EQ(k.llave.codigo.has_value(), c.leido) << c.diccionario;
        // The page's own content stream, before the image, is still inflated and read.
        EXPECT_NE(crudo.find("\nq 612 0 0 792 0 0 cm /Im0 Do Q"), std::string::npos)
            << c.diccionario;
    }
}

// The body is valid zlib data and would inflate; it is left out because nothing marks its end.
TEST(PdfTextoCrudo, SinEndstreamNoHayStream) {
    std::string datos = "stream\n" + zlib_de("uno");
    EXPECT_EQ(_pdf_texto_crudo(datos).find("\nuno"), std::string::npos);
}

// Line ends around a body are trimmed before inflating, but a checksum may itself end in such a
// byte. The reader has to recover the stream even so.
TEST(InflarStream, ChecksumQueTerminaEnSaltoDeLinea) {
    // Find a body whose zlib trailer ends in CR or LF: trimming it cuts the checksum.
    for (int i = 0; i < 100000; ++i) {
        std::string contenido = std::string(i % 97, 'k') + std::to_string(i);
        std::string z = zlib_de(contenido);
        if (z.back() != '\n' && z.back() != '\r') continue;
        size_t trabajo = 0;
        // Adds real line ends on both sides, so that trimming has something to remove next to the
        // checksum's own last byte.
        auto r = _inflar_stream("\n" + z + "\r\n", 1 << 20, trabajo);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, contenido);
        return;
    }
    FAIL() << "no checksum ending in a line end found";
}

// Up to two stray bytes before the zlib header are skipped. With three the stream is given up.
TEST(InflarStream, UnoODosBytesSueltosAntesDeLaCabecera) {
    size_t trabajo = 0;
    EXPECT_EQ(_inflar_stream("X" + zlib_de("hola"), 1 << 20, trabajo), "hola");
    EXPECT_EQ(_inflar_stream("XY" + zlib_de("hola"), 1 << 20, trabajo), "hola");
    EXPECT_FALSE(_inflar_stream("XYZ" + zlib_de("hola"), 1 << 20, trabajo));
    std::string cortado = zlib_de("hola mundo hola mundo");
    // Removes just the last byte of the checksum: the content is whole, but a stream that does not
    // reach its end is still refused.
    cortado.pop_back();
    EXPECT_FALSE(_inflar_stream(cortado, 1 << 20, trabajo))
        << "a stream cut short does not inflate";
    // The zlib format marks its own end, so what follows the checksum is ignored.
    EXPECT_EQ(_inflar_stream(zlib_de("hola") + "basura", 1 << 20, trabajo), "hola");
}

TEST(PdfTextoCrudo, StreamSobreElTopeNoSeInfla) {
    // A zlib bomb: 40 MiB of zeros in about 40 KiB, over the cap of one stream.
    std::string bomba = zlib_de(std::string(40u << 20, '\0'));
    // A small stream follows the large one, to show that refusing one does not stop the reading.
    std::string datos =
        "stream\n" + bomba + "\nendstream stream\n" + zlib_de("pequeno " + COD_A) + "\nendstream";
    std::string t = _pdf_texto_crudo(datos);
    // The data is about 40 KiB, so a text under 1 MiB means that no large part of the inflated
    // zeros was kept.
    EXPECT_LT(t.size(), 1u << 20);
    EXPECT_NE(t.find("pequeno " + COD_A), std::string::npos) << "the other streams are still read";
    EXPECT_EQ(_llave_desde_pdf(datos).llave.codigo, COD_A);
}

TEST(PdfTextoCrudo, TopePorArchivo) {
    // Three streams of 30 MiB each: the third would pass the file's cap of 64 MiB.
    std::string grande = zlib_de(std::string(30u << 20, 'a'));
    std::string datos;
    // Two streams add up to 60 MiB and fit; the third would make 90. The short stream after them
    // still fits in what is left, so a refusal skips one stream and does not close the file's
    // account.
    for (int i = 0; i < 3; ++i) datos += "stream\n" + grande + "\nendstream ";
    datos += "stream\n" + zlib_de("final") + "\nendstream";
    std::string t = _pdf_texto_crudo(datos);
    // Each Latin-1 byte takes at most two bytes in UTF-8, hence twice the file's size for the part
    // that is not inflated. The 16 bytes leave room for the joining line feeds.
    EXPECT_LE(t.size(), datos.size() * 2 + PDF_MAX_INFLADO_ARCHIVO + 16);
    // The lower bound shows that the first two streams were really inflated; the upper bound alone
    // would also hold if none had been.
    EXPECT_GE(t.size(), size_t{60u << 20});
    EXPECT_EQ(t.substr(t.size() - 6), "\nfinal");
}

}  // namespace
}  // namespace velarix

namespace velarix {
namespace {

TEST(LlaveDesdePdf, RenderSobreElTopeDejaSeguirALosNivelesDeTexto) {
    // The same page made 14400 points a side: no zoom of the QR level can be rendered, so the
    // labelled code of the text is read instead.
    std::string pdf = prueba::fixture("qr_en_pagina.pdf");
    size_t p = pdf.find("/MediaBox [ 0 0 612 792 ]");
    // Stops here if the fixture was written again with other spacing; otherwise replace would
    // throw on a position past the end.
    ASSERT_NE(p, std::string::npos);
    // 25 is the length of the text searched for, spaces included. The new box is 27 characters
    // long, so the rest of the file moves by two bytes.
    pdf.replace(p, 25, "/MediaBox [0 0 14400 14400]");
    auto r = _llave_desde_pdf(pdf);
    EXPECT_EQ(r.llave.codigo, "7037A33B-C3B4-4856-8A4F-60CE67073904");
    EXPECT_EQ(r.llave.via, "texto");
}

}  // namespace
}  // namespace velarix

namespace velarix {
namespace {

// What the key reader answers for every fixture of the PDF tests, the fuzzing seeds and the
// sample documents, with no file name and with a name that holds another code: which code,
// dates, environment and level win, and the text handed back (its length and FNV-1a hash).
// Taken from the reader as it rendered every page at every zoom: reading the page in another
// order must not move any of it.
struct LecturaFija {
    const char* archivo;  // under tests/, or "corpus:" and a sample of the corpus
    // Empty when the file is read without a name, and not null: the case's name is built by
    // reading its first character.
    const char* nombre;
    std::optional<std::string> codigo;
    std::vector<std::string> fechas;
    const char* ambiente;
    const char* via;
    // In bytes of the UTF-8 text, not in characters.
    size_t largo_texto;
    uint64_t huella_texto;
};

// Holds the same code as COD_B, which is what the rows decided by "nombre" expect. The two must
// change together.
constexpr const char* NOMBRE_B = "DTE-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.pdf";

// One fixture read twice, with no file name and with NOMBRE_B: the text handed back is the
// same both times, the key may differ.
struct LlaveFija {
    std::optional<std::string> codigo;
    std::vector<std::string> fechas;
    const char* ambiente;
    const char* via;
};
// Length and hash are kept once for both readings, since the file name has no part in the text.
struct ArchivoFijo {
    const char* archivo;  // under tests/, or "corpus:" and a sample of the corpus
    size_t largo_texto;
    uint64_t huella_texto;
    LlaveFija sin_nombre, con_nombre;
};

// The rows copy COD_A, COD_B and COD_QR, which are built at run time, so the table has to stay
// below them in this same source file. Comparing the two keys of a row shows the level at work:
// crudo_checksum_lf.pdf has COD_B both times but goes from "texto" to "nombre", so its code is
// unlabelled, while carta.pdf gives its date only once the name supplies a code.
const ArchivoFijo ARCHIVOS_FIJOS[] = {
    {"pdfread/fixtures/carta.pdf",
     1495,
     0xfc06efdf203ce64eull,
     {std::nullopt, {}, "01", ""},
     {COD_B, {"2000-01-01"}, "01", "nombre"}},
    {"pdfread/fixtures/crudo_byte_extra.pdf",
     675,
     0x6e3aeef04e3a928aull,
     {COD_B, {}, "01", "texto"},
     {COD_B, {}, "01", "texto"}},
    {"pdfread/fixtures/crudo_checksum_lf.pdf",
     607,
     0x7374d86e6da3e3a8ull,
     {COD_B, {}, "01", "texto"},
     {COD_B, {}, "01", "nombre"}},
    {"pdfread/fixtures/crudo_dos_bytes_extra.pdf",
     676,
     0x31b3d4c5bdd8fcc8ull,
     {COD_B, {}, "01", "texto"},
     {COD_B, {}, "01", "texto"}},
    {"pdfread/fixtures/crudo_escaneo_tres_paginas.pdf",
     871,
     0xcea2135ebf180ec0ull,
     {COD_B, {}, "01", "texto"},
     {COD_B, {}, "01", "texto"}},
    {"pdfread/fixtures/emisor_lado_a_lado.pdf",
     356,
     0xb6a293ea95640266ull,
     {std::nullopt, {}, "01", ""},
     {COD_B, {"2000-01-01"}, "01", "nombre"}},
    {"pdfread/fixtures/emisor_lado_a_lado_sin_etiquetas.pdf",
     347,
     0x72cafa480c010d2eull,
     {std::nullopt, {}, "01", ""},
     {COD_B, {"2000-01-01"}, "01", "nombre"}},
    {"pdfread/fixtures/emisor_receptor_25_abajo.pdf",
     364,
     0x9af4aae8a4f2787aull,
     {std::nullopt, {}, "01", ""},
     {COD_B, {"2000-01-01"}, "01", "nombre"}},
    {"pdfread/fixtures/emisor_texto_nit_receptor.pdf",
     157,
     0x546d071830a3c3fcull,
     {std::nullopt, {}, "01", ""},
     {COD_B, {"2000-01-01"}, "01", "nombre"}},
    {"pdfread/fixtures/escaneo_con_qr.pdf",
     224845,
     0xa002c534050d2e7eull,
     {COD_QR, {"2024-03-05"}, "00", "QR"},
     {COD_QR, {"2024-03-05"}, "00", "QR"}},
    {"pdfread/fixtures/escaneo_qr_pequeno.pdf",
     68982,
     0x6968389f99e65ad9ull,
     {COD_QR, {"2024-03-05"}, "00", "QR"},
     {COD_QR, {"2024-03-05"}, "00", "QR"}},
    {"pdfread/fixtures/escaneo_sin_qr.pdf",
     208329,
     0x3d5eaa6bac758dabull,
     {std::nullopt, {}, "01", ""},
     {COD_B, {"2024-03-05"}, "01", "nombre"}},
    {"pdfread/fixtures/factura_completa.pdf",
     3567,
     0xa28f2b9bf7a39c7full,
     {COD_QR, {"2024-03-05"}, "00", "QR"},
     {COD_QR, {"2024-03-05"}, "00", "QR"}},
    {"pdfread/fixtures/fecha_creacion.pdf",
     222,
     0xc3036bde09c9cd55ull,
     {COD_A, {"2026-07-20", "2026-07-25", "2026-07-16", "2026-07-30"}, "01", "texto"},
     {COD_A, {"2026-07-20", "2026-07-25", "2026-07-16", "2026-07-30"}, "01", "texto"}},
    {"pdfread/fixtures/llave_etiqueta_con_digito.pdf",
     163,
     0xc6673c490e722da8ull,
     {COD_A, {"2024-03-05", "2000-01-01"}, "01", "texto"},
     {COD_B, {"2024-03-05", "2000-01-01"}, "01", "nombre"}},
    {"pdfread/fixtures/llave_etiquetada.pdf",
     300,
     0xd2dedd5297fe0d0aull,
     {COD_A, {"2024-03-05", "2024-05-03", "2000-01-01"}, "01", "texto"},
     {COD_A, {"2024-03-05", "2024-05-03", "2000-01-01"}, "01", "texto"}},
    {"pdfread/fixtures/llave_sin_codigo.pdf",
     133,
     0x76ba2ae30f5cea1aull,
     {std::nullopt, {}, "01", ""},
     {COD_B, {"2000-01-01"}, "01", "nombre"}},
    {"pdfread/fixtures/pagina_girada.pdf",
     611,
     0xf1bd4f8b8c14f760ull,
     {std::nullopt, {}, "01", ""},
     {COD_B, {}, "01", "nombre"}},
    {"pdfread/fixtures/palabra_fuera_del_plano_basico.pdf",
     1045,
     0x10c98077c148c975ull,
     {std::nullopt, {}, "01", ""},
     {COD_B, {}, "01", "nombre"}},
    // The QR code's image samples are not part of the text.
    {"pdfread/fixtures/qr_en_anotacion.pdf",
     2411,
     0xbeeb7fe0c757ccf2ull,
     {COD_QR, {"2024-03-05"}, "00", "QR"},
     {COD_QR, {"2024-03-05"}, "00", "QR"}},
    {"pdfread/fixtures/qr_en_forma.pdf",
     108,
     0xcdbe97ff4001b713ull,
     {COD_QR, {"2024-03-05"}, "00", "QR"},
     {COD_QR, {"2024-03-05"}, "00", "QR"}},
    {"pdfread/fixtures/qr_en_pagina.pdf",
     108,
     0xcdbe97ff4001b713ull,
     {COD_QR, {"2024-03-05"}, "00", "QR"},
     {COD_QR, {"2024-03-05"}, "00", "QR"}},
    {"pdfread/fixtures/qr_foto.jpg",
     390208,
     0xfc47df86ba911041ull,
     {std::nullopt, {}, "01", ""},
     {COD_B, {}, "01", "nombre"}},
    {"pdfread/fixtures/qr_fuente_tipo3.pdf",
     125,
     0x386860fe65a62159ull,
     {COD_QR, {"2024-03-05"}, "00", "QR"},
     {COD_QR, {"2024-03-05"}, "00", "QR"}},
    {"pdfread/fixtures/qr_recibo.png",
     5765,
     0xe40b4678655d3810ull,
     {std::nullopt, {}, "01", ""},
     {COD_B, {}, "01", "nombre"}},
    {"pdfread/fixtures/qr_segunda_pagina.pdf",
     109,
     0x9c935fb9c2ea1f7bull,
     {COD_QR, {"2024-03-05"}, "00", "QR"},
     {COD_QR, {"2024-03-05"}, "00", "QR"}},
    {"pdfread/fixtures/qr_sin_codgen.png",
     2282,
     0xd60d4dda449cd948ull,
     {std::nullopt, {}, "01", ""},
     {COD_B, {}, "01", "nombre"}},
    {"pdfread/fixtures/qr_tras_pagina_grande.pdf",
     80,
     0x42bdc75bdd38511bull,
     {COD_A, {"2000-01-01"}, "01", "texto"},
     {COD_A, {"2000-01-01"}, "01", "texto"}},
    {"pdfread/fixtures/qr_vectorial.pdf",
     108,
     0xcdbe97ff4001b713ull,
     {COD_QR, {"2024-03-05"}, "00", "QR"},
     {COD_QR, {"2024-03-05"}, "00", "QR"}},
    {"pdfread/fixtures/texto_79.pdf",
     1497,
     0x6433bfe90ebae4e5ull,
     {std::nullopt, {}, "01", ""},
     {COD_B, {"2000-01-01"}, "01", "nombre"}},
    {"pdfread/fixtures/texto_80.pdf",
     80,
     0x69cb18166b48fb9eull,
     {std::nullopt, {}, "01", ""},
     {COD_B, {"2000-01-01"}, "01", "nombre"}},
    {"pdfread/fixtures/texto_bloques.pdf",
     1126,
     0x82c16639af637445ull,
     {COD_A, {}, "01", "texto"},
     {COD_A, {}, "01", "texto"}},
    {"pdfread/fixtures/texto_contorno.pdf",
     708,
     0xd31532e48ec002a1ull,
     {COD_A, {}, "01", "texto"},
     {COD_A, {}, "01", "texto"}},
    {"pdfread/fixtures/texto_fuente_incrustada.pdf",
     74591,
     0x7e2887a949832c20ull,
     {COD_A, {"2000-01-01"}, "01", "texto"},
     {COD_A, {"2000-01-01"}, "01", "texto"}},
    {"pdfread/fixtures/texto_invisible.pdf",
     708,
     0xbbc5baccf7b75effull,
     {COD_A, {}, "01", "texto"},
     {COD_A, {}, "01", "texto"}},
    {"fuzz/corpus/pdf_llave/pagina_pequena.pdf",
     746,
     0x79829a9b7144d9c8ull,
     {COD_B, {"2026-07-16"}, "01", "texto"},
     {COD_B, {"2026-07-16"}, "01", "texto"}},
    {"fuzz/corpus/pdf_llave/qr_pequeno.pdf",
     2194,
     0xbb38af93925e7697ull,
     {COD_QR, {"2024-03-05"}, "00", "QR"},
     {COD_QR, {"2024-03-05"}, "00", "QR"}},
    {"fuzz/corpus/pdf_llave/stream_con_byte_extra.pdf",
     867,
     0xa9892e910cd21950ull,
     {COD_B, {"2026-07-16"}, "01", "texto"},
     {COD_B, {"2026-07-16"}, "01", "texto"}},
    {"corpus:calfarosv_dte01_fc_envelope.json",
     7477,
     0x5a6f490227f246e4ull,
     {"03754C2B-E078-3A11-E064-00144FFB12D3", {"2023-08-21"}, "01", "texto"},
     {COD_B, {"2023-08-21"}, "01", "nombre"}},
    {"corpus:calfarosv_dte01_fc_jws_payload.json",
     3007,
     0x722cf8ec1af24b75ull,
     {"03754C2B-E078-3A11-E064-00144FFB12D3", {"2023-08-21"}, "01", "texto"},
     {COD_B, {"2023-08-21"}, "01", "nombre"}},
    {"corpus:calfarosv_dte03_ccf_envelope.json",
     8430,
     0x7b561c270dfb581cull,
     {"05BA6CA6-6613-14F9-E064-00144FFB12D3", {"2023-09-19"}, "01", "texto"},
     {COD_B, {"2023-09-19"}, "01", "nombre"}},
    {"corpus:calfarosv_dte03_ccf_jws_payload.json",
     3455,
     0xe87a718c57413c09ull,
     {"05BA6CA6-6613-14F9-E064-00144FFB12D3", {"2023-09-19"}, "01", "texto"},
     {COD_B, {"2023-09-19"}, "01", "nombre"}},
    {"corpus:calfarosv_dte05_nc_envelope.json",
     7228,
     0xe919e1eab5e2a1bcull,
     {"03754C2B-E0C5-3A11-E064-00144FFB12D3", {"2022-07-11", "2023-09-18"}, "01", "texto"},
     {COD_B, {"2022-07-11", "2023-09-18"}, "01", "nombre"}},
    {"corpus:calfarosv_dte05_nc_jws_payload.json",
     2922,
     0x970acb67544c38b2ull,
     {"03754C2B-E0C5-3A11-E064-00144FFB12D3", {"2022-07-11", "2023-09-18"}, "01", "texto"},
     {COD_B, {"2022-07-11", "2023-09-18"}, "01", "nombre"}},
    {"corpus:calfarosv_dte06_nd_envelope.json",
     4212,
     0x09c71bd14d54ff4bull,
     {"03754C2B-E0C4-3A11-E064-00144FFB0609",
      {"2023-09-19", "2023-09-25", "2023-09-26", "2023-09-28"},
      "01",
      "texto"},
     {COD_B, {"2023-09-19", "2023-09-25", "2023-09-26", "2023-09-28"}, "01", "nombre"}},
    {"corpus:calfarosv_dte07_cr_envelope.json",
     4835,
     0xd1a34e1900a6f9f3ull,
     {"05CC1957-F10C-6670-E064-00144FFB12D3", {"2023-09-20"}, "01", "texto"},
     {COD_B, {"2023-09-20"}, "01", "nombre"}},
    {"corpus:calfarosv_dte07_cr_jws_payload.json",
     1618,
     0x9068b33645bc6132ull,
     {"05CC1957-F10C-6670-E064-00144FFB12D3", {"2023-09-20"}, "01", "texto"},
     {COD_B, {"2023-09-20"}, "01", "nombre"}},
    {"corpus:calfarosv_dte11_fex_envelope.json",
     7104,
     0xcbc49be74453fcc5ull,
     {"05BAD9AF-54D1-2AB5-E064-00144FFB12D3", {"2023-09-19"}, "01", "texto"},
     {COD_B, {"2023-09-19"}, "01", "nombre"}},
    {"corpus:calfarosv_dte14_fse_envelope.json",
     5597,
     0x53979c24e08d9e7eull,
     {"0686DB28-8B39-3953-E064-00144FFB12D3", {"2023-09-29"}, "01", "texto"},
     {COD_B, {"2023-09-29"}, "01", "nombre"}},
    {"corpus:calfarosv_dte15_cd_envelope.json",
     2384,
     0x19eab5100bee2658ull,
     {"C7635BE1-6479-C6A4-D8D5-DD1409C3F223", {"2023-09-28"}, "01", "texto"},
     {COD_B, {"2023-09-28"}, "01", "nombre"}},
    {"corpus:freund_ccf_v3_with_responseMH.json",
     4020,
     0x9ab4cb95b3204959ull,
     {"67D90B38-8A93-452B-9C67-A156278E21B3", {"2022-05-19"}, "01", "texto"},
     {COD_B, {"2022-05-19"}, "01", "nombre"}},
};

// Every fixture's two readings, the nameless one first.
std::vector<LecturaFija> lecturas_fijas() {
    std::vector<LecturaFija> v;
    for (const ArchivoFijo& a : ARCHIVOS_FIJOS) {
        // The first pair fixes the type of the list, with "" becoming a const char*, which lets
        // the second be written with bare braces.
        for (const auto& [nombre, l] : {std::pair{"", a.sin_nombre}, {NOMBRE_B, a.con_nombre}})
            v.push_back({a.archivo, nombre, l.codigo, l.fechas, l.ambiente, l.via, a.largo_texto,
                         a.huella_texto});
    }
    return v;
}

uint64_t fnv1a(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    // Taken as unsigned: a plain char may be negative for the bytes of accented letters, and its
    // sign would spread over the upper bits of h and change the hash.
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

class LecturaComoSiempre : public ::testing::TestWithParam<LecturaFija> {};

// Reads one file under one name and compares the whole answer with the recorded one. A change to
// the reader that moves any value shows up here by file.
TEST_P(LecturaComoSiempre, MismaLlaveYMismoTexto) {
    const LecturaFija& c = GetParam();
    std::string ruta = c.archivo;
    const std::string corpus = "corpus:";
    if (ruta.rfind(corpus, 0) == 0) {
        ruta = std::string(VELARIX_CORPUS_DIR) + "/dte-samples/" + ruta.substr(corpus.size());
        // The samples may not be installed, so their absence skips the case. A missing fixture
        // fails it at the check below.
        if (!std::ifstream(ruta)) GTEST_SKIP() << "sin el corpus de muestras en " << ruta;
    } else {
        ruta = std::string(VELARIX_TESTS_DIR) + "/" + ruta;
    }
    // Binary mode keeps the bytes as they are; translated line ends would change the length and
    // the hash.
    std::ifstream f(ruta, std::ios::binary);
    ASSERT_TRUE(f) << ruta;
    std::stringstream ss;
    ss << f.rdbuf();
    auto r = _llave_desde_pdf(ss.str(), c.nombre);
    EXPECT_EQ(r.llave.codigo, c.codigo);
    EXPECT_EQ(r.llave.fechas, c.fechas);
    EXPECT_EQ(r.llave.ambiente, c.ambiente);
    // Needed besides the code: crudo_byte_extra.pdf read under NOMBRE_B has the same code in its
    // text and in its name.
    EXPECT_EQ(r.llave.via, c.via);
    EXPECT_EQ(r.texto.size(), c.largo_texto);
    EXPECT_EQ(fnv1a(r.texto), c.huella_texto);
}

// Test names must be unique and hold just letters, digits and underscores. The index keeps the
// names unique: carta.pdf gives 0_carta_pdf and 1_carta_pdf_con_nombre.
std::string nombre_de_caso(const ::testing::TestParamInfo<LecturaFija>& i) {
    std::string n = std::to_string(i.index) + "_";
    std::string a = i.param.archivo;
    // Cuts after the last slash or colon, which covers both paths and "corpus:" entries. With
    // neither, npos plus one is 0 and the whole text stays.
    a = a.substr(a.find_last_of("/:") + 1);
    for (char ch : a) n.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
    if (*i.param.nombre) n += "_con_nombre";
    return n;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LecturaComoSiempre, ::testing::ValuesIn(lecturas_fijas()),
                         nombre_de_caso);

}  // namespace
}  // namespace velarix

namespace velarix {
namespace {

// The QR level on a page scanned as one image: the page is taken once, whatever the number of
// zooms it is searched at, and the code is the one a render at the rule's zooms shows.
TEST(LlavePorQr, EscaneoSeTomaUnaSolaVez) {
    struct Caso {
        const char* archivo;
        std::optional<std::string> codigo;
    };
    const Caso casos[] = {
        {"escaneo_sin_qr.pdf", std::nullopt},  // searched and enlarged, nothing found
        {"escaneo_con_qr.pdf", COD_QR},
        {"escaneo_qr_pequeno.pdf", COD_QR},
    };
    for (const Caso& c : casos) {
        int renders = 0, escaneos = 0;
        // Hooks that are not set keep their usual work, so a test replaces just the steps it wants
        // to watch.
        FuentePaginasQR fuente;
        // Counts the call and passes it on to the real function, so the search sees the same
        // pixels as without the hook.
        fuente.render = [&](const PdfAbierto& pdf, int pagina, double zoom) {
            ++renders;
            return _pdf_render_gris(pdf, pagina, zoom);
        };
        fuente.escaneo = [&](std::string_view datos, int pagina) {
            ++escaneos;
            return _pagina_escaneada(datos, pagina);
        };
        auto k = _llave_por_qr(fixture(c.archivo), "", fuente);
        // The sum is compared, not each counter: a page may be taken by rendering it or by reading
        // its scan, but not by both, nor twice.
        EXPECT_EQ(renders + escaneos, 1)
            << c.archivo << ": " << renders << " renders, " << escaneos << " lecturas del escaneo";
        // No key at all and a key without a code count as the same result.
        EXPECT_EQ(k ? k->codigo : std::nullopt, c.codigo) << c.archivo;
    }
}

// A scan is searched at its own resolution and, when that shows no code, at one enlargement:
// the rule's first zoom, made only when it is finer than the scan.
TEST(LlavePorQr, EscaneoAmpliadoUnaSolaVez) {
    struct Caso {
        const char* archivo;
        std::vector<double> zooms;  // the scalings of the scan, in order
        std::optional<std::string> codigo;
    };
    const Caso casos[] = {
        {"escaneo_sin_qr.pdf", {4.0}, std::nullopt},
        {"escaneo_con_qr.pdf", {}, COD_QR},  // its own 200 dpi show the code
        {"escaneo_qr_pequeno.pdf", {4.0}, COD_QR},
    };
    for (const Caso& c : casos) {
        std::vector<double> zooms;
        FuentePaginasQR fuente;
        fuente.a_escala = [&](const PaginaEscaneada& e, double zoom) {
            zooms.push_back(zoom);
            return _escaneo_a_escala(e, zoom);
        };
        auto k = _llave_por_qr(fixture(c.archivo), "", fuente);
        // Compares number, order and values at once: an empty list means that no enlargement was
        // asked for.
        EXPECT_EQ(zooms, c.zooms) << c.archivo;
        EXPECT_EQ(k ? k->codigo : std::nullopt, c.codigo) << c.archivo;
    }
    // A scan as fine as that zoom is not enlarged at all.
    std::vector<double> zooms;
    FuentePaginasQR fuente;
    fuente.escaneo = [](std::string_view datos, int pagina) {
        auto e = _pagina_escaneada(datos, pagina);
        // Gives the reader a scan already enlarged to 4.5, finer than the first zoom of 4.0. This
        // direct call does not go through the a_escala hook, so it is not recorded in zooms.
        if (e) e->imagen = _escaneo_a_escala(*e, 4.5).value();
        return e;
    };
    fuente.a_escala = [&](const PaginaEscaneada& e, double zoom) {
        zooms.push_back(zoom);
        return _escaneo_a_escala(e, zoom);
    };
    // The image still shows no code, so the search goes as far as it can, and the empty list below
    // is not due to an early success.
    EXPECT_FALSE(_llave_por_qr(fixture("escaneo_sin_qr.pdf"), "", fuente));
    EXPECT_TRUE(zooms.empty());
}

TEST(LlavePorQr, CodigoPequenoSoloAlAmpliarElEscaneo) {
    // At the scan's own 100 dpi the code's modules are under 2 pixels: no code there, but the
    // page enlarged once to the rule's first zoom shows it.
    const std::string pdf = fixture("escaneo_qr_pequeno.pdf");
    auto escaneo = _pagina_escaneada(pdf, 0);
    ASSERT_TRUE(escaneo);
    // 850 pixels at 100 dpi are 8.5 inches, which confirms that the scan is taken at its own
    // resolution.
    EXPECT_EQ(escaneo->imagen.ancho, 850);
    // Without this the test would prove nothing about enlarging: the code has to be unreadable at
    // the scan's own size.
    EXPECT_FALSE(_qr_leer_imagen(escaneo->imagen));
    auto r = _llave_desde_pdf(pdf);
    EXPECT_EQ(r.llave.codigo, COD_QR);
    EXPECT_EQ(r.llave.via, "QR");
    EXPECT_EQ(r.llave.fechas, V{"2024-03-05"});
    EXPECT_EQ(r.llave.ambiente, "00");
}

}  // namespace
}  // namespace velarix
