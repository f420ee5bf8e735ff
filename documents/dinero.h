// Money in exact cents: the one place where the engine rounds amounts, takes a rate of them
// and adds them. An amount is the decimal its shortest round-trip text writes (145.5, not the
// binary 145.4999...), and every half cent goes away from zero.
#pragma once
#include <cstdint>
#include <initializer_list>

namespace velarix {

// The cents of x × factor ÷ divisor, computed on the three decimals exactly, the half cent
// away from zero. A value too large for whole cents in 64 bits is rounded as a double.
int64_t _centavos(double x, double factor = 1.0, double divisor = 1.0);

// An amount rounded to two decimals (the double nearest to the two-decimal value); a value
// that is not finite, or too large for whole cents, comes back unchanged.
double _dos_decimales(double x);

// x × factor ÷ divisor rounded to two decimals: _dinero_por(g, 0.13) is the 13 % VAT on top.
// A result too large for whole cents, or not finite, is the plain double product.
double _dinero_por(double x, double factor, double divisor = 1.0);

// The sum of the amounts, each taken to the cent, added in whole cents; with an amount or a
// sum too large for whole cents, or not finite, the plain double sum (an overflow stays one).
double _dinero_suma(std::initializer_list<double> importes);

}  // namespace velarix
