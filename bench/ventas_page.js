// 5,000 sales in the real page, in headless Chromium against the engine: the JSON intake, the
// register drawn, both sales books generated, both annexes and both workbooks written. Prints the
// time of each step (median of the rounds); it never fails on a figure.
//
//   VELARIX_BIN=build/velarix node bench/ventas_page.js [ventas] [rondas]
'use strict';
const { enPagina, imprimirMedianas } = require('./pagina_comun');

const N = parseInt(process.argv[2] || '5000', 10);
const RONDAS = parseInt(process.argv[3] || '5', 10);

// Builds the month's JSON texts inside the page and times every step there.
async function medir(pagina, n) {
  return pagina.evaluate(async (n) => {
    const archivos = window._ventasPagina(n);
    ponerVentasDocs([]);
    window.alert = () => {};
    for (const [id, v] of [['vMes', '03'], ['vAnio', '2025'], ['vcsfMes', '03'], ['vcsfAnio', '2025'], ['vccfMes', '03'], ['vccfAnio', '2025']]) {
      document.getElementById(id).value = v;
    }
    const t = {};
    const reloj = window._relojPagina(t);
    // The capture list of the exporters (a plain global in pages before its setter).
    const capturar = typeof ponerZipCap === 'function' ? ponerZipCap : (v) => { window._zipCap = v; };
    const capturando = (f) => async () => { capturar([]); try { await f(); } finally { capturar(null); } };
    // The print text as the print button makes it: in slices where the page has that.
    const textoImpreso = (id, titulo) => (typeof _libroPrintHTMLPorPartes === 'function' ? _libroPrintHTMLPorPartes : _libroPrintHTML)(id, titulo);
    // The browser's own reading of the same files, in the same groups, without anything else.
    await reloj.sueloLectura(archivos);
    await reloj('ingreso JSON (cargarVentasJSON)', () => cargarVentasJSON({ files: archivos, value: '' }));
    sp('ventas');
    await reloj('registro dibujado (renderVentas)', () => renderVentas());
    // A filter the user types, and its clearing: each a repaint over the whole list.
    await reloj('registro: filtro escrito (renderVentas)', () => { document.getElementById('vFCliente').value = 'cliente 1'; renderVentas(); return document.body.offsetHeight; });
    await reloj('registro: filtro quitado (limpiarFiltrosVentas)', () => { limpiarFiltrosVentas(); return document.body.offsetHeight; });
    sp('lib-ventas-csf');
    await reloj('libro CF (genLibroVentasCsf)', () => genLibroVentasCsf());
    t.elementosLibroCF = document.getElementsByTagName('*').length;
    await reloj('libro CF impreso (_libroPrintHTML)', () => textoImpreso('libVcsfPrintable', 'Libro Ventas Consumidor Final'));
    await reloj('AnexoCSF (dlAnexoCsfCSV)', capturando(dlAnexoCsfCSV));
    await reloj('libro CF xlsx (dlLibroVentasCsfExcel)', capturando(dlLibroVentasCsfExcel));
    sp('lib-ventas-ccf');
    await reloj('libro CCF (genLibroVentasCcf)', () => genLibroVentasCcf());
    t.elementosLibroCCF = document.getElementsByTagName('*').length;
    await reloj('libro CCF impreso (_libroPrintHTML)', () => textoImpreso('libVccfPrintable', 'Libro Ventas Contribuyentes'));
    await reloj('AnexoCCF (dlAnexoCcfCSV)', capturando(dlAnexoCcfCSV));
    await reloj('libro CCF xlsx (dlLibroVentasCcfExcel)', capturando(dlLibroVentasCcfExcel));
    // Layout is part of drawing: one forced reflow after the register is drawn again.
    sp('ventas');
    await reloj('registro dibujado + layout', () => { renderVentas(); return document.body.offsetHeight; });
    t.elementosRegistro = document.getElementsByTagName('*').length;
    // A yardstick of the machine's speed: the same number of plain text cells, drawn and laid out.
    sp('ventas');
    await reloj.sueloCeldas(document.getElementById('tbVentasBody'), n);
    await reloj.cerrar();
    t.registros = ventasDocs.length;
    return t;
  }, n);
}

enPagina('cargarVentasJSON', async (pagina) => {
  const rondas = [];
  for (let r = 0; r < RONDAS; r++) rondas.push(await medir(pagina, N));
  console.log(`ventas: ${rondas[0].registros} registros, ${RONDAS} rondas, mediana en ms`);
  imprimirMedianas(rondas, ['registros', 'elementosRegistro', 'elementosLibroCF', 'elementosLibroCCF']);
  console.log(`  elementos del documento con el registro dibujado: ${rondas.map((r) => r.elementosRegistro).join(' / ')}`);
  console.log(`  elementos del documento con el libro CF / CCF generado: ${rondas.map((r) => r.elementosLibroCF + ' / ' + r.elementosLibroCCF).join(', ')}`);
}).catch((e) => { console.error(e); process.exitCode = 1; });
