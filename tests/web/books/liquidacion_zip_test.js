// The settlement-period ZIP: which exporters it runs and where their files go, the PDF books
// (and their printable pages with LEEME.txt when the engine cannot print), the branch filter
// and selectors put back afterwards, and the empty period.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const JSZip = require('jszip');
const { importar, reemplazarEnPaneles } = require('../pagina');
const { cargarLiquidacion, ponerListas, periodo, capturar, leer } = require('./liquidacion_pagina');

const LEEME = 'No se pudieron generar los libros en PDF automáticamente.\r\n' +
  '\r\n' +
  'Motivo: el programa no pudo imprimir los libros a PDF en esta computadora\r\n' +
  '(la impresión no está disponible o no respondió a tiempo).\r\n' +
  '\r\n' +
  'SOLUCIÓN: en esta misma carpeta quedaron los libros en formato .html.\r\n' +
  'Abra cada archivo (doble clic), presione el botón "Guardar como PDF /\r\n' +
  'Imprimir" y elija "Guardar como PDF" como destino. El resultado es\r\n' +
  'idéntico al PDF que genera el programa.\r\n';

let pagina;
const filtrosVistos = [];
// The reason the taxpayer sales book's workbook fails with, when it is made to fail.
let fallaCcf = null;

// The three books stand in for their own panels here, handed to the ZIP through the registry it
// reaches its exporters by: each is given the period it is asked for, writes its workbook only
// when that period has rows, and gives its printable page; when called by the ZIP (with a
// period) an empty month says nothing.
function librosDePrueba(window) {
  const { document } = window;
  for (const id of ['libroPrintable', 'libVcsfPrintable', 'libVccfPrintable']) {
    if (!document.getElementById(id)) {
      const d = document.createElement('div');
      d.id = id;
      document.body.appendChild(d);
    }
    document.getElementById(id).innerHTML = '<p>vista anterior</p>';
  }
  const hayCompras = (p) => leer(window, 'docs').some((d) => String(d.fecha).startsWith(p.anio + '-' + p.mes) && d.tipoDte === '03');
  reemplazarEnPaneles(window, {
    dlLibroExcel: (p) => {
      filtrosVistos.push(leer(window, '_sucFiltroLibro'));
      if (hayCompras(p)) window.dlBRaw(new Uint8Array([80, 75, 1, 2]), 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', 'LibroCompras_' + p.anio + p.mes + '.xlsx');
    },
    dlLibroVentasCsfExcel: () => {},
    dlLibroVentasCcfExcel: () => { if (fallaCcf) throw new Error(fallaCcf); },
    dlA3CSV: (p) => { if (hayCompras(p)) window.dlB('A3;linea', 'text/csv', 'Anexo3_F07_' + p.anio + p.mes + '.csv'); },
    htmlLibroCompras: (p) => (hayCompras(p) ? '<div>LIBRO DE COMPRAS</div><table><tr><td>fila</td></tr></table>' : ''),
    htmlLibroVentasCsf: () => '',
    htmlLibroVentasCcf: () => { if (fallaCcf) throw new Error('falla del libro'); return ''; },
  });
}

// The files the page handed to the browser to save: {blob, nombre}, in order.
const guardados = [];

function guardarEnLista(window) {
  const blobs = new Map();
  window.URL.createObjectURL = (b) => { const url = 'blob:prueba/' + (blobs.size + 1); blobs.set(url, b); return url; };
  window.URL.revokeObjectURL = () => {};
  window.HTMLAnchorElement.prototype.click = function () { guardados.push({ blob: blobs.get(this.getAttribute('href')), nombre: this.download }); };
}

function bytesDe(window, blob) {
  return new Promise((listo) => {
    const f = new window.FileReader();
    f.onload = () => listo(Buffer.from(f.result));
    f.readAsArrayBuffer(blob);
  });
}

test.before(async () => {
  pagina = await cargarLiquidacion();
  librosDePrueba(pagina.window);
  guardarEnLista(pagina.window);
});
test.after(() => pagina.window.close());

function mes(document) {
  periodo(document, [['pMes', 'pAnio'], ['retMes', 'retAnio'], ['antMes', 'antAnio'], ['a5Mes', 'a5Anio'],
    ['lMes', 'lAnio'], ['a3Mes', 'a3Anio'], ['vcsfMes', 'vcsfAnio'], ['vccfMes', 'vccfAnio']], '01', '2024');
  document.getElementById('liqMes').value = '03';
  document.getElementById('liqAnio').value = '2025';
}

// Every document checked with the tax authority: the month leaves nothing outside its figures.
const COMPRAS = [
  { fecha: '2025-03-05', tipoDte: '03', proveedor: 'PROV', nitProv: '1', codigoGen: 'C1', comprasIntGravadas: 100, percepcion: 1 },
  { fecha: '2025-03-06', tipoDte: '07', proveedor: 'AGENTE', nitProv: '2', codigoGen: 'R1', totalIVAretenido: 3 },
  { fecha: '2025-03-07', tipoDte: '09', proveedor: 'BANCO', nitProv: '3', codigoGen: 'A1', anticipoAcc: 4, esAnticipo: true },
  { fecha: '2025-03-08', tipoDte: '14', proveedor: 'Juan', duiProv: '012345678', codigoGen: 'S1', numDTE: 'S1', totalCompras: 50, esSujetoExcluido: true },
].map((d) => ({ ...d, estadoMH: 'PROCESADO' }));

async function correr(window, fetch) {
  window.fetch = fetch;
  guardados.length = 0;
  await window.descargarLibrosYAnexos();
  if (!guardados.length) return null;
  const { blob, nombre } = guardados[guardados.length - 1];
  return { bytes: await bytesDe(window, blob), nombre };
}

test('el ZIP lleva libros y anexos del período en sus carpetas, y los libros en PDF', async () => {
  const { window, document } = pagina;
  ponerListas(window, COMPRAS, []);
  mes(document);
  const estado = importar(window, 'shell/estado.js');
  estado.ponerSucFiltroLibro('Sucursal Centro');
  filtrosVistos.length = 0;
  const pedidos = [];
  const bajado = await correr(window, async (url, op) => {
    pedidos.push([url, JSON.parse(op.body)]);
    return { ok: true, status: 200, json: async () => ({ ok: true, pdf: Buffer.from('%PDF-1.4 libro').toString('base64') }) };
  });
  assert.ok(bajado, pagina.avisos.join(' / '));
  assert.equal(bajado.nombre, 'Liquidacion_202503_libros_anexos.zip');
  const zip = await JSZip.loadAsync(bajado.bytes);
  assert.deepEqual(Object.keys(zip.files), ['Libros/', 'Anexos/', 'PDFs/', 'Libros/LibroCompras_202503.xlsx',
    'Anexos/Anexo3_F07_202503.csv', 'Anexos/SujetosExcluidos_Cas66_202503.csv', 'Anexos/Percepcion_Cas163_F07_202503.csv',
    'Anexos/Retencion_Cas162_F07_202503.csv', 'Anexos/Anticipo2_Cas161_202503.csv', 'PDFs/LIBRO_Compras.pdf']);
  // Only the purchases book has rows, so only it is printed.
  assert.deepEqual(pedidos.map(([u, b]) => [u, b.nombre]), [['/api/libro-pdf', 'LIBRO_Compras.pdf']]);
  assert.match(pedidos[0][1].html, /LIBRO DE COMPRAS/);
  assert.equal(await zip.file('PDFs/LIBRO_Compras.pdf').async('string'), '%PDF-1.4 libro');
  assert.ok(!zip.file('PDFs/LEEME.txt'));

  // While collecting, the books covered every branch; afterwards the filter, the selectors
  // and the book views are as they were, and nothing stays captured.
  assert.deepEqual(filtrosVistos, ['']);
  assert.equal(leer(window, '_sucFiltroLibro'), 'Sucursal Centro');
  assert.equal(document.getElementById('lMes').value, '01');
  assert.equal(document.getElementById('antAnio').value, '2024');
  assert.equal(document.getElementById('libVcsfPrintable').textContent, 'vista anterior');
  assert.equal(window._zipCap, null);
  assert.equal(document.getElementById('btnDescLibAnx').disabled, false);
  assert.match(document.getElementById('btnDescLibAnx').textContent, /Descargar libros y anexos/);
  estado.ponerSucFiltroLibro('');

  // Every annex in the ZIP equals the file its own panel downloads for the month.
  periodo(document, [['pMes', 'pAnio'], ['retMes', 'retAnio'], ['antMes', 'antAnio'], ['a5Mes', 'a5Anio']], '03', '2025');
  for (const [exp, nombre] of [['dlPercepCSV', 'Percepcion_Cas163_F07_202503.csv'], ['dlRetCSV', 'Retencion_Cas162_F07_202503.csv'],
    ['dlAntCSV', 'Anticipo2_Cas161_202503.csv'], ['dlA5CSV', 'SujetosExcluidos_Cas66_202503.csv']]) {
    assert.equal(await zip.file('Anexos/' + nombre).async('string'), capturar(window, exp)[0].content, nombre);
  }

});

test('sin navegador para imprimir: el libro va como .html con LEEME.txt y se avisa', async () => {
  const { window, document } = pagina;
  ponerListas(window, COMPRAS, []);
  mes(document);
  pagina.avisos.length = 0;
  const bajado = await correr(window, async () => ({ ok: true, status: 200, json: async () => ({ ok: false, error: 'no-browser' }) }));
  const zip = await JSZip.loadAsync(bajado.bytes);
  assert.ok(zip.file('PDFs/LIBRO_Compras.html'));
  assert.ok(!zip.file('PDFs/LIBRO_Compras.pdf'));
  const html = await zip.file('PDFs/LIBRO_Compras.html').async('string');
  assert.match(html, /Guardar como PDF \/ Imprimir/);
  assert.match(html, /<title>LIBRO_Compras<\/title>/);
  assert.equal(await zip.file('PDFs/LEEME.txt').async('string'), LEEME);
  assert.equal(importar(window, 'books/zip_periodo.js')._zipLeeme(), LEEME);
  assert.equal(pagina.avisos.length, 1);
  assert.match(pagina.avisos[0], /^El ZIP se descargó, pero los libros en PDF no se pudieron generar/);

  // A network failure counts the same.
  const otro = await correr(window, async () => { throw new Error('sin conexión'); });
  assert.ok((await JSZip.loadAsync(otro.bytes)).file('PDFs/LEEME.txt'));
});

test('un período sin nada no descarga ZIP ni imprime libros vacíos', async () => {
  const { window, document } = pagina;
  ponerListas(window, [], []);
  mes(document);
  pagina.avisos.length = 0;
  let pedidos = 0;
  const bajado = await correr(window, async () => { pedidos++; return { ok: true, json: async () => ({}) }; });
  assert.equal(bajado, null);
  assert.equal(pedidos, 0);
  assert.deepEqual(pagina.avisos, ['No hay libros, anexos ni PDFs para este período.']);

  document.getElementById('liqMes').value = '';
  pagina.avisos.length = 0;
  await correr(window, async () => ({}));
  assert.deepEqual(pagina.avisos, ['Seleccione mes y año en la liquidación.']);
});

test('un exportador o un libro impreso que falla: el ZIP lleva lo demás y el aviso nombra cada archivo que falta con su motivo', async () => {
  const { window, document } = pagina;
  const mostrador = importar(window, 'shell/avisos.js');
  const avisos = [];
  mostrador._ponerMostradorAvisos((m, tipo) => { avisos.push([String(m), tipo]); });
  fallaCcf = 'El libro de Excel no se pudo escribir: sin memoria';
  const devolverA5 = reemplazarEnPaneles(window, { dlA5CSV: () => { throw new Error('disco lleno'); } });
  try {
    ponerListas(window, COMPRAS, []);
    mes(document);
    const pdf = async () => ({ ok: true, status: 200, json: async () => ({ ok: true, pdf: Buffer.from('%PDF').toString('base64') }) });
    const bajado = await correr(window, pdf);
    const zip = await JSZip.loadAsync(bajado.bytes);
    assert.ok(zip.file('Libros/LibroCompras_202503.xlsx'));
    assert.ok(zip.file('Anexos/Anexo3_F07_202503.csv'));
    assert.ok(!zip.file('Anexos/SujetosExcluidos_Cas66_202503.csv'));
    assert.deepEqual(avisos, [['El ZIP se descargó sin todos sus archivos.\nNo se pudieron hacer 3 archivo(s):\n' +
      '· Libros/LibVentasCCF_202503.xlsx: El libro de Excel no se pudo escribir: sin memoria\n' +
      '· Anexos/SujetosExcluidos_Cas66_202503.csv: disco lleno\n' +
      '· PDFs/LIBRO_Ventas_Contribuyentes.pdf: falla del libro', 'aviso']]);

    // A month where nothing could be made is not "nothing for this period".
    ponerListas(window, [], []);
    avisos.length = 0;
    assert.equal(await correr(window, pdf), null);
    assert.equal(avisos.length, 1);
    assert.match(avisos[0][0], /^No se hizo el ZIP: ningún archivo de este período se pudo hacer\.\nNo se pudieron hacer 3 archivo\(s\):/);
    assert.equal(avisos[0][1], 'err');
  } finally {
    fallaCcf = null;
    devolverA5();
    mostrador._ponerMostradorAvisos((m) => { pagina.avisos.push(String(m)); });
  }
});
