/*
 * Writes JSON values in the style of Python literals, optionally cut to a number of characters.
 * _escribir_valor wraps the caller's string in an Escritor, and escribir walks the value
 * recursively, sending each piece through poner, which counts down the characters still wanted.
 * Once that count reaches zero the loops return, so a huge array costs no more than its visible
 * start. _texto_double and escribir_texto build their text whole before it is cut, so one long
 * string is still escaped to its end.
 */
#include "engine/texto_valor.h"

#include <charconv>
#include <cmath>

#include "engine/texto.h"

namespace velarix {

namespace {

// Characters that the log writes as an escape inside a quoted text: controls, separators,
// format characters and private-use letters would otherwise be invisible or break the line.
bool imprimible(std::uint32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD) return false;
    if (c == 0x1680 || (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F)) return false;
    if ((c >= 0x205F && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) || c == 0x3000) return false;
    if ((c >= 0x0600 && c <= 0x0605) || c == 0x061C || c == 0x06DD || c == 0x070F || c == 0x180E)
        return false;
    if (c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE000 && c <= 0xF8FF)) return false;
    return true;
}

void escapar_cp(std::uint32_t c, std::string& out) {
    static const char* hex = "0123456789abcdef";
    int cifras = c < 0x100 ? 2 : c < 0x10000 ? 4 : 8;
    out += '\\';
    out += c < 0x100 ? 'x' : c < 0x10000 ? 'u' : 'U';
    for (int k = cifras - 1; k >= 0; --k) out += hex[(c >> (4 * k)) & 0xF];
}

void escribir_texto(std::string_view s, std::string& out) {
    // Double quotes are used when the text has a single quote and no double one, so it's is
    // written "it's" with no escape. With both kinds present the single quote encloses the text
    // and the inner single ones are escaped.
    const bool dobles =
        s.find('\'') != std::string_view::npos && s.find('"') == std::string_view::npos;
    const char comilla = dobles ? '"' : '\'';
    out += comilla;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t siguiente = i;
        const std::uint32_t c = _siguiente_cp(s, siguiente);
        const std::size_t largo = siguiente - i;
        if (c == static_cast<std::uint32_t>(comilla) || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (largo == 1 && static_cast<unsigned char>(s[i]) >= 0x80) {
            // Must come before the imprimible test: a bad byte decodes to U+FFFD, which counts as
            // printable, and would be copied raw into the log. A real U+FFFD is three bytes long
            // and passes through unchanged.
            escapar_cp(static_cast<unsigned char>(s[i]), out);  // a stray byte
        } else if (!imprimible(c)) {
            escapar_cp(c, out);
        } else {
            out.append(s.substr(i, largo));
        }
        i += largo;
    }
    out += comilla;
}

struct Escritor {
    std::string& out;
    std::size_t restante;  // characters still wanted
    bool lleno() const { return restante == 0; }
    void poner(std::string_view t) {
        if (lleno()) return;
        const std::size_t n = _n_caracteres(t);
        // With 3 characters left, "None" is cut to "Non" and the writer is full. The cut is by
        // character, so multi-byte letters stay whole, but a quote or bracket may be left open.
        if (n >= restante) {
            out.append(_primeros_caracteres(t, restante));
            restante = 0;
        } else {
            out.append(t);
            restante -= n;
        }
    }
};

void escribir(const ordered_json& v, Escritor& e) {
    if (e.lleno()) return;
    switch (v.type()) {
        case ordered_json::value_t::null:
            e.poner("None");
            break;
        case ordered_json::value_t::boolean:
            e.poner(v.get<bool>() ? "True" : "False");
            break;
        case ordered_json::value_t::number_integer:
            e.poner(std::to_string(v.get<std::int64_t>()));
            break;
        case ordered_json::value_t::number_unsigned:
            e.poner(std::to_string(v.get<std::uint64_t>()));
            break;
        case ordered_json::value_t::number_float:
            e.poner(_texto_double(v.get<double>()));
            break;
        case ordered_json::value_t::string: {
            std::string t;
            escribir_texto(v.get_ref<const std::string&>(), t);
            e.poner(t);
            break;
        }
        case ordered_json::value_t::array: {
            e.poner("[");
            bool primero = true;
            for (const auto& x : v) {
                // Checked before each element, so no further members are visited once the limit is
                // met.
                if (e.lleno()) return;
                if (!primero) e.poner(", ");
                primero = false;
                escribir(x, e);
            }
            e.poner("]");
            break;
        }
        case ordered_json::value_t::object: {
            e.poner("{");
            bool primero = true;
            // Walks the underlying map directly, which for ordered_json keeps the members in
            // insertion order.
            for (const auto& [k, x] : v.get_ref<const ordered_json::object_t&>()) {
                if (e.lleno()) return;
                if (!primero) e.poner(", ");
                primero = false;
                std::string t;
                escribir_texto(k, t);
                e.poner(t);
                e.poner(": ");
                escribir(x, e);
            }
            e.poner("}");
            break;
        }
        default:
            // The kinds left are binary and discarded values, which have no written form of their
            // own here.
            e.poner("None");
    }
}

}  // namespace

std::string _texto_double(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    char buf[64];
    // Without a precision to_chars gives the fewest digits that read back as the same double; the
    // scientific form puts digits and exponent in fixed places to be taken apart below.
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view t(buf, static_cast<std::size_t>(r.ptr - buf));
    std::string signo;
    if (!t.empty() && t[0] == '-') {
        signo = "-";
        t.remove_prefix(1);
    }
    const std::size_t pe = t.find('e');
    std::string cifras;
    for (char c : t.substr(0, pe))
        if (c != '.') cifras += c;
    int exp = 0;
    std::string_view te = t.substr(pe + 1);
    // from_chars does not accept a leading plus sign and would leave exp at 0.
    if (!te.empty() && te[0] == '+') te.remove_prefix(1);
    std::from_chars(te.data(), te.data() + te.size(), exp);
    // Where the decimal point falls within cifras. 12.5 arrives as 1.25e+01: digits 125 and
    // exponent 1 give 2, hence "12" and "5".
    const int decpt = exp + 1;
    const int n = static_cast<int>(cifras.size());
    std::string s = signo;
    // Plain notation runs from 0.0001 (decpt -3: "0." + "000" + "1") to below 1e16. 1.5e-05 has
    // decpt -4 and 1e16 has 17, so both go to the exponent form.
    if (decpt > -4 && decpt <= 16) {
        if (decpt <= 0) {
            s += "0." + std::string(static_cast<std::size_t>(-decpt), '0') + cifras;
        } else if (decpt >= n) {
            // 100 arrives as 1e+02: one digit and decpt 3, so two zeros are added. The ".0" keeps
            // a whole double distinct from an integer.
            s += cifras + std::string(static_cast<std::size_t>(decpt - n), '0') + ".0";
        } else {
            s += cifras.substr(0, static_cast<std::size_t>(decpt)) + "." +
                 cifras.substr(static_cast<std::size_t>(decpt));
        }
        return s;
    }
    s += cifras.substr(0, 1);
    if (n > 1) s += "." + cifras.substr(1);
    const int e10 = decpt - 1;
    s += e10 < 0 ? "e-" : "e+";
    std::string ex = std::to_string(e10 < 0 ? -e10 : e10);
    // The exponent has at least two digits, as in "1e-05"; three-digit ones are left as they are.
    if (ex.size() < 2) ex = "0" + ex;
    return s + ex;
}

std::string _texto_valor(const ordered_json& v) {
    // Applies to the outermost value alone: a string inside an array or object is still quoted and
    // escaped by escribir.
    if (v.is_string()) return v.get<std::string>();
    std::string out;
    // The largest size_t serves as no limit.
    _escribir_valor(v, out, static_cast<std::size_t>(-1));
    return out;
}

void _escribir_valor(const ordered_json& v, std::string& out, std::size_t limite) {
    Escritor e{out, limite};
    escribir(v, e);
}

std::string _lista_claves(const ordered_json& m, std::size_t n) {
    std::string out = "[";
    if (m.is_object()) {
        std::size_t k = 0;
        for (const auto& par : m.get_ref<const ordered_json::object_t&>()) {
            // Tested before writing, so n = 0 gives "[]" and no separator is left after the last
            // key.
            if (k == n) break;
            if (k > 0) out += ", ";
            escribir_texto(par.first, out);
            ++k;
        }
    }
    return out + "]";
}

}  // namespace velarix
