#include "archive/nombres.h"

#include <string_view>
#include <vector>

#include "engine/texto_valor.h"
#include "engine/fijado.h"
#include "engine/texto.h"

namespace velarix {

namespace {

bool prohibido(char32_t c) {
    switch (c) {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return true;
        default:
            return c < 0x20 || c == 0x7F;
    }
}

void sin_puntos_ni_blancos(std::vector<char32_t>& v) {
    auto quita = [](char32_t c) { return c == ' ' || c == '.'; };
    std::size_t fin = v.size();
    while (fin > 0 && quita(v[fin - 1])) --fin;
    std::size_t ini = 0;
    while (ini < fin && quita(v[ini])) ++ini;
    v = std::vector<char32_t>(v.begin() + static_cast<std::ptrdiff_t>(ini),
                              v.begin() + static_cast<std::ptrdiff_t>(fin));
}

}  // namespace

std::string _arch_limpio(const ordered_json& nombre, std::size_t maxlen) {
    const std::string texto = _fijado(nombre) ? _texto_valor(nombre) : std::string();
    const std::string_view recortado = _recortar(texto);
    std::vector<char32_t> v;
    for (std::size_t i = 0; i < recortado.size();) v.push_back(_siguiente_cp(recortado, i));
    std::vector<char32_t> w;
    w.reserve(v.size());
    for (char32_t c : v) {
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
    for (char32_t c : w) _anexar_cp(r, c);
    return r;
}

}  // namespace velarix
