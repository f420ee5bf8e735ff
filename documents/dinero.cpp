/*
 * Turns doubles into whole cents by way of their decimal digits, so binary error cannot tip a half
 * cent. Each operand is split into an integer and a power of ten, the quotient is taken in 128-bit
 * integers, and only the final cents go back to a double. The amount functions first set aside
 * values too large or not finite, since the cent count could not carry them.
 */
#include "documents/dinero.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace velarix {

namespace {

// A finite double as its shortest decimal: digits × 10^exp, with the sign apart.
struct Decimal {
    bool neg = false;
    unsigned __int128 dig = 0;
    int exp = 0;
};

// Reads the digits back from scientific text: 145.5 prints as 1.455e+02, so dig is 1455 with three
// decimals and exp is 2 - 3 = -1.
bool decimal_de(double x, Decimal& d) {
    if (!std::isfinite(x)) return false;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    if (res.ec != std::errc()) return false;
    std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
    d = Decimal{};
    size_t i = 0;
    if (i < s.size() && s[i] == '-') {
        d.neg = true;
        ++i;
    }
    int decimales = 0;
    bool tras_punto = false;
    for (; i < s.size() && s[i] != 'e'; ++i) {
        if (s[i] == '.') {
            tras_punto = true;
            continue;
        }
        d.dig = d.dig * 10 + static_cast<unsigned>(s[i] - '0');
        if (tras_punto) ++decimales;
    }
    int e = 0;
    if (i + 1 < s.size()) {
        size_t k = i + 1;
        // from_chars accepts a minus sign but not a plus.
        if (s[k] == '+') ++k;
        std::from_chars(s.data() + k, s.data() + s.size(), e);
    }
    d.exp = e - decimales;
    if (d.dig == 0) d.neg = false;
    return true;
}

// Staying within 2^120 leaves room for the doubled remainder in _centavos, which must also fit in
// 128 bits.
constexpr unsigned __int128 LIMITE = static_cast<unsigned __int128>(1) << 120;

// v × 10^n, false when it would leave the safe range.
bool escalar(unsigned __int128& v, int n) {
    for (; n > 0; --n) {
        if (v > LIMITE / 10) return false;
        v *= 10;
    }
    return true;
}

bool mult(unsigned __int128& a, unsigned __int128 b) {
    if (b != 0 && a > LIMITE / b) return false;
    a *= b;
    return true;
}

}  // namespace

// For 1.005 the fraction is 1005 / 10: quotient 100, remainder 5, and twice 5 reaches 10, so the
// result is 101 cents. Signs are set apart until the end, which makes -1.005 give -101.
int64_t _centavos(double x, double factor, double divisor) {
    Decimal a, f, d;
    // The fallback when the exact path cannot run, a zero divisor included; a result that is not
    // finite or would not fit in 64 bits becomes 0.
    const double aprox = x * factor / divisor * 100.0;
    auto doble = [&] {
        return static_cast<int64_t>(
            std::isfinite(aprox) && std::abs(aprox) < 9e18 ? std::round(aprox) : 0);
    };
    if (!decimal_de(x, a) || !decimal_de(factor, f) || !decimal_de(divisor, d) || d.dig == 0)
        return doble();
    // value = a.dig × f.dig × 100 × 10^(a.exp + f.exp − d.exp) ÷ d.dig
    unsigned __int128 arriba = a.dig, abajo = d.dig;
    const int e = a.exp + f.exp - d.exp + 2;
    if (!mult(arriba, f.dig)) return doble();
    if (e >= 0) {
        if (!escalar(arriba, e)) return doble();
    } else if (!escalar(abajo, -e)) {
        return doble();
    }
    unsigned __int128 q = arriba / abajo;
    if (2 * (arriba % abajo) >= abajo) ++q;
    if (q > static_cast<unsigned __int128>(INT64_MAX)) return doble();
    const auto c = static_cast<int64_t>(q);
    return (a.neg != f.neg) != d.neg ? -c : c;
}

// Amounts this large have no cents to speak of: they stay plain doubles, so that an overflow
// still shows as a value that is not finite.
constexpr double GRANDE = 9e15;

double _dos_decimales(double x) {
    // This test must come before _centavos, which would turn an infinity into 0. Below the limit
    // the cents stay under 9e17, well inside int64_t.
    if (!std::isfinite(x) || std::abs(x) >= GRANDE) return x;
    const double r = static_cast<double>(_centavos(x)) / 100.0;
    return r == 0 ? 0.0 : r;
}

double _dinero_por(double x, double factor, double divisor) {
    const double aprox = x * factor / divisor;
    if (!std::isfinite(aprox) || std::abs(aprox) >= GRANDE) return aprox;
    const double r = static_cast<double>(_centavos(x, factor, divisor)) / 100.0;
    return r == 0 ? 0.0 : r;
}

double _dinero_suma(std::initializer_list<double> importes) {
    double plano = 0.0;
    bool grande = false;
    for (double x : importes) {
        plano += x;
        if (!std::isfinite(x) || std::abs(x) >= GRANDE) grande = true;
    }
    if (grande || !std::isfinite(plano) || std::abs(plano) >= GRANDE) return plano;
    int64_t c = 0;
    // Rounding comes before adding: 0.105 and 0.105 are 11 cents each and give 0.22, not 0.21.
    for (double x : importes) c += _centavos(x);
    const double r = static_cast<double>(c) / 100.0;
    return r == 0 ? 0.0 : r;
}

}  // namespace velarix
