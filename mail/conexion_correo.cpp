#include "mail/conexion_correo.h"

#include <cctype>

namespace velarix {

namespace {

struct Cursor {
    const std::string& t;
    std::size_t i = 0;

    bool fin() const { return i >= t.size(); }
    void blancos() {
        while (!fin() && t[i] == ' ') ++i;
    }
    // A quoted string at the cursor, decoded; none when it is not one.
    std::optional<std::string> cadena() {
        if (fin() || t[i] != '"') return std::nullopt;
        std::string v;
        for (std::size_t k = i + 1; k < t.size(); ++k) {
            if (t[k] == '\\' && k + 1 < t.size()) {
                v += t[++k];
            } else if (t[k] == '"') {
                i = k + 1;
                return v;
            } else {
                v += t[k];
            }
        }
        return std::nullopt;
    }
    std::string atomo() {
        std::size_t a = i;
        while (!fin() && t[i] != ' ' && t[i] != ')' && t[i] != '(') ++i;
        return t.substr(a, i - a);
    }
};

bool es_nil(const std::string& s) {
    return s.size() == 3 && std::toupper(static_cast<unsigned char>(s[0])) == 'N' &&
           std::toupper(static_cast<unsigned char>(s[1])) == 'I' &&
           std::toupper(static_cast<unsigned char>(s[2])) == 'L';
}

}  // namespace

std::optional<CarpetaLista> _carpeta_de_lista(const ItemCorreo& item) {
    Cursor c{item.texto};
    CarpetaLista r;
    c.blancos();
    if (c.fin() || c.t[c.i] != '(') return std::nullopt;
    ++c.i;
    for (;;) {
        c.blancos();
        if (c.fin()) return std::nullopt;
        if (c.t[c.i] == ')') {
            ++c.i;
            break;
        }
        std::string a = c.atomo();
        if (a.empty()) return std::nullopt;
        r.atributos.push_back(a);
    }
    c.blancos();
    if (auto d = c.cadena()) {
        r.delimitador = *d;
    } else if (!es_nil(c.atomo())) {
        return std::nullopt;
    }
    c.blancos();
    if (item.es_par()) {
        r.nombre = *item.literal;
        return r;
    }
    if (c.fin()) return std::nullopt;
    if (c.t[c.i] == '"') {
        auto n = c.cadena();
        if (!n) return std::nullopt;
        r.nombre = *n;
    } else {
        std::size_t a = c.i;
        std::size_t b = c.t.size();
        while (b > a && c.t[b - 1] == ' ') --b;
        r.nombre = c.t.substr(a, b - a);
        if (r.nombre.empty()) return std::nullopt;
    }
    return r;
}

}  // namespace velarix
