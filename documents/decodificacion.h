// Strict text decodings of a file's bytes, each giving UTF-8 text.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace velarix {

// The bytes without a leading UTF-8 byte-order mark.
std::string_view _sin_bom_utf8(std::string_view bytes);

// Windows-1252 to UTF-8; nothing when a byte has no character in that code page
// (0x81, 0x8D, 0x8F, 0x90, 0x9D).
std::optional<std::string> _desde_cp1252(std::string_view bytes);

// True when some byte lies in 0x80..0x9F, the only range where the two code pages differ.
bool _tiene_c1(std::string_view bytes);

}  // namespace velarix
