// The two sales books of one small month: annex bytes, summaries, export classes, workbooks.
'use strict';
const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const XLSX = require('xlsx-js-style');
const { importar } = require('../pagina');
const { ventasPorArchivo, capturar, descargas: descargasDe, poner } = require('./ventas_pagina');
const { mesDeVentas, retencionMarzo, ANEXO_CSF_MARZO, ANEXO_CSF_MARZO_DOC, ANEXO_CCF_MARZO } = require('./ventas_fixtures');

let pg;
let w;
ventasPorArchivo((p) => { pg = p; w = p.window; });

async function cargarMes() {
  w.vaciarVentas();
  w.ponerDocs([]);
  w.ponerSucFiltroLibro('');
  const { archivos, manuales } = mesDeVentas();
  const entrada = { files: archivos.map(([n, c]) => new w.File([JSON.stringify(c)], n)), value: '' };
  await w.cargarVentasJSON(entrada);
  for (const m of manuales) w.agregarVenta(JSON.parse(JSON.stringify(m)));
  w.agregarCompra(retencionMarzo());
  for (const [id, v] of [['vcsfMes', '03'], ['vcsfAnio', '2025'], ['vccfMes', '03'], ['vccfAnio', '2025'], ['vcsfAgrup', 'doc'],
    ['vcsfIncluirAnt', false], ['vccfIncluirAnt', false]]) poner(w, id, v);
}

beforeEach(async () => {
  pg.avisos.length = 0;
  await cargarMes();
});

const C = { a: '1'.repeat(32), b: '2'.repeat(32), gt: '3'.repeat(32), sv: '5'.repeat(32) };

// The return typed by hand, as the refusal names it.
const NEGATIVO = /^No se generó AnexoCSF_F07_202503\.csv: el portal de Hacienda no acepta montos negativos\. Corrija esta entrada: 10\/03\/2025 · tipo 01 · sin código · Devolución\.$/;

test('AnexoCSF per document: no file while a negative entry would be a line, the entry named; exact bytes without it', async () => {
  await assert.rejects(capturar(w, 'dlAnexoCsfCSV'), (e) => NEGATIVO.test(e.message), 'the archive and the ZIP get the error');
  const descargas = await descargasDe(w, () => w.dlAnexoCsfCSV());
  assert.equal(descargas.length, 0);
  assert.equal(pg.avisos.length, 1);
  assert.match(pg.avisos[0], NEGATIVO);
  w.quitarVenta(w.ventasDocs.findIndex((d) => d.nombreRec === 'Devolución'));
  const [f] = (await capturar(w, 'dlAnexoCsfCSV'));
  assert.equal(f.nombre, 'AnexoCSF_F07_202503.csv');
  assert.equal(f.mime, 'text/csv');
  assert.equal(f.content, ANEXO_CSF_MARZO_DOC);
});

test('AnexoCSF per day: one line per date, type and point of sale, the return netted into its day: exact bytes', async () => {
  poner(w, 'vcsfAgrup', 'dia');
  const [f] = (await capturar(w, 'dlAnexoCsfCSV'));
  assert.equal(f.content, ANEXO_CSF_MARZO);
  assert.equal(f.content.split('\n')[0].split(';').slice(7, 9).join(';'), C.a + ';' + C.b);
  // A day whose returns exceed its sales would still be negative: no file.
  w.ventasDocs.find((d) => d.nombreRec === 'Devolución').totalVenta = -500;
  await assert.rejects(capturar(w, 'dlAnexoCsfCSV'), (e) => /Corrija esta entrada: 10\/03\/2025 · tipo 01 · sin código · Devolución\.$/.test(e.message));
});

test('AnexoCCF of the month: exact bytes, credit notes positive, annulled left out, text fields cleaned', async () => {
  const [f] = (await capturar(w, 'dlAnexoCcfCSV'));
  assert.equal(f.nombre, 'AnexoCCF_F07_202503.csv');
  assert.equal(f.content, ANEXO_CCF_MARZO);
  const ccf = w.ventasDocs.find((d) => d.tipoDte === '03' && !d.anuladoMH);
  assert.equal(ccf.nombreRec, 'Cliente; S.A.\nDe C.V.', 'the record keeps its text');
});

// Q and R of the register's selects for each shown row, in the register's order.
function codigosRegistro(mes) {
  poner(w, 'vMes', mes);
  poner(w, 'vAnio', '2025');
  w.renderVentas();
  return Array.from(w.document.querySelectorAll('#tbVentasBody tr'), (tr) =>
    [13, 14].map((k) => tr.cells[k].querySelector('select').value));
}

test('both sales annexes write Q and R as the register shows them: the record, the profile, the default', async () => {
  w.vaciarVentas();
  const base = { fecha: '2025-05-06', totalGravadas: 100, debitoFiscal: 13, totalVenta: 113 };
  w.ponerVentasDocs([...w.ventasDocs,
    Object.assign({}, base, { tipoDte: '01', numControl: 'C1', codigoGen: 'A1', tipoOp: '02', clasif: '10' }),
    Object.assign({}, base, { tipoDte: '01', numControl: 'C2', codigoGen: 'A2' }),
    Object.assign({}, base, { tipoDte: '01', numControl: 'C3', codigoGen: 'A3' }),
    Object.assign({}, base, { tipoDte: '03', numControl: 'C4', codigoGen: 'A4', clasif: '02' }),
    Object.assign({}, base, { tipoDte: '05', numControl: 'C5', codigoGen: 'A5' })]);
  for (const [id, v] of [['vcsfMes', '05'], ['vccfMes', '05']]) poner(w, id, v);
  const qr = (texto, desde) => texto.split('\n').map((l) => l.split(';').slice(desde, desde + 2));
  const casos = [
    { perfil: null, csf: [['02', '10'], ['01', '03'], ['01', '03']], ccf: [['01', '02'], ['01', '03']] },
    { perfil: { nombre: 'P', vq: '04', vr: '05' }, csf: [['02', '10'], ['04', '05'], ['04', '05']], ccf: [['04', '02'], ['04', '05']] },
  ];
  try {
    for (const c of casos) {
      w.ponerPerfil('pq', c.perfil);
      w.ponerPerfilActivoKey(c.perfil ? 'pq' : '');
      poner(w, 'vcsfAgrup', 'doc');
      assert.deepEqual(qr((await capturar(w, 'dlAnexoCsfCSV'))[0].content, 20), c.csf, JSON.stringify(c.perfil));
      assert.deepEqual(qr((await capturar(w, 'dlAnexoCcfCSV'))[0].content, 17), c.ccf, JSON.stringify(c.perfil));
      assert.deepEqual(codigosRegistro('05'), c.csf.concat(c.ccf), 'the register shows the same codes');
      // Per day, the invoice with its own codes stays apart from the two that take the same ones.
      poner(w, 'vcsfAgrup', 'dia');
      const dia = (await capturar(w, 'dlAnexoCsfCSV'))[0].content.split('\n').map((l) => l.split(';'));
      assert.deepEqual(dia.map((f) => [f[7], f[8], f[19], f[20], f[21]]),
        [['A1', 'A1', '113.00', '02', '10'], ['A2', 'A3', '226.00', c.csf[1][0], c.csf[1][1]]]);
    }
  } finally {
    w.quitarPerfil('pq');
    w.ponerPerfilActivoKey('');
  }
});

test('export classes of AnexoCSF fields 15 to 18', async () => {
  const casos = [
    [{ expPais: 'US' }, 16], [{ expPais: 'GT' }, 15], [{ expPais: 'gt' }, 15], [{}, 15], [{ expPais: 'PA' }, 16],
    [{ expServicio: true, expPais: 'GT' }, 17], [{ expDestino: '4', expPais: 'US' }, 18], [{ expDestino: '1', expPais: 'US' }, 15],
  ];
  for (const [extra, campo] of casos) {
    const d = Object.assign({ tipoDte: '11', fecha: '2025-03-07', codigoGen: 'X', totalExport: 500, totalVenta: 500 }, extra);
    if (d.expPais) d.expPais = d.expPais.toUpperCase();
    const campos = (await importar(w, 'books/anexo_csf.js')._vAnexoCsfPorPartes([d], 'doc')).lineas[0].split(';');
    assert.equal(campos.length, 23);
    assert.equal(campos[13], '0.00', 'field 14 holds no export');
    for (let k = 15; k <= 18; k++) assert.equal(campos[k - 1], k === campo ? '500.00' : '0.00', JSON.stringify(extra) + ' field ' + k);
  }
});

// What an export invoice sells abroad is its whole operation, freight and insurance included:
// every line adds up to its total in the annex, the book and the settlement's exports.
test('an export line adds up to its total: annex, book and settlement', async () => {
  const fex = {
    identificacion: { tipoDte: '11', codigoGeneracion: '6'.repeat(32), numeroControl: 'DTE-11-M001P001-000000000000009', fecEmi: '2025-03-09' },
    emisor: { nit: '0614-010101-101-1', nombre: 'MI EMPRESA, S.A.' },
    receptor: { nombre: 'BUYER INC', codPais: 'US' },
    cuerpoDocumento: [{ montoDescu: 55, ventaGravada: 55 }, { montoDescu: 50, ventaGravada: 500 }],
    resumen: { totalGravada: 555, descuento: 0, totalDescu: 105, seguro: 45, flete: 85, montoTotalOperacion: 685, totalPagar: 685 },
  };
  const base = { tipoDte: '11', fecha: '2025-03-09', expPais: 'US', totalGravadas: 0, debitoFiscal: 0, totalExentas: 0, totalNoSuj: 0 };
  const casos = [
    ['read from its document', () => w._parseVentaJSON(fex, 'fex.json'), 685],
    ['kept from an earlier reading', () => Object.assign({}, base, { codigoGen: 'K', totalExport: 7945, totalVenta: 8530 }), 8530],
    ['typed without a total', () => Object.assign({}, base, { codigoGen: 'M', totalExport: 500, totalVenta: 0 }), 500],
  ];
  const suma = (xs) => xs.reduce((s, x) => s + Math.round(Number(x) * 100), 0) / 100;
  for (const [caso, hacer, total] of casos) {
    const d = hacer();
    w.vaciarVentas();
    w.agregarVenta(d);
    const campos = (await importar(w, 'books/anexo_csf.js')._vAnexoCsfPorPartes([d], 'doc')).lineas[0].split(';');
    assert.equal(campos[15], total.toFixed(2), caso + ': annex field 16');
    assert.equal(suma(campos.slice(10, 19)), Number(campos[19]), caso + ': annex fields 11 to 19 against 20');
    assert.equal(Number(campos[19]), total, caso + ': annex total');
    const fila = w.getVentasCsfRows().rows[0];
    assert.equal(suma([fila[8], fila[9], fila[10], fila[11], fila[18]]), Number(fila[12]), caso + ': book row');
    assert.equal(Number(fila[11]), total, caso + ': book exports');
    assert.equal(w._liqVentas([d], ['2025-03']).X, total, caso + ': settlement exports');
  }
});

test('a consumer or export sale saved without a total falls back to the sum of its parts', async () => {
  const sinTotal = { tipoDte: '01', fecha: '2025-03-08', totalGravadas: 100, debitoFiscal: 13, totalExentas: 5, totalNoSuj: 2, totalVenta: 0 };
  const campos = (await importar(w, 'books/anexo_csf.js')._vAnexoCsfPorPartes([sinTotal], 'doc')).lineas[0].split(';');
  assert.equal(campos[19], '120.00');
  w.agregarVenta(sinTotal);
  const fila = w.getVentasCsfRows().rows.find((r) => r[1] === '08/03/2025');
  assert.equal(fila[12], '120.00');
});

test('a day whose returns cancel its sales writes 0.00 in the annex and "-" in the summary', async () => {
  w.vaciarVentas();
  const dia = { tipoDte: '01', fecha: '2025-04-20', totalExentas: 0, totalNoSuj: 0, totalExport: 0, debitoFiscal: 0 };
  for (const [ctrl, monto] of [['A1', 0.3], ['A2', -0.1], ['A3', -0.2]]) {
    w.agregarVenta(Object.assign({}, dia, { numControl: ctrl, codigoGen: ctrl, totalGravadas: monto, totalVenta: monto }));
  }
  poner(w, 'vcsfMes', '04');
  poner(w, 'vcsfAgrup', 'dia');
  const campos = (await capturar(w, 'dlAnexoCsfCSV'))[0].content.split(';');
  assert.deepEqual([campos[13], campos[19]], ['0.00', '0.00']);
  poner(w, 'vcsfAgrup', 'doc');
  await w.genLibroVentasCsf();
  const resumen = w.document.querySelectorAll('#libVcsfPrintable table')[1];
  assert.deepEqual(textoFilas(resumen).pop(), ['TOTAL OPERACIONES', '-', '-']);
});

test('AnexoCSF covers every branch while the book shows the chosen one', async () => {
  w.ponerSucFiltroLibro('Sucursal que no vende');
  assert.equal(w.getVentasCsfRows().rows.length, 0);
  poner(w, 'vcsfAgrup', 'dia');
  const capt = (await capturar(w, 'dlAnexoCsfCSV'));
  assert.equal(capt.length, 1);
  assert.equal(capt[0].content.split('\n').length, 3);
  assert.equal((await capturar(w, 'dlAnexoCcfCSV'))[0].content.split('\n').length, 3);
  w.ponerSucFiltroLibro('');
});

test('a month without sales gives the notices and no files', async () => {
  poner(w, 'vcsfMes', '02');
  poner(w, 'vccfMes', '02');
  assert.equal((await capturar(w, 'dlAnexoCsfCSV')).length, 0);
  assert.equal((await capturar(w, 'dlAnexoCcfCSV')).length, 0);
  assert.equal((await capturar(w, 'dlLibroVentasCsfExcel')).length, 0);
  assert.deepEqual(Array.from(pg.avisos), ['Sin ventas CF', 'Sin CCF/NC/ND en este período.', 'Sin ventas CF']);
});

function textoFilas(tabla) {
  return Array.from(tabla.querySelectorAll('tr'), (tr) => Array.from(tr.cells, (c) => c.textContent));
}

test('consumer book summary, book lines and totals', async () => {
  await w.genLibroVentasCsf();
  const cont = w.document.getElementById('libVcsfPrintable');
  const [libro, resumen] = cont.querySelectorAll('table');
  assert.equal(libro.id, 'libVcsfTabla');
  assert.equal(cont.querySelector('style').nextSibling.textContent.includes('LIBRO DE VENTAS A CONSUMIDORES'), true);
  assert.match(cont.textContent, /MES: MARZO 2025/);
  const filas = textoFilas(libro.tBodies[0]);
  assert.equal(filas.length, 8);
  assert.deepEqual(filas[5], ['10', '10/03/2025', 'INI-0001', 'FIN-0009', 'DTE-01-M001P001-000000000000100', 'DTE-01-M001P001-000000000000100', '-', '25.00', '450.00', '-', '-', '475.00']);
  assert.deepEqual(filas[7], ['TOTAL', '-', '35.00', '506.50', '1,000.00', '-', '1,541.50']);
  assert.deepEqual(textoFilas(resumen).slice(2), [
    ['VENTAS INTERNAS GRAVADAS A CONSUMIDORES', '548.23', '71.27'],
    ['VENTAS INTERNAS EXENTAS A CONSUMIDORES', '-', '-'],
    ['VENTAS INTERNAS NO SUJETAS A CONSUMIDORES', '35.00', '-'],
    ['EXPORTACIONES', '1,000.00', '-'],
    ['REBAJAS O DEVOLUCIONES', '-100.00', '-13.00'],
    ['TOTAL OPERACIONES', '1,483.23', '58.27'],
  ]);
  assert.equal(w.document.getElementById('libVcsfTit').textContent, 'Marzo 2025 — 7 reg.');
  assert.equal(w.document.getElementById('libVcsfSumm').textContent, 'Registros: 7 | Total: $1,541.50 | Gravadas: $506.50 | Exentas: $0.00');
  assert.equal(w.document.querySelectorAll('#tbLibVentasCsfBody tr').length, 7);
  poner(w, 'vcsfAgrup', 'dia');
  await w.genLibroVentasCsf();
  assert.equal(w.document.getElementById('libVcsfTit').textContent, 'Marzo 2025 — 3 reg. (por día)');
});

test('taxpayer book: sale lines, the retention line after them, and the twelve-line summary', async () => {
  await w.genLibroVentasCcf();
  const cont = w.document.getElementById('libVccfPrintable');
  const [libro, resumen] = cont.querySelectorAll('table');
  const filas = textoFilas(libro.tBodies[0]);
  assert.equal(filas.length, 5);
  assert.deepEqual(filas[1].slice(6, 16), ['-', '-', '-50.00', '-6.50', '-', '-', '-', '-', '-', '-56.50']);
  assert.deepEqual(filas[3], ['4', '12/03/2025', 'RET-0001', '1234', '06141234567890', 'Cliente, S.A. de C.V.', '-', '-', '-', '-', '-', '-', '-', '10.00', '-', '-']);
  assert.deepEqual(filas[4].slice(0, 1), ['TOTAL']);
  // VENTAS TOTALES is the operation's: the 10.00 the client withheld stands in its column, not added.
  assert.deepEqual(textoFilas(resumen).slice(2).map((f) => [f[0], f[1], f[2], f[5], f[7]]), [
    ['VENTAS NETAS INTERNAS GRAVADAS A CONTRIBUYENTES', '1,020.00', '132.60', '10.00', '1,152.60'],
    ['VENTAS NETAS INTERNAS GRAVADAS A CONSUMIDOR FINAL', '548.23', '71.27', '-', '619.50'],
    ['TOTAL OPERACIONES INTERNAS GRAVADAS', '1,568.23', '203.87', '10.00', '1,772.10'],
    ['VENTAS NETAS INTERNAS EXENTAS A CONTRIBUYENTES', '-', '-', '-', '-'],
    ['VENTAS NETAS INTERNAS EXENTAS A CONSUMIDOR FINAL', '-', '-', '-', '-'],
    ['TOTAL OPERACIONES INTERNAS EXENTAS', '-', '-', '-', '-'],
    ['VENTAS NETAS INTERNAS NO SUJETAS A CONTRIBUYENTES', '-', '-', '-', '-'],
    ['VENTAS NETAS INTERNAS NO SUJETAS A CONSUMIDOR FINAL', '35.00', '-', '-', '35.00'],
    ['TOTAL OPERACIONES INTERNAS NO SUJETAS', '35.00', '-', '-', '35.00'],
    ['EXPORTACIONES SEGÚN FACTURA DE EXPORTACIONES', '1,000.00', '-', '-', '1,000.00'],
    ['REBAJAS O DEVOLUCIONES', '-150.00', '-19.50', '-', '-169.50'],
    ['TOTAL OPERACIONES', '2,453.23', '184.37', '10.00', '2,637.60'],
  ]);
  const tecnica = w.document.querySelectorAll('#tbLibVentasCcfBody tr');
  assert.equal(tecnica.length, 3, 'the retention is not in the technical table');
  assert.equal(w.document.getElementById('libVccfSumm').textContent, 'Registros: 3 | Total: $1,096.10 | Débito Fiscal: $126.10 | Gravadas: $970.00');
  // The book's lines read apart from the panel: the same sale lines, then the retention.
  const { rows, retRows } = w.getVentasCcfRows();
  assert.deepEqual([rows.length, retRows.length], [3, 1]);
  assert.deepEqual(Array.from(retRows[0].slice(0, 2)), [4, '12/03/2025']);
});

test('taxpayer book with no sale line prints the retention lines alone', async () => {
  w.ponerVentasDocs(w.ventasDocs.filter((d) => d.tipoDte !== '03' && d.tipoDte !== '05' && d.tipoDte !== '06'));
  await w.genLibroVentasCcf();
  assert.equal(w.document.querySelector('#tbLibVentasCcfBody').textContent, 'Sin ventas a contribuyentes en este período');
  const resumen = w.document.querySelectorAll('#libVccfPrintable table')[1];
  assert.deepEqual(textoFilas(resumen)[3].slice(0, 3), ['VENTAS NETAS INTERNAS GRAVADAS A CONSUMIDOR FINAL', '548.23', '71.27']);
});

function leer(f) {
  const wb = XLSX.read(Buffer.from(f.content), { type: 'buffer', cellStyles: true });
  return wb.Sheets[wb.SheetNames[0]];
}

test('consumer book workbook: cells, merges and styles', async () => {
  const [f] = await capturar(w, 'dlLibroVentasCsfExcel');
  assert.equal(f.nombre, 'LibVentasCF_202503.xlsx');
  const ws = leer(f);
  const v = (ref) => (ws[ref] ? (typeof ws[ref].v === 'number' ? Number(ws[ref].v.toFixed(2)) : ws[ref].v) : undefined);
  assert.equal(v('A1'), 'CLIENTE');
  assert.equal(v('A3'), 'LIBRO DE VENTAS A CONSUMIDORES');
  assert.equal(v('A4'), 'N.I.T. : ________    N.R.C. : ________');
  assert.equal(v('A5'), 'MES: MARZO 2025');
  assert.equal(v('A8'), 'DIA');
  assert.deepEqual([v('A14'), v('B14'), v('C14'), v('D14'), v('H14'), v('I14'), v('L14')], ['10', '10/03/2025', 'INI-0001', 'FIN-0009', 25, 450, 475]);
  assert.deepEqual([v('A16'), v('I16'), v('J16'), v('L16')], ['TOTAL', 506.5, 1000, 1541.5]);
  assert.equal(v('A18'), 'RESUMEN DE OPERACIONES');
  assert.deepEqual([v('A19'), v('D19'), v('F19')], ['VENTAS INTERNAS GRAVADAS A CONSUMIDORES', 548.23, 71.27]);
  assert.deepEqual([v('A24'), v('D24'), v('F24')], ['TOTAL OPERACIONES', 1483.23, 58.27]);
  assert.equal(v('A27'), 'F: ' + '_'.repeat(43));
  assert.equal(v('A29'), 'Nombre y firma del contribuyente o contador');
  const merges = ws['!merges'].map((m) => XLSX.utils.encode_range(m));
  for (const m of ['A1:L1', 'A16:F16', 'A19:C19', 'D19:E19', 'F19:G19', 'A27:F27']) assert.ok(merges.includes(m), m);
  assert.equal(ws['!cols'][2].wch, 26);
});

test('taxpayer book workbook: lines, retention, summary rows', async () => {
  const [f] = await capturar(w, 'dlLibroVentasCcfExcel');
  assert.equal(f.nombre, 'LibVentasCCF_202503.xlsx');
  const ws = leer(f);
  const v = (ref) => (ws[ref] ? (typeof ws[ref].v === 'number' ? Number(ws[ref].v.toFixed(2)) : ws[ref].v) : undefined);
  assert.equal(v('A3'), 'LIBRO DE VENTAS A CONTRIBUYENTES');
  assert.deepEqual([v('A8'), v('G8'), v('N8'), v('G9'), v('K9'), v('G10'), v('M10')],
    ['N°', 'OPERACIONES DE VENTAS', 'IVA RETENIDO', 'PROPIAS', 'A CUENTAS DE TERCEROS', 'EXENTAS', 'DEBITO FISCAL']);
  assert.deepEqual([v('A12'), v('I12'), v('J12'), v('P12')], [2, -50, -6.5, -56.5]);
  assert.deepEqual([v('A14'), v('D14'), v('E14'), v('N14'), v('P14')], [4, '1234', '06141234567890', 10, 0]);
  assert.deepEqual([v('A15'), v('I15'), v('J15'), v('N15'), v('P15')], ['TOTAL', 970, 126.1, 10, 1096.1]);
  assert.equal(v('F17'), 'RESUMEN DE OPERACIONES');
  assert.deepEqual([v('F19'), v('I19'), v('J19'), v('N19'), v('P19')], ['VENTAS NETAS INTERNAS GRAVADAS A CONTRIBUYENTES', 1020, 132.6, 10, 1152.6]);
  assert.deepEqual([v('F30'), v('H30'), v('I30'), v('J30'), v('N30'), v('P30')], ['TOTAL OPERACIONES', 35, 2418.23, 184.37, 10, 2637.6]);
  const merges = ws['!merges'].map((m) => XLSX.utils.encode_range(m));
  for (const m of ['A1:P1', 'G8:M8', 'G9:J9', 'K9:M9', 'A8:A10', 'P8:P10', 'A15:F15', 'F17:F18', 'G17:J17']) assert.ok(merges.includes(m), m);
});

// A spreadsheet shows a merged range by its first cell alone: every label must stand there,
// and no other cell of the range may hold anything, or it is written and never seen.
function ocultosEnCombinadas(ws) {
  const ocultos = [];
  for (const m of ws['!merges'] || []) {
    for (let r = m.s.r; r <= m.e.r; r++) {
      for (let c = m.s.c; c <= m.e.c; c++) {
        const ref = XLSX.utils.encode_cell({ r, c });
        if ((r !== m.s.r || c !== m.s.c) && ws[ref] && ws[ref].v !== '' && ws[ref].v !== undefined) {
          ocultos.push(ref + ' de ' + XLSX.utils.encode_range(m) + ': ' + ws[ref].v);
        }
      }
    }
  }
  return ocultos;
}

test('both sales workbooks: the total row\'s label stands in the first cell of its merge, and no merged cell hides a value', async () => {
  for (const [exportador, filaTotal] of [['dlLibroVentasCsfExcel', 16], ['dlLibroVentasCcfExcel', 15]]) {
    const ws = leer((await capturar(w, exportador))[0]);
    const combinada = ws['!merges'].find((m) => m.s.r === filaTotal - 1 && m.s.c === 0);
    assert.equal(XLSX.utils.encode_range(combinada), 'A' + filaTotal + ':F' + filaTotal, exportador);
    assert.equal(ws['A' + filaTotal].v, 'TOTAL', exportador);
    assert.deepEqual(ocultosEnCombinadas(ws), [], exportador);
  }
});

test('all-sales workbook', () => {
  const [f] = capturar(w, 'dlVentasExcel');
  assert.equal(f.nombre, 'DocumentosVentas.xlsx');
  const ws = leer(f);
  const filas = XLSX.utils.sheet_to_json(ws, { header: 1, defval: '' });
  assert.deepEqual(filas[0].slice(0, 6), ['N°', 'FECHA', 'TIPO', 'N° CONTROL', 'CÓD. GENERACIÓN', 'SELLO RECEPCIÓN']);
  assert.equal(filas.length, w.ventasDocs.length + 2);
  assert.equal(filas[filas.length - 1][7], 'TOTAL');
  assert.equal(ws['!cols'][5].wch, 42);
});

test('printing a sales book asks the folio of that book, regenerates it and opens the print window', async () => {
  w.limpiarLibroVentasCsf();
  w.imprimirLibroGen('libVcsfPrintable', 'Libro Ventas Consumidor Final');
  assert.deepEqual(Array.from(pg.avisos), ['Genere el libro primero.']);
  await w.genLibroVentasCsf();
  const escrito = [];
  const abrir = w.open;
  w.open = () => ({ document: { open() {}, write: (t) => escrito.push(t), close() {} }, focus() {} });
  w.prompt = () => '15';
  try {
    await w.imprimirLibroGen('libVcsfPrintable', 'Libro Ventas Consumidor Final');
  } finally {
    w.open = abrir;
  }
  assert.equal(escrito.length, 1);
  assert.match(escrito[0], /<title>Libro Ventas Consumidor Final<\/title>/);
  assert.match(escrito[0], /LIBRO DE VENTAS A CONSUMIDORES/);
  assert.match(escrito[0], /class="soloPantalla">15</);
  assert.equal(w.localStorage.getItem('dte_folio_global_vcsf'), '15');
  assert.equal(w._folioActual, '');
});

// A printed sheet never splits a book's summary: both books put it, heading and all six or
// twelve lines, in one block the print document keeps whole (it starts the next sheet when it
// does not fit below the last rows).
test('both books print their summary as one unbreakable block with its heading', async () => {
  const casos = [
    [() => w.htmlLibroVentasCsf({ mes: '03', anio: '2025' }), 'Libro Ventas Consumidor Final', 6],
    [async () => { await w.genLibroVentasCcf(); return w.document.getElementById('libVccfPrintable').innerHTML; }, 'Libro Ventas Contribuyentes', 12],
  ];
  for (const [html, titulo, lineas] of casos) {
    const doc = new w.DOMParser().parseFromString(w._docImpresion(await html(), titulo, true), 'text/html');
    const estilo = Array.from(doc.querySelectorAll('style'), (s) => s.textContent).join('\n');
    assert.match(estilo, /@media print\{[\s\S]*\.resumen-libro\{break-inside:avoid;page-break-inside:avoid\}/, titulo);
    const titulo1 = Array.from(doc.querySelectorAll('th')).find((th) => th.textContent === 'RESUMEN DE OPERACIONES');
    const bloque = titulo1 && titulo1.closest('.resumen-libro');
    assert.ok(bloque, titulo + ': the summary heading is inside the block');
    assert.match(bloque.getAttribute('style'), /break-inside:avoid/);
    const conceptos = Array.from(bloque.querySelectorAll('tr'), (tr) => tr.cells[0].textContent);
    assert.equal(conceptos.filter((c) => /^(VENTAS|TOTAL|EXPORTACIONES|REBAJAS)/.test(c)).length, lineas, titulo);
    assert.ok(conceptos.includes('REBAJAS O DEVOLUCIONES') && conceptos.includes('TOTAL OPERACIONES'), titulo);
  }
});

// Every amount a sales workbook writes is its two-decimal value: amounts whose binary sum is
// 0.30000000000000004 give a TOTAL of 0.3, not a residue an accountant's formula would carry.
test('the sales workbooks write every amount with two decimals; the retention code without hyphens', async () => {
  for (const [tipo, campo, v] of [['01', 'totalExentas', 0.1], ['01', 'totalExentas', 0.2], ['03', 'totalExentas', 0.1], ['03', 'totalExentas', 0.2],
    ['01', 'totalGravadas', 8179.950000000001], ['03', 'totalNoSuj', 9288.339999999998]]) {
    w.agregarVenta({ fecha: '2025-03-20', tipoDte: tipo, codigoGen: 'X' + w.ventasDocs.length, nombreRec: 'C', [campo]: v, totalVenta: v });
  }
  const libros = [await capturar(w, 'dlLibroVentasCsfExcel'), await capturar(w, 'dlLibroVentasCcfExcel'), capturar(w, 'dlVentasExcel')];
  for (const [f] of libros) {
    const ws = leer(f);
    const inexactos = Object.keys(ws).filter((k) => k[0] !== '!' && ws[k].t === 'n' && ws[k].v !== Number(ws[k].v.toFixed(2)))
      .map((k) => k + '=' + ws[k].v);
    assert.deepEqual(inexactos, [], f.nombre);
  }
  const ccf = leer(libros[1][0]);
  const codigos = Object.keys(ccf).filter((k) => /^C\d+$/.test(k) && /^RET/.test(String(ccf[k].v))).map((k) => ccf[k].v);
  assert.deepEqual(codigos, ['RET0001']);
});
