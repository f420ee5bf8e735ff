// Money in exact cents: the one place where the page rounds, multiplies by a rate and adds
// amounts. An amount is taken as the decimal it is written as (the shortest text that reads
// back as the same double), never as its binary fraction, so 145.5 × 0.13 is 18.915 and goes
// to 18.92; every half cent goes away from zero.

import { _montoDe } from './helpers.js';

// The decimal value of an amount (read by _montoDe): sign, all its digits as an integer and
// how many of them are decimals.
function _dinDecimal(v) {
  const m = /^(-?)(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/.exec(String(_montoDe(v)));
  if (!m) return { neg: false, dig: 0n, esc: 0 };
  const frac = m[3] || '';
  let dig = BigInt(m[2] + frac);
  let esc = frac.length - (m[4] ? parseInt(m[4], 10) : 0);
  if (esc < 0) {
    dig *= 10n ** BigInt(-esc);
    esc = 0;
  }
  return { neg: m[1] === '-' && dig !== 0n, dig, esc };
}

// The cents of v × factor ÷ divisor, computed on the exact decimals (factor and divisor
// default to 1), the half cent going away from zero; a BigInt.
function _dinCentBig(v, factor, divisor) {
  const a = _dinDecimal(v);
  const f = _dinDecimal(factor === undefined ? 1 : factor);
  const d = _dinDecimal(divisor === undefined ? 1 : divisor);
  if (d.dig === 0n) return 0n;
  const arriba = a.dig * f.dig * 100n * 10n ** BigInt(d.esc);
  const abajo = d.dig * 10n ** BigInt(a.esc + f.esc);
  let q = arriba / abajo;
  if (2n * (arriba % abajo) >= abajo) q += 1n;
  return (a.neg !== f.neg) !== d.neg ? -q : q;
}

// The cents of an amount, or of amount × factor ÷ divisor, as a whole number.
export function _dinCent(v, factor, divisor) {
  const c = Number(_dinCentBig(v, factor, divisor));
  return c === 0 ? 0 : c;
}

// Whole cents back to dollars (the double nearest to the two-decimal value).
function _dinDeCent(c) {
  const r = Number(c) / 100;
  return r === 0 ? 0 : r;
}

// An amount rounded to two decimals.
export function _dinR2(v) {
  return _dinDeCent(_dinCent(v));
}

// Amount × factor ÷ divisor rounded to two decimals: _dinPor(g, 0.13) is the 13 % VAT on top,
// _dinPor(g, 0.13, 1.13) the VAT inside a price, _dinPor(g, 1, 1.13) its net.
export function _dinPor(v, factor, divisor) {
  return _dinDeCent(_dinCent(v, factor, divisor));
}

// The 13 % VAT of a taxed amount, to the cent.
export function _dinIva(v) {
  return _dinPor(v, 0.13);
}

// The sum of amounts (a list, or the arguments), each taken to the cent, added in whole cents.
export function _dinSuma() {
  const lista = arguments.length === 1 && Array.isArray(arguments[0]) ? arguments[0] : arguments;
  let c = 0n;
  for (let i = 0; i < lista.length; i++) c += _dinCentBig(lista[i]);
  return _dinDeCent(c);
}

// An amount with two decimals, a point and no thousands separator; never "-0.00".
export function _dinTexto(v) {
  const c = _dinCentBig(v);
  const abs = c < 0n ? -c : c;
  const cent = String(abs % 100n).padStart(2, '0');
  return (c < 0n ? '-' : '') + String(abs / 100n) + '.' + cent;
}
