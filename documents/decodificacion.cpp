/*
 * Byte-level helpers over a view of the input: the mark is dropped by narrowing the view, without
 * a copy, and only the Windows-1252 conversion builds a new string.
 */
#include "documents/decodificacion.h"

#include "engine/texto.h"

namespace velarix {

std::string_view _sin_bom_utf8(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return bytes;
}

std::optional<std::string> _desde_cp1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F) {
            const char32_t c = _cp1252_c1(b);
            if (c == 0) return std::nullopt;
            _anexar_cp(out, c);
        } else {
            // Outside 0x80..0x9F the byte value is the code point itself: 0xE9 is U+00E9, two
            // bytes in UTF-8.
            _anexar_cp(out, b);
        }
    }
    return out;
}

bool _tiene_c1(std::string_view bytes) {
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F) return true;
    }
    return false;
}

}  // namespace velarix
