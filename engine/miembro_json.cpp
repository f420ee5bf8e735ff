/*
 * Finds the members of a JSON object that have a given key by scanning the raw text, without
 * building a parsed value. The scan walks the outermost members, skips each value whole and
 * records where the matching string values lie, as byte ranges between their quotes. Those ranges
 * can then be cut out of the text, or one of them can be unescaped in place to the front of its
 * buffer. They are offsets into the exact text scanned, so they go stale once that text changes.
 */
#include "engine/miembro_json.h"

#include <cstring>

namespace velarix {

namespace {

// Exactly the four blanks of JSON; std::isspace would accept more and depends on the locale.
bool blanco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t saltar_blancos(std::string_view s, std::size_t i) {
    while (i < s.size() && blanco(s[i])) ++i;
    return i;
}

// The position after the closing quote of the string that opens at s[i] == '"'; npos when it
// never closes. An escape is two characters or \uXXXX, so a quote is escaped exactly when an
// odd run of backslashes stands before it.
std::size_t fin_de_texto(std::string_view s, std::size_t i) {
    std::size_t k = i + 1;
    while (true) {
        const void* q = k < s.size() ? std::memchr(s.data() + k, '"', s.size() - k) : nullptr;
        if (!q) return std::string_view::npos;
        const std::size_t c = static_cast<std::size_t>(static_cast<const char*>(q) - s.data());
        // Counting stops just after the opening quote. In "a\\" the two backslashes escape each
        // other and the quote closes the text; in "a\" the single one escapes the quote and the
        // search goes on.
        std::size_t barras = 0;
        while (c - barras > i + 1 && s[c - barras - 1] == '\\') ++barras;
        if (barras % 2 == 0) return c + 1;
        k = c + 1;
    }
}

// The position after the value that starts at s[i]: a text, a map or list (nested ones and the
// texts inside skipped whole) or a number or literal; npos when it is cut short.
std::size_t fin_de_valor(std::string_view s, std::size_t i) {
    if (i >= s.size()) return std::string_view::npos;
    if (s[i] == '"') return fin_de_texto(s, i);
    if (s[i] == '{' || s[i] == '[') {
        // One counter serves both kinds of bracket. The first character raises it to 1, so the
        // decrement below cannot wrap before the function returns.
        std::size_t nivel = 0;
        while (i < s.size()) {
            const char c = s[i];
            // Texts are jumped whole so that brackets inside them do not count.
            if (c == '"') {
                i = fin_de_texto(s, i);
                if (i == std::string_view::npos) return i;
                continue;
            }
            if (c == '{' || c == '[') ++nivel;
            if ((c == '}' || c == ']') && --nivel == 0) return i + 1;
            ++i;
        }
        return std::string_view::npos;
    }
    const std::size_t ini = i;
    while (i < s.size() && !blanco(s[i]) && s[i] != ',' && s[i] != '}' && s[i] != ']') ++i;
    // An empty run means that no value stands here, as in {"a":,}.
    return i > ini ? i : std::string_view::npos;
}

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the escapes of s[i, fin) into out from o; false for an unknown escape. Writes never
// pass what has been read, so out may be the text itself.
bool desescapar(const char* s, std::size_t i, std::size_t fin, char* out, std::size_t& o) {
    // Reads four hex digits at k, refusing to pass fin: 00e9 gives 0xE9.
    auto u4 = [&](std::size_t k, unsigned& v) {
        if (k + 4 > fin) return false;
        v = 0;
        for (std::size_t j = k; j < k + 4; ++j) {
            const int h = hex(s[j]);
            if (h < 0) return false;
            v = v << 4 | static_cast<unsigned>(h);
        }
        return true;
    };
    while (i < fin) {
        const void* b = std::memchr(s + i, '\\', fin - i);
        const std::size_t hasta =
            b ? static_cast<std::size_t>(static_cast<const char*>(b) - s) : fin;
        // Source and target may overlap when unescaping in place, hence memmove. Until the first
        // escape both are the same address if the range starts at the front, and nothing is moved.
        if (out + o != s + i) std::memmove(out + o, s + i, hasta - i);
        o += hasta - i;
        i = hasta;
        if (i == fin) break;
        if (i + 1 >= fin) return false;
        const char e = s[i + 1];
        i += 2;
        char simple = 0;
        switch (e) {
            case '"':
                simple = '"';
                break;
            case '\\':
                simple = '\\';
                break;
            case '/':
                simple = '/';
                break;
            case 'b':
                simple = '\b';
                break;
            case 'f':
                simple = '\f';
                break;
            case 'n':
                simple = '\n';
                break;
            case 'r':
                simple = '\r';
                break;
            case 't':
                simple = '\t';
                break;
            case 'u':
                break;
            default:
                return false;
        }
        if (e != 'u') {
            out[o++] = simple;
            continue;
        }
        unsigned v;
        if (!u4(i, v)) return false;
        i += 4;
        // A low surrogate is valid only as the second half of a pair, which is consumed below.
        if (v >= 0xDC00 && v <= 0xDFFF) return false;
        if (v >= 0xD800 && v <= 0xDBFF) {
            unsigned w;
            // The bound comes first so that the two characters read next lie inside the range; u4
            // checks the remaining four.
            if (i + 2 > fin || s[i] != '\\' || s[i + 1] != 'u' || !u4(i + 2, w) || w < 0xDC00 ||
                w > 0xDFFF)
                return false;
            i += 6;
            v = 0x10000 + ((v - 0xD800) << 10) + (w - 0xDC00);
        }
        // Writes the code point as UTF-8: 0xE9 becomes C3 A9. Six characters read give at most
        // three bytes, and a pair's twelve give four, so in-place writing stays behind the
        // reading.
        if (v < 0x80) {
            out[o++] = static_cast<char>(v);
        } else if (v < 0x800) {
            out[o++] = static_cast<char>(0xC0 | v >> 6);
            out[o++] = static_cast<char>(0x80 | (v & 0x3F));
        } else if (v < 0x10000) {
            out[o++] = static_cast<char>(0xE0 | v >> 12);
            out[o++] = static_cast<char>(0x80 | (v >> 6 & 0x3F));
            out[o++] = static_cast<char>(0x80 | (v & 0x3F));
        } else {
            out[o++] = static_cast<char>(0xF0 | v >> 18);
            out[o++] = static_cast<char>(0x80 | (v >> 12 & 0x3F));
            out[o++] = static_cast<char>(0x80 | (v >> 6 & 0x3F));
            out[o++] = static_cast<char>(0x80 | (v & 0x3F));
        }
    }
    return true;
}

// Whether the key s[ini, fin) (raw, between its quotes) reads as `clave`.
bool es_clave(std::string_view s, std::size_t ini, std::size_t fin, std::string_view clave) {
    // Each character of the name is at most one \uXXXX escape.
    if (fin - ini > clave.size() * 6) return false;
    std::string leida(s.substr(ini, fin - ini));
    std::size_t o = 0;
    if (!desescapar(leida.data(), 0, leida.size(), leida.data(), o)) return false;
    return std::string_view(leida.data(), o) == clave;
}

}  // namespace

// Gives nullopt unless the text is one whole object with nothing but blanks after it. An object
// without the key gives an empty list of ranges.
std::optional<MiembrosTexto> _miembros_texto(std::string_view s, std::string_view clave) {
    constexpr std::size_t npos = std::string_view::npos;
    MiembrosTexto r;
    std::size_t i = saltar_blancos(s, 0);
    if (i >= s.size() || s[i] != '{') return std::nullopt;
    i = saltar_blancos(s, i + 1);
    if (i < s.size() && s[i] == '}')
        return saltar_blancos(s, i + 1) == s.size() ? std::optional(r) : std::nullopt;
    while (true) {
        if (i >= s.size() || s[i] != '"') return std::nullopt;
        const std::size_t fin_clave = fin_de_texto(s, i);
        if (fin_clave == npos) return std::nullopt;
        const bool nuestra = es_clave(s, i + 1, fin_clave - 1, clave);
        i = saltar_blancos(s, fin_clave);
        if (i >= s.size() || s[i] != ':') return std::nullopt;
        i = saltar_blancos(s, i + 1);
        const std::size_t fin = fin_de_valor(s, i);
        if (fin == npos) return std::nullopt;
        if (nuestra) {
            // With a repeated key each string value is recorded in text order, while the flag is
            // overwritten each time and so describes the last occurrence alone.
            r.ultimo_es_texto = s[i] == '"';
            if (r.ultimo_es_texto) r.tramos.push_back({i + 1, fin - 1});
        }
        i = saltar_blancos(s, fin);
        if (i >= s.size()) return std::nullopt;
        if (s[i] == '}')
            return saltar_blancos(s, i + 1) == s.size() ? std::optional(r) : std::nullopt;
        if (s[i] != ',') return std::nullopt;
        // The loop then demands a quote, so a comma before the closing brace is refused.
        i = saltar_blancos(s, i + 1);
    }
}

// Needs ranges in ascending order, without overlap and inside s, as _miembros_texto records them;
// otherwise the subtractions wrap. The quotes lie outside the range: cutting 6 to 9 from
// {"a":"xyz"} leaves {"a":""}.
std::string _sin_tramos(std::string_view s, const std::vector<TramoJson>& tramos) {
    std::string r;
    std::size_t desde = 0, quitado = 0;
    for (const auto& t : tramos) quitado += t.fin - t.ini;
    r.reserve(s.size() - quitado);
    for (const auto& t : tramos) {
        r.append(s.substr(desde, t.ini - desde));
        desde = t.fin;
    }
    r.append(s.substr(desde));
    return r;
}

// Replaces the whole text with the unescaped content of [ini, fin), reusing its buffer so that a
// large value needs no second one. On false the length is unchanged but the front may already be
// overwritten, so the old content can no longer be relied on.
bool _texto_json_al_frente(std::string& texto, std::size_t ini, std::size_t fin) {
    std::size_t o = 0;
    if (!desescapar(texto.data(), ini, fin, texto.data(), o)) return false;
    texto.resize(o);
    return true;
}

}  // namespace velarix
