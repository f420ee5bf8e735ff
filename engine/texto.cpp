/*
 * Reads and rewrites UTF-8 without ever failing on malformed input. _secuencia_utf8 holds the
 * well-formedness rule, and validation, repair and decoding all ask it before they trust a byte.
 * _siguiente_cp builds on it as the cursor for counting, cutting, trimming and upper-casing, so
 * these agree on what one character is. The ASCII helpers work byte by byte instead, which leaves
 * multi-byte characters whole because their bytes are all 0x80 or above. Functions that return a
 * string_view point into the caller's text, which must outlive the result.
 */
#include "engine/texto.h"

#include <cstdint>
#include <cstring>

namespace velarix {

namespace {

constexpr char32_t REEMPLAZO = 0xFFFD;

bool entre(unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; }

// Does no checking: largo must be a nonzero result of _secuencia_utf8 for the same position. The
// lead byte loses its length bits and each later byte gives six bits, so E2 82 AC becomes 2 << 12
// | 2 << 6 | 0x2C = U+20AC.
char32_t decodificar(std::string_view s, std::size_t i, std::size_t largo) {
    const auto b = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]));
    };
    switch (largo) {
        case 1:
            return b(0);
        case 2:
            return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
        case 3:
            return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
        default:
            return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    }
}

// The start of the character that ends just before `fin`, as _siguiente_cp reads it.
std::size_t inicio_anterior(std::string_view s, std::size_t desde, std::size_t fin) {
    // Steps back over at most three continuation bytes to a possible lead byte, never before
    // desde; fin must be greater than desde. If the sequence found there does not end exactly at
    // fin, the last byte is a character of its own: in 41 80 the step reaches 41, whose length is
    // 1 and not 2, so the answer is the position of 80.
    std::size_t k = fin - 1;
    while (k > desde && fin - k < 4 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
    return _secuencia_utf8(s, k) == fin - k ? k : fin - 1;
}

}  // namespace

std::size_t _secuencia_utf8(std::string_view s, std::size_t i, std::size_t* malos) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Covers bytes that cannot start a sequence (80 to C1, F5 to FF). It is written on success
    // too, so *malos means something only when the result is 0.
    if (malos) *malos = 1;
    if (c < 0x80) return 1;
    std::size_t largo;
    // Range of the second byte, narrowed below for four lead bytes. E0 80 80 would be an overlong
    // U+0000, ED A0 80 the surrogate U+D800, F0 80 another overlong start, and F4 90 would pass
    // U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        largo = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        largo = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        largo = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < largo; ++k) {
        const bool ok =
            i + k < s.size() && (k == 1 ? entre(static_cast<unsigned char>(s[i + k]), lo, hi)
                                        : entre(static_cast<unsigned char>(s[i + k]), 0x80, 0xBF));
        if (!ok) {
            // k counts the bytes that were still good. E2 82 41 gives 2, so _utf8_seguro writes
            // one U+FFFD and goes on at 41, which is kept.
            if (malos) *malos = k;
            return 0;
        }
    }
    return largo;
}

bool _utf8_valido(std::string_view bytes) {
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time: most of a DTE is ASCII.
        if (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, bytes.data() + i, 8);
            // A byte is ASCII when its top bit is clear, so one mask tests all eight whatever the
            // byte order. A block with any other byte falls through and advances by one character,
            // after which blocks are tried again from the new position.
            if ((w & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const std::size_t largo = _secuencia_utf8(bytes, i);
        if (largo == 0) return false;
        i += largo;
    }
    return true;
}

std::string _utf8_seguro(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t malos;
        const std::size_t largo = _secuencia_utf8(bytes, i, &malos);
        if (largo == 0) {
            out += "\xEF\xBF\xBD";
            i += malos;
        } else {
            out.append(bytes.substr(i, largo));
            i += largo;
        }
    }
    return out;
}

// Needs i < s.size(). A bad byte advances i by one, not by the whole ill-formed part: a truncated
// E2 82 counts as two characters here but becomes a single U+FFFD in _utf8_seguro.
char32_t _siguiente_cp(std::string_view s, std::size_t& i) {
    const std::size_t largo = _secuencia_utf8(s, i);
    if (largo == 0) {
        ++i;
        return REEMPLAZO;
    }
    const char32_t cp = decodificar(s, i, largo);
    i += largo;
    return cp;
}

// Writes whatever number it is given, so the caller must pass a valid code point. U+00F1 takes the
// second branch: C0 | 3 and 80 | 31 give C3 B1.
void _anexar_cp(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::size_t _n_caracteres(std::string_view s) {
    std::size_t n = 0, i = 0;
    while (i < s.size()) {
        _siguiente_cp(s, i);
        ++n;
    }
    return n;
}

// The cut falls between characters as _siguiente_cp reads them, so a well-formed character is
// never split.
std::string_view _primeros_caracteres(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    while (n > 0 && i < s.size()) {
        _siguiente_cp(s, i);
        --n;
    }
    return s.substr(0, i);
}

bool _es_blanco(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view _recortar(std::string_view s) {
    std::size_t ini = 0;
    while (ini < s.size()) {
        std::size_t j = ini;
        if (!_es_blanco(_siguiente_cp(s, j))) break;
        ini = j;
    }
    std::size_t fin = s.size();
    while (fin > ini) {
        // The backward step must find the same characters as the forward reading; otherwise the
        // last byte of a letter, such as the A0 in C3 A0, could be taken for a blank and cut off.
        const std::size_t k = inicio_anterior(s, ini, fin);
        std::size_t j = k;
        if (!_es_blanco(_siguiente_cp(s, j))) break;
        fin = k;
    }
    return s.substr(ini, fin - ini);
}

std::string_view _recortar_de(std::string_view s, std::string_view quitar) {
    const std::size_t ini = s.find_first_not_of(quitar);
    // A text made up wholly of `quitar` characters, or an empty one, ends here; past this point
    // find_last_not_of is sure to find something.
    if (ini == std::string_view::npos) return {};
    const std::size_t fin = s.find_last_not_of(quitar);
    return s.substr(ini, fin - ini + 1);
}

std::string_view _recortar_ascii(std::string_view s) { return _recortar_de(s, " \t\n\v\f\r"); }

bool _igual_sin_caso(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string _mayusculas(std::string_view v) {
    std::string r;
    r.reserve(v.size());
    std::size_t i = 0;
    while (i < v.size()) {
        const std::size_t antes = i;
        char32_t c = _siguiente_cp(v, i);
        // Tells a bad byte from a real U+FFFD in the text: both decode to the same value, but the
        // real one takes three bytes.
        if (c == REEMPLAZO && i - antes == 1 && static_cast<unsigned char>(v[antes]) >= 0x80) {
            r += v[antes];  // a stray byte stays as it was
            continue;
        }
        if (c >= 'a' && c <= 'z') {
            // The 0x20 distance also holds for the accented Latin-1 letters below (F1 to D1). F7
            // is left out there because it is the division sign, and FF has its capital outside
            // Latin-1, at U+0178.
            c -= 0x20;
        } else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
            c -= 0x20;
        } else if (c == 0xFF) {
            c = 0x178;
        } else if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 &&
                   c != 0x17F) {
            // Latin Extended-A pairs capital/small, the small one odd (two runs are even).
            const bool pequena = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)
                                     ? (c % 2 == 0)
                                     : (c % 2 == 1);
            // U+0101 is odd and becomes U+0100, while U+013A lies in an even run and becomes
            // U+0139. Capitals fail the test and stay, U+0178 among them, since the second even
            // run starts just after it.
            if (pequena) c -= 1;
        } else if (c == 0x131) {
            c = 'I';
        } else if (c == 0x17F) {
            c = 'S';
        } else if (c == 0xDF) {
            r += "SS";
            continue;
        } else if (c >= 0xFB00 && c <= 0xFB06) {
            static const char* ligaduras[] = {"FF", "FI", "FL", "FFI", "FFL", "ST", "ST"};
            r += ligaduras[c - 0xFB00];
            continue;
        }
        _anexar_cp(r, c);
    }
    return r;
}

int _valor_hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string _decodificar_escapes_hex(std::string_view texto, char marca, char blanco) {
    std::string o;
    o.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (blanco != '\0' && texto[i] == blanco) {
            // The blank is replaced before escapes are looked at, and decoded bytes are not read
            // again: with '%' as mark, "%2B" gives a plus sign even when '+' is the blank, and
            // "%2541" gives "%41". A mark with fewer than two characters after it is copied as it
            // is. The result may not be valid UTF-8.
            o += ' ';
        } else if (texto[i] == marca && i + 2 < texto.size() && _valor_hex(texto[i + 1]) >= 0 &&
                   _valor_hex(texto[i + 2]) >= 0) {
            o += static_cast<char>(_valor_hex(texto[i + 1]) * 16 + _valor_hex(texto[i + 2]));
            i += 2;
        } else {
            o += texto[i];
        }
    }
    return o;
}

std::string _mayusculas_ascii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

char32_t _cp1252_c1(unsigned char b) {
    static constexpr char16_t alto[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // Byte 0x80 picks entry 0, the euro sign U+20AC. Bytes outside the range also give 0, so 0
    // alone does not show that a byte lies inside it.
    return b >= 0x80 && b <= 0x9F ? alto[b - 0x80] : 0;
}

std::string _desde_latin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    // The unsigned type matters: where char is signed, F1 would be widened to a huge code point
    // instead of U+00F1.
    for (unsigned char c : bytes) _anexar_cp(out, c);
    return out;
}

}  // namespace velarix
