// The registers kept on disk as they change, against a stand-in engine: nothing is read or
// written behind the lock; a change is saved under the taxpayer's NIT and the period, with the
// PDF bytes while they fit and without the download index, under the period chosen in the
// books' panels whatever the records' dates; the same work moved to another period or emptied
// registers take the old copy away, a switch of taxpayer leaves it; a copy offered at start is
// never written over, is recovered whole, or is discarded only once the user confirms.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { pagina } = require('./archivo_entorno');
const { importar } = require('../pagina');

const espera = (ms) => new Promise((r) => setTimeout(r, ms));
// The quiet time after a change, with room to spare.
const TRAS_CAMBIO = 1400;
const PDF = 'data:application/pdf;base64,JVBERi0xLjQK';
const ACME = { acme: { nombre: 'ACME', nit: '0614-010190-101-3' } };

function conPerfil(w) {
  w.ponerPerfiles(ACME);
  w.ponerPerfilActivoKey('acme');
}

const cambio = (w) => w.document.dispatchEvent(new w.Event('change'));
// What the page asked of its copies, without the window's id and its periodic renewals.
const trabajoPedidos = (pag) => pag.pedidos.filter((p) => p.ruta === '/api/trabajo' && !['latido', 'lista'].includes(p.cuerpo.accion))
  .map((p) => { const { ventana, ...c } = p.cuerpo; assert.match(ventana, /^v\w+$/); return c; });
const periodo = (w, mes, anio) => {
  w.document.getElementById('lMes').value = mes;
  w.document.getElementById('lAnio').value = anio;
};

test('cada cambio se guarda bajo el NIT y el período elegido; el mismo trabajo en otro período o los registros vacíos quitan la copia anterior', async () => {
  const pag = await pagina({ '/api/trabajo': (c) => (c.accion === 'lista' ? { ok: true, trabajos: [] } : { ok: true }) });
  const w = pag.window;
  conPerfil(w);
  periodo(w, '07', '2025');
  w.docs.push({ codigoGen: 'C1', fecha: '2025-07-03', tipoDte: '03', tipoOp: '2', pdfData: PDF, _idxServidor: 4 });
  cambio(w);
  await espera(TRAS_CAMBIO);
  assert.deepEqual(trabajoPedidos(pag), [], 'se guardó detrás del candado');

  importar(w, 'shell/servicios.js')._redibujarAreas('dentro');
  cambio(w);
  await espera(TRAS_CAMBIO);
  w.ventasDocs.push({ codigoGen: 'V1', fecha: '2025-07-09', tipoDte: '01', esManual: true });
  w.ventasDocs.push({ codigoGen: 'V2', fecha: '2025-07-10', tipoDte: '01' });
  cambio(w);
  await espera(TRAS_CAMBIO);
  assert.deepEqual(pag.pedidos.find((x) => x.ruta === '/api/trabajo').cuerpo.accion, 'lista');
  let p = trabajoPedidos(pag);
  assert.deepEqual(p, [
    { accion: 'guardar', nit: '06140101901013', anio: '2025', mes: '07', contribuyente: 'ACME',
      trabajo: { version: 1, docs: [{ codigoGen: 'C1', fecha: '2025-07-03', tipoDte: '03', tipoOp: '2', pdfData: PDF }], ventas: [] } },
    { accion: 'guardar', nit: '06140101901013', anio: '2025', mes: '07', contribuyente: 'ACME',
      trabajo: { version: 1, docs: [{ codigoGen: 'C1', fecha: '2025-07-03', tipoDte: '03', tipoOp: '2', pdfData: PDF }],
        ventas: [{ codigoGen: 'V1', fecha: '2025-07-09', tipoDte: '01', esManual: true }, { codigoGen: 'V2', fecha: '2025-07-10', tipoDte: '01' }] } },
  ]);
  // Unchanged registers are not sent again.
  cambio(w);
  await espera(TRAS_CAMBIO);
  assert.equal(trabajoPedidos(pag).length, 2);

  // Records dated in another month stay under the period chosen.
  pag.pedidos.length = 0;
  w.ventasDocs.forEach((d) => { d.fecha = '2025-06-01'; });
  cambio(w);
  await espera(TRAS_CAMBIO);
  assert.deepEqual(trabajoPedidos(pag).map((c) => [c.accion, c.mes]), [['guardar', '07']]);

  // The user moves to August with the same work: saved there, and July's copy goes.
  pag.pedidos.length = 0;
  periodo(w, '08', '2025');
  cambio(w);
  await espera(TRAS_CAMBIO);
  p = trabajoPedidos(pag);
  assert.deepEqual(p.map((c) => [c.accion, c.mes]), [['guardar', '08'], ['descartar', '07']]);
  assert.deepEqual(p[1], { accion: 'descartar', nit: '06140101901013', anio: '2025', mes: '07' });

  // Emptied registers: their copy goes too, and nothing is saved in its place.
  pag.pedidos.length = 0;
  w.docs.length = 0;
  w.ventasDocs.length = 0;
  cambio(w);
  await espera(TRAS_CAMBIO);
  assert.deepEqual(trabajoPedidos(pag), [{ accion: 'descartar', nit: '06140101901013', anio: '2025', mes: '08' }]);
});

test('la copia ofrecida al entrar no se sobrescribe, se recupera entera o se descarta solo si se confirma', async () => {
  const guardada = {
    docs: [{ codigoGen: 'C1', fecha: '2025-07-03', tipoDte: '03', tipoOp: '3', sucursal: 'Centro' }, { codigoGen: 'R1', fecha: '2025-07-04', tipoDte: '07', retencion: 2 }],
    ventas: [{ codigoGen: 'V1', fecha: '2025-07-09', tipoDte: '01', esManual: true, nombreRec: 'Cliente' }],
  };
  const ofertas = [
    { nit: '06140101901013', anio: '2025', mes: '07', contribuyente: 'ACME', guardado: '2025-07-31T15:04:00Z', compras: 2, ventas: 1 },
    { nit: '', anio: '2025', mes: '06', contribuyente: '', guardado: '2025-06-30T10:00:00Z', compras: 1, ventas: 0 },
  ];
  const pag = await pagina({
    '/api/trabajo': (c) => {
      if (c.accion === 'lista') return { ok: true, trabajos: ofertas };
      if (c.accion === 'leer') return { ok: true, ...ofertas[0], trabajo: JSON.parse(JSON.stringify(guardada)) };
      if (c.accion === 'descartar') ofertas.splice(ofertas.findIndex((o) => o.mes === c.mes), 1);
      return { ok: true };
    },
  });
  const w = pag.window;
  conPerfil(w);
  periodo(w, '07', '2025');
  importar(w, 'shell/servicios.js')._redibujarAreas('dentro');
  await espera(100);
  const botones = () => Array.from(w.document.querySelectorAll('#trabajoOfertas button')).map((b) => b.textContent);
  assert.deepEqual(botones(), ['Recuperar el trabajo sin archivar de ACME — Julio 2025', 'Descartar',
    'Recuperar el trabajo sin archivar de sin contribuyente — Junio 2025', 'Descartar']);
  assert.match(w.document.getElementById('trabajoOfertas').textContent, /ACME \(NIT 06140101901013\), Julio 2025: 2 compras y 1 venta, guardado el 31\/07\/2025/);

  // Work loaded for the offered period before choosing is not written over the copy.
  pag.pedidos.length = 0;
  w.docs.push({ codigoGen: 'NUEVA', fecha: '2025-07-20', tipoDte: '03' });
  cambio(w);
  await espera(TRAS_CAMBIO);
  assert.deepEqual(trabajoPedidos(pag), []);
  assert.ok(pag.avisos.some(([m]) => /que no ha recuperado: mientras no lo recupere o lo descarte/.test(m)));

  // A discard the user does not confirm asks and does nothing.
  const preguntas = [];
  w.confirm = (m) => { preguntas.push(m); return false; };
  w.document.querySelectorAll('#trabajoOfertas button')[3].click();
  await espera(50);
  assert.match(preguntas[0], /^¿Descartar el trabajo sin archivar de sin contribuyente, Junio 2025\?\n\nSe borran del disco 1 compra y 0 ventas/);
  assert.equal(trabajoPedidos(pag).length, 0);
  w.confirm = (m) => { preguntas.push(m); return true; };
  w.document.querySelectorAll('#trabajoOfertas button')[3].click();
  await espera(50);
  assert.deepEqual(trabajoPedidos(pag), [{ accion: 'descartar', nit: '', perfil: '', anio: '2025', mes: '06' }]);
  assert.equal(botones().length, 2);

  // Recovered: joined to what is loaded (asked first), every period selector on its month.
  pag.pedidos.length = 0;
  preguntas.length = 0;
  w.document.querySelector('#trabajoOfertas button[data-trab="recuperar"]').click();
  await espera(50);
  assert.match(preguntas[0], /^Tiene 1 documento\(s\) cargados ahora\. Se les agregan 2 compras y 1 venta/);
  assert.deepEqual(trabajoPedidos(pag)[0], { accion: 'leer', nit: '06140101901013', anio: '2025', mes: '07' });
  assert.deepEqual(JSON.parse(JSON.stringify(w.docs)), [{ codigoGen: 'NUEVA', fecha: '2025-07-20', tipoDte: '03' }, ...guardada.docs]);
  assert.deepEqual(JSON.parse(JSON.stringify(w.ventasDocs)), guardada.ventas);
  for (const id of ['lMes', 'a3Mes', 'vcsfMes', 'vMes']) assert.equal(w.document.getElementById(id).value, '07', id);
  for (const id of ['lAnio', 'vAnio']) assert.equal(w.document.getElementById(id).value, '2025', id);
  assert.deepEqual(botones(), []);
  // From now on the recovered copy is the page's own: the joined registers go over it.
  await espera(TRAS_CAMBIO);
  const g = trabajoPedidos(pag).filter((c) => c.accion === 'guardar');
  assert.equal(g.length, 1);
  assert.deepEqual([g[0].mes, g[0].trabajo.docs.length, g[0].trabajo.ventas.length], ['07', 3, 1]);
});

// A page whose engine lists no copy and keeps in `guardado` the last save it was sent.
async function paginaQueGuarda() {
  const r = { guardado: null };
  r.pag = await pagina({ '/api/trabajo': (c) => {
    if (c.accion === 'guardar') r.guardado = c;
    return c.accion === 'lista' ? { ok: true, trabajos: [] } : { ok: true };
  } });
  return r;
}

test('los PDF van con sus registros mientras caben; pasado el tope solo van los registros', async () => {
  const g = await paginaQueGuarda();
  const pag = g.pag;
  const w = pag.window;
  conPerfil(w);
  importar(w, 'shell/servicios.js')._redibujarAreas('dentro');
  const tope = importar(w, 'archive/trabajo_sin_archivar.js')._TRAB_PDF_MAX;
  w.docs.push({ codigoGen: 'GRANDE', fecha: '2025-07-03', pdfData: 'x'.repeat(tope - 10) });
  w.docs.push({ codigoGen: 'NO CABE', fecha: '2025-07-04', pdfData: 'y'.repeat(20) });
  w.docs.push({ codigoGen: 'CABE', fecha: '2025-07-05', pdfData: 'z'.repeat(10) });
  cambio(w);
  await espera(TRAS_CAMBIO + 1000);
  assert.ok(g.guardado, 'no se guardó');
  assert.deepEqual(g.guardado.trabajo.docs.map((d) => [d.codigoGen, d.pdfData ? d.pdfData.length : 0]),
    [['GRANDE', tope - 10], ['NO CABE', 0], ['CABE', 10]]);
  // The page's own records keep their PDF.
  assert.equal(w.docs[1].pdfData.length, 20);
});

test('sin NIT, la copia es del perfil que la guardó: se guarda bajo su id y se recupera solo en ese perfil', async () => {
  const guardada = { docs: [{ codigoGen: 'DE-A', fecha: '2025-07-03', tipoDte: '03' }], ventas: [] };
  const ofertas = [{ nit: '', perfil: 'perfil_a', anio: '2025', mes: '07', contribuyente: 'SIN NIT A', compras: 1, ventas: 0, ocupado: false }];
  const pag = await pagina({ '/api/trabajo': (c) => {
    if (c.accion === 'lista') return { ok: true, trabajos: ofertas };
    if (c.accion === 'leer') return { ok: true, ...ofertas[0], trabajo: JSON.parse(JSON.stringify(guardada)) };
    return { ok: true };
  } });
  const w = pag.window;
  w.ponerPerfiles({ perfil_a: { nombre: 'SIN NIT A', nit: '' }, perfil_b: { nombre: 'SIN NIT B', nit: '' } });
  w.ponerPerfilActivoKey('perfil_b');
  periodo(w, '08', '2025');
  importar(w, 'shell/servicios.js')._redibujarAreas('dentro');
  w.docs.push({ codigoGen: 'DE-B', fecha: '2025-08-03', tipoDte: '03' });
  cambio(w);
  await espera(TRAS_CAMBIO);
  const g = trabajoPedidos(pag).filter((c) => c.accion === 'guardar');
  assert.deepEqual(g.map((c) => [c.nit, c.perfil, c.mes]), [['', 'perfil_b', '08']]);

  // A's copy, recovered while B is active, goes to A (the switch is asked), never into B.
  const preguntas = [];
  w.confirm = (m) => { preguntas.push(m); return true; };
  pag.pedidos.length = 0;
  w.document.querySelector('#trabajoOfertas button[data-trab="recuperar"]').click();
  await espera(100);
  assert.deepEqual(trabajoPedidos(pag)[0], { accion: 'leer', nit: '', perfil: 'perfil_a', anio: '2025', mes: '07' });
  assert.equal(w.eval('_perfilActivoKey'), 'perfil_a');
  assert.deepEqual(JSON.parse(JSON.stringify(w.docs)), guardada.docs);
});

test('el remanente y el excedente tecleados del período van con su copia y vuelven con ella', async () => {
  const ofertas = [{ nit: '06140101901013', anio: '2025', mes: '06', contribuyente: 'ACME', compras: 1, ventas: 0, ocupado: false }];
  const guardados = [];
  const pag = await pagina({ '/api/trabajo': (c) => {
    if (c.accion === 'guardar') guardados.push(c);
    if (c.accion === 'lista') return { ok: true, trabajos: ofertas };
    if (c.accion === 'leer') {
      return { ok: true, ...ofertas[0], trabajo: { docs: [{ codigoGen: 'J', fecha: '2025-06-03' }], ventas: [], saldos: { remanente: '40.10', excedente: '' } } };
    }
    return { ok: true };
  } });
  const w = pag.window;
  conPerfil(w);
  periodo(w, '07', '2025');
  importar(w, 'shell/servicios.js')._redibujarAreas('dentro');
  const saldos = importar(w, 'books/saldos_liquidacion.js');
  saldos.ponerSaldos('2025', '07', { remanente: '4484.86' });
  saldos.ponerSaldos('2025', '08', { remanente: '1.00' });
  w.docs.push({ codigoGen: 'C1', fecha: '2025-07-03', tipoDte: '03' });
  cambio(w);
  await espera(TRAS_CAMBIO);
  assert.deepEqual(JSON.parse(JSON.stringify(guardados.map((g) => g.trabajo.saldos))), [{ remanente: '4484.86', excedente: '' }]);

  w.confirm = () => true;
  w.document.querySelector('#trabajoOfertas button[data-trab="recuperar"]').click();
  await espera(100);
  assert.deepEqual(JSON.parse(JSON.stringify(saldos.saldosDe('2025', '06'))), { remanente: '40.10', excedente: '' });
  assert.deepEqual(JSON.parse(JSON.stringify(saldos.saldosDe('2025', '07'))), { remanente: '4484.86', excedente: '' });
});

test('lo que dijo Hacienda de la bandeja va con la copia y vuelve a la bandeja recién leída del motor', async () => {
  const completada = { codigoGen: 'SOLO-PDF', fecha: '2025-07-02', tipoDte: '03', proveedor: 'DISTRIBUIDORA ÑANDÚ', origenMH: true, estadoMH: 'PROCESADO', tienePDF: true };
  const anulada = { codigoGen: 'ANULADA', fecha: '2025-07-04', tipoDte: '03', proveedor: 'P', estadoMH: 'INVALIDADO', anuladoMH: true };
  const g = await paginaQueGuarda();
  const pag = g.pag;
  const w = pag.window;
  conPerfil(w);
  periodo(w, '07', '2025');
  importar(w, 'shell/servicios.js')._redibujarAreas('dentro');
  const estado = importar(w, 'shell/estado.js');
  estado.ponerBandejaCorreo([{ ...completada, _idxServidor: 0 }, { ...anulada, _idxServidor: 1 }, { codigoGen: 'OTRO', fecha: '2025-07-05', _idxServidor: 2 }]);
  w.docs.push({ codigoGen: 'C1', fecha: '2025-07-03', tipoDte: '03', estadoMH: 'PROCESADO' });
  cambio(w);
  await espera(TRAS_CAMBIO);
  assert.deepEqual(JSON.parse(JSON.stringify(g.guardado.trabajo.bandejaMH)), [completada, anulada]);

  // The next start: the inbox comes back from the engine's download without the answers.
  const oferta = { nit: '06140101901013', anio: '2025', mes: '07', contribuyente: 'ACME', compras: 1, ventas: 0, ocupado: false };
  const otra = await pagina({ '/api/trabajo': (c) => {
    if (c.accion === 'lista') return { ok: true, trabajos: [oferta] };
    if (c.accion === 'leer') return { ok: true, ...oferta, trabajo: g.guardado.trabajo };
    return { ok: true };
  } });
  const w2 = otra.window;
  conPerfil(w2);
  importar(w2, 'shell/servicios.js')._redibujarAreas('dentro');
  await espera(100);
  importar(w2, 'shell/estado.js').ponerBandejaCorreo([{ codigoGen: 'SOLO-PDF', fecha: '2025-07-02', tipoDte: '03', tienePDF: true, _idxServidor: 5 },
    { codigoGen: 'ANULADA', fecha: '2025-07-04', tipoDte: '03', proveedor: 'P', _idxServidor: 6 }]);
  w2.document.querySelector('#trabajoOfertas button[data-trab="recuperar"]').click();
  await espera(100);
  const bandeja = JSON.parse(JSON.stringify(importar(w2, 'shell/estado.js').bandejaCorreo));
  assert.deepEqual(bandeja, [{ ...completada, _idxServidor: 5 }, { ...anulada, _idxServidor: 6 }]);
  assert.equal(w2.docs[0].estadoMH, 'PROCESADO');
  // The annulled document is not offered to the book.
  const fuera = importar(w2, 'books/fuera_de_cifras.js').fueraDeCifras('07', '2025');
  assert.ok(!JSON.stringify(fuera).includes('ANULADA'), JSON.stringify(fuera).slice(0, 300));
});
