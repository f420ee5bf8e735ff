#include "pdfread/lectura_aislada.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace velarix
