// What the page benchmarks share: the engine and a headless page on it, and the report of
// the timed steps.
'use strict';
const fs = require('node:fs');
const { iniciarMotor } = require('../tests/api/motor');
const { abrirNavegador } = require('../tests/e2e/navegador');

// Starts the engine, opens its page once the page function `lista` exists, runs
// `medir(pagina)` and stops the browser and the engine, whatever happens.
// `medir(pagina, otra)`: `otra()` opens one more page of its own on the same engine.
async function enPagina(lista, medir) {
  const motor = await iniciarMotor();
  const navegador = await abrirNavegador();
  try {
    const abrir = async () => {
      const pagina = await navegador.newPage({ viewport: { width: 1400, height: 900 } });
      // BENCH_PAGINA: a page assembled from another version of web/ (build/embed_assets), served
      // in place of the engine's own, so two versions of the page are measured on one engine.
      if (process.env.BENCH_PAGINA) {
        const html = fs.readFileSync(process.env.BENCH_PAGINA, 'utf8');
        await pagina.route(motor.url + '/', (r) => r.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: html }));
      }
      await pagina.goto(motor.url + '/');
      await observarTareasLargas(pagina);
      await pagina.waitForFunction((f) => typeof window[f] === 'function', lista);
      // The page's policy allows no eval: the benches' own functions go in through the driver.
      await pagina.evaluate(`window._relojPagina = ${RELOJ_PAGINA}; window._ventasPagina = ${VENTAS_PAGINA}; window._comprasPagina = ${COMPRAS_PAGINA};`);
      return pagina;
    };
    await medir(await abrir(), abrir);
  } finally {
    await navegador.close();
    await motor.parar();
  }
}

// Every task over 50 ms the page runs, kept in `window._tareasLargas` as [start, duration], so
// each step can report its longest one.
function observarTareasLargas(pagina) {
  return pagina.evaluate(() => {
    window._tareasLargas = [];
    try {
      new PerformanceObserver((l) => { for (const e of l.getEntries()) window._tareasLargas.push([e.startTime, e.duration]); })
        .observe({ type: 'longtask', buffered: true });
    } catch (e) { /* a browser without long-task entries reports none */ }
  });
}

// The month of sales the page benches read, as source text, in every page as `_ventasPagina`: `(n) => File[]`,
// n JSON DTEs of the eight sale types, dated in March 2025.
const VENTAS_PAGINA = `(n) => {
  const tipos = ['01', '01', '01', '03', '03', '05', '06', '11'];
  const paises = ['GT', 'US', 'HN', 'PA'];
  const archivos = [];
  for (let i = 0; i < n; i++) {
    const t = tipos[i % tipos.length];
    const hex = (i + 1).toString(16).toUpperCase().padStart(12, '0');
    const neto = 10 + (i % 997) * 1.37;
    const doc = {
      identificacion: { tipoDte: t, codigoGeneracion: 'ABCDEF01-2345-6789-ABCD-' + hex, numeroControl: 'DTE-' + t + '-M001P001-' + String(i).padStart(15, '0'),
        fecEmi: '2025-03-' + String(1 + (i % 28)).padStart(2, '0') },
      emisor: { nit: '06140101011011', nrc: '1001', nombre: 'MI EMPRESA, S.A.' },
      receptor: t === '01' ? { nombre: 'Consumidor Final' } : { nit: '0614-' + i, nrc: String(1000 + i), nombre: 'Cliente ' + i, codPais: paises[i % 4] },
      cuerpoDocumento: [{ numItem: 1, tipoItem: 1 }],
      resumen: t === '01' ? { totalPagar: Number((neto * 1.13).toFixed(2)) }
        : { totalGravada: Number(neto.toFixed(2)), tributos: [{ codigo: '20', valor: Number((neto * 0.13).toFixed(2)) }] },
    };
    archivos.push(new File([JSON.stringify(doc)], 'v' + i + '.json'));
  }
  return archivos;
}`;

// The month of purchases the page benches read, as source text, in every page as
// `_comprasPagina`: `(n) => File[]`, n JSON DTEs (CCF, credit and debit notes) of 400 suppliers,
// dated in March 2025.
const COMPRAS_PAGINA = `(n) => {
  const tipos = ['03', '03', '03', '03', '05', '06', '03', '03'];
  const archivos = [];
  for (let i = 0; i < n; i++) {
    const t = tipos[i % tipos.length];
    const hex = (i + 1).toString(16).toUpperCase().padStart(12, '0');
    const neto = Number((10 + (i % 997) * 1.37).toFixed(2));
    const doc = {
      identificacion: { tipoDte: t, codigoGeneracion: '0A1B2C3D-2345-4789-8BCD-' + hex, numeroControl: 'DTE-' + t + '-M001P001-' + String(i).padStart(15, '0'),
        fecEmi: '2025-03-' + String(1 + (i % 28)).padStart(2, '0') },
      emisor: { nit: '0614' + String(100000 + (i % 400)) + '1011', nrc: String(1000 + (i % 400)), nombre: 'PROVEEDOR ' + (i % 400) + ', S.A. DE C.V.' },
      receptor: { nit: '06149999999999', nrc: '9999', nombre: 'CONTRIBUYENTE RECEPTOR S.A.' },
      cuerpoDocumento: [{ numItem: 1, tipoItem: 1, ventaGravada: neto }],
      resumen: { totalGravada: neto, totalExenta: i % 5 === 0 ? 3.5 : 0, tributos: [{ codigo: '20', valor: Number((neto * 0.13).toFixed(2)) }],
        ivaPerci1: i % 9 === 0 ? Number((neto * 0.01).toFixed(2)) : 0, totalPagar: Number((neto * 1.13).toFixed(2)) },
      selloRecibido: '2025' + hex + 'ABCDEF0123456789ABCDEF',
    };
    archivos.push(new File([JSON.stringify(doc)], 'c' + i + '.json'));
  }
  return archivos;
}`;

// The page-side clock of the benchmarks, as source text, in every page as `_relojPagina`: `reloj(nombre, f)`
// stores the step's time in t[nombre]; `await reloj.cerrar()` at the end of the round adds
// each step's longest task (the browser reports them a moment after they end).
const RELOJ_PAGINA = `(t) => {
  const pasos = [];
  const reloj = async (nombre, f) => {
    // Each step starts a task of its own, so a long task belongs to one step.
    await new Promise((r) => setTimeout(r, 0));
    const a = performance.now();
    await f();
    const b = performance.now();
    t[nombre] = b - a;
    pasos.push([nombre, a, b]);
  };
  // The two yardsticks every page bench measures in its own page: the browser reading the
  // same files and nothing else, and n × 17 plain text cells drawn where the register goes.
  reloj.sueloLectura = (archivos) => reloj('referencia: solo leer los archivos', async () => {
    for (let i = 0; i < archivos.length; i += 512) await Promise.all(archivos.slice(i, i + 512).map((f) => f.text()));
  });
  reloj.sueloCeldas = (cuerpo, n) => reloj('referencia: n×17 celdas de texto + layout', () => {
    const f = document.createDocumentFragment();
    for (let i = 0; i < n; i++) {
      const tr = document.createElement('tr');
      for (let k = 0; k < 17; k++) { const td = document.createElement('td'); td.textContent = 'x' + k; tr.appendChild(td); }
      f.appendChild(tr);
    }
    cuerpo.textContent = '';
    cuerpo.appendChild(f);
    return document.body.offsetHeight;
  });
  reloj.cerrar = async () => {
    await new Promise((r) => setTimeout(r, 500));
    for (const [nombre, a, b] of pasos) {
      let larga = 0;
      for (const [i, d] of window._tareasLargas || []) if (i < b && i + d > a) larga = Math.max(larga, d);
      t['  tarea más larga: ' + nombre] = larga;
    }
  };
  return reloj;
}`;

// One line per timed step of the rounds: median, min and max in ms; the keys in `otras`
// are counts, not times.
function imprimirMedianas(rondas, otras) {
  for (const k of Object.keys(rondas[0]).filter((k) => !otras.includes(k))) {
    const v = rondas.map((x) => x[k]).sort((a, b) => a - b);
    console.log(`  ${k.padEnd(42)} ${v[Math.floor(v.length / 2)].toFixed(0).padStart(7)}  (min ${v[0].toFixed(0)}, max ${v[v.length - 1].toFixed(0)})`);
  }
}

module.exports = { enPagina, imprimirMedianas, observarTareasLargas, RELOJ_PAGINA, VENTAS_PAGINA };
