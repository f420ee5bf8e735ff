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

namespace {

// What a character is to the decoder: its value (0-63) for one of the alphabet, else one of
// these, all with bit 6 set so that four characters of the alphabet are told by one test.
constexpr unsigned char RELLENO = 64, BLANCO = 65, COMA = 66, AJENO = 67;

const std::array<unsigned char, 256>& clases() {
    static const std::array<unsigned char, 256> t = [] {
        std::array<unsigned char, 256> c{};
        c.fill(AJENO);
        for (unsigned char i = 0; i < 64; ++i) c[static_cast<unsigned char>(ALFABETO[i])] = i;
        c['='] = RELLENO;
        for (unsigned char b : {'\n', '\r', ' ', '\t'}) c[b] = BLANCO;
        c[','] = COMA;
        return c;
    }();
    return t;
}

// estricta: only the four blanks may stand between characters, and the padding must complete
// the last group; tolerante: any other character is skipped, padding that completes a group
// ends the data, a stray "=" is skipped; data_url: tolerante over the text after the last comma.
enum class Lectura { estricta, tolerante, data_url };

// The one base64 decoder. Writes into `out`, which has room for n / 4 * 3 + 2 bytes; `out` may
// be the text's own bytes, since what is written never passes what has been read (three bytes
// for every four characters). The number of bytes written, or nothing when the text is not
// base64 under that reading.
std::optional<std::size_t> decodificar(const char* texto, std::size_t n, char* out, Lectura l) {
    const std::array<unsigned char, 256>& clase = clases();
    const auto* u = reinterpret_cast<const unsigned char*>(texto);
    std::size_t i = 0, o = 0;
    unsigned acum = 0;
    int pos = 0;                  // characters of the current group
    bool relleno_suelto = false;  // one "=" read after the second character of the group
    auto poner_grupo = [&](unsigned v) {
        out[o] = static_cast<char>(v >> 16 & 0xFF);
        out[o + 1] = static_cast<char>(v >> 8 & 0xFF);
        out[o + 2] = static_cast<char>(v & 0xFF);
        o += 3;
    };
    // The last group, of two or three characters, completed by its padding.
    auto poner_final = [&] {
        if (pos == 2) {
            out[o++] = static_cast<char>(acum >> 4 & 0xFF);
        } else {
            out[o++] = static_cast<char>(acum >> 10 & 0xFF);
            out[o++] = static_cast<char>(acum >> 2 & 0xFF);
        }
    };
    while (true) {
        if (pos == 0) {
            // Whole groups of four characters of the alphabet: the bulk of any real text.
            while (i + 4 <= n) {
                const unsigned a = clase[u[i]], b = clase[u[i + 1]], c = clase[u[i + 2]],
                               d = clase[u[i + 3]];
                if ((a | b | c | d) & 64) break;
                poner_grupo(a << 18 | b << 12 | c << 6 | d);
                i += 4;
            }
        }
        if (i == n) break;
        const unsigned v = clase[u[i++]];
        if (v < 64) {
            acum = acum << 6 | v;
            relleno_suelto = false;
            if (++pos == 4) {
                poner_grupo(acum & 0xFFFFFF);
                acum = 0;
                pos = 0;
            }
            continue;
        }
        if (v == COMA && l == Lectura::data_url) {
            o = 0;
            acum = 0;
            pos = 0;
            relleno_suelto = false;
            continue;
        }
        if (v == RELLENO && l == Lectura::estricta) {
            if (pos < 2) return std::nullopt;
            int rellenos = 1;
            for (; i < n; ++i) {
                const unsigned w = clase[u[i]];
                if (w == RELLENO)
                    ++rellenos;
                else if (w != BLANCO)
                    return std::nullopt;
            }
            if (pos + rellenos != 4) return std::nullopt;
            poner_final();
            return o;
        }
        if (v == RELLENO) {
            if (pos == 3 || (pos == 2 && relleno_suelto)) {
                poner_final();
                // The data end here, unless a later comma starts the data of a data URL.
                std::size_t coma = n;
                if (l == Lectura::data_url)
                    for (std::size_t k = n; k > i; --k)
                        if (u[k - 1] == ',') {
                            coma = k - 1;
                            break;
                        }
                if (coma == n) return o;
                i = coma;
                pos = 0;
                relleno_suelto = false;
                continue;
            }
            if (pos == 2) relleno_suelto = true;
            continue;
        }
        if (l == Lectura::estricta && v != BLANCO) return std::nullopt;
    }
    if (pos != 0) return std::nullopt;
    return o;
}

std::optional<std::string> leer(std::string_view texto, Lectura l) {
    std::string out(texto.size() / 4 * 3 + 2, '\0');
    const auto n = decodificar(texto.data(), texto.size(), out.data(), l);
    if (!n) return std::nullopt;
    out.resize(*n);
    return out;
}

}  // namespace

std::optional<std::string> _b64_decodificar(std::string_view texto) {
    return leer(texto, Lectura::estricta);
}

std::optional<std::string> _b64_tolerante(std::string_view texto) {
    return leer(texto, Lectura::tolerante);
}

std::optional<std::string> _b64_data_url(std::string_view texto) {
    return leer(texto, Lectura::data_url);
}

bool _b64_data_url_en_su_sitio(std::string& texto) {
    const auto n = decodificar(texto.data(), texto.size(), texto.data(), Lectura::data_url);
    if (!n) return false;
    texto.resize(*n);
    return true;
}

}  // namespace velarix
