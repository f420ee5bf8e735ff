/*
 * Filters raw PDF text through shared patterns, each compiled on first use: one function joins the
 * digit runs of a text, the other accepts a name only if it passes every check in turn. Both turn
 * an exception into a refusal, an empty string or false.
 */
#include "pdfread/nombres.h"

#include "engine/regex.h"
#include "engine/texto.h"

namespace velarix {

namespace {

const Patron& re_digito() {
    static const Patron p = _compilar("\\d+");
    return p;
}
// Case counts here, unlike in the labels: "ET" as a whole word rejects a name, "et" does not, and
// the word boundaries let "Torre" pass despite its "re".
const Patron& re_operadores() {
    static const Patron p =
        _compilar("\\b(?:Tj|TJ|ET|BT|Td|TD|Tf|Tm|Tc|Tw|re|W\\s+n|endstream|obj)\\b");
    return p;
}
const Patron& re_etiquetas() {
    static const Patron p = _compilar(
        "RESPONSABLE|N[UÚ]MERO\\s+DE\\s+DOCUMENTO|VALOR\\s+EN\\s+LETRAS|CONDICI[OÓ]N\\s+DE|"
        "OBSERVACION|FIRMA|SELLO|"
        "P[AÁ]GINA|TOTAL\\s|DESCRIPCI[OÓ]N|CANTIDAD|PRECIO|DOCUMENTOS?\\s+(?:RELACIONAD|ASOCIAD)|"
        "VENTA\\s+POR\\s+"
        "CUENTA|TIPO\\s+DE\\s+DOCUMENTO|APARTADO\\s+POSTAL|MODELO\\s+DE|TRANSMISI[OÓ]N|AMBIENTE|"
        "EMISOR\\b|"
        "RECEPTOR\\b",
        PATRON_SIN_CASO);
    return p;
}
const Patron& re_simbolos() {
    static const Patron p = _compilar("[<>\\\\{}\\[\\]()/]");
    return p;
}
const Patron& re_letra_o_blanco() {
    static const Patron p = _compilar("[\\p{L} ]");
    return p;
}
const Patron& re_tres_letras() {
    static const Patron p = _compilar("[A-Za-zÁÉÍÓÚÑáéíóúñ]{3,}");
    return p;
}

}  // namespace

std::string _solo_digitos(std::string_view v) {
    std::string r;
    try {
        // Separators vanish and runs join in order: "12-34" gives "1234".
        for (const auto& m : _todas(re_digito(), v)) r.append(v.substr(m.inicio, m.fin - m.inicio));
    } catch (...) {
        // Drops digits already gathered, so a failure never returns a partial number.
        r.clear();
    }
    return r;
}

bool _nombre_valido(std::string_view v0) {
    try {
        if (v0.empty()) return false;
        std::string_view v = _recortar(v0);
        size_t n = _n_caracteres(v);
        if (n < 5 || n > 90) return false;
        if (_hay(re_operadores(), v)) return false;
        if (_hay(re_etiquetas(), v)) return false;
        if (_hay(re_simbolos(), v)) return false;
        size_t buenos = _todas(re_letra_o_blanco(), v).size();
        // With 10 characters, 8 must be letters or spaces, since 7 falls below 7.5.
        if (static_cast<double>(buenos) < 0.75 * static_cast<double>(n)) return false;
        return _hay(re_tres_letras(), v);
    } catch (...) {
        return false;
    }
}

}  // namespace velarix
