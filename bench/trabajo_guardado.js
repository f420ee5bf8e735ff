// The sales intake of ventas_page.js with the unarchived work kept (the page unlocked, as every
// user has it) against the same intake with the page locked (nothing kept), alternated in one
// run on one engine, each in a page of its own. Per round: the intake's time, the floor of the
// browser only reading the same files, the posts to "/api/trabajo" and their bytes, and the
// page's longest task during the intake and in the 20 s after it; then the medians, the
// ratio kept / not kept of each pair of rounds, the copy the engine lists and the load average.
// It never fails on a figure.
//
// With "libro" first, the purchases book instead: n purchases (50,000 unless given) taken in
// through the Compras file loop, and the book generated BENCH_LIBRO_TRAS_MS (3,000 unless given)
// after the intake ends, while the copy of the unlocked page is being written; per round the
// book's time, its longest task and the posts that fell inside it.
//
//   VELARIX_BIN=build/velarix node bench/trabajo_guardado.js [ventas] [rondas]
//   VELARIX_BIN=build/velarix node bench/trabajo_guardado.js libro [compras] [rondas]
'use strict';
const os = require('node:os');
const { enPagina } = require('./pagina_comun');
const { entrar } = require('../tests/e2e/sesion');

const LIBRO = process.argv[2] === 'libro';
const ARGS = process.argv.slice(LIBRO ? 3 : 2);
const N = parseInt(ARGS[0] || '50000', 10);
const RONDAS = parseInt(ARGS[1] || '3', 10);
const DESPUES_MS = 20000;
const TRAS_MS = parseInt(process.env.BENCH_LIBRO_TRAS_MS || '3000', 10);

// The posts the page makes to "/api/trabajo", noted with their time, action and size by
// wrapping fetch (once a page).
function contarPedidos() {
  if (window._pedidosTrabajo) return;
  window._pedidosTrabajo = [];
  const original = window.fetch;
  window.fetch = (url, op) => {
    if (String(url).includes('/api/trabajo') && op && typeof op.body === 'string') {
      const accion = (/"accion":"(\w+)"/.exec(op.body.slice(0, 80)) || [])[1] || '?';
      window._pedidosTrabajo.push([performance.now(), accion, op.body.length]);
    }
    return original(url, op);
  };
}

// One intake of purchases in `pagina` and the book generated `tras` ms after it, timed there.
async function rondaLibro(pagina, n, tras) {
  await pagina.evaluate(contarPedidos);
  return pagina.evaluate(async ([n, despues, tras]) => {
    const espera = (ms) => new Promise((r) => setTimeout(r, ms));
    const archivos = window._comprasPagina(n);
    window.alert = () => {};
    ponerDocs([]);
    for (const [id, v] of [['lMes', '03'], ['lAnio', '2025']]) document.getElementById(id).value = v;
    sp('compras');
    // The emptied list of the previous round settles first.
    await espera(6000);
    const t = {};
    const reloj = window._relojPagina(t);
    const inicio = performance.now();
    await reloj('ingreso', () => handleFilesCompras({ files: archivos, value: '' }));
    await espera(tras);
    sp('libro');
    let desde = 0, fin = 0;
    await reloj('libro', async () => { desde = performance.now(); await genLibro(); document.body.offsetHeight; fin = performance.now(); });
    await espera(despues);
    const larga = (a, b) => Math.max(0, ...(window._tareasLargas || []).filter(([i, d]) => i < b && i + d > a).map(([, d]) => d));
    t.tareaLibro = larga(desde, fin);
    const escritos = window._pedidosTrabajo.filter(([i, accion]) => i >= inicio && accion === 'tramo');
    t.pedidos = escritos.length;
    t.enLibro = escritos.filter(([i]) => i >= desde && i <= fin).length;
    t.bytes = escritos.reduce((s, p) => s + p[2], 0);
    t.registros = docs.length;
    return t;
  }, [n, DESPUES_MS, tras]);
}

// One intake in `pagina`, timed there; the posts the page makes are counted by wrapping fetch.
async function ronda(pagina, n) {
  await pagina.evaluate(contarPedidos);
  return pagina.evaluate(async ([n, despues]) => {
    const espera = (ms) => new Promise((r) => setTimeout(r, ms));
    const archivos = window._ventasPagina(n);
    window.alert = () => {};
    ponerVentasDocs([]);
    for (const [id, v] of [['lMes', '03'], ['lAnio', '2025'], ['vMes', '03'], ['vAnio', '2025']]) document.getElementById(id).value = v;
    // The emptied lists of the previous round settle first.
    await espera(6000);
    const t = {};
    const reloj = window._relojPagina(t);
    await reloj.sueloLectura(archivos);
    const desde = performance.now();
    await reloj('ingreso', () => cargarVentasJSON({ files: archivos, value: '' }));
    const fin = performance.now();
    await espera(despues);
    const larga = (a, b) => Math.max(0, ...(window._tareasLargas || []).filter(([i, d]) => i < b && i + d > a).map(([, d]) => d));
    t.tareaDurante = larga(desde, fin);
    t.tareaDespues = larga(fin, fin + despues);
    const pedidos = window._pedidosTrabajo.filter(([i, accion]) => i >= desde && !['latido', 'lista'].includes(accion));
    t.pedidos = pedidos.length;
    t.bytes = pedidos.reduce((s, p) => s + p[2], 0);
    t.mayor = Math.max(0, ...pedidos.map((p) => p[2]));
    t.registros = ventasDocs.length;
    return t;
  }, [n, DESPUES_MS]);
}

const mediana = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
const MB = 1024 * 1024;
// One figure of the rounds: its median, then its least and greatest.
const linea = (nombre, v, f = (x) => x.toFixed(0)) => console.log(`  ${nombre.padEnd(46)} ${f(mediana(v)).padStart(9)}  (${f(Math.min(...v))}–${f(Math.max(...v))})`);

// The rounds, the locked page and the unlocked one alternated: `medir(pagina)` is a round,
// `decir(i, k, x)` its line. The rounds of each page, the load average at the start and after
// each round, and the copies the engine lists at the end.
async function alternar(cerrada, abierta, medir, decir) {
  const r = { cerrada: [], abierta: [] };
  const carga = [os.loadavg()[0]];
  for (let i = 0; i < RONDAS; i++) {
    const orden = i % 2 ? ['abierta', 'cerrada'] : ['cerrada', 'abierta'];
    for (const k of orden) {
      // A page behind another has its timers slowed down: the one measured is in front.
      const pagina = k === 'abierta' ? abierta : cerrada;
      await pagina.bringToFront();
      const x = await medir(pagina);
      r[k].push(x);
      decir(i, k, x);
    }
    carga.push(os.loadavg()[0]);
  }
  const lista = await abierta.evaluate(() => fetch('/api/trabajo', { method: 'POST', body: JSON.stringify({ accion: 'lista', ventana: 'bench' }) }).then((x) => x.json()));
  return { r, carga, copias: (lista && lista.trabajos) || [] };
}

function decirFinal(copias, carga) {
  console.log(`  copias en el motor: ${copias.map((c) => c.mes + '/' + c.anio + ' ' + c.compras + ' compras, ' + c.ventas + ' ventas').join('; ') || 'ninguna'}`);
  console.log(`  carga media (1 min) al empezar y tras cada ronda: ${carga.map((c) => c.toFixed(1)).join(', ')}`);
}

// The rounds of the purchases book and their figures.
async function medirLibro(cerrada, abierta) {
  const { r, carga, copias } = await alternar(cerrada, abierta, (pagina) => rondaLibro(pagina, N, TRAS_MS), (i, k, x) => {
    console.log(`  ronda ${i + 1}, ${k}: ingreso ${x.ingreso.toFixed(0)} ms, libro ${x.libro.toFixed(0)} ms (tarea más larga ${x.tareaLibro.toFixed(0)} ms), ` +
      `${x.pedidos} tramos (${x.enLibro} durante el libro), ${(x.bytes / MB).toFixed(1)} MB`);
  });
  console.log(`libro de compras ${TRAS_MS} ms tras un ingreso de ${N} compras, ${RONDAS} rondas alternadas, mediana (min–max)`);
  for (const k of ['cerrada', 'abierta']) {
    const x = r[k];
    console.log(` página ${k === 'abierta' ? 'abierta (se guarda)' : 'con candado (no se guarda)'}:`);
    linea('ingreso, ms', x.map((y) => y.ingreso));
    linea('libro generado + layout, ms', x.map((y) => y.libro));
    linea('tarea más larga del libro, ms', x.map((y) => y.tareaLibro));
    linea('tramos enviados', x.map((y) => y.pedidos));
    linea('tramos enviados durante el libro', x.map((y) => y.enLibro));
    linea('MB enviados', x.map((y) => y.bytes / MB), (z) => z.toFixed(1));
  }
  linea('libro guardando / sin guardar (por ronda)', r.abierta.map((y, i) => y.libro / r.cerrada[i].libro), (z) => z.toFixed(2));
  decirFinal(copias, carga);
}

enPagina(LIBRO ? 'handleFilesCompras' : 'cargarVentasJSON', async (cerrada, otra) => {
  const abierta = await otra();
  await entrar(abierta);
  if (LIBRO) {
    await medirLibro(cerrada, abierta);
    return;
  }
  const { r, carga, copias } = await alternar(cerrada, abierta, (pagina) => ronda(pagina, N), (i, k, x) => {
    console.log(`  ronda ${i + 1}, ${k}: ingreso ${x.ingreso.toFixed(0)} ms, ${x.pedidos} pedidos, ${(x.bytes / MB).toFixed(1)} MB`);
  });
  console.log(`trabajo sin archivar: ingreso de ${N} ventas, ${RONDAS} rondas alternadas, mediana (min–max)`);
  for (const k of ['cerrada', 'abierta']) {
    const x = r[k];
    console.log(` página ${k === 'abierta' ? 'abierta (se guarda)' : 'con candado (no se guarda)'}:`);
    linea('referencia: solo leer los archivos, ms', x.map((y) => y['referencia: solo leer los archivos']));
    linea('ingreso, ms', x.map((y) => y.ingreso));
    linea('ingreso / referencia', x.map((y) => y.ingreso / y['referencia: solo leer los archivos']), (z) => z.toFixed(2));
    linea('tarea más larga durante el ingreso, ms', x.map((y) => y.tareaDurante));
    linea(`tarea más larga en los ${DESPUES_MS / 1000} s siguientes, ms`, x.map((y) => y.tareaDespues));
    linea('pedidos de guardado', x.map((y) => y.pedidos));
    linea('MB enviados', x.map((y) => y.bytes / MB), (z) => z.toFixed(1));
    linea('pedido mayor, MB', x.map((y) => y.mayor / MB), (z) => z.toFixed(2));
  }
  linea('ingreso guardando / sin guardar (por ronda)', r.abierta.map((y, i) => y.ingreso / r.cerrada[i].ingreso), (z) => z.toFixed(2));
  decirFinal(copias, carga);
}).catch((e) => { console.error(e); process.exitCode = 1; });
