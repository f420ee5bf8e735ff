#include "pdfread/emisor_comun.h"

#include "pdfread/texto.h"

namespace velarix {

const Patron& _re_identificacion() {
    static const Patron p = _compilar(
        "(?:NIT|N\\.I\\.T|DUI|D\\.U\\.I|Documento)\\s*\\.?\\s*:?\\s*([0-9]{4}-[0-9]{6}-[0-9]{3}-[0-"
        "9]|[0-9]{14}|"
        "[0-9]{8}-[0-9]|[0-9]{9})",
        PATRON_SIN_CASO);
    return p;
}

const Patron& _re_nrc() {
    static const Patron p = _compilar("NRC\\s*\\.?\\s*:?\\s*([0-9]{3,7}-?[0-9]?)", PATRON_SIN_CASO);
    return p;
}

std::string _mayusculas_nombre(std::string_view v) {
    std::string r;
    r.reserve(v.size());
    size_t i = 0;
    while (i < v.size()) {
        char32_t c = _siguiente_cp(v, i);
        if (c >= 'a' && c <= 'z') {
            c -= 0x20;
        } else if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
            c -= 0x20;
        } else if (c == 0xFF) {
            c = 0x178;
        } else if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 &&
                   c != 0x17F) {
            // Latin Extended-A pairs capital/small, the small one odd (two runs are even).
            bool impar = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) ? (c % 2 == 0)
                                                                                  : (c % 2 == 1);
            if (impar) c -= 1;
        } else if (c == 0x131) {
            c = 'I';
        } else if (c == 0x17F) {
            c = 'S';
        } else if (c == 0xDF) {
            r += "SS";
            continue;
        } else if (c >= 0xFB00 && c <= 0xFB06) {
            static const char* lig[] = {"FF", "FI", "FL", "FFI", "FFL", "ST", "ST"};
            r += lig[c - 0xFB00];
            continue;
        }
        _anexar_cp(r, c);
    }
    return r;
}

}  // namespace velarix
