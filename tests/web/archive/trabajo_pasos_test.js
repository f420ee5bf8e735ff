// The unarchived copy takes no time from a step the user waits for: while a book is being
// generated no piece of the copy is made or posted, and once the book is done every piece and
// the index that names them go, the records whole. Against a stand-in engine whose answer to
// the archived months' question the test holds, so that the book stays under way.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { pagina } = require('./archivo_entorno');
const { importar } = require('../pagina');

const espera = (ms) => new Promise((r) => setTimeout(r, ms));
// The quiet time after a change, with room to spare.
const TRAS_CAMBIO = 1400;

// Waits until `cond()` holds, at most `ms`; the last value of `cond()`.
async function hasta(cond, ms) {
  const fin = Date.now() + ms;
  while (!cond() && Date.now() < fin) await espera(20);
  return cond();
}

const compra = (i) => ({ codigoGen: 'C' + i, fecha: '2025-07-0' + (1 + (i % 9)), tipoDte: '03', tipoOp: '2', nombreEmisor: 'PROVEEDOR ' + i,
  nitEmisor: '06140101901013', gravadas: '10.00', iva: '1.30', total: '11.30' });

test('mientras se genera un libro no se envía ningún tramo del trabajo sin archivar; al terminar se envían todos, con su índice', async () => {
  let soltar;
  const declarados = new Promise((r) => { soltar = () => r({ ok: true, meses: [] }); });
  const pag = await pagina({
    '/api/trabajo': (c) => (c.accion === 'lista' ? { ok: true, trabajos: [] } : { ok: true }),
    '/api/archivo': (c) => (c && c.accion === 'declarados' ? declarados : { ok: true }),
  });
  const w = pag.window;
  const estado = importar(w, 'shell/estado.js');
  const pasos = importar(w, 'shell/pasos.js');
  estado.ponerPerfiles({ acme: { nombre: 'ACME', nit: '0614-010190-101-3' } });
  estado.ponerPerfilActivoKey('acme');
  for (const [id, v] of [['lMes', '07'], ['lAnio', '2025']]) w.document.getElementById(id).value = v;
  estado.ponerDocs(Array.from({ length: 40 }, (_, i) => compra(i)));
  // The archived months' question is out: the book waits for its answer.
  importar(w, 'shell/archivo_declarados.js')._declaradosCargar();
  const libro = w.genLibro();
  assert.equal(pasos._hayPaso(), true, 'la generación del libro no es un paso');

  importar(w, 'shell/servicios.js')._redibujarAreas('dentro');
  w.document.dispatchEvent(new w.Event('change'));
  await espera(TRAS_CAMBIO * 2);
  const escritos = () => pag.pedidos.filter((p) => p.ruta === '/api/trabajo' && ['tramo', 'indice'].includes(p.cuerpo.accion));
  assert.deepEqual(escritos(), [], 'se envió el trabajo mientras se generaba el libro');

  soltar();
  assert.equal(await libro, true, 'el libro no se generó');
  assert.equal(pasos._hayPaso(), false);
  assert.ok(await hasta(() => escritos().some((p) => p.cuerpo.accion === 'indice'), 10000), 'el trabajo no se envió tras el libro');
  const tramos = escritos().filter((p) => p.cuerpo.accion === 'tramo');
  assert.deepEqual(tramos.flatMap((p) => p.cuerpo.docs.map((d) => d.codigoGen)).sort(), Array.from({ length: 40 }, (_, i) => 'C' + i).sort());
  const indice = escritos().find((p) => p.cuerpo.accion === 'indice').cuerpo;
  assert.deepEqual(indice.tramos, tramos.map((p) => p.cuerpo.tramo));
  assert.equal(indice.serie, tramos[0].cuerpo.serie);
});

test('los pasos retienen el trabajo mientras alguno dura, y nada más, aunque fallen', async () => {
  const pag = await pagina({});
  const w = pag.window;
  const pasos = importar(w, 'shell/pasos.js');
  assert.equal(pasos._trasLosPasos(), null);
  let fin;
  const paso = pasos._enUnPaso(() => new Promise((r) => { fin = r; }));
  const otro = pasos._enUnPaso(async () => 7);
  let libre = false;
  pasos._trasLosPasos().then(() => { libre = true; });
  assert.equal(await otro, 7);
  await espera(50);
  assert.equal(libre, false, 'un paso terminado soltó lo que otro aún retiene');
  fin('hecho');
  assert.equal(await paso, 'hecho');
  assert.ok(await hasta(() => libre, 1000), 'el trabajo siguió retenido tras el paso');
  await assert.rejects(pasos._enUnPaso(async () => { throw new Error('falló'); }), /falló/);
  assert.equal(pasos._hayPaso(), false, 'un paso que falla sigue reteniendo');
});
