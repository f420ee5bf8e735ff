// End to end: the real engine serves the page; a month of sales JSON files is loaded through the
// sales panel, a range of invoices entered in the manual dialog, both books generated, both
// workbooks and both annexes downloaded and read back, and the taxpayer book printed to PDF.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const XLSX = require('xlsx-js-style');
const { iniciarMotor } = require('../api/motor');
const { sinSandboxDeImpresion } = require('../api/sandbox_impresion');
const { abrirNavegador, captura, esperarDescarga } = require('./navegador');
const { mesDeVentas, retencionMarzo, ANEXO_CSF_MARZO, ANEXO_CCF_MARZO } = require('../web/books/ventas_fixtures');

let motor;
let navegador;
let pagina;
let carpeta;

before(async () => {
  carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-ventas-'));
  motor = await iniciarMotor();
  navegador = await abrirNavegador();
  const contexto = await navegador.newContext({ acceptDownloads: true, viewport: { width: 1400, height: 900 } });
  pagina = await contexto.newPage();
  pagina.on('dialog', (d) => d.accept());
  await pagina.goto(motor.url + '/');
  await pagina.waitForFunction(() => typeof window.cargarVentasJSON === 'function');
  // The access lock opens with the first-use password of the page's settings.
  await pagina.evaluate(async () => {
    const caja = document.getElementById('loginPass');
    if (caja && typeof verificarAcceso === 'function') { caja.value = PASS_INICIAL; await verificarAcceso(); }
    window.alert = () => {};
    sp('ventas');
  });
});

after(async () => {
  if (navegador) await navegador.close();
  if (motor) await motor.parar();
  if (carpeta) fs.rmSync(carpeta, { recursive: true, force: true });
});

// Clicks the button of the visible panel whose text is `texto` and saves what it downloads.
async function descargar(panel, texto) {
  const descarga = await esperarDescarga(pagina, () => pagina.evaluate(([p, t]) => {
    const b = Array.from(document.querySelectorAll('#' + p + ' button')).find((x) => x.textContent.trim() === t);
    b.click();
  }, [panel, texto]));
  const destino = path.join(carpeta, descarga.suggestedFilename());
  await descarga.saveAs(destino);
  return { nombre: descarga.suggestedFilename(), bytes: fs.readFileSync(destino) };
}

test('a month of sales from JSON files to both books, workbooks, annexes and a PDF book', async () => {
  const { archivos, manuales } = mesDeVentas();
  const rutas = archivos.map(([nombre, contenido]) => {
    const r = path.join(carpeta, nombre);
    fs.writeFileSync(r, JSON.stringify(contenido, null, 2));
    return r;
  });
  await pagina.setInputFiles('#ventasFileInput', rutas);
  await pagina.waitForFunction(() => /cargados/.test(document.getElementById('ventasUploadMsg').textContent));
  const mensaje = await pagina.textContent('#ventasUploadMsg');
  assert.match(mensaje, /10 cargados\./);
  assert.match(mensaje, /1 evento de invalidación detectado \(no es una venta\): marcó 1 documento como ANULADOS\./);

  // The range of invoices of one day, typed in the manual dialog.
  await pagina.evaluate(() => { document.getElementById('vMes').value = '03'; document.getElementById('vAnio').value = '2025'; agregarVentaManual(); });
  await pagina.fill('#ev_fecha', '2025-03-10');
  await pagina.selectOption('#ev_modoRango', 'rango');
  await pagina.fill('#ev_codigoGen', 'INI-0001');
  await pagina.fill('#ev_numControl', 'DTE-01-M001P001-000000000000100');
  await pagina.fill('#ev_codigoGenFin', 'FIN-0009');
  await pagina.fill('#ev_totalGravadas', '450.00');
  await pagina.fill('#ev_totalNoSuj', '25.00');
  await pagina.check('#ev_noSujProporc');
  assert.equal(await pagina.inputValue('#ev_debitoFiscal'), '51.77');
  assert.equal(await pagina.inputValue('#ev_totalVenta'), '475.00');
  await pagina.click('#ev_guardar');
  // A return recorded earlier, and the client's retention receipt on the purchase side.
  await pagina.evaluate(([devolucion, ret]) => { agregarVenta(devolucion); agregarCompra(ret); renderVentas(); }, [manuales[1], retencionMarzo()]);

  await pagina.evaluate(() => {
    for (const [id, v] of [['vMes', '03'], ['vAnio', '2025'], ['vcsfMes', '03'], ['vcsfAnio', '2025'], ['vccfMes', '03'], ['vccfAnio', '2025']]) {
      document.getElementById(id).value = v;
    }
    renderVentas();
  });
  assert.equal(await pagina.textContent('#ventasTit'), 'Marzo 2025 — 11 reg.');
  assert.equal(await pagina.locator('#tbVentasBody tr', { hasText: '⚠ ANULADO' }).count(), 1);
  await captura(pagina, 'ventas_registro');

  await pagina.evaluate(() => { sp('lib-ventas-csf'); genLibroVentasCsf(); });
  assert.equal(await pagina.textContent('#libVcsfTit'), 'Marzo 2025 — 7 reg.');
  const xlsxCsf = await descargar('panel-lib-ventas-csf', 'Excel');
  assert.equal(xlsxCsf.nombre, 'LibVentasCF_202503.xlsx');
  const csf = XLSX.read(xlsxCsf.bytes, { type: 'buffer' }).Sheets['L Consumidor Final'];
  assert.equal(csf.A3.v, 'LIBRO DE VENTAS A CONSUMIDORES');
  assert.deepEqual([csf.C14.v, csf.D14.v, csf.H14.v, csf.I14.v, csf.L14.v], ['INI-0001', 'FIN-0009', 25, 450, 475]);
  assert.deepEqual([csf.A24.v, Number(csf.D24.v.toFixed(2)), Number(csf.F24.v.toFixed(2))], ['TOTAL OPERACIONES', 1483.23, 58.27]);
  // The portal takes no negative amount: the month's return goes netted into its day's line.
  await pagina.evaluate(() => { document.getElementById('vcsfAgrup').value = 'dia'; });
  const anexoCsf = await descargar('panel-lib-ventas-csf', 'Anexo CSV MH');
  assert.equal(anexoCsf.nombre, 'AnexoCSF_F07_202503.csv');
  assert.equal(anexoCsf.bytes.toString('utf8'), ANEXO_CSF_MARZO);

  await pagina.evaluate(() => { sp('lib-ventas-ccf'); genLibroVentasCcf(); });
  assert.equal(await pagina.textContent('#libVccfTit'), 'Marzo 2025 — 3 reg.');
  const xlsxCcf = await descargar('panel-lib-ventas-ccf', 'Excel');
  assert.equal(xlsxCcf.nombre, 'LibVentasCCF_202503.xlsx');
  const ccf = XLSX.read(xlsxCcf.bytes, { type: 'buffer' }).Sheets['L Contribuyente'];
  assert.deepEqual([ccf.A14.v, ccf.N14.v, ccf.F30.v, Number(ccf.P30.v.toFixed(2))], [4, 10, 'TOTAL OPERACIONES', 2637.6]);
  const anexoCcf = await descargar('panel-lib-ventas-ccf', 'Anexo CSV MH');
  assert.equal(anexoCcf.nombre, 'AnexoCCF_F07_202503.csv');
  assert.deepEqual(anexoCcf.bytes, Buffer.from(ANEXO_CCF_MARZO, 'utf8'));
  await captura(pagina, 'ventas_libro_ccf');

  // The print document of the book, printed by the browser to PDF and read back as text.
  const html = await pagina.evaluate(() => _docImpresion(document.getElementById('libVccfPrintable').innerHTML, 'Libro Ventas Contribuyentes', true));
  const impresion = await pagina.context().newPage();
  await impresion.setContent(html);
  const pdf = path.join(carpeta, 'libro_ccf.pdf');
  await impresion.pdf({ path: pdf, landscape: true, format: 'Letter' });
  await impresion.close();
  const texto = execFileSync('pdftotext', ['-layout', pdf, '-']).toString('utf8');
  if (process.env.VER_PDF) console.log(texto);
  for (const t of ['LIBRO DE VENTAS A CONTRIBUYENTES', 'MES: MARZO 2025', 'RESUMEN DE OPERACIONES', 'REBAJAS O DEVOLUCIONES',
    'RET-0001', 'Nombre y firma del contribuyente o contador']) {
    assert.ok(texto.includes(t), t);
  }
  assert.match(texto, /TOTAL OPERACIONES\s+2,453\.23\s+184\.37\s+-\s+-\s+10\.00\s+-\s+2,637\.60/);
});

// The consumer book printed for the archive and the ZIP: whatever the number of sales, its
// summary is printed whole on one sheet with its heading, never split across two.
test('the consumer book\'s summary is never split across printed sheets', { skip: sinSandboxDeImpresion() }, async () => {
  const guardadas = await pagina.evaluate(() => { const todas = ventasDocs; ponerVentasDocs([]); return todas; });
  try {
    const cortados = [];
    // Around the size where the book's last rows fill its second sheet.
    for (let n = 28; n <= 46; n += 2) {
      const html = await pagina.evaluate(async (dias) => {
        ponerVentasDocs([]);
        for (let i = 0; i < dias; i++) {
          const fecha = '2025-05-' + String(1 + (i % 28)).padStart(2, '0');
          agregarVenta({ fecha, tipoDte: '01', codigoGen: 'CF-' + i, numControl: 'DTE-01-' + i, totalGravadas: 100, debitoFiscal: 13, totalVenta: 113 });
        }
        agregarVenta({ fecha: '2025-05-28', tipoDte: '01', codigoGen: 'DEV-1', totalGravadas: -50, debitoFiscal: -6.5, totalVenta: -56.5 });
        document.getElementById('vcsfAgrup').value = 'doc';
        return _docImpresion(await htmlLibroVentasCsf({ mes: '05', anio: '2025' }), 'Libro Ventas Consumidor Final', true);
      }, n);
      // Printed as the archive and the ZIP print it: by the engine's browser.
      const r = await pagina.evaluate(async (h) => (await fetch('/api/libro-pdf', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ nombre: 'x.pdf', html: h }) })).json(), html);
      assert.equal(r.ok, true, JSON.stringify(r).slice(0, 200));
      const pdf = path.join(carpeta, 'libro_csf_' + n + '.pdf');
      fs.writeFileSync(pdf, Buffer.from(r.pdf, 'base64'));
      const hojas = execFileSync('pdftotext', ['-layout', pdf, '-']).toString('utf8').split('\f');
      const conResumen = hojas.filter((h) => /RESUMEN DE OPERACIONES|REBAJAS O DEVOLUCIONES|TOTAL OPERACIONES/.test(h));
      const entero = conResumen.length === 1 && ['RESUMEN DE OPERACIONES', 'VENTAS INTERNAS GRAVADAS A CONSUMIDORES',
        'REBAJAS O DEVOLUCIONES', 'TOTAL OPERACIONES'].every((t) => conResumen[0].includes(t));
      if (!entero) cortados.push(n + ' (' + hojas.length + ' hojas)');
    }
    assert.deepEqual(cortados, []);
  } finally {
    await pagina.evaluate((lista) => { ponerVentasDocs(lista); }, guardadas);
  }
});
