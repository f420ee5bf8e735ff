// An invalidation event annuls only a document of its own issuer, in the sales intake, the
// purchases intake and the codes the mail download sends.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { cargarCompras, ponerLista, ponerPerfil } = require('./compras_entorno');
const { importar } = require('../pagina');
const { dte, evento } = require('./compras_dte');

const COD = 'AAAAAAA1-1111-2222-3333-444444444444';
const PROVEEDOR = '06140101011011';
const OTRO = '06147777777777';
const PROPIO = '06149999999999';

// The three files a stranger can send: the authority's layout by another company, a one-key
// file named like an annulment, and a bare "codigoDteInvalidado".
function ajenos(codigo) {
  return [
    ['evento_otro.json', JSON.stringify({ ...evento(codigo), emisor: { nit: OTRO, nombre: 'OTRA S.A.' } })],
    ['anulacion.json', JSON.stringify({ codigoGeneracion: codigo })],
    ['datos.json', JSON.stringify({ codigoDteInvalidado: codigo })],
  ];
}

function archivos(w, lista) {
  return { files: lista.map(([nombre, contenido]) => new w.File([contenido], nombre)), value: 'x' };
}

test('the predicate: the event names an issuer whose NIT digits are the record\'s', async () => {
  const { window: w } = await cargarCompras();
  assert.equal(importar(w, 'books/ventas_invalidacion.js')._nitEmisorEvento(evento(COD)), PROVEEDOR);
  assert.equal(importar(w, 'books/ventas_invalidacion.js')._nitEmisorEvento({ documento: { emisor: { nit: '0614-010101-101-1' } } }), PROVEEDOR);
  assert.equal(importar(w, 'books/ventas_invalidacion.js')._nitEmisorEvento({ codigoGeneracion: COD }), '');
  assert.equal(importar(w, 'books/ventas_invalidacion.js')._eventoDelEmisor(PROVEEDOR, { nitProv: '0614-010101-101-1' }), true);
  assert.equal(importar(w, 'books/ventas_invalidacion.js')._eventoDelEmisor(PROVEEDOR, { nitEmi: PROVEEDOR }), true);
  assert.equal(importar(w, 'books/ventas_invalidacion.js')._eventoDelEmisor(OTRO, { nitProv: PROVEEDOR }), false);
  assert.equal(importar(w, 'books/ventas_invalidacion.js')._eventoDelEmisor('', { nitProv: '' }), false);
  assert.equal(importar(w, 'books/ventas_invalidacion.js')._eventoDelEmisor(PROVEEDOR, {}), false);
});

test('purchases intake: a stranger\'s event leaves the purchase and the sale; the supplier\'s annuls its purchase only', async () => {
  const { window: w } = await cargarCompras({ fetch: async () => ({ ok: true, status: 200, json: async () => ({ resultados: [] }) }) });
  ponerLista(w, 'docs', [{ numDTE: COD, codigoGen: COD, tipoDte: '03', fecha: '2025-03-01', proveedor: 'P', nitProv: PROVEEDOR }]);
  ponerLista(w, 'ventasDocs', [{ codigoGen: COD.replace(/-/g, ''), tipoDte: '03', fecha: '2025-03-02', nitEmi: PROPIO }]);
  await w.handleFilesCompras(archivos(w, ajenos(COD)));
  assert.equal(!!w.docs[0].anuladoMH, false);
  assert.equal(!!w.ventasDocs[0].anuladoMH, false);
  await w.handleFilesCompras(archivos(w, [['evento.json', JSON.stringify(evento(COD))]]));
  assert.equal(w.docs[0].estadoMH, 'Invalidado');
  assert.equal(!!w.ventasDocs[0].anuladoMH, false, 'the sale is the taxpayer\'s, not the supplier\'s');
});

test('sales intake: only the taxpayer\'s own event annuls its sale, now or when it arrives later', async () => {
  const { window: w } = await cargarCompras();
  ponerLista(w, 'ventasDocs', []);
  const venta = (codigo) => JSON.stringify(dte({ codigo, nit: PROPIO, gravada: 100, iva: 13 }));
  const TARDE = 'BBBBBBB2-1111-2222-3333-444444444444';
  await w.cargarVentasJSON(archivos(w, [['v.json', venta(COD)], ...ajenos(COD), ...ajenos(TARDE), ['t.json', venta(TARDE)]]));
  assert.deepEqual(Array.from(w.ventasDocs, (v) => !!v.anuladoMH), [false, false]);
  const propio = { ...evento(COD), emisor: { nit: '0614-999999-999-9' } };
  await w.cargarVentasJSON(archivos(w, [['e.json', JSON.stringify(propio)]]));
  assert.deepEqual(Array.from(w.ventasDocs, (v) => !!v.anuladoMH), [true, false]);
});

test('codes from the mail download: each annuls only its issuer\'s documents; a code without one, nothing', async () => {
  const { window: w } = await cargarCompras();
  ponerLista(w, 'docs', [{ numDTE: COD, codigoGen: COD, tipoDte: '03', fecha: '2025-03-01', proveedor: 'P', nitProv: PROVEEDOR }]);
  ponerLista(w, 'ventasDocs', []);
  assert.equal(importar(w, 'books/compras_invalidacion.js')._aplicarInvalidadosCorreo([COD, { codigo: COD, nit: OTRO }, { codigo: COD, nit: '' }]), 0);
  assert.equal(!!w.docs[0].anuladoMH, false);
  const tarde = w._parseVentaJSON(dte({ codigo: COD, nit: PROPIO }), 'tarde.json');
  importar(w, 'books/ventas_invalidacion.js')._vMarcarSiPendiente(tarde);
  assert.equal(!!tarde.anuladoMH, false);
  assert.equal(importar(w, 'books/compras_invalidacion.js')._aplicarInvalidadosCorreo([{ codigo: COD, nit: PROVEEDOR }]), 1);
  assert.equal(w.docs[0].estadoMH, 'Invalidado');
});

test('sales intake: a typed sale is the taxpayer\'s own; an event that annuls nothing says why', async () => {
  const { window: w } = await cargarCompras();
  ponerPerfil(w, 'propio', { nombre: 'PROPIA S.A.', nit: '0614-999999-999-9', nrc: '1' });
  const TIPEADA = 'CCCCCCC3-1111-2222-3333-444444444444';
  const FALTA = 'DDDDDDD4-1111-2222-3333-444444444444';
  ponerLista(w, 'ventasDocs', [
    w._parseVentaJSON(dte({ codigo: COD, nit: PROPIO, gravada: 100, iva: 13 }), 'v.json'),
    { fecha: '2025-03-02', tipoDte: '01', codigoGen: TIPEADA.toLowerCase(), totalGravadas: 10, debitoFiscal: 1.3, totalVenta: 11.3, origen: 'manual', esManual: true },
  ]);
  const propio = (codigo) => JSON.stringify({ ...evento(codigo), emisor: { nit: PROPIO, nombre: 'PROPIA S.A.' } });
  await w.cargarVentasJSON(archivos(w, [['e1.json', propio(COD)], ['e2.json', propio(TIPEADA)], ['e3.json', propio(FALTA)], ajenos(TIPEADA)[0]]));
  assert.deepEqual(Array.from(w.ventasDocs, (v) => !!v.anuladoMH), [true, true]);
  const msg = w.document.getElementById('ventasUploadMsg').textContent;
  assert.match(msg, /4 eventos de invalidación detectados \(no son ventas\): marcaron 2 documentos como ANULADOS\./);
  assert.match(msg, /Sin efecto: e3\.json — su documento no está en esta lista\./);
  assert.match(msg, /Sin efecto: evento_otro\.json — su documento es de otro emisor \(NIT 06149999999999, el evento es del NIT 06147777777777\)\./);
  assert.doesNotMatch(msg, /e1\.json|e2\.json/);
});
