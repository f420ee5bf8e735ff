#include "archive/nombres.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "documents/texto_valor.h"
#include "documents/valores.h"

namespace velarix {

namespace {

// The code points of a UTF-8 text; an invalid byte reads as U+FFFD.
std::vector<std::uint32_t> puntos(std::string_view s) {
    std::vector<std::uint32_t> r;
    r.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = n > 0 && i + n <= s.size();
        for (std::size_t k = 1; ok && k < n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            ok = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (ok && ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) ||
                   cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            r.push_back(0xFFFD);
            ++i;
            continue;
        }
        r.push_back(cp);
        i += n;
    }
    return r;
}

void poner_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool prohibido(std::uint32_t c) {
    switch (c) {
        case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            return true;
        default:
            return c < 0x20 || c == 0x7F;
    }
}

void sin_puntos_ni_blancos(std::vector<std::uint32_t>& v) {
    auto quita = [](std::uint32_t c) { return c == ' ' || c == '.'; };
    std::size_t fin = v.size();
    while (fin > 0 && quita(v[fin - 1])) --fin;
    std::size_t ini = 0;
    while (ini < fin && quita(v[ini])) ++ini;
    v = std::vector<std::uint32_t>(v.begin() + static_cast<std::ptrdiff_t>(ini),
                                   v.begin() + static_cast<std::ptrdiff_t>(fin));
}

}  // namespace

std::string _utf8_con_reemplazo(std::string_view bytes) {
    std::string r;
    r.reserve(bytes.size());
    for (std::uint32_t c : puntos(bytes)) poner_utf8(r, c);
    return r;
}

std::string _arch_limpio(const ordered_json& nombre, std::size_t maxlen) {
    const std::string texto = _es_set(&nombre) ? _texto_valor(nombre) : std::string();
    std::vector<std::uint32_t> v = puntos(_sin_blancos(texto));
    std::vector<std::uint32_t> w;
    w.reserve(v.size());
    for (std::uint32_t c : v) {
        // A control character inside the name is no character a name can hold; a tab or line
        // break at either end went with the trimming.
        if (prohibido(c)) c = '-';
        if (_es_blanco(c)) {
            if (w.empty() || w.back() != ' ') w.push_back(' ');
            continue;
        }
        w.push_back(c);
    }
    sin_puntos_ni_blancos(w);
    if (w.size() > maxlen) {
        w.resize(maxlen);
        // The cut may leave a blank or a dot at the end, which the next cleaning would take
        // away: taken away here, so that a cleaned name is its own cleaning.
        sin_puntos_ni_blancos(w);
    }
    if (w.empty()) return "Sin nombre";
    std::string r;
    r.reserve(w.size());
    for (std::uint32_t c : w) poner_utf8(r, c);
    return r;
}

}  // namespace velarix
