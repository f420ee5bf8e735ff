/*
 * Turns a JSON value into text with one recursive writer that appends to a single string. The
 * compact and indented entry points run the same writer and differ only in the Forma they pass.
 * Map keys, texts and byte strings share one escaping routine, while floats are taken apart into
 * digits and exponent and laid out again. No state outlives a call: a refused value ends in an
 * exception, and the partial text is dropped with the local string that held it.
 */
#include "engine/json_texto.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "engine/texto.h"

namespace velarix {

namespace {

// Deeper values are refused rather than risking the request thread's stack.
constexpr int PROFUNDIDAD_MAXIMA = 1000;

// Four hex digits hold at most 0xFFFF, so callers must split anything larger into a surrogate pair
// first.
void escape_u(std::string& out, unsigned v) {
    char b[16];
    std::snprintf(b, sizeof b, "\\u%04x", v);
    out += b;
}

void escribir_texto(std::string& out, std::string_view s, bool ascii) {
    static constexpr std::string_view REEMPLAZO = "\xEF\xBF\xBD";
    out += '"';
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            _escapar_ascii_json(out, c, ascii);
            ++i;
            continue;
        }
        // Set for the case where no valid sequence starts at i: the number of bytes that one
        // replacement character stands for.
        size_t malos;
        const size_t largo = _secuencia_utf8(s, i, &malos);
        if (largo == 0) {
            if (ascii)
                out += "\\ufffd";
            else
                out += REEMPLAZO;
            i += malos;
            continue;
        }
        if (ascii) {
            // Decoding moves its own index j, so i still marks the start of the sequence for the
            // step by largo below.
            size_t j = i;
            unsigned cp = static_cast<unsigned>(_siguiente_cp(s, j));
            if (cp >= 0x10000) {
                cp -= 0x10000;
                escape_u(out, 0xD800 + (cp >> 10));
                escape_u(out, 0xDC00 + (cp & 0x3FF));
            } else {
                escape_u(out, cp);
            }
        } else {
            out.append(s.substr(i, largo));
        }
        i += largo;
    }
    out += '"';
}

// One line with ", " and ": " (sangria 0), or one member per line indented by `sangria`
// blanks a level, with empty lists and maps as [] and {}.
struct Forma {
    // Applies to keys as well as values.
    bool ascii = false;
    int sangria = 0;
};

void nueva_linea(std::string& out, const Forma& f, int nivel) {
    out += '\n';
    out.append(static_cast<size_t>(f.sangria) * static_cast<size_t>(nivel), ' ');
}

// The caller's loop owns `primero`, one per list or map. The indented form writes a bare comma
// because a line break follows it, which avoids trailing blanks.
void antes_de_miembro(std::string& out, const Forma& f, int nivel, bool& primero) {
    if (!primero) out += f.sangria > 0 ? "," : ", ";
    primero = false;
    if (f.sangria > 0) nueva_linea(out, f, nivel);
}

void escribir(std::string& out, const nlohmann::ordered_json& v, const Forma& f, int nivel) {
    using t = nlohmann::json::value_t;
    // The root is level 0, so a value inside 1000 nested lists is still written and one inside
    // 1001 throws.
    if (nivel > PROFUNDIDAD_MAXIMA)
        throw std::runtime_error("profundidad maxima excedida al serializar JSON");
    switch (v.type()) {
        case t::null:
            out += "null";
            return;
        case t::boolean:
            out += v.get<bool>() ? "true" : "false";
            return;
        case t::number_integer:
            out += std::to_string(v.get<long long>());
            return;
        case t::number_unsigned:
            out += std::to_string(v.get<unsigned long long>());
            return;
        case t::number_float:
            out += _numero_json(v.get<double>());
            return;
        case t::string:
            escribir_texto(out, v.get_ref<const std::string&>(), f.ascii);
            return;
        case t::binary: {
            // A byte string travels as its text, decoded as UTF-8 with replacement.
            const auto& b = v.get_binary();
            escribir_texto(out, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()),
                           f.ascii);
            return;
        }
        case t::array: {
            out += '[';
            bool primero = true;
            for (const auto& e : v) {
                antes_de_miembro(out, f, nivel + 1, primero);
                escribir(out, e, f, nivel + 1);
            }
            // The closing bracket goes back to the container's own level. An empty list skips the
            // break and stays [].
            if (f.sangria > 0 && !v.empty()) nueva_linea(out, f, nivel);
            out += ']';
            return;
        }
        case t::object: {
            out += '{';
            bool primero = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                antes_de_miembro(out, f, nivel + 1, primero);
                escribir_texto(out, it.key(), f.ascii);
                out += ": ";
                escribir(out, it.value(), f, nivel + 1);
            }
            if (f.sangria > 0 && !v.empty()) nueva_linea(out, f, nivel);
            out += '}';
            return;
        }
        // A discarded value has no JSON form, so it leaves the switch and reaches the throw.
        case t::discarded:
            break;
    }
    throw std::runtime_error("valor JSON no serializable");
}

}  // namespace

void _escapar_ascii_json(std::string& out, unsigned char c, bool ascii) {
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        default:
            if (c < 0x20 || (ascii && c == 0x7F))
                escape_u(out, c);
            else
                out += static_cast<char>(c);
    }
}

std::string _numero_json(double d) {
    // NaN and the infinities must leave here, since the code below relies on finding an 'e' and
    // digits.
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // The longest shortest form takes 24 characters (sign, 17 digits, point, e-308), so the buffer
    // cannot run out and the error code needs no check.
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, r.ptr - buf);
    std::string signo;
    if (!sci.empty() && sci[0] == '-') {
        signo = "-";
        sci.remove_prefix(1);
    }
    const size_t e = sci.find('e');
    std::string cifras;
    for (char c : sci.substr(0, e))
        if (c != '.') cifras += c;
    const int exponente = std::atoi(std::string(sci.substr(e + 1)).c_str());
    const int punto = exponente + 1;  // digits before the decimal point
    std::string out = signo;
    // 1e15 puts the point at 16 and is written in full, while 1e16 puts it at 17 and takes an
    // exponent. At the small end 0.0001 gives -3 and stays plain, and 0.00001 gives -4 and becomes
    // 1e-05.
    if (punto > 16 || punto <= -4) {
        out += cifras[0];
        if (cifras.size() > 1) out += "." + cifras.substr(1);
        char ex[16];
        std::snprintf(ex, sizeof ex, "e%c%02d", exponente < 0 ? '-' : '+', std::abs(exponente));
        out += ex;
    } else if (punto <= 0) {
        // 0.001 has its point at -2, so two zeros go before the digit 1.
        out += "0." + std::string(static_cast<size_t>(-punto), '0') + cifras;
    } else if (static_cast<size_t>(punto) >= cifras.size()) {
        // 100 has the single digit 1 and its point at 3, so two zeros are added and then ".0",
        // which keeps it readable as a float.
        out += cifras + std::string(punto - cifras.size(), '0') + ".0";
    } else {
        out += cifras.substr(0, punto) + "." + cifras.substr(punto);
    }
    return out;
}

std::string _texto_json(const nlohmann::ordered_json& v, bool ascii) {
    std::string out;
    escribir(out, v, Forma{ascii, 0}, 0);
    return out;
}

std::string _json_indentado(const nlohmann::ordered_json& v) {
    std::string out;
    escribir(out, v, Forma{false, 2}, 0);
    return out;
}

}  // namespace velarix
