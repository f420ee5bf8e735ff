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

// The value of a character of the alphabet, -1 for any other.
static int valor_b64(unsigned char c) {
    static const std::array<int, 256> valor = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(ALFABETO[i])] = i;
        return t;
    }();
    return valor[c];
}

std::optional<std::string> _b64_decodificar(std::string_view texto) {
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
        int v = valor_b64(static_cast<unsigned char>(c));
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

std::optional<std::string> _b64_tolerante(std::string_view texto) {
    std::string out;
    out.reserve(texto.size() / 4 * 3);
    unsigned acumulado = 0;
    int pos = 0;  // characters of the current group of four
    int rellenos = 0;
    for (unsigned char c : texto) {
        if (c == '=') {
            if (pos >= 2 && pos + ++rellenos >= 4) {
                if (pos == 2) {
                    out += static_cast<char>((acumulado >> 4) & 0xFF);
                } else {
                    out += static_cast<char>((acumulado >> 10) & 0xFF);
                    out += static_cast<char>((acumulado >> 2) & 0xFF);
                }
                return out;
            }
            continue;
        }
        int v = valor_b64(c);
        if (v < 0) continue;
        rellenos = 0;
        acumulado = (acumulado << 6) | static_cast<unsigned>(v);
        if (++pos == 4) {
            out += static_cast<char>((acumulado >> 16) & 0xFF);
            out += static_cast<char>((acumulado >> 8) & 0xFF);
            out += static_cast<char>(acumulado & 0xFF);
            acumulado = 0;
            pos = 0;
        }
    }
    if (pos != 0) return std::nullopt;
    return out;
}

std::optional<std::string> _b64_data_url(std::string_view texto) {
    const size_t coma = texto.rfind(',');
    if (coma != std::string_view::npos) texto.remove_prefix(coma + 1);
    return _b64_tolerante(texto);
}

}  // namespace velarix
