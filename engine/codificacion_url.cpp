/*
 * Percent-encodes text one byte at a time and hands decoding to the shared hex-escape reader.
 */
#include "engine/codificacion_url.h"

#include "engine/texto.h"

namespace velarix {

std::string _codificar_pct(std::string_view texto, std::string_view libres, bool blanco_mas) {
    static const char* hex = "0123456789ABCDEF";
    std::string o;
    o.reserve(texto.size());
    // Unsigned, so that a byte from 0x80 up gives a table index of 8 to 15 below, not a negative
    // one: "é" (C3 A9) becomes "%C3%A9".
    for (unsigned char c : texto) {
        const bool alfanumerico =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (alfanumerico || (c != '\0' && libres.find(static_cast<char>(c)) != libres.npos)) {
            o += static_cast<char>(c);
        } else if (c == ' ' && blanco_mas) {
            o += '+';
        } else {
            o += '%';
            o += hex[c >> 4];
            o += hex[c & 15];
        }
    }
    return o;
}

std::string _decodificar_pct(std::string_view texto, bool mas_blanco) {
    return _decodificar_escapes_hex(texto, '%', mas_blanco ? '+' : '\0');
}

}  // namespace velarix
