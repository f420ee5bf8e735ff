// 5,000 purchase documents in the real page, in headless Chromium against the engine: the JSON
// intake through the Compras file loop, the register drawn, the purchases book generated, the
// Anexo 3 and the book's workbook written. Prints the time of each step (median of the rounds)
// and the page's JavaScript heap after each round; it never fails on a figure.
//
//   VELARIX_BIN=build/velarix node bench/compras_page.js [compras] [rondas]
'use strict';
const { enPagina, imprimirMedianas } = require('./pagina_comun');

const N = parseInt(process.argv[2] || '5000', 10);
const RONDAS = parseInt(process.argv[3] || '5', 10);
// BENCH_TOPE_S: the longest wait for a register drawn in parts to be complete; the drawing is
// stopped there and the rows drawn by then are reported (a page that draws every row of a
// month of 50,000 takes minutes).
const TOPE_MS = parseFloat(process.env.BENCH_TOPE_S || '120') * 1000;

// Builds the month's JSON files inside the page and times every step there.
async function medir(pagina, n) {
  return pagina.evaluate(async ([n, topeMs]) => {
    const archivos = window._comprasPagina(n);
    ponerDocs([]);
    window.alert = () => {};
    for (const [id, v] of [['lMes', '03'], ['lAnio', '2025']]) document.getElementById(id).value = v;
    const t = {};
    const reloj = window._relojPagina(t);
    // The capture list of the exporters (a plain global in pages before its setter).
    const capturar = typeof ponerZipCap === 'function' ? ponerZipCap : (v) => { window._zipCap = v; };
    const capturando = (f) => async () => { capturar([]); try { await f(); } finally { capturar(null); } };
    // The print text as the print button makes it: in slices where the page has that.
    const textoImpreso = (id, titulo) => (typeof _libroPrintHTMLPorPartes === 'function' ? _libroPrintHTMLPorPartes : _libroPrintHTML)(id, titulo);
    sp('compras');
    const cuerpo = document.getElementById('tbComprasBody');
    // Two yardsticks in the same page; the cells are drawn where the register's rows go, and the
    // intake repaints it.
    await reloj.sueloLectura(archivos);
    await reloj.sueloCeldas(cuerpo, n);
    // The floor's n × 17 cells are not the register's rows (it draws only those in view): they
    // are taken away in a step of their own, so that the intake's repaint does not count them.
    await reloj('referencia: quitar las celdas', () => { cuerpo.textContent = ''; return document.body.offsetHeight; });
    // A register drawn in parts is waited for up to the cap, then stopped.
    const completo = async () => {
      const tope = new Promise((r) => setTimeout(() => r('tope'), topeMs));
      if (await Promise.race([cuerpo._dibujado, tope]) === 'tope') {
        t.filasAlTope = cuerpo.rows.length;
        cuerpo._turnoDibujo = (cuerpo._turnoDibujo || 0) + 1;
      }
    };
    await reloj('ingreso JSON (handleFilesCompras)', () => handleFilesCompras({ files: archivos, value: '' }));
    await completo();
    await reloj('registro: primeras filas + layout (renderCompras)', () => { renderCompras(); return document.body.offsetHeight; });
    await reloj('registro: todas las filas dibujadas', async () => { await completo(); return document.body.offsetHeight; });
    t.elementosRegistro = document.getElementsByTagName('*').length;
    // A filter the user types, and its clearing: each a repaint over the whole list.
    await reloj('registro: filtro escrito (renderCompras)', () => { document.getElementById('cFiltProv').value = 'proveedor 1'; renderCompras(); return document.body.offsetHeight; });
    await reloj('registro: filtro quitado (limpiarFiltrosCompras)', () => { limpiarFiltrosCompras(); return document.body.offsetHeight; });
    sp('libro');
    // The generator works in slices (an older page's returns nothing): the step ends with the book.
    await reloj('libro generado + layout (genLibro)', async () => { await genLibro(); return document.body.offsetHeight; });
    t.elementosLibro = document.getElementsByTagName('*').length;
    await reloj('Anexo 3 (dlAnexo3ComprasCSV)', capturando(dlAnexo3ComprasCSV));
    await reloj('libro xlsx (dlLibroExcel)', capturando(dlLibroExcel));
    await reloj('documento de impresión (_libroPrintHTML)', () => textoImpreso('libroPrintable', 'Libro de Compras'));
    await reloj.cerrar();
    t.registros = docs.length;
    t.filasLibro = getLibroRows().length;
    return t;
  }, [n, TOPE_MS]);
}

enPagina('handleFilesCompras', async (pagina) => {
  const cdp = await pagina.context().newCDPSession(pagina);
  await cdp.send('Performance.enable');
  const montículo = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    const m = (await cdp.send('Performance.getMetrics')).metrics;
    const dato = (n) => m.find((x) => x.name === n).value;
    return { mb: dato('JSHeapUsedSize') / 1048576, nodos: dato('Nodes') };
  };
  const inicial = await montículo();
  const rondas = [];
  const memoria = [];
  for (let r = 0; r < RONDAS; r++) {
    rondas.push(await medir(pagina, N));
    memoria.push(await montículo());
  }
  // Each round's intake beside its reading floor: a long task can come in one round of many.
  const ingreso = 'ingreso JSON (handleFilesCompras)', lectura = 'referencia: solo leer los archivos';
  const larga = (k) => '  tarea más larga: ' + k;
  rondas.forEach((r, i) => {
    console.log(`  ronda ${i + 1}: ingreso ${r[ingreso].toFixed(0)} ms, tarea más larga ${r[larga(ingreso)].toFixed(0)} ms; ` +
      `lectura ${r[lectura].toFixed(0)} ms, tarea más larga ${r[larga(lectura)].toFixed(0)} ms`);
  });
  console.log(`compras: ${rondas[0].registros} registros (${rondas[0].filasLibro} filas del libro), ${RONDAS} rondas, mediana en ms`);
  imprimirMedianas(rondas, ['registros', 'filasLibro', 'filasAlTope', 'elementosRegistro', 'elementosLibro']);
  console.log(`  elementos del documento con el registro dibujado: ${rondas.map((r) => r.elementosRegistro).join(' / ')}`);
  console.log(`  elementos del documento con el libro generado: ${rondas.map((r) => r.elementosLibro).join(' / ')}`);
  const topes = rondas.filter((r) => r.filasAlTope !== undefined);
  if (topes.length) console.log(`  registro cortado a los ${TOPE_MS / 1000} s en ${topes.length} ronda(s), con ${topes.map((r) => r.filasAlTope).join(' / ')} filas dibujadas de ${N}`);
  console.log(`  montículo JS: ${inicial.mb.toFixed(1)} MB al abrir, ${memoria.map((m) => m.mb.toFixed(1)).join(' / ')} MB tras cada ronda (con los ${N} registros cargados)`);
  console.log(`  nodos DOM: ${inicial.nodos} al abrir, ${memoria.map((m) => m.nodos).join(' / ')} tras cada ronda`);
}).catch((e) => { console.error(e); process.exitCode = 1; });
