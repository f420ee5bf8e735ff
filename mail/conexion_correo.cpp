/*
 * Interprets text an IMAP server sent: LIST lines become folder records, encoded folder names
 * become UTF-8, and a fetch answer is examined for signs that the message is gone. Parsing works
 * on text already received and reports malformed input through its result, an empty optional or
 * the name unchanged. _carpeta_de_lista keeps the name as sent; _carpeta_legible is the separate
 * step that decodes it.
 */
#include "mail/conexion_correo.h"

#include <cctype>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/texto.h"

namespace velarix {

namespace {

// Refers to the text without copying it, so the text must outlive the cursor. A failed cadena
// leaves i where it was, so the caller can try atomo at the same place.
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

// The value of one character of modified base64 ("," in place of "/"), or -1.
int valor_b64_imap(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == ',') return 63;
    return -1;
}

// The UTF-16 text of one shifted run (between "&" and "-") appended as UTF-8; false when the
// run is not modified base64 of whole UTF-16 units with paired surrogates.
bool anexar_utf16(std::string_view run, std::string& out) {
    std::uint32_t bits = 0;
    int n = 0;
    std::vector<char16_t> unidades;
    // AOE carries 0, 14 and 4, 18 bits worth 900; dropping the last 2 gives 225, á, and those 2
    // are zero. Older bits falling off the top of bits do no harm, as fewer than 16 are still
    // pending.
    for (char c : run) {
        const int v = valor_b64_imap(c);
        if (v < 0) return false;
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        n += 6;
        if (n >= 16) {
            n -= 16;
            unidades.push_back(static_cast<char16_t>((bits >> n) & 0xFFFF));
        }
    }
    // What is left over is padding: fewer than six bits, all zero.
    if (unidades.empty() || n >= 6 || (bits & ((1u << n) - 1)) != 0) return false;
    for (std::size_t i = 0; i < unidades.size(); ++i) {
        char32_t cp = unidades[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= unidades.size() || unidades[i + 1] < 0xDC00 || unidades[i + 1] > 0xDFFF)
                return false;
            // Units D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600; ++i skips the second
            // half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unidades[++i] - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
        }
        _anexar_cp(out, cp);
    }
    return true;
}

}  // namespace

bool _borrado_entretanto(const RespuestaCorreo& r) {
    // An OK with no data counts as gone; otherwise the items are searched, whatever estado says.
    if (r.estado == "OK" && r.items.empty()) return true;
    for (const auto& it : r.items) {
        const std::string t = _mayusculas_ascii(it.texto);
        if (t.find("EXPUNGEISSUED") != std::string::npos ||
            t.find("RFC822 NIL") != std::string::npos || t.find("] NIL") != std::string::npos)
            return true;
    }
    return false;
}

std::string _carpeta_legible(const std::string& nombre) {
    std::string out;
    for (std::size_t i = 0; i < nombre.size(); ++i) {
        if (nombre[i] != '&') {
            out += nombre[i];
            continue;
        }
        const std::size_t fin = nombre.find('-', i + 1);
        // An unclosed or invalid run gives back the whole original, not the part decoded so far.
        // Espa&APE-a becomes España, and &- a plain &.
        if (fin == std::string::npos) return nombre;
        if (fin == i + 1) {
            out += '&';
        } else if (!anexar_utf16(std::string_view(nombre).substr(i + 1, fin - i - 1), out)) {
            return nombre;
        }
        i = fin;
    }
    return out;
}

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
        // atomo comes back empty at an opening parenthesis without moving, so going on would loop
        // forever.
        if (a.empty()) return std::nullopt;
        r.atributos.push_back(a);
    }
    c.blancos();
    // NIL in place of a quoted delimiter is accepted and leaves delimitador at its default.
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
        // An unquoted name runs to the end of the text, inner spaces included: after (\Noselect)
        // "/" the text Old Mail is one name.
        std::size_t a = c.i;
        std::size_t b = c.t.size();
        while (b > a && c.t[b - 1] == ' ') --b;
        r.nombre = c.t.substr(a, b - a);
        if (r.nombre.empty()) return std::nullopt;
    }
    return r;
}

}  // namespace velarix
