// The books and the settlement of one month, the steps whose sums go through the page's money
// rule, in versions of the page side by side in one run: the same N purchases and N sales are
// taken in through each page's intake, then the purchases book, both sales books and the F-07
// settlement are timed, with the browser reading the same files as the floor of each round, and
// each step's longest task.
// Each page is served to a headless Chromium from the same engine, the rounds interleaved
// between the pages; the median of the rounds is printed. It never fails on a figure.
//
//   VELARIX_BIN=build/velarix node bench/centavos_libros.js [documentos] [rondas] nombre=pagina.html ...
//
// Each page is an assembled page (build/generated/pagina.html, or one assembled from another
// version of web/), named on the command line.
'use strict';
const fs = require('node:fs');
const { iniciarMotor } = require('../tests/api/motor');
const { abrirNavegador } = require('../tests/e2e/navegador');
const { observarTareasLargas, RELOJ_PAGINA } = require('./pagina_comun');

const N = parseInt(process.argv[2] || '20000', 10);
const RONDAS = parseInt(process.argv[3] || '3', 10);
const PAGINAS = process.argv.slice(4).map((a) => a.split('='));

// Runs in the page: builds the month's files, takes them in and times each step.
async function medir(pagina, n) {
  return pagina.evaluate(async (n) => {
    const compras = [];
    const ventas = [];
    const tiposC = ['03', '03', '03', '05', '06', '03'];
    const tiposV = ['01', '01', '01', '03', '03', '05', '06', '11'];
    for (let i = 0; i < n; i++) {
      const hex = (i + 1).toString(16).toUpperCase().padStart(12, '0');
      const fecEmi = '2025-03-' + String(1 + (i % 28)).padStart(2, '0');
      // Amounts of one to three decimals, some ending in a half cent.
      const neto = Math.round((10 + (i % 997) * 1.37 + (i % 3) * 0.005) * 1000) / 1000;
      let t = tiposC[i % tiposC.length];
      compras.push(new File([JSON.stringify({
        identificacion: { tipoDte: t, codigoGeneracion: `0A1B2C3D-2345-4789-8BCD-${hex}`, numeroControl: `DTE-${t}-M001P001-${String(i).padStart(15, '0')}`, fecEmi },
        emisor: { nit: '0614' + String(100000 + (i % 400)) + '1011', nrc: String(1000 + (i % 400)), nombre: 'PROVEEDOR ' + (i % 400) + ', S.A. DE C.V.' },
        receptor: { nit: '06149999999999', nrc: '9999', nombre: 'CONTRIBUYENTE RECEPTOR S.A.' },
        cuerpoDocumento: [{ numItem: 1, tipoItem: 1, ventaGravada: neto }],
        resumen: { totalGravada: neto, totalExenta: i % 5 === 0 ? 3.5 : 0, tributos: [{ codigo: '20', valor: Math.round(neto * 13) / 100 }],
          ivaPerci1: i % 9 === 0 ? Math.round(neto) / 100 : 0, totalPagar: Math.round(neto * 113) / 100 },
        selloRecibido: '2025' + hex + 'ABCDEF0123456789ABCDEF',
      })], 'c' + i + '.json'));
      t = tiposV[i % tiposV.length];
      ventas.push(new File([JSON.stringify({
        identificacion: { tipoDte: t, codigoGeneracion: `ABCDEF01-2345-6789-ABCD-${hex}`, numeroControl: `DTE-${t}-M001P001-${String(i).padStart(15, '0')}`, fecEmi },
        emisor: { nit: '06149999999999', nrc: '9999', nombre: 'CONTRIBUYENTE RECEPTOR S.A.' },
        receptor: t === '01' ? { nombre: 'Consumidor Final' } : { nit: '0614-' + i, nrc: String(1000 + i), nombre: 'Cliente ' + i, codPais: 'GT' },
        cuerpoDocumento: [{ numItem: 1, tipoItem: 1 }],
        resumen: t === '01' ? { totalPagar: Math.round(neto * 113) / 100 } : { totalGravada: neto, tributos: [{ codigo: '20', valor: Math.round(neto * 13) / 100 }] },
      })], 'v' + i + '.json'));
    }
    ponerDocs([]);
    ponerVentasDocs([]);
    window.alert = () => {};
    window.confirm = () => true;
    const selectores = [['lMes', '03'], ['lAnio', '2025'], ['vMes', '03'], ['vAnio', '2025'], ['vcsfMes', '03'], ['vcsfAnio', '2025'],
      ['vccfMes', '03'], ['vccfAnio', '2025'], ['liqMes', '03'], ['liqAnio', '2025']];
    const t = {};
    const reloj = window.__relojBanco(t);
    await reloj.sueloLectura(compras.concat(ventas));
    sp('compras');
    await reloj('ingreso de compras', () => handleFilesCompras({ files: compras, value: '' }));
    sp('ventas');
    await reloj('ingreso de ventas', () => cargarVentasJSON({ files: ventas, value: '' }));
    for (const [id, v] of selectores) { const el = document.getElementById(id); if (el) el.value = v; }
    sp('libro');
    await reloj('libro de compras (genLibro)', async () => { await genLibro(); return document.body.offsetHeight; });
    sp('lib-ventas-csf');
    await reloj('libro CF (genLibroVentasCsf)', async () => { await genLibroVentasCsf(); return document.body.offsetHeight; });
    sp('lib-ventas-ccf');
    await reloj('libro CCF (genLibroVentasCcf)', async () => { await genLibroVentasCcf(); return document.body.offsetHeight; });
    await reloj('liquidación (calcularLiquidacion)', () => { calcularLiquidacion(); return document.body.offsetHeight; });
    // The settlement's figures alone, the sums of every record and nothing drawn, ten times.
    await reloj('cifras de la liquidación ×10 (_liqCalcular)', () => {
      for (let k = 0; k < 10; k++) {
        _liqCalcular({ docs, ventas: ventasDocs, mes: '03', anio: '2025', incluirAnt: false, recibeExport: false, adj: 0, rem: 0, exc: 0, ir: 0, tasa: 1.75 });
      }
    });
    await reloj.cerrar();
    t.compras = docs.length;
    t.ventas = ventasDocs.length;
    t.filasLibro = getLibroRows().length;
    t.liquidacion = document.getElementById('liqResultado').textContent.replace(/\s+/g, ' ').slice(0, 2000);
    return t;
  }, n);
}

async function principal() {
  if (!PAGINAS.length) throw new Error('uso: node bench/centavos_libros.js [documentos] [rondas] nombre=pagina.html ...');
  const motor = await iniciarMotor();
  const navegador = await abrirNavegador();
  const medidas = new Map(PAGINAS.map(([nombre]) => [nombre, []]));
  try {
    for (let r = 0; r < RONDAS; r++) {
      for (const [nombre, archivo] of PAGINAS) {
        // A fresh page each round, each version served on the same engine without any policy,
        // so that the versions differ only in their own code.
        const pagina = await navegador.newPage({ viewport: { width: 1400, height: 900 } });
        const html = fs.readFileSync(archivo, 'utf8');
        await pagina.route(motor.url + '/', (q) => q.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: html }));
        await pagina.goto(motor.url + '/');
        await observarTareasLargas(pagina);
        await pagina.waitForFunction(() => typeof window.calcularLiquidacion === 'function');
        await pagina.evaluate(`window.__relojBanco = ${RELOJ_PAGINA}`);
        medidas.get(nombre).push(await medir(pagina, N));
        await pagina.close();
      }
    }
  } finally {
    await navegador.close();
    await motor.parar();
  }
  const pasos = Object.keys(medidas.get(PAGINAS[0][0])[0]).filter((k) => typeof medidas.get(PAGINAS[0][0])[0][k] === 'number' && !['compras', 'ventas', 'filasLibro'].includes(k));
  const mediana = (l) => l.slice().sort((a, b) => a - b)[Math.floor(l.length / 2)];
  const suelo = 'referencia: solo leer los archivos';
  // Each step as its median time, its median ratio to the floor of its own round and, for the
  // pages after the first, its median ratio to the first page's same step in the same round.
  const primera = medidas.get(PAGINAS[0][0]);
  console.log(`${N} compras y ${N} ventas, ${RONDAS} rondas, mediana en ms (× la lectura de los archivos en la misma página; × la primera página)`);
  console.log('  ' + ''.padEnd(36) + PAGINAS.map(([n]) => n.padStart(30)).join(''));
  for (const p of pasos) {
    const celdas = PAGINAS.map(([n], k) => {
      const l = medidas.get(n);
      const ms = mediana(l.map((x) => x[p]));
      // A step's longest task is shown in ms beside the first page's, not against the reading.
      if (p.startsWith('  tarea')) {
        const frenteTarea = k === 0 ? '' : ' (' + mediana(l.map((x, r) => x[p] / (primera[r][p] || 1))).toFixed(2) + '×)';
        return (ms.toFixed(0) + ' máx ' + Math.max(...l.map((x) => x[p])).toFixed(0) + frenteTarea).padStart(30);
      }
      const razon = mediana(l.map((x) => x[p] / x[suelo]));
      const frente = k === 0 ? '' : '; ' + mediana(l.map((x, r) => x[p] / primera[r][p])).toFixed(2) + '×';
      return (ms.toFixed(0) + ' (' + razon.toFixed(2) + '×' + frente + ')').padStart(30);
    });
    console.log('  ' + p.padEnd(36) + celdas.join(''));
  }
  for (const [n] of PAGINAS) {
    const x = medidas.get(n)[0];
    console.log(`  ${n}: ${x.compras} compras, ${x.ventas} ventas, ${x.filasLibro} filas del libro de compras`);
  }
  // The settlement's figures of each version, grouped where they agree to the cent.
  const grupos = new Map();
  for (const [n] of PAGINAS) {
    const c = medidas.get(n)[0].liquidacion;
    grupos.set(c, (grupos.get(c) || []).concat(n));
  }
  console.log('  la liquidación da las mismas cifras en: ' + [...grupos.values()].map((g) => g.join(' = ')).join('; '));
}

principal().catch((e) => { console.error(e); process.exitCode = 1; });
