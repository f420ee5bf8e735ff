// Page document helpers: amount and date texts, type labels and tests, taxed sums, the merge of
// a re-read document, and downloads versus collection into _zipCap.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina } = require('../pagina');

let pagina;
test.before(async () => {
  pagina = await cargarPagina({
    librerias: false,
    antes(w) {
      w.__blobs = [];
      w.URL.createObjectURL = (b) => { w.__blobs.push(b); return 'blob:prueba/' + w.__blobs.length; };
      w.URL.revokeObjectURL = () => {};
    },
  });
});
test.after(() => pagina.window.close());

test('fmt: two decimals, halfway away from zero on the decimal value, thousands commas', () => {
  const casos = [
    [0, '0.00'], ['1234.5', '1,234.50'], [1000000, '1,000,000.00'], [0.125, '0.13'], [-0.125, '-0.13'],
    [1234567.891, '1,234,567.89'], [-1234.5, '-1,234.50'], [1.005, '1.01'], [2.675, '2.68'], [999.995, '1,000.00'], [0.125, '0.13'], [-0.125, '-0.13'],
    ['abc', '0.00'], [null, '0.00'], [undefined, '0.00'], ['', '0.00'], [NaN, '0.00'],
    ['1,234.00', '1.00'], ['  12.5e1xyz', '125.00'], [-0.001, '0.00'], [-100, '-100.00'], [100, '100.00'],
    [1e21, '1,000,000,000,000,000,000,000.00'], ['-2e21', '-2,000,000,000,000,000,000,000.00'],
  ];
  for (const [entrada, esperado] of casos) assert.equal(pagina.window.fmt(entrada), esperado, String(entrada));
});

test('_montoDe: the number a value begins with, 0 for anything that is no amount', () => {
  // The sales reader gave 0 for a list where the purchases reader read its first number; a
  // list or an object is no amount on either side now.
  const w = pagina.window;
  const casos = [[12.5, 12.5], ['12.5abc', 12.5], [' -3e2', -300], ['.5', 0.5], ['abc', 0], ['', 0], [null, 0],
    [undefined, 0], [true, 0], [Infinity, 0], ['1e999', 0], [[5], 0], [['1.5'], 0], [{}, 0], [new w.Number(5), 0]];
  for (const [valor, monto] of casos) assert.equal(pagina.importar('shell/dinero.js')._montoDe(valor), monto, JSON.stringify(valor));
  assert.equal(w.fmt([7]), '0.00');
});

test('ffecha: reverses the parts of a date', () => {
  const casos = [['', ''], [null, ''], [undefined, ''], ['2025-01-07', '07/01/2025'], ['2024-05-31', '31/05/2024'], ['2024-05', '05/2024']];
  for (const [entrada, esperado] of casos) assert.equal(pagina.window.ffecha(entrada), esperado, String(entrada));
});

test('MESES and mapT', () => {
  const w = pagina.window;
  assert.equal(w.MESES.length, 13);
  assert.equal(w.MESES[0], '');
  assert.equal(w.MESES[9], 'Septiembre');
  assert.equal(w.mapT('12'), 'T12');
  assert.equal(w.mapT(''), '--');
  assert.equal(w.mapT(undefined), '--');
  assert.equal(w.mapT('09'), 'Liq.TC');
  assert.equal(w.mapT('03'), 'CCF');
  assert.equal(w.mapT('14'), 'SE');
});

test('_mesNombre: the name of a month number, nothing for anything else', () => {
  // The sales books and the annex tables read the month leniently before ("6x" was Junio);
  // every panel now reads a month as the purchases book did.
  const casos = [['01', 'Enero'], ['09', 'Septiembre'], ['12', 'Diciembre'], [7, 'Julio'], ['7', 'Julio'],
    ['00', ''], ['13', ''], ['', ''], [undefined, ''], [null, ''], ['6x', ''], [' 6', ''], ['006', '']];
  for (const [mes, nombre] of casos) assert.equal(pagina.window._mesNombre(mes), nombre, String(mes));
});

test('_impGravVal and _gravT', () => {
  const w = pagina.window;
  assert.equal(w._impGravVal({ tipoDte: '13', creditoFiscal: 13 }), 100);
  assert.equal(w._impGravVal({ tipoDte: '13', creditoFiscal: 0, totalCompras: 113, comprasIntExentas: 13 }), 100);
  assert.equal(w._impGravVal({ tipoDte: '13', totalCompras: 5, comprasIntExentas: 10 }), 0);
  assert.equal(w._impGravVal({ tipoDte: '12', importacionesGravadas: 10.005 }), 10.01);
  assert.equal(w._gravT({ tipoDte: '03', comprasIntGravadas: '100', importacionesServicios: 50 }), 150);
  assert.equal(w._gravT({ tipoDte: '12', creditoFiscal: 1.3 }), 10);
  assert.equal(w._gravT({ tipoDte: '03', comprasIntGravadas: 'x' }), 0);
});

test('type sets, annulment and incompleteness', () => {
  const w = pagina.window;
  assert.equal(w.esParaLibro('11'), true);
  assert.equal(w.esParaLibro('09'), false);
  assert.equal(w.esParaLibro('14'), false);
  assert.equal(w.esParaLibro(3), false);
  assert.equal(w.esParaCompras('03'), true);
  assert.equal(w.esParaCompras('07'), false);
  assert.equal(w.esParaCompras('11'), false);
  w.ponerPerfiles({ perfil_1: { nombre: 'Zona Franca SA', recibeExport: true } });
  w.ponerPerfilActivoKey('perfil_1');
  assert.equal(w.esParaCompras('11'), true);
  w.ponerPerfilActivoKey('');
  assert.equal(w.esParaCompras('11'), false);
  w.ponerPerfiles({});

  assert.equal(w.estaAnulado(null), false);
  assert.equal(w.estaAnulado({ estadoMH: 'Invalidado' }), true);
  assert.equal(w.estaAnulado({ estadoMH: 'ANULADO' }), true);
  assert.equal(w.estaAnulado({ estadoMH: '', anuladoMH: false }), false);
  assert.equal(w.estaAnulado({ anuladoMH: true }), true);
  assert.equal(w.docIncompleto(undefined), false);
  assert.equal(w.docIncompleto({ proveedor: '   ' }), true);
  assert.equal(w.docIncompleto({ tipoDte: '09', esAnticipo: true, proveedor: '' }), false);
  assert.equal(w.docIncompleto({ proveedor: 'Sin nombre' }), false);
});

test('_fusionarDoc keeps the PDF, the engine index and the archive reference of the held record', () => {
  const w = pagina.window;
  const pdf = 'data:application/pdf;base64,' + 'A'.repeat(80);
  const ex = { numDTE: 'X', tieneJSON: false, tienePDF: true, pdfData: pdf, pdfFile: 'x.pdf', _idxServidor: 3, proveedor: 'Viejo' };
  const doc = { numDTE: 'X', tieneJSON: true, tienePDF: false, pdfData: null, pdfFile: null, jsonData: { a: 1 },
    jsonFile: 'x.json', _idxServidor: 9, proveedor: 'Nuevo', selloRecep: 'S1' };
  const r = w._fusionarDoc(ex, doc);
  assert.equal(r, ex);
  assert.equal(ex.tienePDF, true);
  assert.equal(ex.pdfData, pdf);
  assert.equal(ex.pdfFile, 'x.pdf');
  assert.equal(ex.tieneJSON, true);
  assert.deepEqual(ex.jsonData, { a: 1 });
  assert.equal(ex._idxServidor, 3);
  assert.equal(ex.proveedor, 'Nuevo');
  assert.equal(ex.selloRecep, 'S1');

  const corto = { pdfData: pdf };
  w._fusionarDoc(corto, { pdfData: 'data:application/pdf;base64,' + 'B'.repeat(10) });
  assert.equal(corto.pdfData, pdf);
  const sinIndice = {};
  w._fusionarDoc(sinIndice, { _idxServidor: 0 });
  assert.equal(sinIndice._idxServidor, 0);
});

test('dlB and dlBRaw collect into _zipCap while it is a list, and download otherwise', () => {
  const w = pagina.window;
  const clics = [];
  const original = w.HTMLAnchorElement.prototype.click;
  w.HTMLAnchorElement.prototype.click = function () { clics.push({ nombre: this.download, href: this.href }); };
  try {
    w.ponerZipCap([]);
    w.dlB('a;b', 'text/csv', 'uno.csv');
    w.dlBRaw(new Uint8Array([1, 2]), 'application/zip', 'dos.zip');
    const cap = w._zipCap;
    assert.equal(cap.length, 2);
    assert.deepEqual({ nombre: cap[0].nombre, content: cap[0].content, mime: cap[0].mime },
      { nombre: 'uno.csv', content: 'a;b', mime: 'text/csv' });
    assert.equal(cap[1].mime, 'application/zip');
    assert.equal(clics.length, 0);
    assert.equal(w.__blobs.length, 0);

    w.ponerZipCap(null);
    w.dlB('x', 'text/plain', 'tres.txt');
    w.dlBRaw('y', 'application/octet-stream', 'cuatro.bin');
    assert.deepEqual(clics.map((c) => c.nombre), ['tres.txt', 'cuatro.bin']);
    assert.equal(w.__blobs[0].type, 'text/plain;charset=utf-8');
    assert.equal(w.__blobs[1].type, 'application/octet-stream');
  } finally {
    w.HTMLAnchorElement.prototype.click = original;
  }
});
