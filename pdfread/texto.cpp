/*
 * Converts code points to and from UTF-8, and trims, counts and cuts text by characters instead of
 * bytes. _siguiente_cp is the step the scanning functions share: it moves the index on by at least
 * one byte even over invalid input, so their loops end. Trimming and cutting return views into the
 * caller's text, which must outlive them.
 */
#include "pdfread/texto.h"

namespace velarix {

std::string _latin1_a_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // The byte E9 becomes C3 A9: its top two bits go into the first byte and its low six
            // into the second.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The caller must ensure i < s.size(), since s[i] is read unchecked.
char32_t _siguiente_cp(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80             ? 0
            : (c & 0xE0) == 0xC0 ? 1
            : (c & 0xF0) == 0xE0 ? 2
            : (c & 0xF8) == 0xF0 ? 3
                                 : -1;
    if (n == 0) {
        ++i;
        return c;
    }
    // Covers a byte that cannot start a sequence and a sequence cut off by the end of the text.
    if (n < 0 || i + n >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's data bits: 0x1F, 0x0F or 0x07 for one, two or three bytes to
    // follow.
    char32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded
            // afresh: C3 41 gives U+FFFD and then A.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    i += n + 1;
    return cp;
}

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

namespace {

bool es_espacio(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || (c >= 0x1C && c <= 0x1F) || c == 0x85 ||
           c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string_view _recortar(std::string_view s) {
    size_t ini = 0;
    while (ini < s.size()) {
        size_t j = ini;
        if (!es_espacio(_siguiente_cp(s, j))) break;
        ini = j;
    }
    size_t fin = s.size();
    while (fin > ini) {
        // Steps back over continuation bytes to the start of the last character.
        size_t k = fin - 1;
        while (k > ini && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
        size_t j = k;
        // The character must end exactly at fin; stray continuation bytes stop the trimming.
        if (!es_espacio(_siguiente_cp(s, j)) || j != fin) break;
        fin = k;
    }
    return s.substr(ini, fin - ini);
}

std::string_view _recortar_de(std::string_view s, std::string_view quitar) {
    size_t ini = s.find_first_not_of(quitar);
    if (ini == std::string_view::npos) return {};
    size_t fin = s.find_last_not_of(quitar);
    return s.substr(ini, fin - ini + 1);
}

size_t _largo(std::string_view s) {
    size_t n = 0, i = 0;
    while (i < s.size()) {
        _siguiente_cp(s, i);
        ++n;
    }
    return n;
}

// Cuts between characters, never inside one; a shorter text comes back whole.
std::string_view _primeros(std::string_view s, size_t n) {
    size_t i = 0;
    while (n > 0 && i < s.size()) {
        _siguiente_cp(s, i);
        --n;
    }
    return s.substr(0, i);
}

std::string _mayusculas_ascii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

}  // namespace velarix
