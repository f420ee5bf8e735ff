#include "download/entidades_html.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/texto.h"
#include "download/tabla_entidades_html.h"

namespace velarix {

namespace {

const EntidadHtml* buscar(std::string_view nombre) {
    auto it = std::lower_bound(
        std::begin(ENTIDADES_HTML), std::end(ENTIDADES_HTML), nombre,
        [](const EntidadHtml& e, std::string_view n) { return std::string_view(e.nombre) < n; });
    if (it != std::end(ENTIDADES_HTML) && it->nombre == nombre) return &*it;
    return nullptr;
}

// HTML reads a numeric reference in 0x80..0x9F as the Windows-1252 character of that byte, and
// keeps the five bytes that have none as they are.
char32_t c1_de_cp1252(char32_t cp) {
    const char32_t c = _cp1252_c1(static_cast<unsigned char>(cp));
    return c ? c : cp;
}

// A numeric reference at s[i] ("&#..."); its end and code point.
bool numerica(std::string_view s, size_t i, size_t& fin, char32_t& cp) {
    size_t j = i + 2;
    const bool hexa = j < s.size() && (s[j] == 'x' || s[j] == 'X');
    if (hexa) ++j;
    size_t d = j;
    unsigned long long v = 0;
    while (j < s.size() && (hexa ? _valor_hex(s[j]) >= 0 : (s[j] >= '0' && s[j] <= '9'))) {
        if (v < 0x110000) {
            int x = s[j] <= '9' ? s[j] - '0' : (s[j] | 0x20) - 'a' + 10;
            v = v * (hexa ? 16 : 10) + static_cast<unsigned>(x);
        }
        ++j;
    }
    if (j == d) return false;
    if (j < s.size() && s[j] == ';') ++j;
    fin = j;
    if (v == 0 || v >= 0x110000 || (v >= 0xD800 && v <= 0xDFFF))
        cp = 0xFFFD;
    else if (v >= 0x80 && v <= 0x9F)
        cp = c1_de_cp1252(static_cast<char32_t>(v));
    else
        cp = static_cast<char32_t>(v);
    return true;
}

}  // namespace

std::string _html_unescape(std::string_view s) {
    if (s.find('&') == std::string_view::npos) return std::string(s);
    std::string r;
    r.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '&') {
            r += s[i++];
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '#') {
            size_t fin;
            char32_t cp;
            if (numerica(s, i, fin, cp)) {
                _anexar_cp(r, cp);
                i = fin;
                continue;
            }
            r += s[i++];
            continue;
        }
        // A name of up to 32 characters; with ";" it must be a whole name, without it the
        // longest legacy name that starts the run is taken.
        size_t j = i + 1;
        while (j < s.size() && j - i <= 32 && !std::strchr("\t\n\f <&#;", s[j])) ++j;
        std::string_view nombre = s.substr(i + 1, j - i - 1);
        if (j < s.size() && s[j] == ';') {
            if (const EntidadHtml* e = buscar(nombre)) {
                r += e->texto;
                i = j + 1;
                continue;
            }
        }
        bool hecho = false;
        for (size_t largo = nombre.size(); largo > 0 && !hecho; --largo) {
            const EntidadHtml* e = buscar(nombre.substr(0, largo));
            if (e && e->sin_punto_y_coma) {
                r += e->texto;
                i += 1 + largo;
                hecho = true;
            }
        }
        if (!hecho) r += s[i++];
    }
    return r;
}

}  // namespace velarix
