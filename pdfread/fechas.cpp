/*
 * Collects the dates in a text as aaaa-mm-dd strings, strongest evidence first. Four patterns run
 * in turn over the whole text: ISO dates after a label such as FECHA, day-month-year dates after
 * the same labels, then each form anywhere. All matches go into one list that drops repeats, so
 * the order of the passes is the ranking and a date keeps the place of its first find.
 */
#include <cstdio>

#include "pdfread/fechas.h"

#include "engine/regex.h"
#include "engine/texto.h"

namespace velarix {

namespace {

const Patron& re_iso_etiquetada() {
    // The lazy gap lets up to 45 characters, line breaks included, stand between the label and the
    // nearest date.
    static const Patron p =
        _compilar("(?:GENERACI[OÓ]N|EMISI[OÓ]N|EMITIDO|FECHA)[\\s\\S]{0,45}?(\\d{4}-\\d{2}-\\d{2})",
                  PATRON_SIN_CASO);
    return p;
}
const Patron& re_dmy_etiquetada() {
    static const Patron p = _compilar(
        "(?:GENERACI[OÓ]N|EMISI[OÓ]N|EMITIDO|FECHA)[\\s\\S]{0,45}?(\\d{1,2})[/-](\\d{1,2})[/"
        "-](\\d{4})",
        PATRON_SIN_CASO);
    return p;
}
const Patron& re_iso() {
    static const Patron p = _compilar("\\b\\d{4}-\\d{2}-\\d{2}\\b");
    return p;
}
const Patron& re_dmy() {
    static const Patron p = _compilar("\\b(\\d{1,2})[/-](\\d{1,2})[/-](\\d{4})\\b");
    return p;
}
const Patron& re_un_digito() {
    static const Patron p = _compilar("\\A\\d\\z");
    return p;
}

// Asks the regex engine, so a digit here is exactly what \d accepts in the date patterns.
bool es_digito(char32_t cp) {
    std::string s;
    _anexar_cp(s, cp);
    return _completo(re_un_digito(), s);
}

// Value of a run of decimal digits of any script. Every script's digits are runs of ten
// consecutive code points starting at zero, so a digit's value is its distance from the
// start of its run, modulo 10.
int valor(std::string_view digitos) {
    int v = 0;
    size_t i = 0;
    while (i < digitos.size()) {
        char32_t cp = _siguiente_cp(digitos, i);
        int d;
        if (cp >= '0' && cp <= '9') {
            d = static_cast<int>(cp - '0');
        } else {
            // U+0663 walks back to U+0660 and gives 3; where several runs of ten adjoin, the
            // modulo drops the whole runs.
            char32_t ini = cp;
            while (ini > 0 && cp - ini < 100 && es_digito(ini - 1)) --ini;
            d = static_cast<int>((cp - ini) % 10);
        }
        v = v * 10 + d;
    }
    return v;
}

std::string fecha(std::string_view a, int mes, int dia) {
    char md[8];
    std::snprintf(md, sizeof md, "-%02d-%02d", mes, dia);
    return std::string(a) + md;
}

}  // namespace

std::vector<std::string> _fechas_candidatas(std::string_view texto) {
    std::vector<std::string> lista;
    auto add = [&](std::string f) {
        if (f.empty()) return;
        for (const auto& x : lista)
            if (x == f) return;
        lista.push_back(std::move(f));
    };
    // Reads both orders when both are possible, day first: 05/03/2024 gives 2024-03-05 and then
    // 2024-05-03, 25/12/2024 only 2024-12-25, and 05/05/2024 a single date.
    auto dmy = [](std::string_view p1s, std::string_view p2s, std::string_view a) {
        std::vector<std::string> r;
        int p1 = valor(p1s), p2 = valor(p2s);
        if (p1 >= 1 && p1 <= 31 && p2 >= 1 && p2 <= 12) r.push_back(fecha(a, p2, p1));
        if (p2 >= 1 && p2 <= 31 && p1 >= 1 && p1 <= 12) {
            std::string f = fecha(a, p1, p2);
            if (r.empty() || r[0] != f) r.push_back(std::move(f));
        }
        return r;
    };
    // Later groups only append, so the search ends once six dates are listed.
    auto recorrer = [&](const Patron& p, auto&& tomar) {
        size_t desde = 0;
        while (lista.size() < 6) {
            auto m = _buscar(p, texto, desde);
            if (!m) break;
            tomar(*m);
            // An empty match must still advance, or the loop would find it again forever.
            desde = m->fin > m->inicio ? m->fin : m->fin + 1;
        }
    };
    auto tomar_iso = [&](const Coincidencia& m) { add(std::string(m.grupo(texto, 1))); };
    auto tomar_entera = [&](const Coincidencia& m) {
        add(std::string(texto.substr(m.inicio, m.fin - m.inicio)));
    };
    auto tomar_dmy = [&](const Coincidencia& m) {
        for (auto& f : dmy(m.grupo(texto, 1), m.grupo(texto, 2), m.grupo(texto, 3)))
            add(std::move(f));
    };
    try {
        recorrer(re_iso_etiquetada(), tomar_iso);
        recorrer(re_dmy_etiquetada(), tomar_dmy);
        recorrer(re_iso(), tomar_entera);
        recorrer(re_dmy(), tomar_dmy);
    } catch (...) {
    }
    // One day-month-year match can add two dates, so a list of five may have grown to seven.
    if (lista.size() > 6) lista.resize(6);
    return lista;
}

}  // namespace velarix
