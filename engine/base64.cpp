#include "engine/base64.h"

#include <array>

namespace velarix {

static constexpr char ALFABETO[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string _b64_codificar(std::string_view in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    auto b = [&](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(in[k])); };
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = b(i) << 16 | b(i + 1) << 8 | b(i + 2);
        out += ALFABETO[v >> 18 & 63];
        out += ALFABETO[v >> 12 & 63];
        out += ALFABETO[v >> 6 & 63];
        out += ALFABETO[v & 63];
    }
    if (i < in.size()) {
        unsigned v = b(i) << 16 | (i + 1 < in.size() ? b(i + 1) << 8 : 0);
        out += ALFABETO[v >> 18 & 63];
        out += ALFABETO[v >> 12 & 63];
        out += i + 1 < in.size() ? ALFABETO[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> _b64_decodificar(std::string_view texto) {
    static const std::array<int, 256> valor = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(ALFABETO[i])] = i;
        return t;
    }();
    std::string out;
    out.reserve(texto.size() / 4 * 3);
    unsigned acum = 0;
    int bits = 0, cifras = 0, relleno = 0;
    for (char c : texto) {
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
        if (c == '=') {
            ++relleno;
            ++cifras;
            continue;
        }
        if (relleno > 0) return std::nullopt;  // data after the padding
        int v = valor[static_cast<unsigned char>(c)];
        if (v < 0) return std::nullopt;
        acum = (acum << 6) | static_cast<unsigned>(v);
        bits += 6;
        ++cifras;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acum >> bits) & 0xFF);
        }
    }
    if (cifras % 4 != 0 || relleno > 2) return std::nullopt;
    return out;
}

}  // namespace velarix
