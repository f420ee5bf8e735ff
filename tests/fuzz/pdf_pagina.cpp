// Fuzzing the page renderer and the PNG encoder on arbitrary bytes, and the issuer reader on
// the same page's words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pdfread/presupuesto_pdf.h"
#include "pdfread/emisor_posicion.h"
#include "pdfread/qr.h"

// fontconfig, loaded by the renderer, keeps its configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

// A lower pixel cap keeps every input to a fraction of a second; pages over it take the
// failed-render path, which is fuzzed too.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("VELARIX_PDF_MAX_PIXELES", "2000000", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view datos(reinterpret_cast<const char*>(data), size);
    // As every caller does: a file over the reading budget is not handed to the readers.
    velarix::PresupuestoPdf presupuesto;
    if (velarix::_pdf_fuera_de_presupuesto(datos, presupuesto)) return 0;
    std::string png = velarix::_pdf_pagina_png(datos, 0.5, 0);
    if (!png.empty() && !velarix::_decodificar_gris(png)) __builtin_trap();
    velarix::_emisor_por_posicion(datos, "06142505881021");
    return 0;
}
