// Money in exact cents: an amount is the decimal it is written as, so a 13 % that ends in a
// half cent goes away from zero even where the binary product lies just below the half.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina } = require('../pagina');

let pagina;
let din;
test.before(async () => {
  pagina = await cargarPagina({ librerias: false });
  din = pagina.importar('shell/dinero.js');
});
test.after(() => pagina.window.close());

// [taxed amount, its 13 %]: each product ends in a half cent; as doubles the first six
// (145.5 × 0.13 = 18.914999…) fall just below it.
const MEDIO_CENTAVO = [
  [145.5, 18.92], [4.5, 0.59], [6.5, 0.85], [10.5, 1.37], [21.5, 2.8], [39.5, 5.14],
  [0.5, 0.07], [1.5, 0.2], [-145.5, -18.92], [-4.5, -0.59],
];

test('13 % of an amount whose VAT ends in a half cent goes away from zero', () => {
  for (const [base, iva] of MEDIO_CENTAVO) {
    assert.equal(din._dinIva(base), iva, String(base));
    assert.equal(din._dinIva(String(base)), iva, 'texto ' + base);
    assert.equal(din._dinCent(base, 0.13), Math.round(iva * 100), 'centavos ' + base);
  }
});

test('rounding, rates, sums and texts in exact cents', () => {
  const w = pagina.window;
  const r2 = [[1.005, 1.01], [2.675, 2.68], [-2.675, -2.68], [0.125, 0.13], [-0.125, -0.13], [18.915, 18.92],
    [-0.004, 0], ['12.345abc', 12.35], [null, 0], [1e-7, 0]];
  for (const [v, r] of r2) assert.equal(din._dinR2(v), r, String(v));
  // VAT inside a consumer price and its net, the 1.75 % advance payment, a base from its VAT.
  assert.equal(din._dinPor(56.5, 0.13, 1.13), 6.5);
  assert.equal(din._dinPor(-56.5, 0.13, 1.13), -6.5);
  assert.equal(din._dinPor(450, 0.13, 1.13), 51.77);
  assert.equal(din._dinPor(113, 1, 1.13), 100);
  assert.equal(din._dinPor(10000, 1.75, 100), 175);
  assert.equal(din._dinPor(13, 1, 0.13), 100);
  assert.equal(din._dinSuma(0.1, 0.2), 0.3);
  assert.equal(din._dinSuma([39229.17, 0.01]), 39229.18);
  assert.equal(din._dinSuma([]), 0);
  const textos = [[39229.17999999999, '39229.18'], [8179.950000000001, '8179.95'], [9288.339999999998, '9288.34'],
    [-0.001, '0.00'], [-1234.5, '-1234.50'], [1e21, '1000000000000000000000.00'], ['abc', '0.00']];
  for (const [v, t] of textos) assert.equal(din._dinTexto(v), t, String(v));
  // The double 145.5 × 0.13 writes itself 18.915: shown, it goes to 18.92 as well.
  assert.equal(w.fmt(145.5 * 0.13), '18.92');
  assert.equal(w.fmt(din._dinIva(145.5)), '18.92');
});

// [amount, its cents, its text, its 13 %]: written decimals that end in a half cent, tiny
// and negative amounts, texts beside numbers, what is no amount, and amounts around and far
// past the whole cents that ordinary numbers hold (2^53 / 100 dollars).
const CENTAVOS = [
  [0.015, 2, '0.02', 0], [-0.015, -2, '-0.02', 0], [1.005, 101, '1.01', 0.13], [-1.005, -101, '-1.01', -0.13],
  [2.675, 268, '2.68', 0.35], [1.115, 112, '1.12', 0.14], [8.345, 835, '8.35', 1.08], [0.005, 1, '0.01', 0],
  [0.0049999999999999, 0, '0.00', 0], [1e-7, 0, '0.00', 0], [-1e-7, 0, '0.00', 0], [-0.004, 0, '0.00', 0], [-0, 0, '0.00', 0],
  ['0.015', 2, '0.02', 0], ['1.005', 101, '1.01', 0.13], ['-2.675', -268, '-2.68', -0.35], [' 2.675 ', 268, '2.68', 0.35],
  ['2.675e0', 268, '2.68', 0.35], ['1,234.56', 100, '1.00', 0.13], ['12.345abc', 1235, '12.35', 1.6],
  ['abc', 0, '0.00', 0], ['', 0, '0.00', 0], [null, 0, '0.00', 0], [undefined, 0, '0.00', 0], [true, 0, '0.00', 0],
  [{}, 0, '0.00', 0], [NaN, 0, '0.00', 0], [Infinity, 0, '0.00', 0], [-Infinity, 0, '0.00', 0],
  [145.5 * 0.13, 1892, '18.92', 2.46], [0.1 + 0.2, 30, '0.30', 0.04], [39229.17999999999, 3922918, '39229.18', 5099.79],
  [8179.950000000001, 817995, '8179.95', 1063.39],
  [4398046511103.995, 439804651110400, '4398046511104.00', 571746046443.52],
  [-4398046511103.995, -439804651110400, '-4398046511104.00', -571746046443.52],
  [4398046511104.005, 439804651110401, '4398046511104.01', 571746046443.52],
  [2 ** 53 / 100, 9007199254740992, '90071992547409.92', 11709359031163.29],
  [90071992547409.95, 9007199254740996, '90071992547409.95', 11709359031163.29],
  [-90071992547409.95, -9007199254740996, '-90071992547409.95', -11709359031163.29],
  [123456789012345.67, 12345678901234568, '123456789012345.67', 16049382571604.94],
  [9007199254740992, 900719925474099200, '9007199254740992.00', 1170935903116329],
  [1e21, 1e23, '1000000000000000000000.00', 130000000000000000000],
  [-1e21, -1e23, '-1000000000000000000000.00', -130000000000000000000],
];

test('each amount keeps its cents, its text and its VAT, in and far past the ordinary range', () => {
  for (const [v, c, t, iva] of CENTAVOS) {
    const nombre = typeof v === 'string' ? JSON.stringify(v) : String(v);
    assert.ok(Object.is(din._dinCent(v), c), 'centavos ' + nombre + ': ' + din._dinCent(v));
    assert.equal(din._dinTexto(v), t, 'texto ' + nombre);
    assert.ok(Object.is(din._dinR2(v), c / 100 || 0), 'redondeo ' + nombre);
    assert.ok(Object.is(din._dinIva(v), iva), 'iva ' + nombre + ': ' + din._dinIva(v));
  }
  // Sums whose terms or total leave the ordinary range are still added exactly.
  const sumas = [
    [[90071992547409.91, 0.01, 0.015], 90071992547409.92],
    [[2 ** 53 / 100, -(2 ** 53 / 100), 0.015], 0.02],
    [[4398046511103.995, 4398046511103.995, -0.005], 8796093022207.99],
    [[1e21, -1e21, 1.005], 1.01],
  ];
  for (const [l, s] of sumas) {
    assert.equal(din._dinSuma(l), s, l.join(' + '));
    // The same terms added one by one to a running sum, as the settlement adds its records.
    const suma = new din.SumaEnCentavos();
    for (const x of l) suma.sumar(x);
    assert.equal(suma.valor(), s, 'una a una: ' + l.join(' + '));
  }
  // Every amount of the table, the total passing into BigInt on the way.
  const suma = new din.SumaEnCentavos();
  for (const [v] of CENTAVOS) suma.sumar(v);
  assert.equal(suma.valor(), din._dinSuma(CENTAVOS.map(([v]) => v)));
});

// The rule itself, as the amount's shortest text read digit by digit in BigInt: the cents of
// a × f ÷ d, the half going away from zero.
function centavosEscritos(a, f, d) {
  const dec = (x) => {
    const m = /^(-?)(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/.exec(String(x));
    const frac = m[3] || '';
    const esc = frac.length - (m[4] ? Number(m[4]) : 0);
    const dig = BigInt(m[2] + frac) * 10n ** BigInt(Math.max(0, -esc));
    return { neg: m[1] === '-' && dig !== 0n, dig, esc: Math.max(0, esc) };
  };
  const [x, y, z] = [dec(a), dec(f), dec(d)];
  const arriba = x.dig * y.dig * 100n * 10n ** BigInt(z.esc);
  const abajo = z.dig * 10n ** BigInt(x.esc + y.esc);
  let q = arriba / abajo;
  if (2n * (arriba % abajo) >= abajo) q += 1n;
  return Number((x.neg !== y.neg) !== z.neg ? -q : q) || 0;
}

test('amounts of every size and their rates round on their written decimals', () => {
  let semilla = 20251;
  const azar = () => { semilla = (semilla * 1103515245 + 12345) % 2147483648; return semilla / 2147483648; };
  const bits = new DataView(new ArrayBuffer(8));
  const tasas = [[0.13, 1], [0.13, 1.13], [1, 1.13], [1, 0.13], [1.75, 100], [1, 0.02], [0.1, 1]];
  for (let i = 0; i < 20000; i++) {
    // A half cent at some magnitude, or one of the doubles beside it, or any amount.
    let x = (2 * Math.floor(azar() * 10 ** Math.floor(azar() * 16)) + 1) / 200;
    const r = azar();
    if (r < 0.3) {
      bits.setFloat64(0, x);
      bits.setBigUint64(0, bits.getBigUint64(0) + (r < 0.15 ? 1n : -1n));
      x = bits.getFloat64(0);
    } else if (r < 0.5) x = Math.floor(azar() * 10 ** Math.floor(azar() * 16)) / 10 ** Math.floor(azar() * 5);
    if (azar() < 0.5) x = -x;
    assert.equal(din._dinCent(x), centavosEscritos(x, 1, 1), String(x));
    assert.equal(din._dinCent(String(x)), centavosEscritos(x, 1, 1), 'texto ' + x);
    const [f, d] = tasas[i % tasas.length];
    assert.equal(din._dinCent(x, f, d), centavosEscritos(x, f, d), x + ' × ' + f + ' ÷ ' + d);
  }
});
