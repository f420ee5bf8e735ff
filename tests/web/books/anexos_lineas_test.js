// The four annex files of the settlement side (perceptions 163, retentions 162, 2% advance
// 161, excluded subjects 66): their exact lines and names for small fixtures, the period
// window, and the cleaning of ";" and line breaks in text fields (these files have no quoting).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const XLSX = require('xlsx-js-style');
const { cargarLiquidacion, ponerListas, periodo, capturar, leer } = require('./liquidacion_pagina');

let pagina;
test.before(async () => { pagina = await cargarLiquidacion(); });
test.after(() => pagina.window.close());

const PARES = [['pMes', 'pAnio'], ['retMes', 'retAnio'], ['antMes', 'antAnio'], ['a5Mes', 'a5Anio']];

function archivo(exportador) {
  const c = capturar(pagina.window, exportador);
  assert.equal(c.length, 1, exportador + ' entrega un archivo');
  return c[0];
}

function hoja(entrada) {
  const wb = XLSX.read(new Uint8Array(entrada.content), { type: 'array' });
  return { nombre: wb.SheetNames[0], filas: XLSX.utils.sheet_to_json(wb.Sheets[wb.SheetNames[0]], { header: 1, raw: true }) };
}

test('percepciones: base = percepción / 1%, montos positivos, sello y código limpios', () => {
  const { window, document } = pagina;
  ponerListas(window, [
    { fecha: '2025-03-05', tipoDte: '03', proveedor: 'AGENTE SA', nitProv: '0614-010101-101-1', selloRecep: '2025AB C\nD;E',
      codigoGen: 'abcd-1234-EF', percepcion: 1.23 },
    { fecha: '2025-03-06', tipoDte: '05', proveedor: 'AGENTE SA', nitProv: '06140101011011', selloRecep: 'S2', codigoGen: 'C2', percepcion: 2, duiProv: '01;23' },
    { fecha: '2025-03-07', tipoDte: '03', proveedor: 'OTRO', nitProv: '1', selloRecep: 'S3', codigoGen: 'C3', percepcion: 0.01 },
    { fecha: '2025-03-08', tipoDte: '03', proveedor: 'ANULADO', nitProv: '1', percepcion: 9, estadoMH: 'INVALIDADO' },
    { fecha: '2025-03-09', tipoDte: '03', proveedor: '  ', nitProv: '1', percepcion: 9 },
    { fecha: '2025-03-10', tipoDte: '03', proveedor: 'SIN', nitProv: '1', percepcion: 0 },
    { fecha: '2025-02-10', tipoDte: '03', proveedor: 'FEB', nitProv: '2', selloRecep: 'S4', codigoGen: 'C4', percepcion: 3 },
  ]);
  periodo(document, PARES, '03', '2025');
  const f = archivo('dlPercepCSV');
  assert.equal(f.nombre, 'Percepcion_Cas163_F07_202503.csv');
  assert.equal(f.mime, 'text/csv');
  assert.equal(f.content, [
    '06140101011011;05/03/2025;03;2025ABCD E;abcd1234EF;123.00;1.23;;8',
    '06140101011011;06/03/2025;05;S2;C2;200.00;2.00;01 23;8',
    '1;07/03/2025;03;S3;C3;1.00;0.01;;8',
  ].join('\n'));
  // The stored record keeps its text.
  assert.equal(leer(window, 'docs')[0].selloRecep, '2025AB C\nD;E');

  // The file holds the declared month only: the portal takes no date of another month, and
  // the panel offers no earlier months.
  assert.equal(document.getElementById('pIncluirAnt'), null);
  assert.ok(!f.content.includes('10/02/2025'));

  window.genPercep();
  const filas = document.querySelectorAll('#tbPercepBody tr');
  assert.equal(filas.length, 3);
  assert.equal(filas[1].style.color, 'rgb(192, 57, 43)');
  const pie = Array.from(document.querySelectorAll('#tbPercepFoot tr')).map((tr) => tr.textContent);
  assert.equal(pie[1], '⚠ NC incluidas en positivo (tipo 05) — MH las resta al procesar-200.00-2.00');
  assert.equal(pie[2], '✓ NETO percepción (= columna Perc.1% del Libro)-0.76');
  assert.equal(document.getElementById('pTit').textContent, 'Marzo 2025 — 3 reg.');

  const libro = hoja(archivo('dlPercepExcel'));
  assert.equal(libro.nombre, 'Percepciones_Cas163');
  assert.deepEqual(libro.filas[1], ['06140101011011', '05/03/2025', '03', '2025ABC\nD;E'.replace(/\s/g, ''), 'abcd1234EF', '123.00', '1.23', '', 8]);
});

test('percepciones: un período sin percepciones no escribe archivo', () => {
  const { window, document } = pagina;
  ponerListas(window, [{ fecha: '2025-03-05', tipoDte: '03', proveedor: 'X', percepcion: 0 }]);
  periodo(document, PARES, '03', '2025');
  pagina.avisos.length = 0;
  assert.equal(capturar(window, 'dlPercepCSV').length, 0);
  assert.deepEqual(pagina.avisos, ['Sin percepciones']);
  // January does not reach back to the previous October; October has its own file.
  ponerListas(window, [{ fecha: '2024-10-31', tipoDte: '03', proveedor: 'X', percepcion: 1 }]);
  periodo(document, PARES, '01', '2025');
  assert.equal(capturar(window, 'dlPercepCSV').length, 0);
  periodo(document, PARES, '10', '2024');
  assert.equal(archivo('dlPercepCSV').content, ';31/10/2024;03;;;100.00;1.00;;8');
});

test('retenciones: base declarada, o derivada del IVA retenido', () => {
  const { window, document } = pagina;
  ponerListas(window, [
    { fecha: '2025-03-01', tipoDte: '07', proveedor: 'AGENTE', nitProv: '0614-1', selloRecep: 'SE LLO', codigoGen: 'A-B c', totalIVAretenido: 12.34 },
    { fecha: '2025-03-02', tipoDte: '07', proveedor: 'AGENTE', nitProv: '0614-1', codigoGen: 'R2', totalIVAretenido: 12.5, totalSujetoRetencion: 1250 },
    { fecha: '2025-03-03', tipoDte: '07', proveedor: 'AGENTE', nitProv: '0614-1', codigoGen: 'R3', totalIVAretenido: 0 },
    { fecha: '2025-03-04', tipoDte: '07', proveedor: 'AGENTE', nitProv: '0614-1', codigoGen: 'R4', retencion: 5, comprasIntGravadas: 0 },
    { fecha: '2025-03-05', tipoDte: '07', proveedor: 'AGENTE', nitProv: '0614-1', codigoGen: 'R5', retencion: 1, comprasIntGravadas: 90, duiProv: '0;1' },
    { fecha: '2025-03-06', tipoDte: '03', proveedor: 'COMPRA', nitProv: '9', retencion: 3 },
    { fecha: '', tipoDte: '07', proveedor: 'SIN FECHA', totalIVAretenido: 4 },
  ]);
  periodo(document, PARES, '03', '2025');
  const f = archivo('dlRetCSV');
  assert.equal(f.nombre, 'Retencion_Cas162_F07_202503.csv');
  assert.equal(f.content, [
    '06141;01/03/2025;07;SELLO;ABc;1234.00;12.34;;7',
    '06141;02/03/2025;07;;R2;1250.00;12.50;;7',
    '06141;04/03/2025;07;;R4;500.00;5.00;;7',
    '06141;05/03/2025;07;;R5;90.00;1.00;0 1;7',
  ].join('\n'));

  const libro = hoja(archivo('dlRetExcel'));
  assert.equal(libro.nombre, 'Retenciones162');
  assert.equal(libro.filas[1][1], 'MARZO 2025');
  assert.deepEqual(libro.filas[libro.filas.length - 1].slice(4), ['TOTALES', '3074.00', '30.84']);

  window.genRet();
  const botones = document.querySelectorAll('#tbRetBody button[data-pos]');
  assert.deepEqual(Array.from(botones).map((b) => b.dataset.pos), ['0', '0', '1', '1', '3', '3', '4', '4']);
});

test('anticipo 2%: sello tal cual, código sin guiones de 32, base declarada o anticipo / 2%', () => {
  const { window, document } = pagina;
  const cod = '0123ABCD-4567-89EF-0123-456789ABCDEF-XYZ';
  ponerListas(window, [
    { fecha: '2025-03-05', tipoDte: '09', nitProv: '0614-222', selloRecep: 'SELLO 1', codigoGen: cod, anticipoAcc: 20, montoSujetoAnticipo: 1000, esAnticipo: true },
    { fecha: '2025-03-06', tipoDte: '09', proveedor: '', nitProv: '0614', selloRecep: 'S\r\nE;L', codigoGen: 'K', anticipoAcc: 5, esAnticipo: true },
    { fecha: '2025-03-07', tipoDte: '03', proveedor: 'CCF', nitProv: '1', codigoGen: 'K3', anticipoAcc: 2 },
    { fecha: '2025-03-08', tipoDte: '03', proveedor: 'COMPRA', nitProv: '1', codigoGen: 'K4' },
  ]);
  periodo(document, PARES, '03', '2025');
  const f = archivo('dlAntCSV');
  assert.equal(f.nombre, 'Anticipo2_Cas161_202503.csv');
  assert.equal(f.content, [
    '0614222;05/03/2025;SELLO 1;0123ABCD456789EF0123456789ABCDEF;1000.00;20.00;;6',
    '0614;06/03/2025;S  E L;K;250.00;5.00;;6',
    '1;07/03/2025;;K3;100.00;2.00;;6',
  ].join('\n'));
  const libro = hoja(archivo('dlAntExcel'));
  assert.equal(libro.nombre, 'Anticipo2');
  assert.deepEqual(libro.filas[3].slice(4, 6), ['MONTO SUJETO', 'ANTICIPO 2%']);
  assert.deepEqual(libro.filas[libro.filas.length - 1].slice(3, 6), ['TOTALES', '1350.00', '27.00']);
});

test('sujetos excluidos: pantalla con NIT primero, archivo con DUI primero y los códigos de la pantalla', () => {
  const { window, document } = pagina;
  ponerListas(window, [
    { fecha: '2025-03-05', tipoDte: '14', esSujetoExcluido: true, proveedor: 'Juan; Pérez\nLópez', duiProv: '01234567-8',
      selloRecep: 'S 1', codigoGen: 'AB-CD', numDTE: 'AB-CD', totalCompras: 150, tipoOp: '2', clasif: '1', sector: '3', tipoCG: '7' },
    { fecha: '2025-03-15', tipoDte: '14', esSujetoExcluido: true, proveedor: 'Ana', nitProv: '0614-010190-101-1', duiProv: '98765432-1',
      codigoGen: 'EF', numDTE: 'EF', totalCompras: 80.5 },
    { fecha: '2025-03-20', tipoDte: '14', esSujetoExcluido: true, proveedor: 'Luis', nitProv: '06140101901011', codigoGen: 'GH', numDTE: 'GH', totalCompras: 10 },
    { fecha: '2025-03-21', tipoDte: '14', proveedor: 'Sin marca', totalCompras: 10 },
  ]);
  periodo(document, PARES, '03', '2025');
  const f = archivo('dlA5CSV');
  assert.equal(f.nombre, 'SujetosExcluidos_Cas66_202503.csv');
  assert.equal(f.content, [
    '2;012345678;Juan  Pérez López;05/03/2025;S1;ABCD;150.00;0.00;2;1;3;7;5',
    '2;987654321;Ana;15/03/2025;;EF;80.50;0.00;1;2;2;2;5',
    '1;06140101901011;Luis;20/03/2025;;GH;10.00;0.00;1;2;2;2;5',
  ].join('\n'));

  window.genA5();
  const filas = Array.from(document.querySelectorAll('#tbA5Body tr')).map((tr) =>
    Array.from(tr.children).slice(0, 13).map((td) => td.textContent));
  assert.deepEqual(filas[0].slice(0, 2), ['2', '012345678']);
  assert.deepEqual(filas[0].slice(8, 12), ['2', '1', '3', '7']);
  assert.deepEqual(filas[1].slice(0, 4), ['1', '06140101901011', 'Ana', '15/03/2025']);

  // The file writes what the screen shows for each record, the codes of the coding dialog too.
  const lineas = f.content.split('\n').map((l) => l.split(';').slice(8, 12));
  assert.deepEqual(lineas, Array.from(document.querySelectorAll('#tbA5Body tr'), (tr) =>
    Array.from(tr.children).slice(8, 12).map((td) => td.textContent)));

  const libro = hoja(archivo('dlA5Excel'));
  assert.equal(libro.nombre, 'Anexo5_F07');
  assert.equal(archivo('dlA5Excel').nombre, 'Anexo5_SE_F07_202503.xlsx');
  assert.equal(libro.filas[1][6], 150);
  assert.equal(libro.filas[1][12], 5);
  assert.equal(libro.filas[1][2], 'Juan; Pérez\nLópez');

  // Before February 2024 the four codes are "0", whatever the record holds.
  ponerListas(window, [{ fecha: '2024-01-10', tipoDte: '14', esSujetoExcluido: true, proveedor: 'Eva', duiProv: '01234567-8',
    codigoGen: 'JK', numDTE: 'JK', totalCompras: 20, tipoOp: '2', clasif: '1', sector: '3', tipoCG: '7' }]);
  periodo(document, PARES, '01', '2024');
  assert.equal(archivo('dlA5CSV').content, '2;012345678;Eva;10/01/2024;;JK;20.00;0.00;0;0;0;0;5');
});
