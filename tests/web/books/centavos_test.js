// Every amount the page derives for a book, an annex or the settlement is taken in exact
// cents: a CCF taxed 145.50 carries VAT 18.92 (13 % is 18.915) in the purchases book, its
// workbook, Anexo 3 column N and the F-07 credit, as the supplier's own annex does.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const XLSX = require('xlsx-js-style');
const { cargarCompras, capturar, ponerLista, ponerPeriodo } = require('./compras_entorno');

// [taxed amount, its 13 %], each ending in a half cent that the binary product misses.
const CASOS = [[145.5, 18.92], [4.5, 0.59], [10.5, 1.37], [21.5, 2.8], [39.5, 5.14]];

function compras() {
  return CASOS.map(([base, iva], i) => ({
    fecha: '2025-01-1' + i, claseDoc: '4', tipoDte: '03', codigoGen: 'C-' + i, proveedor: 'Prov ' + i, nrcProv: '12' + i,
    comprasIntGravadas: base, creditoFiscal: iva, totalCompras: base + iva,
  }));
}

test('el 13 % que termina en medio centavo: libro, Excel, Anexo 3 y F-07 en centavos exactos', async () => {
  const { window: w } = await cargarCompras();
  ponerLista(w, 'docs', compras());
  ponerPeriodo(w, 'lMes', 'lAnio', '01', '2025');
  ponerPeriodo(w, 'a3Mes', 'a3Anio', '01', '2025');
  const filas = w.getLibroRows();
  assert.deepEqual(Array.from(filas, (f) => f[16]), CASOS.map(([, iva]) => iva.toFixed(2)));
  const a3 = w.getA3Rows().rows;
  assert.deepEqual(Array.from(a3, (f) => f[13]), CASOS.map(([, iva]) => iva.toFixed(2)));
  const total = CASOS.reduce((s, [, iva]) => s + Math.round(iva * 100), 0) / 100;
  const [libro] = await capturar(w, () => w.dlLibroExcel());
  const hoja = XLSX.read(libro.content, { type: 'array' }).Sheets['LIBRO DE COMPRAS'];
  const col = XLSX.utils.decode_range(hoja['!ref']);
  // The credit column (L) of the rows and the totals row beneath them.
  const creditos = [];
  for (let r = 8; r <= col.e.r; r++) {
    const c = hoja[XLSX.utils.encode_cell({ r, c: 11 })];
    if (c && typeof c.v === 'number') creditos.push(c.v);
  }
  assert.deepEqual(creditos, CASOS.map(([, iva]) => iva).concat([total]));
  const liq = w._liqCalcular({ docs: w.docs, ventas: [], mes: '01', anio: '2025', incluirAnt: false, tasa: 1.75 });
  assert.equal(liq.C, total);
});
