// The readers run on several request threads and on the mail download at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "comun.h"
#include "pdfread/emisor_posicion.h"
#include "pdfread/llave.h"
#include "pdfread/qr.h"

namespace velarix {
namespace {

TEST(Hilos, LecturasSimultaneasDanLoMismoQueUnaSola) {
    const std::string factura = prueba::fixture("factura_completa.pdf");
    const std::string bloques = prueba::fixture("emisor_lado_a_lado.pdf");
    // A small page without a QR code: every zoom of the QR level is rendered, cheaply.
    const std::string pequena = prueba::fixture("../../fuzz/corpus/pdf_llave/pagina_pequena.pdf");
    // A scan whose zooms are searched on threads of their own, from several threads at once.
    const std::string escaneo = prueba::fixture("escaneo_qr_pequeno.pdf");
    const LecturaLlave k = _llave_desde_pdf(factura);
    const LecturaLlave ke = _llave_desde_pdf(escaneo);
    const EmisorLeido e = _emisor_por_posicion(bloques, "06142505881021");
    const std::string png = _pdf_pagina_png(factura, 2, 0);
    ASSERT_EQ(k.llave.via, "QR");
    ASSERT_EQ(ke.llave.via, "QR");
    std::vector<int> fallos(6, 0);
    std::vector<std::thread> hilos;
    for (int h = 0; h < 6; ++h)
        hilos.emplace_back([&, h] {
            for (int i = 0; i < 2; ++i) {
                if (_llave_desde_pdf(factura).llave.codigo != k.llave.codigo) ++fallos[h];
                if (_emisor_por_posicion(bloques, "06142505881021").nombre != e.nombre) ++fallos[h];
                if (_pdf_pagina_png(factura, 2, 0) != png) ++fallos[h];
                if (_llave_desde_pdf(escaneo).llave.codigo != ke.llave.codigo) ++fallos[h];
                if (_llave_desde_pdf(pequena).llave.codigo !=
                    "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D")
                    ++fallos[h];
            }
        });
    for (auto& t : hilos) t.join();
    EXPECT_EQ(fallos, std::vector<int>(6, 0));
}

}  // namespace
}  // namespace velarix
