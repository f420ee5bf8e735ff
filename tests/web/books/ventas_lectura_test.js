// Reading sales documents: the VAT rules per type, invalidation events and the intake batch.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { ventasPorArchivo } = require('./ventas_pagina');
const { importar } = require('../pagina');
const { cambiarRegistro } = require('../books/compras_entorno');

let w;
ventasPorArchivo((p) => { w = p.window; });

function dte(tipo, resumen, extra = {}) {
  return {
    identificacion: { tipoDte: tipo, codigoGeneracion: extra.codigo || 'abcd-0001', numeroControl: 'DTE-' + tipo + '-X', fecEmi: '2025-03-05' },
    emisor: Object.assign({ nit: '0614-010101-101-1', nrc: '100-1', nombre: 'MI EMPRESA, S.A.' }, extra.emisor || {}),
    receptor: Object.assign({ nit: '0614-999999-999-9', nrc: '55-5', nombre: 'CLIENTE' }, extra.receptor || {}),
    cuerpoDocumento: extra.cuerpo || [{ tipoItem: 1 }],
    resumen,
  };
}

const cent = (x) => Number(x).toFixed(2);

test('amounts of a sales document by type', () => {
  const casos = [
    // [case, document, expected {N, F, T, X, E, NS}]
    ['CCF discount outside taxable: VAT fits the discounted base', dte('03', { totalGravada: 100, totalDescu: 10, tributos: [{ codigo: '20', valor: 11.7 }], totalPagar: 101.7 }), { N: 90, F: 11.7, T: 101.7 }],
    ['CCF discount already inside taxable: VAT fits the whole base', dte('03', { totalGravada: 100, descuGravada: 10, tributos: [{ codigo: '20', valor: 13 }], totalPagar: 113 }), { N: 100, F: 13, T: 113 }],
    ['CCF VAT equally far from both bases keeps the taxable amount', dte('03', { totalGravada: 100, montoDescuento: 10, tributos: [{ codigo: 20, valor: 12.35 }], totalPagar: 112.35 }), { N: 100, F: 12.35 }],
    ['VAT from totalIva when no tribute 20', dte('03', { totalGravada: 200, tributos: [{ codigo: '59', valor: 4 }], totalIva: 26, totalPagar: 226 }), { N: 200, F: 26, T: 226 }],
    ['tribute 20 values are summed', dte('06', { totalGravada: 200, tributos: [{ codigo: '20', valor: 13 }, { codigo: '20', valor: 13 }], totalPagar: 226 }), { N: 200, F: 26 }],
    ['consumer invoice re-derived from its total', dte('01', { totalGravada: 250, totalIva: 5, totalPagar: 113 }), { N: 100, F: 13, T: 113 }],
    ['consumer invoice with an exempt part', dte('01', { totalGravada: 100, totalExenta: 13, totalPagar: 113 }), { N: 88.5, F: 11.5, T: 113, E: 13 }],
    ['consumer invoice without a total takes it from its amounts first', dte('01', { totalGravada: 113 }), { N: 100, F: 13, T: 113 }],
    ['type 14 follows the VAT-inside rule of its total', dte('14', { totalPagar: 113 }), { N: 100, F: 13, T: 113 }],
    ['export invoice is zero-rated', dte('11', { totalGravada: 500 }), { N: 0, F: 0, X: 500, T: 500 }],
    ['export invoice takes its total when it states nothing else', dte('11', { totalPagar: 300 }), { N: 0, F: 0, X: 300, T: 300 }],
    // totalDescu counts the items' discounts too, which their amounts already leave out.
    ['export item discounts are taken once', dte('11', { totalGravada: 495, descuento: 0, totalDescu: 55 }, { cuerpo: [{ montoDescu: 55, ventaGravada: 495 }] }), { N: 0, X: 495, T: 495 }],
    ['CCF item discounts are taken once when no VAT tells', dte('03', { totalGravada: 495, totalDescu: 55 }, { cuerpo: [{ montoDescu: 55, ventaGravada: 495 }] }), { N: 495, F: 64.35, T: 559.35 }],
    ['a global discount beside the items\' is taken off', dte('03', { totalGravada: 500, totalDescu: 65, montoDescuento: 10 }, { cuerpo: [{ montoDescu: '55.00' }] }), { N: 490, F: 63.7 }],
    // An export's whole operation is exported, freight and insurance included.
    ['export with freight and insurance', dte('11', { totalGravada: 555, descuento: 0, totalDescu: 105, seguro: 45, flete: 85, montoTotalOperacion: 685, totalPagar: 685 },
      { cuerpo: [{ montoDescu: 55, ventaGravada: 55 }, { montoDescu: 50, ventaGravada: 500 }] }), { N: 0, F: 0, X: 685, T: 685 }],
    ['fuel contributions added in cents', dte('03', { totalGravada: 100, totalIva: 13, tributos: [{ codigo: 'D1', valor: 0.015 }, { codigo: 'C5', valor: 0.15 }], totalPagar: 113.17 }), { NS: 0.17 }],
    ['CCF with neither VAT nor total: VAT first, then a total that includes it', dte('03', { totalGravada: 100, totalExenta: 5 }), { N: 100, F: 13, T: 118 }],
    ['CCF with VAT and no total', dte('03', { totalGravada: 100, tributos: [{ codigo: '20', valor: 13 }] }), { N: 100, F: 13, T: 113 }],
    ['credit note keeps positive amounts', dte('05', { totalGravada: 50, totalIva: 6.5, totalPagar: 56.5 }), { N: 50, F: 6.5, T: 56.5 }],
    ['taxable from subtotal when no taxable key', dte('03', { subTotalVentas: 150, totalExenta: 30, totalNoSuj: 20, totalPagar: 113 }), { N: 100, F: 13, E: 30, NS: 20 }],
    ['text amounts without a number read as 0', dte('03', { totalGravada: '100.00', totalExenta: 'N/A', totalNoSuj: 'ninguno', totalPagar: '113.00', totalIva: '13' }), { N: 100, F: 13, E: 0, NS: 0, T: 113 }],
    ['a text amount beyond the range of numbers reads as 0', dte('03', { totalGravada: 100, totalExenta: '1e999', totalPagar: 113, totalIva: 13 }), { N: 100, F: 13, E: 0, T: 113 }],
  ];
  for (const [caso, doc, esperado] of casos) {
    const r = w._parseVentaJSON(doc, 'x.json');
    const campos = { N: 'totalGravadas', F: 'debitoFiscal', T: 'totalVenta', X: 'totalExport', E: 'totalExentas', NS: 'totalNoSuj' };
    for (const [k, v] of Object.entries(esperado)) {
      assert.equal(cent(r[campos[k]]), cent(v), caso + ': ' + k);
      assert.ok(!Number.isNaN(r[campos[k]]), caso + ': ' + k + ' is a number');
    }
  }
});

test('identification, parties, seal and envelope of a sales document', () => {
  const doc = dte('03', { totalGravada: 10, totalPagar: 11.3 }, { codigo: '7037a33b-c3b4-4856-8a4f-60ce67073904' });
  const r = w._parseVentaJSON({ dteJson: doc, respuestaHacienda: { selloRecibido: '2025SELLO' } }, 'env.json');
  assert.equal(r.codigoGen, '7037A33BC3B448568A4F60CE67073904');
  assert.equal(r.sello, '2025SELLO');
  assert.equal(r.nitRec, '06149999999999');
  assert.equal(r.nrcRec, '555');
  assert.equal(r.nitEmi, '06140101011011');
  assert.equal(r.nombreEmi, 'MI EMPRESA, S.A.');
  assert.equal(r.jsonFile, 'env.json');
  assert.deepEqual(Object.keys(r).slice(0, 4), ['tipoDte', 'codigoGen', 'numControl', 'fecha']);
  assert.equal(r.tipoOp, '');

  const sinReceptor = w._parseVentaJSON({ identificacion: { tipoDte: '01' }, resumen: { totalPagar: 5 } }, 'a.json');
  assert.equal(sinReceptor.nombreRec, 'Consumidor Final');
  const vacio = w._parseVentaJSON({ hola: 1 }, 'b.json');
  assert.equal(vacio.tipoDte, '01');
  assert.equal(vacio.fecha, '');
  assert.equal(vacio.totalVenta, 0);
  assert.equal(w._parseVentaJSON({ identificacion: { tipoDte: '01', selloRecibido: 'S1' } }, 'c').sello, 'S1');
  assert.equal(w._parseVentaJSON({ identificacion: { tipoDte: '01' }, selloRecibido: 'S2' }, 'c').sello, 'S2');
});

test('services export and country of the receiver', () => {
  const casos = [
    [{ emisor: { tipoItemExpor: 2 }, cuerpo: [{ tipoItem: 1 }] }, true],
    [{ emisor: { tipoItemExpor: '2' } }, true],
    [{ cuerpo: [{ tipoItem: 2 }, { tipoItem: '2' }] }, true],
    [{ cuerpo: [{ tipoItem: 2 }, { tipoItem: 1 }] }, false],
    [{ cuerpo: [{ tipoItem: 2 }, null] }, false],
    [{ cuerpo: [] }, false],
  ];
  for (const [extra, esperado] of casos) {
    const r = w._parseVentaJSON(dte('11', { totalPagar: 10 }, extra), 'e.json');
    assert.equal(r.expServicio, esperado, JSON.stringify(extra));
  }
  assert.equal(w._parseVentaJSON(dte('11', { totalPagar: 1 }, { receptor: { codPais: 'gt' } }), 'p').expPais, 'GT');
});

test('invalidation events and the code they annul', () => {
  const evento = {
    identificacion: { version: 2, codigoGeneracion: 'EEEE' },
    emisor: { nit: '1' },
    documento: { tipoDte: '01', codigoGeneracion: 'aaaa-bbbb' },
    motivo: { tipoAnulacion: 2, motivoAnulacion: 'error' },
  };
  const regular = dte('01', { totalPagar: 1 });
  const casos = [
    [evento, 'x.json', true],
    [regular, 'Anulacion_factura.json', false],
    [{ dteJson: regular }, 'INVALIDACIÓN 1.json', false],
    [{ algo: 1 }, 'anulación.json', true],
    [{ codigoGeneracionInvalidado: 'X1' }, 'a.json', true],
    [{ codigoDteInvalidado: 'X1' }, 'a.json', true],
    [{ codigoDteInvalidado: '' }, 'a.json', false],
    [{ motivo: { motivoAnulacion: null } }, 'a.json', true],
    [{ identificacion: { tipoEvento: 'inv' }, resumen: {} }, 'a.json', true],
    [{ documento: { codigoGeneracion: 'C' } }, 'a.json', true],
    [{ emisor: {}, documento: 'texto' }, 'a.json', true],
    [regular, 'factura.json', false],
    [null, 'factura.json', false],
    ['texto', 'factura.json', false],
  ];
  for (const [obj, nombre, esperado] of casos) {
    assert.equal(w.esEventoInvalidacion(obj, nombre), esperado, nombre + ' ' + JSON.stringify(obj));
  }
  assert.equal(w._codigoInvalidadoDe(evento), 'aaaa-bbbb');
  assert.equal(w._codigoInvalidadoDe({ codigoDteInvalidado: 'D', documento: { codigoGeneracion: 'X' } }), 'D');
  assert.equal(w._codigoInvalidadoDe({ codigoGeneracionInvalidado: 'G', codigoDteInvalidado: 'D' }), 'G');
  assert.equal(w._codigoInvalidadoDe(null), '');
  assert.equal(w._codigoInvalidadoDe({}), '');
});

function archivos(lista) {
  return { files: lista.map(([nombre, contenido]) => new w.File([typeof contenido === 'string' ? contenido : JSON.stringify(contenido)], nombre)), value: 'x' };
}

test('intake batch: events before and after their documents, duplicates, errors reported', async () => {
  w.vaciarVentas();
  const a = dte('01', { totalPagar: 113 }, { codigo: 'aaaa-0001' });
  const b = dte('03', { totalGravada: 100, totalPagar: 113 }, { codigo: 'bbbb-0002' });
  const evA = { documento: { codigoGeneracion: 'AAAA-0001' }, motivo: { tipoAnulacion: 1 }, emisor: { nit: '06140101011011' } };
  const evC = { codigoGeneracionInvalidado: 'cccc-0003', emisor: { nit: '0614-010101-101-1' } };
  const c = dte('03', { totalGravada: 10, totalPagar: 11.3 }, { codigo: 'CCCC-0003' });
  const entrada = archivos([['a.json', a], ['b.json', b], ['ev_a.json', evA], ['ev_c.json', evC], ['c.json', c],
    ['vacio.json', ''], ['roto.json', '{"identificacion": '], ['b_otra_vez.json', b]]);
  const cuenta = await w.cargarVentasJSON(entrada);
  assert.equal(entrada.value, '');
  assert.deepEqual({ ok: cuenta.ok, dup: cuenta.dup, err: cuenta.err }, { ok: 3, dup: 1, err: 2 });
  const v = w.ventasDocs;
  assert.equal(v.length, 3);
  const por = (cod) => v.find((d) => d.codigoGen === cod);
  assert.equal(por('AAAA0001').anuladoMH, true);
  assert.equal(por('AAAA0001').estadoMH, 'Invalidado');
  assert.equal(por('CCCC0003').anuladoMH, true, 'marked on arrival by a pending event');
  assert.equal(por('BBBB0002').anuladoMH, undefined);
  const msg = w.document.getElementById('ventasUploadMsg').textContent;
  assert.match(msg, /3 cargados, 1 duplicado, 2 errores\./);
  assert.match(msg, /2 eventos de invalidación detectados \(no son ventas\): marcaron 1 documento como ANULADOS\./);
  assert.match(msg, /No se pudieron leer: vacio\.json \(el archivo está vacío\), roto\.json \(no es JSON válido\)/);
  assert.equal(w.document.getElementById('ventasSumm').textContent, 'Total: 3 docs | CF: 1 | CCF: 2 | NC: 0');
});

test('re-reading a sale keeps the codes and export class the user set, and its annulled mark', async () => {
  w.vaciarVentas();
  const x = dte('11', { totalPagar: 500 }, { codigo: 'dddd-0004' });
  await w.cargarVentasJSON(archivos([['x.json', x]]));
  const d = w.ventasDocs[0];
  d.tipoOp = '01';
  d.clasif = '07';
  d.expDestino = '4';
  d.anuladoMH = true;
  const cambiado = JSON.parse(JSON.stringify(x));
  cambiado.resumen.totalPagar = 600;
  await w.cargarVentasJSON(archivos([['x2.json', cambiado]]));
  assert.equal(w.ventasDocs.length, 1);
  assert.equal(d.totalExport, 600);
  assert.equal(d.jsonFile, 'x2.json');
  assert.deepEqual([d.tipoOp, d.clasif, d.expDestino, d.anuladoMH], ['01', '07', '4', true]);
});

test('period of the books leaves annulled sales out', () => {
  w.ponerVentasDocs([
    { fecha: '2025-01-10', tipoDte: '01' }, { fecha: '2024-12-31', tipoDte: '01' }, { fecha: '2024-10-01', tipoDte: '03' },
    { fecha: '2024-09-30', tipoDte: '03' }, { fecha: '2025-01-11', tipoDte: '01', estadoMH: 'ANULADO' }, { tipoDte: '01' }]);
  w.document.getElementById('vcsfMes').value = '01';
  w.document.getElementById('vcsfAnio').value = '2025';
  w.document.getElementById('vcsfIncluirAnt').checked = true;
  assert.deepEqual(Array.from(w.getVentasPeriodo('vcsfMes', 'vcsfAnio', 'vcsfIncluirAnt').docs, (d) => d.fecha), ['2025-01-10', '2024-12-31', '2024-10-01']);
  w.document.getElementById('vcsfIncluirAnt').checked = false;
  const p = w.getVentasPeriodo('vcsfMes', 'vcsfAnio', 'vcsfIncluirAnt');
  assert.deepEqual([p.mes, p.anio, p.docs.length], ['01', '2025', 1]);
});

test('register table: period, filters, badges, totals and text kept as text', () => {
  w.ponerVentasDocs([
    { fecha: '2025-03-09', tipoDte: '05', numControl: 'N1', codigoGen: 'C1', nitRec: '0614', nombreRec: '<b>x</b>', totalGravadas: 1234, debitoFiscal: 160.42, totalVenta: 1394.42, tieneJSON: true },
    { fecha: '2025-03-02', tipoDte: '01', numControl: 'N2', codigoGen: 'C2', nombreRec: 'Consumidor Final', totalGravadas: 12, debitoFiscal: 1.56, totalVenta: 13.56, anuladoMH: true, tipoOp: '02' },
    { fecha: '2025-03-05', tipoDte: '03', numControl: 'N3', codigoGen: 'C3', nitRec: '0614-1', nombreRec: 'Otro', totalGravadas: 5, totalVenta: 5.65, estadoMH: 'PROCESADO' },
    { fecha: '2025-04-01', tipoDte: '01', totalVenta: 1 }]);
  w.document.getElementById('vMes').value = '03';
  w.document.getElementById('vAnio').value = '2025';
  w.renderVentas();
  const filas = () => Array.from(w.document.querySelectorAll('#tbVentasBody tr'));
  assert.equal(filas().length, 3);
  assert.deepEqual(filas().map((f) => f.cells[1].textContent), ['02/03/2025', '05/03/2025', '09/03/2025']);
  assert.equal(w.document.getElementById('ventasTit').textContent, 'Marzo 2025 — 3 reg.');
  assert.match(filas()[0].cells[16].textContent, /⚠ ANULADO/);
  assert.match(filas()[1].cells[16].textContent, /✓ MH/);
  assert.equal(filas()[2].cells[6].textContent, '<b>x</b>');
  assert.equal(filas()[2].style.color !== '', true, 'credit note in red');
  assert.equal(filas()[0].cells[13].querySelector('select').value, '02');
  assert.equal(filas()[1].cells[13].querySelector('select').value, '01');
  assert.equal(filas()[1].cells[14].querySelector('select').value, '03');
  const pie = w.document.querySelector('#tbVentasFoot tr');
  assert.equal(pie.cells[0].textContent, 'TOTALES');
  // Totals count the credit note negative, as the printed books do.
  assert.equal(pie.cells[3].textContent, '-1,217.00');

  const conFiltro = (id, valor) => { w.document.getElementById(id).value = valor; w.renderVentas(); const n = filas().length; w.limpiarFiltrosVentas(); return n; };
  assert.equal(conFiltro('vFGr', '1,2'), 2, 'finds 1,234.00 and 12.00');
  assert.equal(conFiltro('vFNIT', '0614-'), 2);
  assert.equal(conFiltro('vTipo', '03'), 1);
  assert.equal(conFiltro('vFCliente', 'OTRO'), 1);
  assert.equal(conFiltro('vFFecha', '2025-03-0'), 3);

  const sel = filas()[1].cells[14].querySelector('select');
  assert.equal(sel.options.length, 1, 'options are added when the select is opened');
  sel.dispatchEvent(new w.Event('mousedown', { bubbles: true }));
  assert.equal(sel.options.length, 12);
  assert.equal(sel.value, '03');
  sel.value = '07';
  sel.dispatchEvent(new w.Event('change', { bubbles: true }));
  assert.equal(w.ventasDocs[2].clasif, '07');
  const sinOpcion = filas()[0].cells[14].querySelector('select');
  cambiarRegistro(w, 'ventasDocs', 1, { clasif: '99' });
  w.renderVentas();
  const s99 = filas()[0].cells[14].querySelector('select');
  assert.equal(s99.selectedIndex, -1, 'a value that matches no option selects none');
  s99.dispatchEvent(new w.Event('focusin', { bubbles: true }));
  assert.equal(s99.selectedIndex, -1);
  assert.ok(sinOpcion);

  const confirmar = w.confirm;
  w.confirm = () => true;
  filas()[2].querySelector('button[data-acc="eliminar"]').click();
  w.confirm = confirmar;
  assert.equal(w.ventasDocs.length, 3);
  assert.equal(filas().length, 2);
});

test('sample documents of issuing systems yield sales records with their amounts', (t) => {
  const fs = require('node:fs');
  const path = require('node:path');
  const { RAIZ } = require('../pagina');
  const carpeta = path.resolve(RAIZ, '..', 'shared', 'corpus', 'dte-samples');
  if (!fs.existsSync(carpeta)) { t.skip('sin el corpus de muestras en ' + carpeta); return; }
  const vistos = {};
  for (const nombre of fs.readdirSync(carpeta).filter((n) => n.endsWith('.json'))) {
    const obj = w._jsonDTETolerante(fs.readFileSync(path.join(carpeta, nombre), 'utf8'));
    assert.equal(w.esEventoInvalidacion(obj, nombre), false, nombre);
    const r = w._parseVentaJSON(obj, nombre);
    assert.ok(r, nombre);
    for (const k of ['totalGravadas', 'totalExentas', 'totalNoSuj', 'totalExport', 'debitoFiscal', 'totalVenta']) {
      assert.equal(typeof r[k], 'number', nombre + ' ' + k);
      assert.ok(Number.isFinite(r[k]), nombre + ' ' + k);
    }
    assert.match(r.codigoGen, /^[0-9A-F]{32}$/, nombre);
    vistos[nombre] = r;
  }
  // The consumer invoice's operation is 35.23 (35.13 is what was paid): its VAT, taken from the
  // operation's total, is the 4.05 the document states.
  const fc = vistos['calfarosv_dte01_fc_envelope.json'];
  assert.deepEqual([fc.totalVenta, fc.totalGravadas, fc.debitoFiscal], [35.23, 31.18, 4.05]);
  assert.equal(fc.sello, '2023E7C54C101E784BB6A45568E1F53C25154321');
  const ccf = vistos['calfarosv_dte03_ccf_envelope.json'];
  assert.deepEqual([ccf.totalGravadas, ccf.debitoFiscal, ccf.totalVenta], [23.49, 3.05, 26.54]);
  const freund = vistos['freund_ccf_v3_with_responseMH.json'];
  assert.deepEqual([freund.totalGravadas, freund.debitoFiscal, freund.totalVenta], [100, 13, 113]);
  // The issuer's system keeps the authority's answer beside the document, as `responseMH`.
  assert.equal(freund.sello, '2022E88422D758DA4BA793B983379A73A2A8YZ1E');
  const fex = vistos['calfarosv_dte11_fex_envelope.json'];
  assert.deepEqual([fex.totalExport, fex.totalGravadas, fex.debitoFiscal, fex.expPais], [500, 0, 0, '9300']);
});

test('intake: a JSON that is no DTE is refused and named', async () => {
  w.vaciarVentas();
  const a = dte('01', { totalPagar: 113 }, { codigo: 'eeee-0005' });
  const cuenta = await w.cargarVentasJSON(archivos([['a.json', a], ['hola.json', { hola: 'mundo' }], ['roto.json', '{']]));
  assert.equal(w.ventasDocs.length, 1);
  assert.deepEqual({ ok: cuenta.ok, err: cuenta.err }, { ok: 1, err: 1 });
  const msg = w.document.getElementById('ventasUploadMsg').textContent;
  assert.match(msg, /^1 cargado, 1 error, 1 no reconocido como DTE\./);
  assert.match(msg, /No reconocido como DTE: hola\.json/);
  assert.match(msg, /No se pudo leer: roto\.json/);
});

test('an export with the authority\'s numeric country code is placed by the country\'s name', async () => {
  w.vaciarVentas();
  const casos = [
    ['9483', 'Guatemala', '1'], ['9999', 'HONDURAS', '1'], ['9300', 'EL SALVADOR', '2'], ['9411', 'Costa Rica', '1'],
    ['9999', 'nicaragua', '1'], ['9999', 'COSTA RICA ', '1'], ['9999', 'Panamá', '2'], ['9999', 'GUATEMALA, C.A.', '1'],
    ['US', 'ESTADOS UNIDOS', '2'], ['GT', '', '1'], ['9999', '', '2'],
  ];
  let n = 0;
  for (const [cod, nombre, clase] of casos) {
    const x = dte('11', { totalPagar: 100 }, { codigo: 'ffff-' + String(++n).padStart(4, '0'), receptor: { codPais: cod, nombrePais: nombre } });
    await w.cargarVentasJSON(archivos([['x' + n + '.json', x]]));
    const d = w.ventasDocs[w.ventasDocs.length - 1];
    assert.equal(w.clasificarExport(d), clase, cod + ' ' + nombre);
  }
  // A sale read before the name was kept still has it in its own JSON.
  const viejo = { tipoDte: '11', expPais: '9483', jsonData: { receptor: { codPais: '9483', nombrePais: 'Guatemala' } } };
  assert.equal(w.clasificarExport(viejo), '1');
  assert.equal(w.clasificarExport({ tipoDte: '11', expPais: '9483', jsonData: { dteJson: { receptor: { nombrePais: 'Honduras' } } } }), '1');
});

test('register of a large month: only the rows in view, totals, filters and actions over every row', async () => {
  const { simularVistaTabla, filasTabla, espaciosTabla } = require('../pagina');
  const n = 3000;
  w.vaciarVentas();
  for (let i = 1; i <= n; i++) {
    w.agregarVenta({ fecha: '2025-03-' + String(1 + (i % 28)).padStart(2, '0'), tipoDte: i % 10 === 0 ? '05' : '01', numControl: 'NC-' + i,
      codigoGen: 'CG-' + i, nombreRec: 'Cliente ' + i, totalGravadas: 10, debitoFiscal: 1.3, totalVenta: 11.3, tieneJSON: true });
  }
  w.document.getElementById('vMes').value = '03';
  w.document.getElementById('vAnio').value = '2025';
  const cuerpo = w.document.getElementById('tbVentasBody');
  simularVistaTabla(w, cuerpo, n, 0);
  w.renderVentas();
  assert.equal(w.document.getElementById('ventasTit').textContent, 'Marzo 2025 — 3000 reg.');
  assert.ok(filasTabla(cuerpo).length > 20 && filasTabla(cuerpo).length < 120, 'rows drawn: ' + filasTabla(cuerpo).length);
  assert.equal(espaciosTabla(cuerpo)[0] + filasTabla(cuerpo).length * 30, n * 30);
  // The totals are those of every row: 2,700 invoices less 300 credit notes of 10.00.
  const pie = () => w.document.querySelector('#tbVentasFoot tr').cells;
  assert.equal(pie()[3].textContent, '24,000.00');
  assert.equal(pie()[6].textContent, '27,120.00');
  // Scrolled near the end, the rows there are drawn and numbered by their place in the list.
  simularVistaTabla(w, cuerpo, n, 2900 * 30);
  importar(w, 'shell/tabla_ventana.js')._tablaVentanaActualizar(cuerpo);
  const fila = filasTabla(cuerpo).find((tr) => tr.cells[0].textContent === '2910');
  assert.ok(fila, filasTabla(cuerpo).map((tr) => tr.cells[0].textContent).join(','));
  const idx = Number(fila.getAttribute('data-idx'));
  const codigo = fila.cells[4].textContent;
  assert.equal(w.ventasDocs[idx].codigoGen, codigo);
  fila.cells[13].querySelector('select').dispatchEvent(new w.Event('mousedown', { bubbles: true }));
  fila.cells[13].querySelector('select').value = '03';
  fila.cells[13].querySelector('select').dispatchEvent(new w.Event('change', { bubbles: true }));
  assert.equal(w.ventasDocs[idx].tipoOp, '03');
  const confirmar = w.confirm;
  w.confirm = () => true;
  fila.querySelector('button[data-acc="eliminar"]').click();
  w.confirm = confirmar;
  assert.equal(w.ventasDocs.length, n - 1);
  assert.ok(!w.ventasDocs.some((v) => v.codigoGen === codigo));
  assert.equal(w.document.getElementById('ventasTit').textContent, 'Marzo 2025 — 2999 reg.');
  // A filter searches the whole list.
  w.document.getElementById('vFCod').value = 'cg-1';
  w.renderVentas();
  assert.equal(w.document.getElementById('ventasTit').textContent, 'Marzo 2025 — 1111 reg.');
  w.document.getElementById('vFCod').value = 'cg-2999';
  w.renderVentas();
  assert.deepEqual(filasTabla(cuerpo).map((tr) => tr.cells[4].textContent), ['CG-2999']);
  w.limpiarFiltrosVentas();
});

test('intake of many files gives the page turns while it enters them, in their order', async () => {
  w.vaciarVentas();
  const n = 400;
  const lista = [];
  for (let i = 0; i < n; i++) lista.push(['v' + i + '.json', dte('03', { totalGravada: 10, totalPagar: 11.3 }, { codigo: 'cafe-' + String(i).padStart(4, '0') })]);
  const entrada = archivos(lista);
  // A slow machine: the page's clock moves 5 ms at each look.
  const reloj = w.performance.now.bind(w.performance);
  let extra = 0;
  w.performance.now = () => { extra += 5; return reloj() + extra; };
  const vistos = [];
  let sigue = true;
  const mirar = () => { vistos.push(w.ventasDocs.length); if (sigue) w.setTimeout(mirar, 0); };
  try {
    const carga = w.cargarVentasJSON(entrada);
    w.setTimeout(mirar, 0);
    const cuenta = await carga;
    assert.equal(cuenta.ok, n);
  } finally {
    sigue = false;
    w.performance.now = reloj;
  }
  // The page ran its own timers while the files were being entered, not only before or after.
  assert.ok(vistos.some((k) => k > 0 && k < n), vistos.join(','));
  assert.deepEqual(Array.from(w.ventasDocs, (d) => d.codigoGen), lista.map((_, i) => 'CAFE' + String(i).padStart(4, '0')));
});

test('the intake draws the register in a task of its own, after the files and the period selectors', async () => {
  w.vaciarVentas();
  const orden = [];
  const porciones = importar(w, 'shell/porciones.js');
  porciones._ponerCeder((turno) => { orden.push('turno'); return turno(); });
  // The register is drawn when its title is written.
  const titulo = w.document.getElementById('ventasTit');
  const texto = Object.getOwnPropertyDescriptor(w.Node.prototype, 'textContent');
  Object.defineProperty(titulo, 'textContent', { configurable: true, get: texto.get,
    set(v) { orden.push('registro'); texto.set.call(this, v); } });
  try {
    const cuenta = await w.cargarVentasJSON(archivos([['a.json', dte('03', { totalGravada: 10, totalPagar: 11.3 }, { codigo: 'beef-0001' })]]));
    assert.equal(cuenta.ok, 1);
  } finally {
    porciones._ponerCeder(null);
    delete titulo.textContent;
  }
  const ultimo = orden.lastIndexOf('registro');
  assert.ok(ultimo > 0, orden.join(','));
  assert.equal(orden[ultimo - 1], 'turno', orden.join(','));
  assert.equal(w.ventasDocs.length, 1);
});

test('a list emptied during a turn of the intake takes the files that follow as new sales', async () => {
  w.vaciarVentas();
  const n = 200;
  const lista = [];
  // The second half repeats the codes of the first.
  for (let i = 0; i < n; i++) lista.push(['v' + i + '.json', dte('03', { totalGravada: 10, totalPagar: 11.3 }, { codigo: 'dada-' + String(i % (n / 2)).padStart(4, '0') })]);
  const reloj = w.performance.now.bind(w.performance);
  let extra = 0;
  w.performance.now = () => { extra += 5; return reloj() + extra; };
  let vaciada = false;
  const porciones = importar(w, 'shell/porciones.js');
  // Another action clears the list once the first half is in.
  porciones._ponerCeder((turno) => turno().then(() => { if (!vaciada && w.ventasDocs.length >= n / 2) { vaciada = true; w.vaciarVentas(); } }));
  let cuenta;
  try {
    cuenta = await w.cargarVentasJSON(archivos(lista));
  } finally {
    porciones._ponerCeder(null);
    w.performance.now = reloj;
  }
  assert.ok(vaciada);
  // Every file entered after the clearing is in the list, none merged into a record gone with it.
  assert.equal(cuenta.ok + cuenta.dup, n);
  assert.ok(w.ventasDocs.length > 0);
  assert.equal(w.ventasDocs.length, cuenta.ok - n / 2);
  assert.equal(new Set(Array.from(w.ventasDocs, (d) => d.codigoGen)).size, w.ventasDocs.length);
});

// Sales as an issuing system's API hands them out: the document inside an answer envelope.
test('intake: a sale inside an answer envelope is read, and a record without type, date or code is not loaded', async () => {
  w.vaciarVentas();
  const fc = dte('01', { totalGravada: 190.27, totalIva: 24.73, montoTotalOperacion: 215, totalPagar: 215 }, { codigo: 'f1f1f1f1-0000-4000-8000-000000000001' });
  const ccf = dte('03', { totalGravada: 90, tributos: [{ codigo: '20', descripcion: 'Impuesto al Valor Agregado 13%', valor: 11.7 }], montoTotalOperacion: 101.7, totalPagar: 101.7 },
    { codigo: 'c3c3c3c3-0000-4000-8000-000000000003' });
  const sinFecha = dte('03', { totalGravada: 10, totalPagar: 11.3 }, { codigo: 'd4d4d4d4-0000-4000-8000-000000000004' });
  delete sinFecha.identificacion.fecEmi;
  const sinNada = { identificacion: { version: 1 }, emisor: { nombre: 'MI EMPRESA' }, resumen: { totalPagar: 5 } };
  const cuenta = await w.cargarVentasJSON(archivos([
    ['fc.json', { success: true, data: fc }],
    ['ccf.json', { success: true, message: 'OK', data: { dteJson: ccf } }],
    ['sinfecha.json', { success: true, data: sinFecha }],
    ['vacio.json', sinNada],
  ]));
  assert.equal(cuenta.ok, 2);
  const [a, b] = w.ventasDocs;
  assert.equal(w.ventasDocs.length, 2);
  assert.deepEqual([a.tipoDte, a.fecha, a.codigoGen, a.nitRec, cent(a.totalVenta), cent(a.debitoFiscal), cent(a.totalGravadas)],
    ['01', '2025-03-05', 'F1F1F1F1000040008000000000000001', '06149999999999', '215.00', '24.73', '190.27']);
  assert.deepEqual([b.tipoDte, b.codigoGen, cent(b.totalVenta), cent(b.debitoFiscal), cent(b.totalGravadas)],
    ['03', 'C3C3C3C3000040008000000000000003', '101.70', '11.70', '90.00']);
  const msg = w.document.getElementById('ventasUploadMsg').textContent;
  assert.match(msg, /^2 cargados, 2 no cargados por datos faltantes\./);
  assert.match(msg, /No cargados: sinfecha\.json \(sin la fecha\), vacio\.json \(sin el tipo de documento, la fecha ni el código de generación\)/);
});

// A fuel CCF: FOVIAL and COTRANS are non-subject amounts of the sale, and the annex line's
// total is the sum of its parts, the document's own total.
test('fuel contributions of a sale are non-subject amounts, in the register and in AnexoCCF', () => {
  const doc = dte('03', {
    totalNoSuj: 0, totalExenta: 0, totalGravada: 12.93, subTotalVentas: 12.93, subTotal: 12.93,
    tributos: [
      { codigo: '20', descripcion: 'Impuesto al Valor Agregado 13%', valor: 1.68 },
      { codigo: 'D1', descripcion: 'FOVIAL ($0.20 Ctvs. por galón)', valor: 1.04 },
      { codigo: 'C8', descripcion: 'COTRANS ($0.10 Ctvs. por galón)', valor: 0.26 },
    ],
    montoTotalOperacion: 15.91, totalPagar: 15.91,
  }, { codigo: 'e5e5e5e5-0000-4000-8000-000000000005' });
  const r = w._parseVentaJSON(doc, 'gasolinera.json');
  assert.deepEqual([cent(r.totalNoSuj), cent(r.totalGravadas), cent(r.debitoFiscal), cent(r.totalVenta)], ['1.30', '12.93', '1.68', '15.91']);
  const campos = importar(w, 'books/anexo_ccf.js')._vCamposAnexoCcf(r, {}, { anio: '2025', mes: '03' });
  assert.deepEqual(Array.from(campos.slice(9, 16)), ['0.00', '1.30', '12.93', '1.68', '0.00', '0.00', '15.91']);
});

// The authority's income-type codes, services exports (9) among them, each offered once and in
// order by the profile and by the register's R selector.
test('income-type codes: the whole list of the authority, once, in order, in the profile and the register', () => {
  const CODIGOS = ['01', '02', '03', '04', '05', '06', '07', '08', '09', '10', '12', '13'];
  const perfil = w.document.getElementById('cfgVR');
  assert.deepEqual(Array.from(perfil.options, (o) => o.value), CODIGOS);
  assert.equal(perfil.value, '03');
  assert.match(perfil.options[8].textContent, /^09 — Exportaciones de servicios$/);
  const s = importar(w, 'books/ventas_registro.js')._vSelectQR('r', '09');
  assert.equal(s.value, '09');
  importar(w, 'books/ventas_registro.js')._vCompletarSelectQR(s);
  assert.deepEqual(Array.from(s.options, (o) => o.value), CODIGOS);
  assert.equal(s.value, '09');
});
