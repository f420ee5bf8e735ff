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
  await pagina.evaluate(([devolucion, ret]) => { ventasDocs.push(devolucion); docs.push(ret); renderVentas(); }, [manuales[1], retencionMarzo()]);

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
  assert.deepEqual([ccf.A14.v, ccf.N14.v, ccf.F30.v, Number(ccf.P30.v.toFixed(2))], [4, 10, 'TOTAL OPERACIONES', 2647.6]);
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
  assert.match(texto, /TOTAL OPERACIONES\s+2,453\.23\s+184\.37\s+-\s+-\s+10\.00\s+-\s+2,647\.60/);
});
