// The registers kept on disk as they change, against a stand-in engine: nothing is read or
// written behind the lock; a change is saved under the taxpayer's NIT and the period, with the
// PDF bytes while they fit and without the download index, under the period chosen in the
// books' panels while some records are of it, whatever the others' dates; the same work moved
// to another period or emptied registers take the old copy away, a switch of taxpayer leaves
// it; a copy offered at start is never written over, is recovered whole, or is discarded only
// once the user confirms.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { pagina } = require('./archivo_entorno');
const { importar } = require('../pagina');
const { cambiarRegistro } = require('../books/compras_entorno');
const { hasta } = require('../../espera');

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

// The copies an engine that takes every write keeps: a copy sent in pieces becomes, at each
// write that changes the committed copy, the whole-month save that leaves the same copy, so
// that what is kept reads the same in either form. `guardada(cuerpo)`: that save, or null.
function copiasEnTramos() {
  const llave = (c) => [c.nit, c.perfil || '', c.anio, c.mes].join('|');
  const tramos = new Map();
  const indices = new Map();
  const copia = (c, i) => ({
    accion: 'guardar', nit: c.nit, ...('perfil' in c ? { perfil: c.perfil } : {}), anio: c.anio, mes: c.mes, contribuyente: c.contribuyente,
    trabajo: { version: 1, docs: i.tramos.flatMap((n) => tramos.get(llave(c) + '|' + i.serie + '|' + n).docs),
      ventas: i.tramos.flatMap((n) => tramos.get(llave(c) + '|' + i.serie + '|' + n).ventas),
      ...(i.saldos ? { saldos: i.saldos } : {}), ...(i.bandejaMH ? { bandejaMH: i.bandejaMH } : {}) },
  });
  return (c) => {
    if (c.accion === 'tramo') {
      tramos.set(llave(c) + '|' + c.serie + '|' + c.tramo, { docs: c.docs, ventas: c.ventas });
      const i = indices.get(llave(c));
      return i && i.serie === c.serie && i.tramos.includes(c.tramo) ? copia(c, i) : null;
    }
    if (c.accion === 'indice') {
      indices.set(llave(c), c);
      return copia(c, c);
    }
    return c;
  };
}

// The archive tests' page, each request about the copies noted as it is made with what it
// leaves (`copiasEnTramos`), so that a test may forget the requests it has looked at.
async function paginaTrabajo(rutas) {
  const pag = await pagina(rutas);
  const guardada = copiasEnTramos();
  const anotar = pag.pedidos.push;
  pag.pedidos.push = function (p) {
    if (p.ruta === '/api/trabajo' && p.cuerpo) p.copia = guardada(p.cuerpo);
    return anotar.call(this, p);
  };
  return pag;
}

// What the page asked of its copies, without the window's id and its periodic renewals, the
// pieces and indexes as the saves of the copies they left.
const trabajoPedidos = (pag) => pag.pedidos.filter((p) => p.ruta === '/api/trabajo' && p.copia && !['latido', 'lista'].includes(p.cuerpo.accion))
  .map((p) => { assert.match(p.cuerpo.ventana, /^v\w+$/); const c = { ...p.copia }; delete c.ventana; return c; });
// The copies requests left, one after another: a piece and then the index that counts its
// records by month leave the same copy twice.
const dejadas = (copias) => copias.filter((c, i) => i === 0 || JSON.stringify(c) !== JSON.stringify(copias[i - 1]));
// The month chosen in the purchases book's panel, as the user picks it: a change of its selectors.
const periodo = (w, mes, anio) => {
  for (const [id, v] of [['lMes', mes], ['lAnio', anio]]) {
    const el = w.document.getElementById(id);
    el.value = v;
    el.dispatchEvent(new w.Event('change'));
  }
};

test('cada cambio se guarda bajo el NIT y el período elegido; el mismo trabajo en otro período o los registros vacíos quitan la copia anterior', async () => {
  const pag = await paginaTrabajo({ '/api/trabajo': (c) => (c.accion === 'lista' ? { ok: true, trabajos: [] } : { ok: true }) });
  const w = pag.window;
  conPerfil(w);
  periodo(w, '07', '2025');
  w.agregarCompra({ codigoGen: 'C1', fecha: '2025-07-03', tipoDte: '03', tipoOp: '2', pdfData: PDF, _idxServidor: 4 });
  cambio(w);
  await espera(TRAS_CAMBIO);
  assert.deepEqual(trabajoPedidos(pag), [], 'se guardó detrás del candado');

  importar(w, 'shell/servicios.js')._redibujarAreas('dentro');
  cambio(w);
  await espera(TRAS_CAMBIO);
  w.agregarVenta({ codigoGen: 'V1', fecha: '2025-07-09', tipoDte: '01', esManual: true });
  w.agregarVenta({ codigoGen: 'V2', fecha: '2025-07-10', tipoDte: '01' });
  cambio(w);
  await espera(TRAS_CAMBIO);
  assert.deepEqual(pag.pedidos.find((x) => x.ruta === '/api/trabajo').cuerpo.accion, 'lista');
  let p = dejadas(trabajoPedidos(pag));
  assert.deepEqual(p, [
    { accion: 'guardar', nit: '06140101901013', anio: '2025', mes: '07', contribuyente: 'ACME',
      trabajo: { version: 1, docs: [{ codigoGen: 'C1', fecha: '2025-07-03', tipoDte: '03', tipoOp: '2', pdfData: PDF }], ventas: [] } },
    { accion: 'guardar', nit: '06140101901013', anio: '2025', mes: '07', contribuyente: 'ACME',
      trabajo: { version: 1, docs: [{ codigoGen: 'C1', fecha: '2025-07-03', tipoDte: '03', tipoOp: '2', pdfData: PDF }],
        ventas: [{ codigoGen: 'V1', fecha: '2025-07-09', tipoDte: '01', esManual: true }, { codigoGen: 'V2', fecha: '2025-07-10', tipoDte: '01' }] } },
  ]);
  // Unchanged registers are not sent again.
  const n = trabajoPedidos(pag).length;
  cambio(w);
  await espera(TRAS_CAMBIO);
  assert.equal(trabajoPedidos(pag).length, n);

  // Some records dated in another month stay under the period chosen.
  pag.pedidos.length = 0;
  w.ponerVentasDocs(w.ventasDocs.map((d) => ({ ...d, fecha: '2025-06-01' })));
  cambio(w);
  await espera(TRAS_CAMBIO);
  assert.deepEqual(dejadas(trabajoPedidos(pag)).map((c) => [c.accion, c.mes]), [['guardar', '07']]);

  // A month the user looks at that holds none of the records moves nothing.
  pag.pedidos.length = 0;
  periodo(w, '09', '2025');
  cambio(w);
  await espera(TRAS_CAMBIO);
  assert.deepEqual(trabajoPedidos(pag), []);

  // The user moves to August with the same work, one of its records now of August: saved
  // there, and July's copy goes.
  cambiarRegistro(w, 'docs', 0, { fecha: '2025-08-03' });
  periodo(w, '08', '2025');
  cambio(w);
  await espera(TRAS_CAMBIO);
  p = dejadas(trabajoPedidos(pag));
  assert.deepEqual(p.map((c) => [c.accion, c.mes]), [['guardar', '08'], ['descartar', '07']]);
  assert.deepEqual(p[1], { accion: 'descartar', nit: '06140101901013', anio: '2025', mes: '07' });

  // Emptied registers: their copy goes too, and nothing is saved in its place.
  pag.pedidos.length = 0;
  w.ponerDocs([]);
  w.vaciarVentas();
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
  const pag = await paginaTrabajo({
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
  w.agregarCompra({ codigoGen: 'NUEVA', fecha: '2025-07-20', tipoDte: '03' });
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

// A page whose engine lists no copy and keeps in `guardado` the last copy it was sent.
async function paginaQueGuarda() {
  const r = { guardado: null };
  const guardada = copiasEnTramos();
  r.pag = await paginaTrabajo({ '/api/trabajo': (c) => {
    const g = guardada(c);
    if (g && g.accion === 'guardar') r.guardado = g;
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
  w.agregarCompra({ codigoGen: 'GRANDE', fecha: '2025-07-03', pdfData: 'x'.repeat(tope - 10) });
  w.agregarCompra({ codigoGen: 'NO CABE', fecha: '2025-07-04', pdfData: 'y'.repeat(20) });
  w.agregarCompra({ codigoGen: 'CABE', fecha: '2025-07-05', pdfData: 'z'.repeat(10) });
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
  const pag = await paginaTrabajo({ '/api/trabajo': (c) => {
    if (c.accion === 'lista') return { ok: true, trabajos: ofertas };
    if (c.accion === 'leer') return { ok: true, ...ofertas[0], trabajo: JSON.parse(JSON.stringify(guardada)) };
    return { ok: true };
  } });
  const w = pag.window;
  w.ponerPerfiles({ perfil_a: { nombre: 'SIN NIT A', nit: '' }, perfil_b: { nombre: 'SIN NIT B', nit: '' } });
  w.ponerPerfilActivoKey('perfil_b');
  periodo(w, '08', '2025');
  importar(w, 'shell/servicios.js')._redibujarAreas('dentro');
  w.agregarCompra({ codigoGen: 'DE-B', fecha: '2025-08-03', tipoDte: '03' });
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
  const guardada = copiasEnTramos();
  const pag = await paginaTrabajo({ '/api/trabajo': (c) => {
    const g = guardada(c);
    if (g && g.accion === 'guardar') guardados.push(g);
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
  w.agregarCompra({ codigoGen: 'C1', fecha: '2025-07-03', tipoDte: '03' });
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
  w.agregarCompra({ codigoGen: 'C1', fecha: '2025-07-03', tipoDte: '03', estadoMH: 'PROCESADO' });
  cambio(w);
  await espera(TRAS_CAMBIO);
  assert.deepEqual(JSON.parse(JSON.stringify(g.guardado.trabajo.bandejaMH)), [completada, anulada]);

  // The next start: the inbox comes back from the engine's download without the answers.
  const oferta = { nit: '06140101901013', anio: '2025', mes: '07', contribuyente: 'ACME', compras: 1, ventas: 0, ocupado: false };
  const otra = await paginaTrabajo({ '/api/trabajo': (c) => {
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

// A sale of the month with `relleno` characters of description, as big as real DTEs are.
const venta = (i, relleno) => ({ codigoGen: 'V-' + String(i).padStart(6, '0'), fecha: '2025-07-09', tipoDte: '01', nombreRec: 'Cliente ' + i,
  totalPagar: 11.3, descripcion: 'x'.repeat(relleno) });
const MB = 1024 * 1024;
// The page's own requests about its copies, with the size of each body.
const escrituras = (pag, desde = 0) => pag.pedidos.slice(desde).filter((p) => p.ruta === '/api/trabajo' && ['guardar', 'tramo', 'indice'].includes(p.cuerpo.accion))
  .map((p) => ({ ...p.cuerpo, bytes: JSON.stringify(p.cuerpo).length }));

async function paginaDentro(g, ventas) {
  const w = g.pag.window;
  conPerfil(w);
  periodo(w, '07', '2025');
  importar(w, 'shell/servicios.js')._redibujarAreas('dentro');
  for (const v of ventas) w.agregarVenta(v);
  cambio(w);
  return w;
}

test('un cambio en un registro de un mes de 2.000 manda solo el tramo que lo tiene, no el mes', async () => {
  const g = await paginaQueGuarda();
  const w = await paginaDentro(g, Array.from({ length: 2000 }, (_, i) => venta(i, 1500)));
  await hasta(() => g.guardado && g.guardado.trabajo.ventas.length === 2000, 'el mes guardado', 20000, 50);
  await espera(300);
  const escribir = (ev) => w.document.dispatchEvent(new w.Event(ev));
  // What the user or the page does, and the sale whose piece goes then (none: nothing goes).
  // The sales are changed in place on purpose, past the state's functions and some without any
  // event, as careless code would: the copy must notice that too.
  const casos = [
    ['un campo cambiado en su lugar, y el aviso de un cambio',
      () => { w.ventasDocs[1234].nombreRec = 'CAMBIADO'; cambio(w); }, 1234], // cambio en el sitio a propósito
    ['un filtro tecleado, sin cambio en los registros', () => escribir('input'), null],
    ['una venta cambiada por una copia igual, y un clic',
      () => { w.ventasDocs[5] = { ...w.ventasDocs[5] }; escribir('click'); }, null], // cambio en el sitio a propósito
    ['una venta cambiada por otra con un campo distinto, sin aviso',
      () => { w.ventasDocs[1900] = { ...w.ventasDocs[1900], totalPagar: 1 }; }, 1900], // cambio en el sitio a propósito
    ['un PDF puesto en su lugar, y el aviso de un cambio',
      () => { w.ventasDocs[40].pdfData = PDF; cambio(w); }, 40], // cambio en el sitio a propósito
    ['una venta cambiada por otra sin uno de sus campos y con otro sin valor, sin aviso',
      () => { const otra = { ...w.ventasDocs[77], nota: undefined }; delete otra.nombreRec; w.ventasDocs[77] = otra; }, 77], // cambio en el sitio a propósito
  ];
  for (const [caso, hacer, cual] of casos) {
    const antes = g.pag.pedidos.length;
    hacer();
    if (cual !== null) await hasta(() => escrituras(g.pag, antes).length, caso, 9000, 50);
    await espera(cual === null ? 4500 + TRAS_CAMBIO : TRAS_CAMBIO);
    const e = escrituras(g.pag, antes);
    if (cual === null) {
      assert.deepEqual(e, [], caso);
      continue;
    }
    assert.deepEqual(e.map((c) => c.accion), ['tramo'], caso);
    assert.ok(e[0].bytes < 1.2 * MB && e[0].ventas.length < 2000, caso + ': ' + e[0].bytes + ' bytes, ' + e[0].ventas.length + ' ventas');
    const enviada = e[0].ventas.find((v) => v.codigoGen === w.ventasDocs[cual].codigoGen);
    assert.deepEqual(enviada, JSON.parse(JSON.stringify(w.ventasDocs[cual])), caso);
    assert.deepEqual(g.guardado.trabajo.ventas[cual], enviada, caso);
  }
  assert.equal(g.guardado.trabajo.ventas.length, 2000);
});

test('un guardado que el motor rechaza se dice una vez y no se manda otra vez sin cambios', async () => {
  const rechazo = (c) => (c.ventas || c.trabajo?.ventas || []).some((v) => v.nombreRec === 'RECHAZADO');
  const pag = await paginaTrabajo({ '/api/trabajo': (c) => {
    if (c.accion === 'lista') return { ok: true, trabajos: [] };
    return rechazo(c) ? { ok: false, mensaje: 'No cabe en el disco.' } : { ok: true, compras: 0, ventas: 0 };
  } });
  const ventas = Array.from({ length: 900 }, (_, i) => venta(i, 3000));
  ventas[3].nombreRec = 'RECHAZADO';
  const w = await paginaDentro({ pag }, ventas);
  await hasta(() => escrituras(pag).some((c) => c.accion !== 'tramo'), 'el primer guardado', 20000, 50);
  // Changes elsewhere, and periodic looks: the refused records are not sent again.
  for (const i of [899, 500, 898]) {
    cambiarRegistro(w, 'ventasDocs', i, { totalPagar: w.ventasDocs[i].totalPagar + 1 });
    cambio(w);
    await espera(TRAS_CAMBIO);
  }
  await espera(4500);
  const conRechazo = escrituras(pag).filter(rechazo);
  assert.equal(conRechazo.length, 1, escrituras(pag).map((c) => c.accion + ' ' + c.bytes).join(', '));
  const dichos = pag.avisos.filter(([m]) => /No se pudo guardar el trabajo sin archivar/.test(m));
  assert.deepEqual(dichos, [['⚠ No se pudo guardar el trabajo sin archivar: No cabe en el disco. Archive el período para conservarlo.', 'err']]);
  // Once its records change, the piece goes again.
  cambiarRegistro(w, 'ventasDocs', 3, { nombreRec: 'ACEPTADO' });
  cambio(w);
  await hasta(() => escrituras(pag).some((c) => (c.ventas || c.trabajo?.ventas || []).some((v) => v.nombreRec === 'ACEPTADO')), 'el tramo cambiado', 5000, 50);
});

test('un mes de 20.000 ventas de tamaño real, más de 64 MiB en total, se guarda entero en pedidos bajo el tope', { timeout: 120000 }, async () => {
  const g = await paginaQueGuarda();
  await paginaDentro(g, Array.from({ length: 20000 }, (_, i) => venta(i, 3400)));
  await hasta(() => g.guardado && g.guardado.trabajo.ventas.length === 20000, 'el mes guardado', 90000, 50);
  const e = escrituras(g.pag);
  const total = e.reduce((s, c) => s + c.bytes, 0);
  assert.ok(total > 64 * MB, 'el mes de prueba no pasa del tope: ' + total);
  assert.ok(e.every((c) => c.bytes < 64 * MB), 'un pedido de ' + Math.max(...e.map((c) => c.bytes)) + ' bytes');
  assert.deepEqual(g.guardado.trabajo.ventas.map((v) => v.codigoGen), Array.from({ length: 20000 }, (_, i) => venta(i, 0).codigoGen));
});
