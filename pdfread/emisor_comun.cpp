/*
 * Compiles the identification and NRC patterns once, on first use, and hands both issuer readers
 * the same objects, whose group 1 is the number without its label.
 */
#include "pdfread/emisor_comun.h"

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

}  // namespace velarix
