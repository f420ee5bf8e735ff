// The issuer from the PDF's plain text, line by line, keeping away everything that
// belongs to the receptor (the user's own taxpayer).
#include <array>
#include <vector>

#include "pdfread/emisor_texto.h"
#include "pdfread/emisor_comun.h"
#include "pdfread/nombres.h"
#include "engine/texto.h"

namespace velarix {

namespace {

const Patron& re_receptor() {
    static const Patron p = _compilar("\\bRECEPTOR\\b", PATRON_SIN_CASO);
    return p;
}
const Patron& re_emisor() {
    static const Patron p = _compilar("\\bEMISOR\\b", PATRON_SIN_CASO);
    return p;
}
// The colon must follow the label directly, so "Nombre Comercial: X" does not match.
const Patron& re_etiqueta_nombre() {
    static const Patron p =
        _compilar("(?:Nombre\\s*(?:o\\s*raz[oó]n\\s*social)?|Raz[oó]n\\s*social)\\s*:\\s*(.+)$",
                  PATRON_SIN_CASO);
    return p;
}
const Patron& re_etiqueta_nombre_sin_dos_puntos() {
    static const Patron p = _compilar("Nombre\\s+o\\s+raz[oó]n\\s+(.+)$", PATRON_SIN_CASO);
    return p;
}
const Patron& re_suf() {
    static const Patron p = _compilar(
        "^(.{3,70}?\\b(?:S\\.?\\s?A\\.?\\s+DE\\s+C\\.?\\s?V\\.?|SOCIEDAD\\s+AN[OÓ]NIMA|SOCIEDAD\\s+"
        "POR\\s+ACCIONES|"
        "S\\.?A\\.?S\\.?|LTDA|LIMITADA|Y\\s+CIA|E\\.?I\\.?R\\.?L)\\b)",
        PATRON_SIN_CASO);
    return p;
}
const Patron& re_etiqueta_suf() {
    static const Patron p =
        _compilar("^(?:Nombre\\s*(?:o\\s*raz[oó]n\\s*social)?|Raz[oó]n\\s*social|EMISOR)\\s*:?\\s*",
                  PATRON_SIN_CASO);
    return p;
}
const Patron& re_encabezado_emisor() {
    static const Patron p = _compilar("EMISOR\\s*(?:\\(.*\\))?", PATRON_SIN_CASO);
    return p;
}
const Patron& re_etiqueta_encabezado() {
    static const Patron p = _compilar("^(?:Nombre|Raz[oó]n\\s*social)\\s*:?\\s*", PATRON_SIN_CASO);
    return p;
}
const Patron& re_titulo() {
    static const Patron p = _compilar(
        "DOCUMENTO|COMPROBANTE|FACTURA|TRIBUTARIO|ELECTR[OÓ]NICO|CR[EÉ]DITO|FISCAL|NOTA\\s+DE|"
        "SUJETO|EXPORTACI|VENTA",
        PATRON_SIN_CASO);
    return p;
}
const Patron& re_minuscula() {
    static const Patron p = _compilar("[\\p{Ll}\\p{Lt}]");
    return p;
}
const Patron& re_no_normal() {
    static const Patron p = _compilar("[^A-Z0-9 ]");
    return p;
}

// Kept in a fixed array rather than a heap container: the leak checker then sees the
// compiled patterns from the program's static data.
const std::array<Patron, 13>& cortes() {
    // NIT, NRC, DUI and Giro need a colon here, so the bare word inside a name does not cut it.
    // The array's size must equal the number of strings.
    static const std::array<Patron, 13> c = [] {
        std::array<Patron, 13> v;
        size_t i = 0;
        for (const char* s : {"\\s+Nombre\\s*(?:o\\s*raz[oó]n)?\\s*:?\\s", "\\s+RECEPTOR",
                              "\\s+NIT\\s*:", "\\s+NRC\\.?\\s*:", "\\s+DUI\\s*:", "\\s+Actividad",
                              "\\s+Direcci[oó]n", "\\s+Apartado\\s", "\\s+C[oó]d\\.?\\s*Generaci",
                              "\\s+Tel[ée]fono", "\\s+Correo", "\\s+Giro\\s*:", "\\s{3,}"})
            v[i++] = _compilar(s, PATRON_SIN_CASO);
        return v;
    }();
    return c;
}

constexpr std::string_view RECORTE = " :\t.-";

std::string sin_prefijo(const Patron& p, std::string_view v) {
    auto m = _buscar(p, v);
    if (m && m->inicio == 0) return std::string(v.substr(m->fin));
    return std::string(v);
}

// The trim comes first because the cuts look for a blank before a label: untrimmed, " Correo SA"
// would be cut at its start and come out empty.
std::string _limpiar(std::string_view v) {
    std::string_view t = _recortar_de(v, RECORTE);
    for (const Patron& p : cortes()) t = _antes_de(p, t);
    return std::string(_recortar_de(t, RECORTE));
}

// Comparison key. Accented letters are dropped, not replaced, and points and commas go too: "Café,
// S.A." becomes "CAF SA".
std::string normal(std::string_view v) {
    std::string u = _mayusculas(v);
    std::string r;
    size_t desde = 0;
    for (const auto& m : _todas(re_no_normal(), u)) {
        r.append(u, desde, m.inicio - desde);
        desde = m.fin;
    }
    r.append(u, desde, std::string::npos);
    return std::string(_recortar(r));
}

// Same key, or one is the start of the other when the shorter has at least 12 characters:
// "DISTRIBUIDORA ACME" matches "DISTRIBUIDORA ACME SA", but "ACME SA" does not match "ACME SA DE
// CV". Keys under 5 never match.
bool _coincide(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty()) return false;
    std::string na = normal(a), nb = normal(b);
    if (na.size() < 5 || nb.size() < 5) return false;
    if (na == nb) return true;
    const std::string& corto = na.size() <= nb.size() ? na : nb;
    const std::string& largo = na.size() <= nb.size() ? nb : na;
    return corto.size() >= 12 && largo.compare(0, corto.size(), corto) == 0;
}

// Carries the receptor's data, used to turn candidates down, and the result being filled.
// `nombre_receptor` is a view, so the caller's text must outlive it.
struct Lectura {
    std::string rec;
    std::string_view nombre_receptor;
    EmisorLeido r;

    bool _es_del_receptor(std::string_view txt) const {
        return !rec.empty() && _solo_digitos(txt).find(rec) != std::string::npos;
    }

    // Accepts a candidate that is plausible once cleaned and whose digits and name are not the
    // receptor's. On false nothing is stored, so the caller can go on to the next one.
    bool _valida_y_guarda(std::string_view v0) {
        std::string v = _limpiar(v0);
        if (!_nombre_valido(v)) return false;
        if (_es_del_receptor(v)) return false;
        if (_coincide(v, nombre_receptor)) return false;
        r.nombre = std::string(_primeros_caracteres(v, 80));
        return true;
    }
};

// The views point into `texto`, which must outlive them. Blank lines are dropped, so later indexes
// and distances count non-blank lines.
std::vector<std::string_view> partir_lineas(std::string_view texto) {
    std::vector<std::string_view> lineas;
    size_t ini = 0;
    while (ini <= texto.size()) {
        size_t fin = texto.find('\n', ini);
        if (fin == std::string_view::npos) fin = texto.size();
        std::string_view l = _recortar(texto.substr(ini, fin - ini));
        if (!l.empty()) lineas.push_back(l);
        ini = fin + 1;
    }
    return lineas;
}

// Four passes from the strongest sign to the weakest; the first candidate that _valida_y_guarda
// accepts ends the search, with the name left in L.r.
bool buscar_nombre(Lectura& L, const std::vector<std::string_view>& zona) {
    for (std::string_view linea : zona) {
        auto m = _buscar(re_etiqueta_nombre(), linea);
        if (!m) m = _buscar(re_etiqueta_nombre_sin_dos_puntos(), linea);
        if (m && L._valida_y_guarda(m->grupo(linea, 1))) return true;
    }
    for (std::string_view linea : zona) {
        auto m = _buscar(re_suf(), linea);
        if (m && L._valida_y_guarda(sin_prefijo(re_etiqueta_suf(), m->grupo(linea, 1))))
            return true;
    }
    // The heading must fill its line, a bracketed remark allowed; the name is then looked for in
    // the three lines below it.
    for (size_t k = 0; k < zona.size(); ++k) {
        if (!_completo(re_encabezado_emisor(), _recortar(zona[k]))) continue;
        for (size_t j = k + 1; j <= k + 3 && j < zona.size(); ++j)
            if (L._valida_y_guarda(sin_prefijo(re_etiqueta_encabezado(), zona[j]))) return true;
    }
    // Last resort: a line of over 10 characters with no small letters among the first six, unless
    // it carries words of the document's title.
    for (size_t k = 0; k < zona.size() && k < 6; ++k) {
        std::string_view t = _recortar(zona[k]);
        if (_n_caracteres(t) > 10 && !_hay(re_minuscula(), t) && !_hay(re_titulo(), t) &&
            L._valida_y_guarda(t))
            return true;
    }
    return false;
}

}  // namespace

// Reads the NIT first, then the NRC near it, then the name from the lines before the receptor's
// block. A field not found stays empty, and an exception empties them all.
EmisorLeido _emisor_desde_texto(std::string_view texto, std::string_view doc_receptor,
                                std::string_view nombre_receptor) {
    try {
        if (texto.empty()) return {};
        Lectura L{_solo_digitos(doc_receptor), nombre_receptor, {}};
        std::vector<std::string_view> lineas = partir_lineas(texto);
        const size_t n = lineas.size(), n45 = std::min<size_t>(n, 45);

        // The index of the NIT's line is kept to place the NRC; it also ends the outer loop, as
        // the break leaves just the inner one.
        long idx_nit = -1;
        for (size_t i = 0; i < n45 && idx_nit < 0; ++i)
            for (const auto& m : _todas(_re_identificacion(), lineas[i])) {
                std::string_view num = m.grupo(lineas[i], 1);
                if (L._es_del_receptor(num)) continue;
                L.r.nit = std::string(num);
                idx_nit = static_cast<long>(i);
                break;
            }

        if (idx_nit >= 0) {
            size_t desde = static_cast<size_t>(std::max(0L, idx_nit - 2));
            size_t hasta = std::min(n, static_cast<size_t>(idx_nit) + 4);
            bool listo = false;
            for (size_t i = desde; i < hasta && !listo; ++i)
                for (const auto& m : _todas(_re_nrc(), lineas[i])) {
                    std::string_view num = m.grupo(lineas[i], 1);
                    if (L._es_del_receptor(num)) continue;
                    L.r.nrc = _solo_digitos(num);
                    listo = true;
                    break;
                }
        }

        // The issuer's part ends at a receptor's heading or at a line with the receptor's number.
        // A line naming both EMISOR and RECEPTOR does not end it by its headings, as side-by-side
        // columns share it.
        size_t fin = n;
        for (size_t k = 0; k < n45; ++k) {
            bool cabecera = _hay(re_receptor(), lineas[k]) && !_hay(re_emisor(), lineas[k]);
            if (cabecera || (!L.rec.empty() && L._es_del_receptor(lineas[k]))) {
                fin = k;
                break;
            }
        }
        // With fin 20 the zone holds 20 lines. A fin of 3 or less would leave almost nothing to
        // search, so the zone falls back to the first 45 lines and the checks in _valida_y_guarda
        // have to keep the receptor's name out.
        size_t largo_zona = fin > 3 ? std::min<size_t>(fin, 45) : n45;
        std::vector<std::string_view> zona(lineas.begin(), lineas.begin() + largo_zona);

        buscar_nombre(L, zona);
        return L.r;
    } catch (...) {
        return {};
    }
}

}  // namespace velarix
