// A month of sales as issuers' systems send them (the envelopes of the corpus samples: the
// authority's answer at the root, beside the document as `responseMH`, inside a `dteJson`
// envelope), taken in through the sales intake: the annex files the portal reads, and the
// books and the settlement carrying the same figures.
'use strict';
const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { importar } = require('../pagina');
const { ventasPorArchivo, capturar, poner } = require('./ventas_pagina');

let pg;
let w;
ventasPorArchivo((p) => { pg = p; w = p.window; });

const EMISOR = { nit: '06140101011011', nrc: '1001', nombre: 'FARMACIA EL ALIVIO', codEstable: 'M001', codPuntoVenta: 'P001' };
const CLIENTE = { nit: '06141234567890', nrc: '1234', nombre: 'CLIENTE S.A. DE C.V.' };
const cod = (c) => `${c.repeat(8)}-${c.repeat(4)}-${c.repeat(4)}-${c.repeat(4)}-${c.repeat(12)}`;
const K = (c) => c.repeat(32);

// A document as the issuing systems write it; `resumen` holds the amounts the system states.
function documento(tipo, letra, fecha, hora, control, resumen, receptor) {
  return {
    identificacion: { version: tipo === '01' ? 1 : 3, ambiente: '01', tipoDte: tipo, numeroControl: control, codigoGeneracion: cod(letra),
      tipoModelo: 1, tipoOperacion: 1, fecEmi: fecha, horEmi: hora, tipoMoneda: 'USD' },
    emisor: EMISOR,
    receptor: receptor || { nombre: 'Consumidor Final', tipoDocumento: null, numDocumento: null },
    cuerpoDocumento: [{ numItem: 1, tipoItem: 1 }],
    resumen: Object.assign({ totalNoSuj: 0, totalExenta: 0, descuGravada: 0, totalDescu: 0, ivaRete1: 0, reteRenta: 0 }, resumen),
  };
}

// Consumer invoice (its VAT inside the price): the system states the operation and what was paid.
function factura(letra, hora, control, total, extra) {
  const d = documento('01', letra, '2025-05-06', hora, control, Object.assign({ totalGravada: total, subTotalVentas: total,
    subTotal: total, totalIva: Number((total * 0.13 / 1.13).toFixed(2)), montoTotalOperacion: total, totalPagar: total }, extra));
  // As the corpus's consumer invoice carries it: the seal at the root, beside the document.
  d.selloRecibido = '2025SELLO' + letra.repeat(30);
  return d;
}

function ccf(letra, fecha, control, base, extra) {
  return documento('03', letra, fecha, '10:00:00', control, Object.assign({ totalGravada: base, subTotalVentas: base, subTotal: base,
    tributos: [{ codigo: '20', descripcion: 'Impuesto al Valor Agregado 13%', valor: Number((base * 0.13).toFixed(2)) }] }, extra), CLIENTE);
}

const M = (n) => 'DTE-01-M001P001-' + String(n).padStart(15, '0');
const S = (n) => 'DTE-01-S002P001-' + String(n).padStart(15, '0');

// The files of the month, in the order they are chosen (not the order of issue).
function archivos() {
  return [
    // Issued at 11:00, chosen first.
    ['fc_3.json', factura('3', '11:00:00', M(5002), 22.6)],
    ['fc_2.json', factura('2', '08:30:00', S(1008), 56.5)],
    // The customer withheld 10.00 of income tax: 103.00 paid on an operation of 113.00.
    ['fc_1.json', factura('1', '09:00:00', M(5001), 113, { reteRenta: 10, totalPagar: 103 })],
    // A system that states no operation total: 112.00 paid after a 1.00 VAT withholding.
    ['fc_5.json', factura('5', '12:00:00', S(1009), 113, { ivaRete1: 1, totalPagar: 112, montoTotalOperacion: undefined })],
    ['fc_4.json', factura('4', '08:00:00', M(5000), 11.3)],
    // The answer beside the document, as one issuer's system keeps it, and a 1% perception.
    ['ccf_a.json', Object.assign(ccf('A', '2025-05-08', 'DTE-03-M001P001-000000000000101', 1000,
      { ivaPerci1: 10, montoTotalOperacion: 1130, totalPagar: 1140 }), { responseMH: { estado: 'PROCESADO', selloRecibido: '2025SELLOA' + 'A'.repeat(30) } })],
    // In a dteJson envelope with its answer beside it; the buyer withheld 1%.
    ['ccf_b.json', { dteJson: ccf('B', '2025-05-09', 'DTE-03-M001P001-000000000000102', 500, { ivaRete1: 5, totalPagar: 560 }),
      responseMH: { estado: 'PROCESADO', selloRecibido: '2025SELLOB' + 'B'.repeat(30) } }],
    // The answer inside the envelope.
    ['ccf_c.json', { dteJson: Object.assign(ccf('C', '2025-05-10', 'DTE-03-M001P001-000000000000103', 200,
      { ivaPerci1: 2, montoTotalOperacion: 226, totalPagar: 228 }), { responseMH: { selloRecibido: '2025SELLOC' + 'C'.repeat(30) } }) }],
  ];
}

// A return of the 08:30 invoice typed by hand as a negative sale, with that invoice's control number.
const DEVOLUCION = { fecha: '2025-05-06', tipoDte: '01', claseDoc: '4', codigoGen: '', numControl: S(1008), nombreRec: 'Devolución',
  totalGravadas: -50, debitoFiscal: -6.5, totalExentas: 0, totalNoSuj: 0, totalExport: 0, totalVenta: -56.5, origen: 'manual', esManual: true };

async function cargarMes() {
  const estado = importar(w, 'shell/estado.js');
  estado.ponerVentasDocs([]);
  estado.ponerDocs([]);
  estado.ponerSucFiltroLibro('');
  const lista = archivos().map(([n, c]) => new w.File([JSON.stringify(c)], n));
  await w.cargarVentasJSON({ files: lista, value: '' });
  w.agregarVenta(JSON.parse(JSON.stringify(DEVOLUCION)));
  for (const [id, v] of [['vcsfMes', '05'], ['vcsfAnio', '2025'], ['vccfMes', '05'], ['vccfAnio', '2025'], ['vcsfAgrup', 'dia'],
    ['vcsfIncluirAnt', false], ['vccfIncluirAnt', false]]) poner(w, id, v);
}

beforeEach(async () => {
  pg.avisos.length = 0;
  await cargarMes();
});

const ANEXO_CSF = [
  // One line per point of sale, from the day's first document to its last in the order of issue
  // (08:00 to 11:00, although the files came 11:00 first); the return netted into its own.
  `06/05/2025;4;01;N/A;N/A;N/A;N/A;${K('4')};${K('3')};;0.00;0.00;0.00;146.90;0.00;0.00;0.00;0.00;0.00;146.90;01;03;2`,
  `06/05/2025;4;01;N/A;N/A;N/A;N/A;${K('2')};${K('5')};;0.00;0.00;0.00;113.00;0.00;0.00;0.00;0.00;0.00;113.00;01;03;2`,
];
const ANEXO_CCF = [
  // The total is the operation's, J..O of its own line, whatever the customer paid.
  `08/05/2025;4;03;DTE03M001P001000000000000101;2025SELLOA${'A'.repeat(30)};${K('A')};;06141234567890;CLIENTE S.A. DE C.V.;0.00;0.00;1000.00;130.00;0.00;0.00;1130.00;;01;03;1`,
  `09/05/2025;4;03;DTE03M001P001000000000000102;2025SELLOB${'B'.repeat(30)};${K('B')};;06141234567890;CLIENTE S.A. DE C.V.;0.00;0.00;500.00;65.00;0.00;0.00;565.00;;01;03;1`,
  `10/05/2025;4;03;DTE03M001P001000000000000103;2025SELLOC${'C'.repeat(30)};${K('C')};;06141234567890;CLIENTE S.A. DE C.V.;0.00;0.00;200.00;26.00;0.00;0.00;226.00;;01;03;1`,
];

test('the sales as issuers send them: the operation before withholdings and perceptions, the seal where they put it', () => {
  const por = (c) => w.ventasDocs.find((d) => d.codigoGen === K(c));
  const montos = (d) => [d.totalGravadas, d.debitoFiscal, d.totalVenta];
  assert.deepEqual(montos(por('1')), [100, 13, 113], 'income tax withheld by the customer');
  assert.deepEqual(montos(por('5')), [100, 13, 113], '1% VAT withheld, no operation total stated');
  assert.deepEqual(montos(por('A')), [1000, 130, 1130], 'a perception does not raise the sale');
  assert.deepEqual(montos(por('B')), [500, 65, 565]);
  assert.deepEqual([por('A').ivaPercibido, por('B').ivaRetenido, por('1').retencion], [10, 5, 10]);
  assert.deepEqual(['1', 'A', 'B', 'C'].map((c) => por(c).sello.slice(0, 10)), ['2025SELLO1', '2025SELLOA', '2025SELLOB', '2025SELLOC']);
});

test('AnexoCSF and AnexoCCF of the month: field by field as the portal reads them', async () => {
  const [csf] = await capturar(w, 'dlAnexoCsfCSV');
  assert.equal(csf.content, ANEXO_CSF.join('\n'));
  const [ccfs] = await capturar(w, 'dlAnexoCcfCSV');
  assert.equal(ccfs.content, ANEXO_CCF.join('\n'));
  for (const l of ccfs.content.split('\n')) {
    const f = l.split(';');
    assert.equal(f.length, 20);
    const suma = f.slice(9, 15).reduce((a, v) => a + Number(v), 0);
    assert.equal(f[15], suma.toFixed(2), 'P = J + K + L + M + N + O');
  }
  // A seal typed (or verified) on a hand-entered voucher is written as its series.
  w.agregarVenta({ fecha: '2025-05-12', tipoDte: '03', codigoGen: 'MANUAL1', numControl: 'DTE-03-M001P001-000000000000104', selloRecep: 'SELLO MANUAL',
    nitRec: '06141234567890', nombreRec: 'CLIENTE', totalGravadas: 10, debitoFiscal: 1.3, totalVenta: 11.3, esManual: true });
  const [otra] = await capturar(w, 'dlAnexoCcfCSV');
  assert.equal(otra.content.split('\n')[3].split(';')[4], 'SELLOMANUAL');
});

test('the consumer book, the CCF book and the settlement of the month carry the figures of the files', async () => {
  await w.genLibroVentasCsf();
  const entradas = Array.from(w.document.querySelectorAll('#libVcsfTabla tbody tr:not(.libro-keep)'), (tr) => ({
    codIni: tr.cells[2].textContent, codFin: tr.cells[3].textContent, ctrlIni: tr.cells[4].textContent, ctrlFin: tr.cells[5].textContent }));
  // Each day line of the book covers one point of sale and runs forwards, as the file's.
  assert.deepEqual(entradas.map((e) => [e.codIni, e.codFin, e.ctrlIni, e.ctrlFin]), [
    [K('4'), K('3'), M(5000), M(5002)], [K('2'), K('5'), S(1008), S(1009)]]);
  const filasLibro = Array.from(w.document.querySelectorAll('#libVcsfTabla tbody tr'), (tr) => Array.from(tr.cells, (c) => c.textContent));
  assert.deepEqual(filasLibro.map((f) => f[f.length - 1]), ['146.90', '113.00', '259.90']);
  const resumen = Array.from(w.document.querySelectorAll('#libVcsfPrintable table')[1].querySelectorAll('tr'), (tr) => Array.from(tr.cells, (c) => c.textContent));
  assert.deepEqual(resumen.pop(), ['TOTAL OPERACIONES', '230.00', '29.90']);

  await w.genLibroVentasCcf();
  assert.equal(w.document.getElementById('libVccfSumm').textContent, 'Registros: 3 | Total: $1,921.00 | Débito Fiscal: $221.00 | Gravadas: $1,700.00');
  const tecnica = Array.from(w.document.querySelectorAll('#tbLibVentasCcfBody tr'), (tr) => Array.from(tr.cells, (c) => c.textContent));
  assert.deepEqual(tecnica.map((f) => f[13]), ['1,130.00', '565.00', '226.00']);
  assert.deepEqual(tecnica.map((f) => f[6].slice(0, 10)), ['2025SELLOA', '2025SELLOB', '2025SELLOC']);

  const liq = w._liqCalcular({ docs: [], ventas: w.ventasDocs, mes: '05', anio: '2025', adj: 0, rem: 0, exc: 0, tasa: 0 });
  assert.deepEqual([liq.Gc, liq.Dc, liq.Gt, liq.Dt].map((v) => Number(v.toFixed(2))), [230, 29.9, 1700, 221]);
});

test('a day line covers one point of sale and runs in the order of issue, per day and type', async () => {
  const venta = (codigo, control, hora) => ({ tipoDte: '01', fecha: '2025-05-07', codigoGen: codigo, numControl: control,
    totalGravadas: 10, debitoFiscal: 1.3, totalVenta: 11.3, jsonData: hora ? { identificacion: { horEmi: hora } } : undefined });
  const rangos = async (lista) => Array.from((await importar(w, 'books/anexo_csf.js')._vAnexoCsfPorPartes(lista, 'dia')).lineas, (l) => {
    const f = l.split(';');
    return [f[7], f[8], f[19]];
  });
  // Without times, the control number orders a day's documents.
  assert.deepEqual(await rangos([venta('B', M(8)), venta('C', S(3)), venta('A', M(7))]), [['A', 'B', '22.60'], ['C', 'C', '11.30']]);
  // The time of issue comes before the control number.
  assert.deepEqual(await rangos([venta('B', M(8), '07:00:00'), venta('A', M(7), '09:30:00')]), [['B', 'A', '22.60']]);
});

test('the income-tax pair of the sales annexes is "0" before January 2025, and the CCF table shows the same codes', async () => {
  for (const [mes, anio, esperado] of [['09', '2023', ['0', '0']], ['06', '2024', ['0', '0']], ['01', '2025', ['04', '02']]]) {
    importar(w, 'shell/estado.js').ponerVentasDocs([]);
    const base = { fecha: anio + '-' + mes + '-15', totalGravadas: 100, debitoFiscal: 13, totalVenta: 113, tipoOp: '04', clasif: '02' };
    w.ponerVentasDocs([...w.ventasDocs, Object.assign({ tipoDte: '01', codigoGen: 'F1', numControl: M(1) }, base),
      Object.assign({ tipoDte: '03', codigoGen: 'C1', numControl: 'DTE-03-M001P001-000000000000001', nitRec: '0614' }, base)]);
    for (const [id, v] of [['vcsfMes', mes], ['vcsfAnio', anio], ['vccfMes', mes], ['vccfAnio', anio]]) poner(w, id, v);
    const csf = (await capturar(w, 'dlAnexoCsfCSV'))[0].content.split(';');
    const ccfl = (await capturar(w, 'dlAnexoCcfCSV'))[0].content.split(';');
    assert.deepEqual([csf.slice(20, 22), ccfl.slice(17, 19)], [esperado, esperado], mes + '/' + anio);
    await w.genLibroVentasCcf();
    const fila = w.document.querySelector('#tbLibVentasCcfBody tr');
    assert.deepEqual([fila.cells[14].textContent, fila.cells[15].textContent], esperado, 'CCF table ' + mes + '/' + anio);
  }
});

test('no negative amount in any annex file: the excluded subjects and the box annexes refuse and name the entry', async () => {
  importar(w, 'shell/estado.js').ponerDocs([]);
  w.ponerDocs([...w.docs, { fecha: '2025-05-05', tipoDte: '14', esSujetoExcluido: true, proveedor: 'Juan', duiProv: '01234567-8', codigoGen: 'SE1', numDTE: 'SE1', totalCompras: -20 },
    { fecha: '2025-05-06', tipoDte: '07', proveedor: 'Agente', nitProv: '06140101011011', codigoGen: 'R1', totalIVAretenido: 1, totalSujetoRetencion: -100 }]);
  for (const [id, v] of [['a5Mes', '05'], ['a5Anio', '2025'], ['retMes', '05'], ['retAnio', '2025']]) poner(w, id, v);
  for (const [exportador, nombre, entrada] of [['dlA5CSV', 'SujetosExcluidos_Cas66_202505.csv', '05/05/2025 · tipo 14 · SE1 · Juan'],
    ['dlRetCSV', 'Retencion_Cas162_F07_202505.csv', '06/05/2025 · tipo 07 · R1 · Agente']]) {
    pg.avisos.length = 0;
    // What the page hands to the browser to save.
    const descargas = [];
    const guardar = w.URL.createObjectURL;
    w.URL.createObjectURL = (...a) => { descargas.push(a); return 'blob:prueba/' + descargas.length; };
    try { await w[exportador](); } finally { w.URL.createObjectURL = guardar; }
    assert.equal(descargas.length, 0, exportador);
    assert.equal(pg.avisos.length, 1, exportador);
    assert.ok(pg.avisos[0].startsWith('No se generó ' + nombre), pg.avisos[0]);
    assert.ok(pg.avisos[0].endsWith(entrada + '.'), pg.avisos[0]);
  }
  // A voucher typed by hand with negative amounts: no AnexoCCF either.
  w.agregarVenta({ fecha: '2025-05-20', tipoDte: '03', codigoGen: 'NEG1', numControl: 'DTE-03-M001P001-000000000000199', nombreRec: 'CLIENTE',
    totalGravadas: -10, debitoFiscal: -1.3, totalVenta: -11.3, esManual: true });
  await assert.rejects(capturar(w, 'dlAnexoCcfCSV'),
    (e) => /^No se generó AnexoCCF_F07_202505\.csv: .* Corrija esta entrada: 20\/05\/2025 · tipo 03 · NEG1 · CLIENTE\.$/.test(e.message));
});
