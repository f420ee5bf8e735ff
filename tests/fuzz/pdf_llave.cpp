// Fuzzing the document key reader (text layer, raw streams, QR level) and the control
// number reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pdfread/llave.h"
#include "pdfread/pdf.h"
#include "pdfread/presupuesto_pdf.h"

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
    auto r = velarix::_llave_desde_pdf(datos, "archivo.pdf");
    if (r.llave.codigo && r.llave.codigo->size() != 36) __builtin_trap();
    if (r.llave.fechas.size() > 6) __builtin_trap();
    velarix::_numctrl_desde_pdf(datos);
    return 0;
}
