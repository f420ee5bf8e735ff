// The issuer from the word positions of page 0: the block under the issuer's heading and
// left of the receptor's block, so that interleaved text lines do not mix the two.
#include <algorithm>
#include <cmath>
#include <map>
#include <array>
#include <vector>

#include "pdfread/emisor_posicion.h"
#include "pdfread/emisor_comun.h"
#include "pdfread/nombres.h"
#include "pdfread/pdf.h"
#include "engine/texto.h"

namespace velarix {

namespace {

// Tried on single trimmed words, hence the anchor; the labels it finds in the right half of the
// page mark the left edge of the receptor's column.
const Patron& re_etiqueta() {
    static const Patron p = _compilar(
        "^(?:Nombre|NIT|NRC|Direcci|Tel[eé]fono|Correo|Actividad|DUI|Documento|Giro|Apartado)",
        PATRON_SIN_CASO);
    return p;
}
const Patron& re_linea_nombre() {
    static const Patron p = _compilar("Nombre|Raz[oó]n\\s*social", PATRON_SIN_CASO);
    return p;
}
const Patron& re_etiqueta_receptor() {
    static const Patron p = _compilar(
        "^.*?(?:Nombre\\s*(?:[/y]?\\s*(?:o\\s*)?raz[oó]n\\s*social)?|Raz[oó]n\\s*social)\\s*:?\\s*",
        PATRON_SIN_CASO);
    return p;
}
const Patron& re_fin_receptor() {
    static const Patron p =
        _compilar("\\s+(?:NIT|NRC|DUI|Actividad|Direcci|Tel|Correo)\\b", PATRON_SIN_CASO);
    return p;
}
// Catches what is left of a longer label: "Nombre Comercial: X" loses "Nombre" and leaves
// "Comercial: X", which is no name.
const Patron& re_rechazo_receptor() {
    static const Patron p = _compilar("^(?:comercial|social|raz[oó]n|nombre)\\b", PATRON_SIN_CASO);
    return p;
}
// Words of the document's title block. They match inside longer words too, which the cut stems
// such as TRANSMISI rely on.
const Patron& RUIDO() {
    static const Patron p = _compilar(
        "DOCUMENTO|TRIBUTARIO|COMPROBANTE|FACTURA|CR[EÉ]DITO|FISCAL|ELECTR[OÓ]NIC|TRANSMISI|"
        "FACTURACI|MODELO|"
        "VERSI[OÓ]N|NOTA\\s+DE|SUJETO\\s+EXCLU|EXPORTACI[OÓ]N|CONTINGENCIA|NORMAL|PREVIO|Ver\\.",
        PATRON_SIN_CASO);
    return p;
}
// Group 1 runs from the start of the row to the first legal form, so text printed after the form
// is left out.
const Patron& SUF() {
    static const Patron p = _compilar(
        "^(.{3,70}?\\b(?:S\\.?\\s?A\\.?\\s+DE\\s+C\\.?\\s?V\\.?|SOCIEDAD\\s+AN[OÓ]NIMA|SOCIEDAD\\s+"
        "POR\\s+ACCIONES|"
        "S\\.?A\\.?S\\.?|LTDA|LIMITADA|Y\\s+CIA)\\b)",
        PATRON_SIN_CASO);
    return p;
}
const Patron& re_inicio_numero() {
    static const Patron p = _compilar("^\\$|^\\d");
    return p;
}
const Patron& re_continuacion() {
    static const Patron p = _compilar(
        "^(?:SOCIEDAD|S\\.?\\s?A\\.?\\s*(?:S|DE)\\b|DE\\s+C\\.?\\s?V|Y\\s+C[IÍ]A|LTDA|LIMITADA)",
        PATRON_SIN_CASO);
    return p;
}
const Patron& re_nombre_comercial() {
    static const Patron p = _compilar("Nombre\\s*Comercial", PATRON_SIN_CASO);
    return p;
}
// Longer labels stand before their own beginnings, since the first alternative that matches wins:
// with bare "Nombre" first, "Nombre / razón social" would leave "/ razón social" behind.
const Patron& re_etiquetas_limpia() {
    static const Patron p = _compilar(
        "^(?:Nombre\\s*[/"
        "y]\\s*raz[oó]n\\s*social|Nombre(?:\\s*Comercial)?|Raz[oó]n\\s*social|o\\s*raz[oó]n(?:\\s*"
        "social)?|social|EMISOR|EXPORTADOR|Direcci[oó]n|Tel[eé]fono|Correo(?:\\s*electr[oó]nico)?|"
        "Actividad(?:\\s*"
        "econ[oó]mica)?|Giro|Apartado(?:\\s*postal)?)\\s*:?\\s*",
        PATRON_SIN_CASO);
    return p;
}
// Kept in a fixed array rather than a heap container: the leak checker then sees the
// compiled patterns from the program's static data.
const std::array<Patron, 13>& cortes() {
    // Each pattern wants a blank in front, so a label that opens the row does not cut it. The
    // array's size must equal the number of strings, as v[i++] checks no bounds.
    static const std::array<Patron, 13> c = [] {
        std::array<Patron, 13> v;
        size_t i = 0;
        for (const char* s :
             {"\\s+Nombre\\s*(?:o\\s*raz[oó]n)?\\s*:?\\s", "\\s+RECEPTOR", "\\s+NIT\\b",
              "\\s+NRC\\b", "\\s+DUI\\b", "\\s+Actividad", "\\s+Direcci[oó]n", "\\s+Tel[eé]fono",
              "\\s+Correo", "\\s+Giro\\b", "\\s+Apartado", "\\s+C[oó]d\\b", "\\s{3,}"})
            v[i++] = _compilar(s, PATRON_SIN_CASO);
        return v;
    }();
    return c;
}

constexpr std::string_view BORDES = " :.-\t";

// Three rounds because labels can stack: "EMISOR Nombre: ACME LTDA NIT: 1" loses "EMISOR", then
// "Nombre:", and the cut at "NIT" leaves "ACME LTDA".
std::string _limpia(std::string_view v0) {
    std::string v(v0);
    for (int ronda = 0; ronda < 3; ++ronda) {
        auto m = _buscar(re_etiquetas_limpia(), v);
        if (m && m->inicio == 0) v.erase(0, m->fin);
        v = std::string(_recortar_de(v, BORDES));
    }
    std::string_view t = v;
    for (const Patron& p : cortes()) t = _antes_de(p, t);
    return std::string(_recortar_de(t, BORDES));
}

// Heading key: upper case, only A-Z and the Spanish accented capitals kept.
std::string clave_encabezado(std::string_view texto) {
    std::string u = _mayusculas(texto), r;
    size_t i = 0;
    while (i < u.size()) {
        char32_t c = _siguiente_cp(u, i);
        if ((c >= 'A' && c <= 'Z') || c == U'Á' || c == U'É' || c == U'Í' || c == U'Ó' ||
            c == U'Ú' || c == U'Ñ')
            _anexar_cp(r, c);
    }
    return r;
}

// Rows by top / 4 rounded half to even; each row's words by x0, joined with a blank.
std::vector<std::string> filas(const std::vector<const PalabraPdf*>& ws) {
    // The ordered map yields the rows from top to bottom. Tops 98.1 and 101.9 both give key 25 and
    // share a row, while 102.1 gives 26.
    std::map<long, std::vector<const PalabraPdf*>> por_fila;
    for (const PalabraPdf* w : ws) por_fila[std::lrint(w->top / 4.0)].push_back(w);
    std::vector<std::string> lineas;
    for (auto& [clave, fila] : por_fila) {
        std::stable_sort(fila.begin(), fila.end(),
                         [](const PalabraPdf* a, const PalabraPdf* b) { return a->x0 < b->x0; });
        std::string l;
        for (const PalabraPdf* w : fila) {
            if (!l.empty()) l.push_back(' ');
            l += w->text;
        }
        lineas.push_back(std::move(l));
    }
    return lineas;
}

// What the name search shares. It refers to the caller's words without copying them, so it must
// not outlive them, and `lineas` has to be filled before _completar runs.
struct Lectura {
    const std::vector<PalabraPdf>& palabras;
    std::string _rec;
    double y0 = 0, xlim = 0;
    std::vector<std::string> lineas;

    // Containment counts in both directions, so a whole row can be tested: with _rec 123456789,
    // "DUI 12345678-9 Tel 2222" gives 1234567892222, which holds it. With no receptor's document
    // nothing matches.
    bool _es_rec(std::string_view v) const {
        std::string d = _solo_digitos(v);
        if (_rec.empty() || d.empty()) return false;
        return d == _rec || _rec.find(d) != std::string::npos || d.find(_rec) != std::string::npos;
    }

    static bool aceptable(std::string_view c) { return _nombre_valido(c) && !_hay(RUIDO(), c); }

    // Finishes the name found on row k. The first of the next two rows that is not empty once
    // cleaned decides: if it opens with a legal form and passes as a name it is appended,
    // otherwise the name stays as it was.
    std::string _completar(std::string v, size_t k) const {
        for (size_t j = k + 1; j <= k + 2 && j < lineas.size(); ++j) {
            std::string c = _limpia(lineas[j]);
            if (c.empty()) continue;
            if (_hay(re_continuacion(), c) && aceptable(c)) {
                size_t fin = v.find_last_not_of(" ,");
                v = (fin == std::string::npos ? std::string() : v.substr(0, fin + 1)) + ", " + c;
            }
            break;
        }
        // More than 12 characters and no blank suggests words run together, so a trade name with
        // blanks is preferred if there is one. This search reaches 230 below the heading, past the
        // 130 of `lineas`; if nothing fits, the name is kept.
        if (_n_caracteres(v) > 12 && _recortar(v).find(' ') == std::string_view::npos) {
            std::vector<const PalabraPdf*> zona;
            for (const PalabraPdf& w : palabras)
                if (y0 <= w.top && w.top < y0 + 230 && w.x0 < xlim) zona.push_back(&w);
            for (const std::string& l : filas(zona)) {
                if (!_hay(re_nombre_comercial(), l)) continue;
                std::string c = _limpia(l);
                if (c.find(' ') != std::string::npos && _n_caracteres(c) > 8 && aceptable(c)) {
                    v = c;
                    break;
                }
            }
        }
        return std::string(_primeros_caracteres(v, 120));
    }
};

// Reads the receptor's column from its heading down, 130 deep and 8 rows at most, and returns the
// first name that survives the checks, or an empty string. The 2 of slack keeps words that start
// just short of the limit.
std::string receptor_de(const std::vector<PalabraPdf>& palabras, const PalabraPdf& rec,
                        double xlim) {
    std::vector<const PalabraPdf*> zr;
    for (const PalabraPdf& w : palabras)
        if (rec.top <= w.top && w.top < rec.top + 130 && w.x0 >= xlim - 2) zr.push_back(&w);
    std::vector<std::string> lr = filas(zr);
    for (size_t i = 0; i < lr.size() && i < 8; ++i) {
        if (!_hay(re_linea_nombre(), lr[i])) continue;
        std::string_view t = lr[i];
        if (auto m = _buscar(re_etiqueta_receptor(), t)) t = t.substr(m->fin);
        t = _antes_de(re_fin_receptor(), t);
        t = _recortar_de(t, " :.-");
        if (_n_caracteres(t) > 4 && _nombre_valido(t) && !_hay(re_rechazo_receptor(), t))
            return std::string(t);
    }
    return {};
}

}  // namespace

EmisorLeido _emisor_por_posicion(std::string_view datos_pdf, std::string_view doc_receptor) {
    try {
        Pdf pdf = _pdf_abrir(datos_pdf);
        if (!pdf) return {};
        auto pagina = _pdf_palabras(*pdf, 0);
        if (!pagina) return {};
        return _emisor_de_palabras(*pagina, doc_receptor);
    } catch (...) {
        return {};
    }
}

// Finds the headings, sets the right limit of the issuer's column and reads the fields from the
// rows inside it. A field not found stays empty; without an issuer's heading nothing is read,
// since its position anchors the block.
EmisorLeido _emisor_de_palabras(const PalabrasPagina& pagina, std::string_view doc_receptor) {
    try {
        if (pagina.palabras.empty()) return {};
        const std::vector<PalabraPdf>& palabras = pagina.palabras;
        const double ancho = pagina.ancho;

        const PalabraPdf *emi = nullptr, *rec = nullptr;
        for (const PalabraPdf& w : palabras) {
            std::string k = clave_encabezado(w.text);
            if (!emi && (k == "EMISOR" || k == "EXPORTADOR")) emi = &w;
            if (!rec && (k == "RECEPTOR" || k == "CLIENTE")) rec = &w;
        }
        if (!emi) return {};

        Lectura L{palabras, _solo_digitos(doc_receptor), emi->top, 0, {}};
        const double y0 = emi->top, y1 = y0 + 130;
        // Headings less than 25 apart in height, the receptor's over 60 further right, mean two
        // columns. The leftmost label in the right half sets the limit because a heading may sit
        // inside its column: labels at 320 and a heading at 400 give 316, where the heading alone
        // would give 394.
        if (rec && std::fabs(rec->top - emi->top) < 25 && rec->x0 > emi->x0 + 60) {
            std::optional<double> menor;
            for (const PalabraPdf& w : palabras)
                if (y0 <= w.top && w.top < y1 && w.x0 > ancho * 0.5 &&
                    _hay(re_etiqueta(), _recortar(w.text)))
                    if (!menor || w.x0 < *menor) menor = w.x0;
            L.xlim = menor ? *menor - 4 : rec->x0 - 6;
        } else {
            // Stacked blocks or no receptor's heading: a page 600 wide is cut at 330.
            L.xlim = ancho * 0.55;
        }

        std::vector<const PalabraPdf*> zona;
        for (const PalabraPdf& w : palabras)
            if (y0 <= w.top && w.top < y1 && w.x0 < L.xlim) zona.push_back(&w);
        if (zona.empty()) return {};
        L.lineas = filas(zona);
        // Rows are joined by a line break, which the pattern's \s* accepts, so a label at the end
        // of one row still finds its number at the start of the next.
        std::string txt_zona;
        for (size_t i = 0; i < L.lineas.size(); ++i) {
            if (i) txt_zona.push_back('\n');
            txt_zona += L.lineas[i];
        }

        EmisorLeido r;
        for (const auto& m : _todas(_re_identificacion(), txt_zona)) {
            std::string_view num = m.grupo(txt_zona, 1);
            if (L._es_rec(num)) continue;
            r.nit = std::string(num);
            break;
        }
        // Rows holding the receptor's number are passed over whole, since an NRC on them may be
        // the receptor's own.
        for (const std::string& l : L.lineas) {
            if (L._es_rec(l)) continue;
            auto m = _buscar(_re_nrc(), l);
            if (m && !L._es_rec(m->grupo(l, 1))) {
                r.nrc = _solo_digitos(m->grupo(l, 1));
                break;
            }
        }
        // Caught apart so that a failure here does not cost the NIT and NRC already read.
        if (rec) {
            try {
                r.receptor = receptor_de(palabras, *rec, L.xlim);
            } catch (...) {
                r.receptor.clear();
            }
        }

        auto aceptar = [&](std::string c, size_t k) {
            r.nombre = L._completar(std::move(c), k);
            return true;
        };
        bool hallado = false;
        // Three passes from the strongest sign to the weakest, each run only while no name is
        // found: a name label, then a legal form, then a plausible row.
        for (size_t k = 0; k < L.lineas.size() && k < 10 && !hallado; ++k) {
            if (!_hay(re_linea_nombre(), L.lineas[k])) continue;
            std::string c = _limpia(L.lineas[k]);
            if (Lectura::aceptable(c)) hallado = aceptar(std::move(c), k);
        }
        for (size_t k = 0; k < L.lineas.size() && k < 12 && !hallado; ++k) {
            auto m = _buscar(SUF(), L.lineas[k]);
            if (!m) continue;
            std::string c = _limpia(m->grupo(L.lineas[k], 1));
            if (Lectura::aceptable(c)) hallado = aceptar(std::move(c), k);
        }
        // The heading's own row drops out here when it holds nothing else: _limpia turns "EMISOR"
        // into an empty string, too short to pass.
        for (size_t k = 0; k < L.lineas.size() && k < 8 && !hallado; ++k) {
            std::string c = _limpia(L.lineas[k]);
            if (_n_caracteres(c) > 8 && Lectura::aceptable(c) && !_hay(re_inicio_numero(), c))
                hallado = aceptar(std::move(c), k);
        }
        return r;
    } catch (...) {
        return {};
    }
}

}  // namespace velarix
