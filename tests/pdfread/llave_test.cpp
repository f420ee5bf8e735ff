#include "pdfread/llave.h"
#include "pdfread/texto_crudo.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "comun.h"
#include "engine/texto.h"

namespace velarix {
namespace {

using prueba::fixture;
using V = std::vector<std::string>;

const std::string COD_A = "7037A33B-C3B4-4856-8A4F-60CE67073904";
const std::string COD_B = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
const std::string COD_QR = "5D2E9A10-3B4C-4D5E-9F60-718293A4B5C6";

std::string zlib_de(const std::string& s) {
    uLongf n = compressBound(s.size());
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(s.data()),
              s.size(), 9);
    out.resize(n);
    return out;
}

TEST(LlaveDesdePdf, CodigoEtiquetadoEnMinusculasSaleEnMayusculas) {
    auto r = _llave_desde_pdf(fixture("llave_etiquetada.pdf"), "factura.pdf");
    EXPECT_EQ(r.llave.codigo, COD_A);
    EXPECT_EQ(r.llave.via, "texto");
    EXPECT_EQ(r.llave.ambiente, "01");
    // Labelled day/month/year (both readings), then the file's own creation date.
    EXPECT_EQ(r.llave.fechas, (V{"2024-03-05", "2024-05-03", "2000-01-01"}));
    EXPECT_NE(r.texto.find("Código de Generación"), std::string::npos);
    EXPECT_EQ(r.texto.find("2000-01-01"), std::string::npos)
        << "the date line is not part of texto";
}

TEST(LlaveDesdePdf, EtiquetaSeparadaPorUnDigitoCedeAlNombreDelArchivo) {
    std::string pdf = fixture("llave_etiqueta_con_digito.pdf");
    auto con_nombre = _llave_desde_pdf(pdf, "DTE-" + COD_B + ".pdf");
    EXPECT_EQ(con_nombre.llave.codigo, COD_B);
    EXPECT_EQ(con_nombre.llave.via, "nombre");
    auto sin_nombre = _llave_desde_pdf(pdf);
    EXPECT_EQ(sin_nombre.llave.codigo, COD_A);
    EXPECT_EQ(sin_nombre.llave.via, "texto");
}

TEST(LlaveDesdePdf, EtiquetaGanaAlNombre) {
    auto r = _llave_desde_pdf(fixture("llave_etiquetada.pdf"), COD_B + ".pdf");
    EXPECT_EQ(r.llave.codigo, COD_A);
    EXPECT_EQ(r.llave.via, "texto");
}

TEST(LlaveDesdePdf, NivelesSobreBytesQueNoSonPdf) {
    struct Caso {
        std::string datos, nombre;
        std::optional<std::string> codigo;
        std::string via;
    };
    std::string relleno(90, 'x');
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
        if (!c.codigo) {
            EXPECT_TRUE(r.llave.fechas.empty());
            EXPECT_EQ(r.llave.ambiente, "01");
        }
        EXPECT_EQ(r.texto, _desde_latin1(c.datos))
            << "a non-PDF is read through its raw text alone";
    }
}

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
        auto r = _llave_desde_pdf(fixture(c.archivo));
        EXPECT_EQ(r.llave.codigo, COD_B) << c.archivo;
        EXPECT_EQ(r.llave.via, "texto") << c.archivo;
        EXPECT_EQ(r.texto.rfind(c.inicio, 0), 0u) << c.archivo;
    }
}

TEST(LlaveDesdePdf, FechaDeCreacionEntraEntreLasCandidatas) {
    auto r = _llave_desde_pdf(fixture("fecha_creacion.pdf"));
    EXPECT_EQ(r.llave.codigo, COD_A);
    EXPECT_EQ(r.llave.fechas, (V{"2026-07-20", "2026-07-25", "2026-07-16", "2026-07-30"}));
}

TEST(LlaveDesdePdf, QrDeLaPaginaGanaAlTexto) {
    auto r = _llave_desde_pdf(fixture("qr_en_pagina.pdf"));
    EXPECT_EQ(r.llave.codigo, COD_QR);
    EXPECT_EQ(r.llave.via, "QR");
    EXPECT_EQ(r.llave.ambiente, "00");
    EXPECT_EQ(r.llave.fechas, V{"2024-03-05"});
}

TEST(LlaveDesdePdf, TextoDe79CaracteresRecibeElCrudoYDe80No) {
    auto r79 = _llave_desde_pdf(fixture("texto_79.pdf"));
    EXPECT_EQ(r79.texto.substr(0, 80), std::string(78, 'A') + "\n\n");
    EXPECT_NE(r79.texto.find("%PDF"), std::string::npos);
    auto r80 = _llave_desde_pdf(fixture("texto_80.pdf"));
    EXPECT_EQ(r80.texto, std::string(79, 'A') + "\n");
    EXPECT_FALSE(r80.llave.codigo);
}

TEST(LlaveDeQr, Reglas) {
    struct Caso {
        std::optional<std::string> texto;
        std::optional<std::string> codigo, fecha;
        std::string ambiente;
    };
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
        DatosQR q =
            _llave_de_qr(c.texto ? std::optional<std::string_view>(*c.texto) : std::nullopt);
        EXPECT_EQ(q.codigo, c.codigo) << c.texto.value_or("(none)");
        EXPECT_EQ(q.fecha, c.fecha) << c.texto.value_or("(none)");
        EXPECT_EQ(q.ambiente, c.ambiente) << c.texto.value_or("(none)");
    }
}

TEST(NumctrlDesdePdf, Casos) {
    EXPECT_EQ(_numctrl_desde_pdf(fixture("llave_etiquetada.pdf")),
              "DTE-01-M001P001-000000000000123");
    EXPECT_EQ(_numctrl_desde_pdf(fixture("llave_sin_codigo.pdf")), "");
    EXPECT_EQ(_numctrl_desde_pdf("no es pdf: dte-01-M001P001-000000000000123"), "");
    EXPECT_EQ(_numctrl_desde_pdf("no es pdf: DTE-03-abcd1234-1234567890123456789999"),
              "DTE-03-ABCD1234-123456789012345678");
    EXPECT_EQ(_numctrl_desde_pdf(""), "");
    std::string comprimido = "1 0 obj\n<< >>\nstream\n" +
                             zlib_de("(DTE-01-00000001-000000000000001) Tj") +
                             "\nendstream\nendobj\n";
    EXPECT_EQ(_numctrl_desde_pdf(comprimido), "DTE-01-00000001-000000000000001");
}

TEST(PdfTextoCrudo, PartesUnidasPorSaltoDeLinea) {
    EXPECT_EQ(_pdf_texto_crudo(""), "");
    std::string datos = "A\xD3stream\r\n" + zlib_de("uno") +
                        "\r\nendstream stream\nnada\nendstream stream\n" + zlib_de("dos") +
                        "endstream";
    // Latin-1 bytes come back as their characters; streams that do not inflate add nothing.
    std::string esperado = "A\xC3\x93stream\r\n";
    EXPECT_EQ(_pdf_texto_crudo(datos).substr(0, esperado.size()), esperado);
    std::string t = _pdf_texto_crudo(datos);
    EXPECT_EQ(t.substr(t.size() - 8), "\nuno\ndos");
}

TEST(PdfTextoCrudo, SinEndstreamNoHayStream) {
    std::string datos = "stream\n" + zlib_de("uno");
    EXPECT_EQ(_pdf_texto_crudo(datos).find("\nuno"), std::string::npos);
}

TEST(InflarStream, ChecksumQueTerminaEnSaltoDeLinea) {
    // Find a body whose zlib trailer ends in CR or LF: trimming it cuts the checksum.
    for (int i = 0; i < 100000; ++i) {
        std::string contenido = std::string(i % 97, 'k') + std::to_string(i);
        std::string z = zlib_de(contenido);
        if (z.back() != '\n' && z.back() != '\r') continue;
        size_t trabajo = 0;
        auto r = _inflar_stream("\n" + z + "\r\n", 1 << 20, trabajo);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, contenido);
        return;
    }
    FAIL() << "no checksum ending in a line end found";
}

TEST(InflarStream, UnoODosBytesSueltosAntesDeLaCabecera) {
    size_t trabajo = 0;
    EXPECT_EQ(_inflar_stream("X" + zlib_de("hola"), 1 << 20, trabajo), "hola");
    EXPECT_EQ(_inflar_stream("XY" + zlib_de("hola"), 1 << 20, trabajo), "hola");
    EXPECT_FALSE(_inflar_stream("XYZ" + zlib_de("hola"), 1 << 20, trabajo));
    std::string cortado = zlib_de("hola mundo hola mundo");
    cortado.pop_back();
    EXPECT_FALSE(_inflar_stream(cortado, 1 << 20, trabajo))
        << "a stream cut short does not inflate";
    EXPECT_EQ(_inflar_stream(zlib_de("hola") + "basura", 1 << 20, trabajo), "hola");
}

TEST(PdfTextoCrudo, StreamSobreElTopeNoSeInfla) {
    // A zlib bomb: 40 MiB of zeros in about 40 KiB, over the cap of one stream.
    std::string bomba = zlib_de(std::string(40u << 20, '\0'));
    std::string datos =
        "stream\n" + bomba + "\nendstream stream\n" + zlib_de("pequeno " + COD_A) + "\nendstream";
    std::string t = _pdf_texto_crudo(datos);
    EXPECT_LT(t.size(), 1u << 20);
    EXPECT_NE(t.find("pequeno " + COD_A), std::string::npos) << "the other streams are still read";
    EXPECT_EQ(_llave_desde_pdf(datos).llave.codigo, COD_A);
}

TEST(PdfTextoCrudo, TopePorArchivo) {
    // Three streams of 30 MiB each: the third would pass the file's cap of 64 MiB.
    std::string grande = zlib_de(std::string(30u << 20, 'a'));
    std::string datos;
    for (int i = 0; i < 3; ++i) datos += "stream\n" + grande + "\nendstream ";
    datos += "stream\n" + zlib_de("final") + "\nendstream";
    std::string t = _pdf_texto_crudo(datos);
    EXPECT_LE(t.size(), datos.size() * 2 + PDF_MAX_INFLADO_ARCHIVO + 16);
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
    ASSERT_NE(p, std::string::npos);
    pdf.replace(p, 25, "/MediaBox [0 0 14400 14400]");
    auto r = _llave_desde_pdf(pdf);
    EXPECT_EQ(r.llave.codigo, "7037A33B-C3B4-4856-8A4F-60CE67073904");
    EXPECT_EQ(r.llave.via, "texto");
}

}  // namespace
}  // namespace velarix
