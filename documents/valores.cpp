/*
 * Turns one JSON value into a finite double, or ends the reading of the document with an
 * exception. _importe switches on the JSON type and hands texts to leer_decimal, which copies the
 * accepted characters into a clean buffer through leer_cifras and lets std::from_chars convert it.
 * Unreadable texts and non-finite results both leave through importe_ilegible. Nothing is kept
 * between calls.
 */
#include "documents/valores.h"

#include <charconv>
#include <cmath>

#include "engine/texto_valor.h"
#include "engine/fijado.h"
#include "engine/texto.h"

namespace velarix {

namespace {

bool es_cifra(char c) { return c >= '0' && c <= '9'; }

// Digits with single underscores between them, from position i; copies the digits to out.
bool leer_cifras(std::string_view s, std::size_t& i, std::string& out) {
    if (i >= s.size() || !es_cifra(s[i])) return false;
    out += s[i++];
    while (i < s.size()) {
        if (es_cifra(s[i])) {
            out += s[i++];
        } else if (s[i] == '_' && i + 1 < s.size() && es_cifra(s[i + 1])) {
            // Skipped only when a digit follows: "1_000" reads as 1000, while "1__0" and "1_" stop
            // at the underscore, and leer_decimal then refuses the leftover text.
            ++i;
        } else {
            break;
        }
    }
    return true;
}

[[noreturn]] void importe_ilegible(std::string_view motivo, const ordered_json& v) {
    std::string t;
    _escribir_valor(v, t, 60);
    throw ErrorLectura("ValueError", std::string(motivo) + ": " + t);
}

// A decimal text to a double, correctly rounded; nothing when it is not a number text.
// Overflow gives infinity and underflow zero, as the text's value would.
bool leer_decimal(std::string_view texto, double& r) {
    std::string_view s = _recortar(texto);
    std::string limpio;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) limpio += s[i++];
    const std::string_view palabra = s.substr(i);
    if (_igual_sin_caso(palabra, "inf") || _igual_sin_caso(palabra, "infinity")) {
        r = limpio == "-" ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    if (_igual_sin_caso(palabra, "nan")) {
        r = NAN;
        return true;
    }
    const std::size_t ini_mantisa = limpio.size();
    const bool enteros = leer_cifras(s, i, limpio);
    std::size_t n_enteros = limpio.size() - ini_mantisa;
    bool decimales = false;
    if (i < s.size() && s[i] == '.') {
        limpio += s[i++];
        decimales = leer_cifras(s, i, limpio);
    }
    if (!enteros && !decimales) return false;
    long long exp = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        limpio += s[i++];
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) limpio += s[i++];
        const std::size_t ini_exp = limpio.size();
        if (!leer_cifras(s, i, limpio)) return false;
        std::string_view ce(limpio.data() + ini_exp, limpio.size() - ini_exp);
        // An exponent too long for a long long is capped. exp only helps to tell overflow from
        // underflow further down; std::from_chars reads the digits itself.
        if (std::from_chars(ce.data(), ce.data() + ce.size(), exp).ec != std::errc()) exp = 1000000;
        if (limpio[ini_exp - 1] == '-') exp = -exp;
    }
    if (i != s.size()) return false;
    const char* p = limpio.data();
    // std::from_chars accepts a leading minus but not a plus.
    if (*p == '+') ++p;
    auto res = std::from_chars(p, limpio.data() + limpio.size(), r);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: which one follows from the position of the
        // first significant digit.
        std::string_view m(limpio.data() + ini_mantisa, limpio.size() - ini_mantisa);
        // pos ends as the power of ten of the number written as 0.d... For "1e999" it stays 1, and
        // 1 + 999 > 0 gives infinity. For "0.001e-400" three zeros take it from 1 to -2, and -2 -
        // 400 gives zero.
        long long pos = static_cast<long long>(n_enteros);
        std::size_t k = 0;
        while (k < m.size() && (m[k] == '0' || m[k] == '.')) {
            if (m[k] == '0') --pos;
            ++k;
        }
        const bool negativo = !limpio.empty() && limpio[0] == '-';
        const bool grande = pos + exp > 0;
        r = grande ? (negativo ? -HUGE_VAL : HUGE_VAL) : (negativo ? -0.0 : 0.0);
        return true;
    }
    return res.ec == std::errc() && res.ptr == limpio.data() + limpio.size();
}

}  // namespace

double _importe(const ordered_json* v) {
    if (!_fijado(v)) return 0.0;
    double r = 0.0;
    switch (v->type()) {
        case ordered_json::value_t::boolean:
            return 1.0;
        case ordered_json::value_t::number_integer:
            // Integers beyond 2^53 may round here: 9007199254740993 becomes 9007199254740992.
            r = static_cast<double>(v->get<std::int64_t>());
            break;
        case ordered_json::value_t::number_unsigned:
            r = static_cast<double>(v->get<std::uint64_t>());
            break;
        case ordered_json::value_t::number_float:
            r = v->get<double>();
            break;
        case ordered_json::value_t::string:
            if (!leer_decimal(v->get_ref<const std::string&>(), r))
                importe_ilegible("importe que no es un numero", *v);
            break;
        default:
            throw ErrorLectura("TypeError", std::string("importe que no es un numero: ") +
                                                (v->is_array() ? "una lista" : "un objeto"));
    }
    // leer_decimal succeeds on "nan" and "1e999", so they are refused here; "1e-999" has become 0
    // and passes.
    if (!std::isfinite(r)) importe_ilegible("importe no finito", *v);
    return r;
}

}  // namespace velarix
