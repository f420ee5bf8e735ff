#include "pdfread/lectura_aislada.h"

#include <gtest/gtest.h>

#include <chrono>

#include "pdfread/emisor_posicion.h"
#include "pdfread/qr.h"
#include "tests/pdf_prueba.h"
#include "tests/pdfread/comun.h"

namespace velarix {
namespace {

using prueba::fixture;

const PedidoLecturaPdf TODO{.numctrl = true, .png = true, .palabras = true};

// Valid PDFs of every kind read in the bounded copy give what the readers give in this
// process: key, text, control number, page image and the first page's words.
TEST(LecturaAislada, PdfValidosSeLeenIgual) {
    for (const char* archivo :
         {"factura_completa.pdf", "llave_etiquetada.pdf", "escaneo_con_qr.pdf",
          "escaneo_sin_qr.pdf", "emisor_lado_a_lado.pdf", "crudo_byte_extra.pdf",
          "qr_segunda_pagina.pdf", "palabra_fuera_del_plano_basico.pdf", "pagina_girada.pdf"}) {
        const std::string datos = fixture(archivo);
        ASSERT_FALSE(datos.empty()) << archivo;
        const LecturaPdfAislada l = _leer_pdf_aislado(datos, archivo, TODO);
        ASSERT_FALSE(l.motivo) << archivo << ": " << *l.motivo;
        const LecturaLlave k = _llave_desde_pdf(datos, archivo);
        EXPECT_EQ(l.llave.llave.codigo, k.llave.codigo) << archivo;
        EXPECT_EQ(l.llave.llave.fechas, k.llave.fechas) << archivo;
        EXPECT_EQ(l.llave.llave.ambiente, k.llave.ambiente) << archivo;
        EXPECT_EQ(l.llave.llave.via, k.llave.via) << archivo;
        EXPECT_EQ(l.llave.texto, k.texto) << archivo;
        EXPECT_TRUE(l.abre) << archivo;
        EXPECT_EQ(l.numctrl, _numctrl_desde_pdf(datos)) << archivo;
        const bool por_qr = k.llave.via == "QR" && k.llave.codigo;
        EXPECT_EQ(l.png, por_qr ? "" : _pdf_pagina_png(datos, 2, 0)) << archivo;
        ASSERT_TRUE(l.palabras) << archivo;
        const EmisorLeido a = _emisor_de_palabras(*l.palabras, "");
        const EmisorLeido b = _emisor_por_posicion(datos, "");
        EXPECT_EQ(a.nombre, b.nombre) << archivo;
        EXPECT_EQ(a.nit, b.nit) << archivo;
        EXPECT_EQ(a.nrc, b.nrc) << archivo;
        EXPECT_EQ(a.receptor, b.receptor) << archivo;
    }
}

// Bytes that are no PDF are read through their raw text, as in this process.
TEST(LecturaAislada, BytesQueNoSonPdf) {
    const std::string datos = "nada 7037A33B-C3B4-4856-8A4F-60CE67073904";
    const LecturaPdfAislada l = _leer_pdf_aislado(datos, "", TODO);
    ASSERT_FALSE(l.motivo);
    EXPECT_FALSE(l.abre);
    EXPECT_EQ(l.llave.llave.codigo, "7037A33B-C3B4-4856-8A4F-60CE67073904");
    EXPECT_FALSE(l.palabras);
    EXPECT_TRUE(l.png.empty());
}

// A page of text whose trailer declares millions of objects: the extractor's opening alone
// takes seconds and hundreds of megabytes for a file of 700 bytes.
TEST(LecturaAislada, PdfQueCuestaDeMasSeNombra) {
    const std::string datos = prueba::pdf_de_tamano_declarado(8'102'043);
    const LecturaPdfAislada l = _leer_pdf_aislado(datos, "f.pdf", TODO);
    ASSERT_TRUE(l.motivo);
    EXPECT_EQ(l.motivo->rfind("su lectura pasó de ", 0), 0u) << *l.motivo;
    EXPECT_FALSE(l.llave.llave.codigo);
    EXPECT_FALSE(l.palabras);
    // The same page with its true size is read.
    EXPECT_FALSE(_leer_pdf_aislado(prueba::pdf_de_tamano_declarado(6), "f.pdf", TODO).motivo);
}

// A page of a few kilobytes whose content inflates to megabytes of text is refused by the
// bytes it inflates to, before the extractor parses any of it; a page of text of its own size
// is read.
TEST(LecturaAislada, ContenidoQueSeInflaDeMasSeNombra) {
    const std::string caro = prueba::pdf_de_texto_inflado(8u << 20);
    ASSERT_LT(caro.size(), 200'000u);
    const LecturaPdfAislada l = _leer_pdf_aislado(caro, "f.pdf", TODO);
    ASSERT_TRUE(l.motivo);
    EXPECT_EQ(*l.motivo, "el contenido de una página se descomprime a más de " +
                             std::to_string(_tope_contenido_pdf(caro.size()) >> 10) + " KiB");
    EXPECT_FALSE(_leer_pdf_aislado(prueba::pdf_de_texto_inflado(64u << 10), "f.pdf", TODO).motivo);
}

// A copy stopped at the end of its wall time says so and how much processor time it used,
// not the processor bound it never reached.
TEST(LecturaAislada, CopiaDetenidaAlEsperarSeNombraPorLoQuePaso) {
    const std::string datos = fixture("factura_completa.pdf");
    const LecturaPdfAislada l = _leer_pdf_aislado(
        datos, "f.pdf", TODO, std::chrono::steady_clock::now() - std::chrono::seconds(1));
    ASSERT_TRUE(l.motivo);
    EXPECT_EQ(l.motivo->rfind("su lectura se detuvo a los 0.0 s sin terminar, con ", 0), 0u)
        << *l.motivo;
    EXPECT_NE(l.motivo->find(" s de procesador usados"), std::string::npos) << *l.motivo;
}

// Files read one after another share one kept copy; a file that goes over its bound ends its
// copy, and the file after it is read in a new one.
TEST(LecturaAislada, UnaCopiaParaMuchosArchivos) {
    const std::string datos = fixture("factura_completa.pdf");
    ASSERT_FALSE(_leer_pdf_aislado(datos, "f.pdf", TODO).motivo);
    const size_t antes = _copias_de_lectura_pdf();
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(_leer_pdf_aislado(datos, "f.pdf", TODO).llave.llave.codigo,
                  _llave_desde_pdf(datos, "f.pdf").llave.codigo);
    EXPECT_EQ(_copias_de_lectura_pdf(), antes);
    EXPECT_TRUE(
        _leer_pdf_aislado(prueba::pdf_de_tamano_declarado(8'102'043), "f.pdf", TODO).motivo);
    EXPECT_FALSE(_leer_pdf_aislado(datos, "f.pdf", TODO).motivo);
    EXPECT_EQ(_copias_de_lectura_pdf(), antes + 1);
}

}  // namespace
}  // namespace velarix
