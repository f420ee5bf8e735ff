// Fuzzing the document key reader (text layer, raw streams, QR level) and the control
// number reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdfread/llave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view datos(reinterpret_cast<const char*>(data), size);
    auto r = velarix::_llave_desde_pdf(datos, "archivo.pdf");
    if (r.llave.codigo && r.llave.codigo->size() != 36) __builtin_trap();
    if (r.llave.fechas.size() > 6) __builtin_trap();
    velarix::_numctrl_desde_pdf(datos);
    return 0;
}
