// Whose and which month the work is, as the shell's rule says and the unarchived copy follows:
// the month the user chose while the records hold some of it, else the month the records belong
// to leaving out the archived ones, never a selector an intake moved; an archived month's choice
// ends with its archiving. The copy goes under that period with its records counted by month; a
// copy whose records are of another month is offered and recovered under theirs, the archive is
// asked before the offer says the month is not archived, archiving a month settles its copy, and
// an archived month is never replaced by a screen that holds none of its records.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { pagina } = require('./archivo_entorno');
const { importar } = require('../pagina');

const espera = (ms) => new Promise((r) => setTimeout(r, ms));
const TRAS_CAMBIO = 1400;
const NIT = '06140101901013';
const ACME = { acme: { nombre: 'ACME', nit: '0614-010190-101-3' } };
const compra = (c, fecha) => ({ codigoGen: c, fecha, tipoDte: '03', proveedor: 'PROVEEDOR ' + c, comprasIntGravadas: 100, creditoFiscal: 13 });
// February 2025 archived for ACME, declaring F1 and F2.
const DECLARADOS = { ok: true, carpeta: 'ACME', meses: [{ anio: '2025', mes: '02', carpeta: '02 Febrero', claves: ['F1', 'F2'] }] };

const elegir = (w, mes, anio) => {
  for (const [id, v] of [['lMes', mes], ['lAnio', anio]]) {
    const el = w.document.getElementById(id);
    el.value = v;
    el.dispatchEvent(new w.Event('change'));
  }
};
const cambio = (w) => w.document.dispatchEvent(new w.Event('change'));

async function paginaACME(rutas) {
  const pag = await pagina(rutas);
  const w = pag.window;
  w.ponerPerfiles(ACME);
  w.ponerPerfilActivoKey('acme');
  await importar(w, 'shell/archivo_declarados.js')._declaradosCargar();
  return pag;
}

const copias = (pag, accion) => pag.pedidos.filter((p) => p.ruta === '/api/trabajo' && p.cuerpo && p.cuerpo.accion === accion).map((p) => p.cuerpo);

test('el período del trabajo: lo elegido mientras los registros lo tienen, si no el de los registros sin los meses archivados; nunca lo que movió un ingreso', async () => {
  const pag = await paginaACME({ '/api/archivo': (c) => (c.accion === 'declarados' ? DECLARADOS : { ok: true }) });
  const w = pag.window;
  const regla = importar(w, 'shell/periodo_trabajo.js');
  const servicios = importar(w, 'shell/servicios.js');
  const periodo = () => { const p = regla._periodoDelTrabajo(); return [p.nit, p.anio + '-' + p.mes]; };
  w.ponerDocs([compra('F1', '2025-02-05'), compra('F2', '2025-02-20'), compra('F3', '2025-02-21'), compra('M1', '2025-03-10')]);
  const casos = [
    ['sin elección: febrero archivado queda fuera', () => {}, '2025-03'],
    ['un ingreso que pone los selectores en febrero no elige', () => {
      importar(w, 'shell/estado.js').ponerBandejaCorreo(Array.from({ length: 6 }, (_, i) => compra('B' + i, '2025-02-1' + i)));
      importar(w, 'shell/periodo_auto.js')._autoSetPeriodo();
      assert.equal(w.document.getElementById('lMes').value, '02');
    }, '2025-03'],
    ['febrero elegido a mano', () => elegir(w, '02', '2025'), '2025-02'],
    ['un mes sin registros mirado después no mueve el trabajo', () => elegir(w, '06', '2025'), '2025-02'],
    ['febrero archivado: su elección termina', () => servicios._redibujarAreas('periodo-archivado', '02', '2025'), '2025-03'],
    ['marzo elegido, luego otro contribuyente: ninguna elección queda', () => {
      elegir(w, '03', '2025');
      w.ponerDocs([compra('A1', '2025-04-01'), compra('A2', '2025-05-01'), compra('A3', '2025-05-02')]);
      servicios._redibujarAreas('contribuyente');
    }, '2025-05'],
  ];
  for (const [caso, hacer, esperado] of casos) {
    hacer();
    assert.deepEqual(periodo(), [NIT, esperado], caso);
  }
});

test('con febrero archivado, marzo cargado sin abrir el libro y la bandeja de febrero recargada: la copia va bajo marzo, con sus registros por mes', async () => {
  const pag = await paginaACME({
    '/api/archivo': (c) => (c.accion === 'declarados' ? DECLARADOS : { ok: true }),
    '/api/trabajo': (c) => (c.accion === 'lista' ? { ok: true, trabajos: [] } : { ok: true }),
  });
  const w = pag.window;
  const servicios = importar(w, 'shell/servicios.js');
  servicios._redibujarAreas('dentro');
  // February worked and archived from the book, chosen by hand.
  w.ponerDocs([compra('F1', '2025-02-05'), compra('F2', '2025-02-20')]);
  elegir(w, '02', '2025');
  servicios._redibujarAreas('periodo-archivado', '02', '2025');
  await espera(TRAS_CAMBIO);
  // March's files loaded; the inbox, reloaded with February's mail, moves every selector there.
  w.ponerDocs(w.docs.concat([compra('M1', '2025-03-03'), compra('M2', '2025-03-09'), compra('M3', '2025-03-15')]));
  importar(w, 'shell/estado.js').ponerBandejaCorreo(Array.from({ length: 6 }, (_, i) => compra('B' + i, '2025-02-1' + i)));
  importar(w, 'shell/periodo_auto.js')._autoSetPeriodo();
  assert.equal(w.document.getElementById('lMes').value, '02');
  await espera(TRAS_CAMBIO);
  const tramos = copias(pag, 'tramo');
  const indices = copias(pag, 'indice');
  assert.ok(tramos.length && indices.length, JSON.stringify(pag.pedidos.map((p) => p.cuerpo && p.cuerpo.accion)));
  assert.deepEqual(tramos.concat(indices).map((c) => [c.nit, c.anio, c.mes]).filter((k, i, l) => l.findIndex((x) => x.join() === k.join()) === i),
    [[NIT, '2025', '03']]);
  assert.deepEqual(indices[indices.length - 1].meses, { '2025-02': 2, '2025-03': 3 });
});

test('la oferta nombra el mes de sus registros y dice del archivo lo que el archivo responde; recuperar pone ese mes', async () => {
  const ofertas = [
    // Kept under February, its records of March.
    { nit: NIT, perfil: '', anio: '2025', mes: '02', contribuyente: 'ACME', guardado: '2025-03-31T15:04:00Z', compras: 2, ventas: 1, ocupado: false,
      meses: { '2025-03': 3 } },
    // Another taxpayer's month that its archive holds.
    { nit: '06149999999999', perfil: '', anio: '2025', mes: '02', contribuyente: 'BETA', compras: 9, ventas: 2, ocupado: false, meses: { '2025-02': 11 } },
  ];
  const guardada = { docs: [compra('M1', '2025-03-03'), compra('M2', '2025-03-04')], ventas: [{ codigoGen: 'V1', fecha: '2025-03-09', tipoDte: '01' }] };
  const pag = await paginaACME({
    '/api/archivo': (c) => {
      if (c.accion === 'declarados') return { ok: true, carpeta: 'ACME', meses: [] };
      if (c.accion === 'existe') return { ok: true, existe: c.nit !== NIT, archivos: 7 };
      return { ok: true };
    },
    '/api/trabajo': (c) => {
      if (c.accion === 'lista') return { ok: true, trabajos: ofertas };
      if (c.accion === 'leer') return { ok: true, ...ofertas[0], trabajo: JSON.parse(JSON.stringify(guardada)) };
      if (c.accion === 'descartar') ofertas.splice(ofertas.findIndex((o) => o.mes === c.mes && o.nit === c.nit), 1);
      return { ok: true };
    },
  });
  const w = pag.window;
  w.confirm = () => true;
  importar(w, 'shell/servicios.js')._redibujarAreas('dentro');
  await espera(200);
  const caja = w.document.getElementById('trabajoOfertas');
  const botones = Array.from(caja.querySelectorAll('button[data-trab="recuperar"]'), (b) => b.textContent);
  assert.deepEqual(botones, ['Recuperar el trabajo sin archivar de ACME — Marzo 2025', 'Recuperar el trabajo sin archivar de BETA — Febrero 2025']);
  const textos = Array.from(caja.querySelectorAll('.alert span'), (s) => s.textContent);
  assert.match(textos[0], /^⚠ Quedó trabajo sin archivar de ACME \(NIT 06140101901013\), Marzo 2025: 2 compras y 1 venta, guardado el \d\d\/\d\d\/2025 a las \d\d:\d\d\. No está en el archivo\.$/);
  assert.equal(textos[1], '⚠ Quedó trabajo sin archivar de BETA (NIT 06149999999999), Febrero 2025: 9 compras y 2 ventas. ' +
    'Febrero 2025 ya está en el archivo: este trabajo es de después y no se archivó.');
  // The archive was asked of the month each offer names.
  assert.deepEqual(pag.pedidos.filter((p) => p.ruta === '/api/archivo' && p.cuerpo.accion === 'existe').map((p) => [p.cuerpo.nit, p.cuerpo.mes]),
    [[NIT, '03'], ['06149999999999', '02']]);

  pag.pedidos.length = 0;
  caja.querySelector('button[data-trab="recuperar"]').click();
  await espera(100);
  for (const id of ['lMes', 'a3Mes', 'vcsfMes', 'vccfMes', 'vMes']) assert.equal(w.document.getElementById(id).value, '03', id);
  assert.ok(pag.avisos.some(([m]) => m === '✓ Trabajo recuperado: 2 compras y 1 venta de Marzo 2025. Archívelo cuando termine el período.'), JSON.stringify(pag.avisos));
  // From the next save on the copy is March's, and the one kept under February goes.
  cambio(w);
  await espera(TRAS_CAMBIO);
  const hechos = pag.pedidos.filter((p) => p.ruta === '/api/trabajo' && ['indice', 'descartar'].includes(p.cuerpo.accion)).map((p) => [p.cuerpo.accion, p.cuerpo.mes]);
  assert.deepEqual(hechos, [['indice', '03'], ['descartar', '02']]);
});

test('una copia sin cuenta por mes cuyos registros son de otro mes se recupera bajo el mes de sus registros', async () => {
  const oferta = { nit: NIT, perfil: '', anio: '2025', mes: '07', contribuyente: 'ACME', compras: 2, ventas: 0, ocupado: false };
  const pag = await paginaACME({
    '/api/archivo': (c) => (c.accion === 'declarados' ? { ok: true, carpeta: 'ACME', meses: [] } : { ok: true, existe: false }),
    '/api/trabajo': (c) => {
      if (c.accion === 'lista') return { ok: true, trabajos: [oferta] };
      if (c.accion === 'leer') return { ok: true, ...oferta, trabajo: { docs: [compra('G1', '2025-08-02'), compra('G2', '2025-08-05')], ventas: [] } };
      return { ok: true };
    },
  });
  const w = pag.window;
  importar(w, 'shell/servicios.js')._redibujarAreas('dentro');
  await espera(200);
  w.document.querySelector('#trabajoOfertas button[data-trab="recuperar"]').click();
  await espera(100);
  assert.equal(w.document.getElementById('lMes').value, '08');
  assert.ok(pag.avisos.some(([m]) => /^✓ Trabajo recuperado: 2 compras y 0 ventas de Agosto 2025\./.test(m)), JSON.stringify(pag.avisos));
});

test('archivar un mes asienta su copia aunque el trabajo en pantalla sea de otro mes, y quita su oferta', async () => {
  const ofertas = [{ nit: NIT, perfil: '', anio: '2025', mes: '02', contribuyente: 'ACME', compras: 1, ventas: 0, ocupado: false, meses: { '2025-02': 1 } }];
  const pag = await paginaACME({
    '/api/archivo': (c) => (c.accion === 'declarados' ? { ok: true, carpeta: 'ACME', meses: [] } : { ok: true, existe: false }),
    '/api/trabajo': (c) => {
      if (c.accion === 'lista') return { ok: true, trabajos: ofertas };
      if (c.accion === 'descartar') ofertas.length = 0;
      return { ok: true };
    },
  });
  const w = pag.window;
  const servicios = importar(w, 'shell/servicios.js');
  servicios._redibujarAreas('dentro');
  await espera(200);
  assert.equal(w.document.querySelectorAll('#trabajoOfertas button[data-trab="recuperar"]').length, 1);
  // March is worked and shown; February is archived from the lists.
  w.ponerDocs([compra('F1', '2025-02-05'), compra('M1', '2025-03-03'), compra('M2', '2025-03-04')]);
  elegir(w, '03', '2025');
  await espera(TRAS_CAMBIO);
  pag.pedidos.length = 0;
  servicios._redibujarAreas('periodo-archivado', '02', '2025');
  await espera(300);
  assert.deepEqual(copias(pag, 'descartar').map((c) => [c.nit, c.anio, c.mes]), [[NIT, '2025', '02']]);
  assert.equal(w.document.querySelectorAll('#trabajoOfertas button[data-trab="recuperar"]').length, 0);
});

test('un mes archivado no se reemplaza por una pantalla que no tiene ninguno de sus documentos', async () => {
  const sesion = { contribuyente: 'ACME', nit: NIT, anio: '2025', mes: '02', docs: [compra('F1', '2025-02-05'), compra('F2', '2025-02-20')], ventas: [] };
  let guardar = null;
  const pag = await paginaACME({
    '/api/archivo': (c) => {
      if (c.accion === 'declarados') return { ok: true, carpeta: 'ACME', meses: [] };
      if (c.accion === 'existe') return { ok: true, existe: true, archivos: 13 };
      if (c.accion === 'sesion') return { ok: true, sesion };
      if (c.accion === 'guardar') guardar = c;
      return { ok: true, escritos: [], fallos: [], omitidos: 0 };
    },
    '/api/respaldo': () => ({ ok: true }),
  });
  const w = pag.window;
  const preguntas = [];
  w.confirm = (m) => { preguntas.push(m); return true; };
  w.ponerDocs([compra('M1', '2025-03-03'), compra('M2', '2025-03-09')]);
  await w.archivarPeriodo('02', '2025');
  assert.equal(guardar, null);
  assert.deepEqual(preguntas, []);
  assert.ok(pag.avisos.some(([m]) => m.startsWith('No se archivó: Febrero 2025 de ACME (NIT 0614-010190-101-3) ya está archivado con 2 documento(s), ' +
    'y lo que tiene en pantalla no tiene ninguno de ese mes.')), JSON.stringify(pag.avisos));
});

test('el final de un ingreso guarda la copia tras la pausa corta, aunque sus registros no tengan fecha y ningún selector se mueva', async () => {
  const pag = await paginaACME({
    '/api/archivo': (c) => (c.accion === 'declarados' ? { ok: true, carpeta: 'ACME', meses: [] } : { ok: true }),
    '/api/trabajo': (c) => (c.accion === 'lista' ? { ok: true, trabajos: [] } : { ok: true }),
  });
  const w = pag.window;
  importar(w, 'shell/servicios.js')._redibujarAreas('dentro');
  // PDF-only documents waiting for their data, added by an intake without any event of the page.
  w.ponerDocs([{ numDTE: 'SOLO-PDF-1', tienePDF: true }, { numDTE: 'SOLO-PDF-2', tienePDF: true }]);
  importar(w, 'shell/periodo_auto.js')._autoSetPeriodo();
  await espera(TRAS_CAMBIO);
  const indices = copias(pag, 'indice');
  assert.equal(indices.length, 1, JSON.stringify(pag.pedidos.map((p) => p.cuerpo && p.cuerpo.accion)));
  assert.deepEqual(copias(pag, 'tramo').flatMap((c) => c.docs.map((d) => d.numDTE)), ['SOLO-PDF-1', 'SOLO-PDF-2']);
});
