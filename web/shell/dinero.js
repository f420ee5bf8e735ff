// Money in exact cents: the one place where the page rounds, multiplies by a rate and adds
// amounts. An amount is taken as the decimal it is written as (the shortest text that reads
// back as the same double), never as its binary fraction, so 145.5 × 0.13 is 18.915 and goes
// to 18.92; every half cent goes away from zero. Whole cents are ordinary numbers; only an
// amount too large for that takes the slower path through its text and BigInt.

// The number a value begins with; anything else reads as 0 (so "1,234.00" reads as 1, and a
// list or an object, which is no amount, as 0).
export function _montoDe(v) {
  if (typeof v === 'number') return isFinite(v) ? v : 0;
  if (v === undefined || v === null || typeof v === 'boolean' || typeof v === 'object') return 0;
  const m = /^\s*([+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?)/.exec(String(v));
  if (!m) return 0;
  const n = parseFloat(m[1]);
  return isFinite(n) ? n : 0;
}

// Below this magnitude a double lies within a ten-thousandth of a cent of its written
// decimal, so its cents are decided on the double itself (about 4.4 million million dollars).
const _DIN_RAPIDO = 2 ** 42;
// Integers below this stay exact through a product, a quotient and its remainder.
const _DIN_ENTERO = 2 ** 50;

// The decimal value of an amount (already a number): sign, all its digits as an integer and
// how many of them are decimals.
function _dinDecimalBig(x) {
  const m = /^(-?)(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/.exec(String(x));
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

// The exact path: the cents of a × f ÷ d on their written decimals, a BigInt.
function _dinCentBig(a, f, d) {
  const da = _dinDecimalBig(a);
  const df = _dinDecimalBig(f);
  const dd = _dinDecimalBig(d);
  if (dd.dig === 0n) return 0n;
  const arriba = da.dig * df.dig * 100n * 10n ** BigInt(dd.esc);
  const abajo = dd.dig * 10n ** BigInt(da.esc + df.esc);
  let q = arriba / abajo;
  if (2n * (arriba % abajo) >= abajo) q += 1n;
  return (da.neg !== df.neg) !== dd.neg ? -q : q;
}

// The cents of a number within _DIN_RAPIDO: the floor of its hundredfold is off by less than
// a tenth, so the cents are that floor or the next, the next exactly when the number reaches
// the double of the half cent between them (written with three decimals, its own shortest text).
function _dinCentNum(x) {
  const a = x < 0 ? -x : x;
  const k = Math.floor(a * 100);
  const c = a >= (2 * k + 1) / 200 ? k + 1 : k;
  return x < 0 ? 0 - c : c + 0;
}

// The cents of an amount as a whole number.
function _dinCentUno(v) {
  const x = _montoDe(v);
  if (x < _DIN_RAPIDO && x > -_DIN_RAPIDO) return _dinCentNum(x);
  const c = Number(_dinCentBig(x, 1, 1));
  return c === 0 ? 0 : c;
}

// A number's written decimal as digits ÷ 10^decimals, left in _dinDig and _dinEsc; false where
// they would not fit ordinary integers. The fewest decimals whose integer reads back as the
// same double give its shortest text.
let _dinDig = 0;
let _dinEsc = 0;
function _dinDecimalNum(x) {
  let p = 1;
  for (let e = 0; e <= 15; e++, p *= 10) {
    const t = x * p;
    if (!(t < _DIN_ENTERO && t > -_DIN_ENTERO)) return false;
    const m = Math.round(t);
    if (m / p === x) {
      _dinDig = m;
      _dinEsc = e;
      return true;
    }
  }
  return false;
}

const _DIEZ = [1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15];

// The rate of the last call (factor and divisor are nearly always one of a few constants):
// its decimals, read once for all the amounts it is applied to.
const _dinTasa = { f: NaN, d: NaN, ok: false, fDig: 0, fEsc: 0, dDig: 0, dEsc: 0 };
function _dinLeerTasa(f, d) {
  if (Object.is(f, _dinTasa.f) && Object.is(d, _dinTasa.d)) return _dinTasa.ok;
  _dinTasa.f = f;
  _dinTasa.d = d;
  _dinTasa.ok = _dinDecimalNum(f);
  _dinTasa.fDig = _dinDig;
  _dinTasa.fEsc = _dinEsc;
  _dinTasa.ok = _dinTasa.ok && _dinDecimalNum(d);
  _dinTasa.dDig = _dinDig;
  _dinTasa.dEsc = _dinEsc;
  return _dinTasa.ok;
}

// The cents of a × f ÷ d in ordinary integers, or null where they would not stay exact.
function _dinCentRazon(a, f, d) {
  if (!_dinLeerTasa(f, d) || !_dinDecimalNum(a) || _dinEsc + _dinTasa.fEsc > 15) return null;
  if (_dinTasa.dDig === 0) return 0;
  const arriba = Math.abs(_dinDig * _dinTasa.fDig) * 100 * _DIEZ[_dinTasa.dEsc];
  const abajo = Math.abs(_dinTasa.dDig) * _DIEZ[_dinEsc + _dinTasa.fEsc];
  if (!(arriba < _DIN_ENTERO && abajo < _DIN_ENTERO)) return null;
  let q = Math.floor(arriba / abajo);
  let r = arriba - q * abajo;
  if (r < 0) { q -= 1; r += abajo; } else if (r >= abajo) { q += 1; r -= abajo; }
  if (2 * r >= abajo) q += 1;
  return q !== 0 && (_dinDig < 0) !== (_dinTasa.fDig < 0) !== (_dinTasa.dDig < 0) ? -q : q;
}

// The cents of an amount, or of amount × factor ÷ divisor, as a whole number.
export function _dinCent(v, factor, divisor) {
  if (factor === undefined && divisor === undefined) return _dinCentUno(v);
  const a = _montoDe(v);
  const f = factor === undefined ? 1 : _montoDe(factor);
  const d = divisor === undefined ? 1 : _montoDe(divisor);
  const r = _dinCentRazon(a, f, d);
  if (r !== null) return r;
  const c = Number(_dinCentBig(a, f, d));
  return c === 0 ? 0 : c;
}

// Whole cents back to dollars (the double nearest to the two-decimal value).
function _dinDeCent(c) {
  const r = c / 100;
  return r === 0 ? 0 : r;
}

// An amount rounded to two decimals.
export function _dinR2(v) {
  return _dinDeCent(_dinCentUno(v));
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

// The sum of amounts (a list, or the arguments), each taken to the cent, added in whole cents;
// a sum that leaves the exact integers is added again in BigInt.
export function _dinSuma() {
  const lista = arguments.length === 1 && Array.isArray(arguments[0]) ? arguments[0] : arguments;
  let c = 0;
  for (let i = 0; i < lista.length; i++) {
    const x = _montoDe(lista[i]);
    if (!(x < _DIN_RAPIDO && x > -_DIN_RAPIDO)) return _dinSumaBig(lista);
    c += _dinCentNum(x);
    if (!(c < _DIN_ENTERO && c > -_DIN_ENTERO)) return _dinSumaBig(lista);
  }
  return _dinDeCent(c);
}

function _dinSumaBig(lista) {
  let c = 0n;
  for (let i = 0; i < lista.length; i++) c += _dinCentBig(_montoDe(lista[i]), 1, 1);
  return _dinDeCent(Number(c));
}

// A running sum over many records, in whole cents: each amount is taken to the cent once, as it
// is added, and the total stays an ordinary integer; a total that would leave the exact integers
// goes on in BigInt.
export class SumaEnCentavos {
  constructor() {
    this.c = 0;
    this.big = null;
  }

  sumar(v) {
    const x = _montoDe(v);
    if (this.big === null && x < _DIN_RAPIDO && x > -_DIN_RAPIDO) {
      const c = this.c + _dinCentNum(x);
      if (c < _DIN_ENTERO && c > -_DIN_ENTERO) {
        this.c = c;
        return this;
      }
    }
    if (this.big === null) this.big = BigInt(this.c);
    this.big += _dinCentBig(x, 1, 1);
    return this;
  }

  valor() {
    return _dinDeCent(this.big === null ? this.c : Number(this.big));
  }
}

// An amount with two decimals, a point and no thousands separator; never "-0.00".
export function _dinTexto(v) {
  const x = _montoDe(v);
  if (x < _DIN_RAPIDO && x > -_DIN_RAPIDO) {
    const c = _dinCentNum(x);
    const abs = c < 0 ? -c : c;
    const cent = abs % 100;
    return (c < 0 ? '-' : '') + String((abs - cent) / 100) + (cent < 10 ? '.0' : '.') + String(cent);
  }
  const c = _dinCentBig(x, 1, 1);
  const abs = c < 0n ? -c : c;
  return (c < 0n ? '-' : '') + String(abs / 100n) + '.' + String(abs % 100n).padStart(2, '0');
}
