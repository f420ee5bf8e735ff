// Whose a purchase-side record is, worked out once per record and taxpayer: the same answer on
// every pass of the books and the settlement, and a new one as soon as the active profile's
// numbers or the record's own are other than those it was worked out from.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { comprasDe, importar, motorHacienda, ponerLista } = require('../books/compras_entorno');

const B = { nombre: 'CLIENTE B S.A.', nit: '0614-999999-999-9', nrc: '9999', cfg: {} };
const C = { nombre: 'CLIENTE C S.A.', nit: '06140303030303', nrc: '3333' };

function ccf(codigo, receptor, base) {
  return {
    numDTE: codigo, codigoGen: codigo, tipoDte: '03', fecha: '2025-03-10', proveedor: 'PROVEEDOR S.A.', nitProv: '06140101011011', nrcProv: '1001',
    receptor: receptor.nombre, comprasIntGravadas: base, creditoFiscal: base * 0.13, totalCompras: base * 1.13, tieneJSON: true,
    jsonData: { identificacion: { tipoDte: '03', codigoGeneracion: codigo }, receptor: { nit: receptor.nit, nrc: receptor.nrc, nombre: receptor.nombre } },
  };
}

test('el titular de una compra se decide una vez y otra vez cuando cambian los números del perfil o del documento', async () => {
  const { window: w } = await comprasDe({ ...B }, motorHacienda({}));
  const tit = importar(w, 'authority/titular_documento.js');
  const liq = importar(w, 'books/liquidacion.js');
  const estado = importar(w, 'shell/estado.js');
  const base = (docs) => liq._liqCalcular({ docs, ventas: [], mes: '03', anio: '2025', incluirAnt: false, recibeExport: false, adj: 0, rem: 0, exc: 0, ir: 0, tasa: 1.75 }).G;

  // The receiver number the tax authority reported counts how often the owner is worked out.
  let veces = 0;
  const numeroContado = (digitos) => ({ toString() { veces++; return digitos; } });
  const propia = ccf('B1', B, 100);
  const ajena = ccf('C1', C, 10);
  propia.docReceptorMH = numeroContado('06149999999999');
  const docs = ponerLista(w, 'docs', [propia, ajena]);
  assert.deepEqual([tit._compraAjenaPendiente(propia), tit._compraAjenaPendiente(ajena)], [false, true]);
  for (let i = 0; i < 5; i++) assert.equal(base(docs), 100);
  assert.equal(veces, 1, 'five settlements and the checks before them work the owner out once');

  // The profile's numbers edited: it is C's month now.
  const editar = (clave, cambios) => estado.ponerPerfil(clave, { ...estado._perfiles[clave], ...cambios });
  editar('p1', { nit: C.nit, nrc: C.nrc });
  assert.deepEqual([tit._compraAjenaPendiente(propia), tit._compraAjenaPendiente(ajena)], [true, false]);
  assert.equal(base(docs), 10);
  editar('p1', { nit: B.nit, nrc: B.nrc });
  assert.equal(base(docs), 100);

  // The record's receiver edited in place, in its JSON and in the number beside it.
  propia.jsonData.receptor.nit = C.nit;
  propia.jsonData.receptor.nrc = C.nrc;
  propia.docReceptorMH = C.nit;
  assert.equal(tit._compraAjenaPendiente(propia), true);
  assert.equal(base(docs), 0);
  // ... and its JSON replaced by one addressed to B again.
  propia.jsonData = ccf('B1', B, 100).jsonData;
  propia.docReceptorMH = '';
  assert.equal(tit._compraAjenaPendiente(propia), false);
  assert.equal(base(docs), 100);

  // A record replaced by a copy with another receiver is decided for itself.
  const copia = { ...ajena, jsonData: ccf('C1', B, 10).jsonData };
  const nuevas = ponerLista(w, 'docs', [propia, copia]);
  assert.deepEqual([tit._compraAjenaPendiente(ajena), tit._compraAjenaPendiente(copia)], [true, false]);
  assert.equal(base(nuevas), 110);
});

test('quién emitió un documento se decide otra vez cuando cambian su NIT o su NRC, o los del perfil', async () => {
  const { window: w } = await comprasDe({ ...B }, motorHacienda({}));
  const tit = importar(w, 'authority/titular_documento.js');
  const estado = importar(w, 'shell/estado.js');
  const d = ccf('X1', B, 50);
  assert.equal(tit.esEmitidoPorContribuyente(d), false);
  d.nitProv = '0614-999999-999-9';
  assert.equal(tit.esEmitidoPorContribuyente(d), true, 'the issuer NIT edited to the taxpayer\'s');
  d.nitProv = '06140101011011';
  d.nrcProv = '9999';
  assert.equal(tit.esEmitidoPorContribuyente(d), true, 'the issuer NRC is the taxpayer\'s');
  const editar = (clave, cambios) => estado.ponerPerfil(clave, { ...estado._perfiles[clave], ...cambios });
  editar('p1', { nrc: '7777' });
  assert.equal(tit.esEmitidoPorContribuyente(d), false, 'the profile\'s NRC edited');
  estado.ponerPerfil('p2', { nombre: 'OTRO', nit: '', nrc: '9999', cfg: {} });
  estado.ponerPerfilActivoKey('p2');
  assert.equal(tit.esEmitidoPorContribuyente(d), true, 'another profile made the active one');
  assert.equal(tit._claveContribuyente(), '/9999');

  // A sale's issuer, the same way.
  const vr = importar(w, 'books/verificacion_receptor.js');
  const venta = { tipoDte: '03', fecha: '2025-03-10', nitEmi: C.nit, nrcEmi: C.nrc };
  assert.equal(vr.ventaDeOtroEmisor(venta), true);
  venta.nrcEmi = '9999';
  assert.equal(vr.ventaDeOtroEmisor(venta), false, 'the sale\'s NRC edited to the taxpayer\'s');
  editar('p2', { nrc: '3333' });
  venta.nrcEmi = '1';
  assert.equal(vr.ventaDeOtroEmisor(venta), false, 'nothing to compare with a profile of an NRC alone');
  editar('p2', { nit: C.nit });
  assert.equal(vr.ventaDeOtroEmisor(venta), false, 'the profile given the sale\'s NIT');
  venta.nitEmi = B.nit;
  assert.equal(vr.ventaDeOtroEmisor(venta), true, 'the sale\'s NIT edited to another taxpayer\'s');
});
