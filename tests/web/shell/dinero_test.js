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
