/*
 * Tests the base64 decoders against slow reference versions written here. One reading is strict,
 * one skips foreign characters, and two take what follows a data URL's last comma, the second of
 * them overwriting its own input. Hand-picked cases pin expected values; random texts then compare
 * each decoder with its model, where an empty optional stands for refusal and must match too.
 */
#include "engine/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

using namespace velarix;

namespace {

// The readings character by character, as the callers have always had them: the model the
// decoder must match on every text, valid or not.
int valor(unsigned char c) {
    const std::string alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto p = alfabeto.find(static_cast<char>(c));
    return c != 0 && p != std::string::npos ? static_cast<int>(p) : -1;
}

// Bits gather in acum six at a time and leave as a byte once eight are waiting. In "QUI=" three
// digits bring 18 bits, giving "AB" and two left over that are dropped unchecked.
std::optional<std::string> estricta(const std::string& t) {
    std::string out;
    unsigned acum = 0;
    int bits = 0, cifras = 0, relleno = 0;
    for (char c : t) {
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
        if (c == '=') {
            ++relleno;
            ++cifras;
            continue;
        }
        if (relleno > 0) return std::nullopt;
        const int v = valor(static_cast<unsigned char>(c));
        if (v < 0) return std::nullopt;
        acum = (acum << 6) | static_cast<unsigned>(v);
        bits += 6;
        ++cifras;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acum >> bits) & 0xFF);
        }
    }
    // Padding counts as digits, so the total must be a multiple of four: "QUI=" has four and
    // passes, "QUI==" has five and is refused, and "QUJD====" has eight but too much padding.
    if (cifras % 4 != 0 || relleno > 2) return std::nullopt;
    return out;
}

std::optional<std::string> tolerante(const std::string& t) {
    std::string out;
    unsigned acum = 0;
    int pos = 0, rellenos = 0;
    for (unsigned char c : t) {
        if (c == '=') {
            // Padding ends the data only when it completes a group: two digits need two signs,
            // three need one. With fewer than two digits it is skipped, and the short-circuit
            // leaves rellenos alone. What follows the end is ignored, so "QQ==QUJD" gives "A".
            if (pos >= 2 && pos + ++rellenos >= 4) {
                if (pos == 2) {
                    // Two digits hold 12 bits, so shifting by 4 leaves one byte; three hold 18,
                    // giving two bytes.
                    out += static_cast<char>((acum >> 4) & 0xFF);
                } else {
                    out += static_cast<char>((acum >> 10) & 0xFF);
                    out += static_cast<char>((acum >> 2) & 0xFF);
                }
                return out;
            }
            continue;
        }
        const int v = valor(c);
        if (v < 0) continue;
        // Only signs with no digit between them add up. In "QU=JDQQ=" the early sign must be
        // forgotten, or the last one would close "QQ" and the text would be accepted.
        rellenos = 0;
        acum = (acum << 6) | static_cast<unsigned>(v);
        if (++pos == 4) {
            out += static_cast<char>((acum >> 16) & 0xFF);
            out += static_cast<char>((acum >> 8) & 0xFF);
            out += static_cast<char>(acum & 0xFF);
            acum = 0;
            pos = 0;
        }
    }
    if (pos != 0) return std::nullopt;
    return out;
}

std::optional<std::string> data_url(const std::string& t) {
    const auto coma = t.rfind(',');
    return tolerante(coma == std::string::npos ? t : t.substr(coma + 1));
}

// Takes its text by value because the decoder replaces it; the contents are used only when the
// call reports success.
std::optional<std::string> en_su_sitio(std::string t) {
    if (!_b64_data_url_en_su_sitio(t)) return std::nullopt;
    return t;
}

}  // namespace

TEST(Base64, CasosDeCadaLectura) {
    struct Caso {
        std::string entrada;
        std::optional<std::string> estricta, tolerante;
    } casos[] = {
        {"", "", ""},
        {"QUJD", "ABC", "ABC"},
        {"QUI=", "AB", "AB"},
        {"QQ==", "A", "A"},
        {"QQ= =\n", "A", "A"},
        {"QU\nJD\r\n", "ABC", "ABC"},
        {"QUJ", std::nullopt, std::nullopt},
        {"Q===", std::nullopt, std::nullopt},
        {"QUJD====", std::nullopt, "ABC"},
        {"QQ==QUJD", std::nullopt, "A"},
        {"QU*JD", std::nullopt, "ABC"},
        {"QU,JD", std::nullopt, "ABC"},
        {"Q=QJD", std::nullopt,
         std::string("A\x02"
                     "C")},
        {"QUI==", std::nullopt, "AB"},
        {"QU=JDQQ=", std::nullopt, std::nullopt},
        {"QUJDQUJDQUJDQUJDQUJDQUJDQUJD\xC3\xB1QUJD", std::nullopt, "ABCABCABCABCABCABCABCABC"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(_b64_decodificar(c.entrada), c.estricta) << c.entrada;
        EXPECT_EQ(_b64_tolerante(c.entrada), c.tolerante) << c.entrada;
    }
    // The data of a data URL follow its last comma, also when padding ends data before it.
    EXPECT_EQ(_b64_data_url("data:text/plain;n=\"a,b\";base64,QUJD"), "ABC");
    EXPECT_EQ(_b64_data_url("QQ==,QUI="), "AB");
    EXPECT_EQ(_b64_data_url("QUJD,"), "");
    EXPECT_EQ(_b64_data_url("x,QUJD,QUJ"), std::nullopt);
    EXPECT_EQ(en_su_sitio("data:application/zip;base64,UEsDBA=="), "PK\x03\x04");
}

// Random texts over the characters that matter (the alphabet's edges, padding, blanks, a comma,
// a character foreign to base64), and the bytes of random data encoded with such characters
// put in: every reading gives what the model gives, byte for byte or refusal for refusal.
TEST(Base64, CadaLecturaComoSuModelo) {
    std::mt19937 azar(20261216);
    const std::string piezas = "AQZagz09+/==\n \r\t,*\xC3";
    for (int k = 0; k < 50000; ++k) {
        std::string t;
        if (k % 2 == 0) {
            const int largo = static_cast<int>(azar() % 24);
            for (int i = 0; i < largo; ++i) t += piezas[azar() % piezas.size()];
        } else {
            std::string bytes(azar() % 40, '\0');
            for (char& b : bytes) b = static_cast<char>(azar());
            t = _b64_codificar(bytes);
            // The added 1 lets a character land at the end and keeps the modulus above zero when
            // the encoded text is empty.
            for (int n = static_cast<int>(azar() % 3); n > 0; --n)
                t.insert(azar() % (t.size() + 1), 1, piezas[azar() % piezas.size()]);
        }
        ASSERT_EQ(_b64_decodificar(t), estricta(t)) << t;
        ASSERT_EQ(_b64_tolerante(t), tolerante(t)) << t;
        ASSERT_EQ(_b64_data_url(t), data_url(t)) << t;
        ASSERT_EQ(en_su_sitio(t), data_url(t)) << t;
    }
}
