#include "documents/decodificacion.h"

#include <cstdint>

#include "engine/texto.h"

namespace velarix {

namespace {

// Windows-1252 characters of the bytes 0x80..0x9F; 0 marks the five bytes without one.
constexpr std::uint16_t CP1252_ALTO[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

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
            const std::uint16_t c = CP1252_ALTO[b - 0x80];
            if (c == 0) return std::nullopt;
            _anexar_cp(out, c);
        } else {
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
