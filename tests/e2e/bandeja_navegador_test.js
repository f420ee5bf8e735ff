// End to end: the inbox fills from the engine's documents (VELARIX_PRUEBA_DOCS), its filters
// narrow it, a row's PDF opens in the viewer and its JSON and PDF download from the engine, and
// the bulk dialog groups the receivers and downloads both ZIP layouts with every file in them,
// in headless Chromium.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const JSZip = require('jszip');
const { iniciarMotor } = require('../api/motor');
const { abrirNavegador, captura, esperarDescarga } = require('./navegador');
const { paginaDentro } = require('./sesion');

const PDF = Buffer.from('%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n');
const C = (n) => `0A1B2C3D-000${n}-4000-8000-00000000000${n}`;

function registro(n, extra) {
  const codigo = C(n);
  return {
    numDTE: codigo, numControl: `DTE-03-00000000-00000000000000${n}`, selloRecep: '2025SELLO' + n, codigoGen: codigo,
    tipoDte: '03', claseDoc: '4', fecha: '2025-03-0' + (n + 1), receptor: 'MI EMPRESA, S.A. DE C.V.', proveedor: 'PROVEEDOR ' + n,
    nitProv: '0614-010101-101-' + n, nrcProv: '12' + n, comprasIntGravadas: 100 * (n + 1), comprasIntExentas: 0,
    creditoFiscal: 13 * (n + 1), totalCompras: 113 * (n + 1), retencion: 0, tieneJSON: true, tienePDF: true,
    jsonData: { identificacion: { codigoGeneracion: codigo, tipoDte: '03' } }, jsonFile: `dte_${n}.json`,
    pdfData: 'data:application/pdf;base64,' + PDF.toString('base64'), pdfFile: 'factura.pdf',
    emailMsgId: '<m' + n + '@correo>', emailAsunto: 'Factura ' + n, ...extra,
  };
}

async function leerZip(descarga) {
  const zip = await JSZip.loadAsync(fs.readFileSync(await descarga.path()));
  const out = {};
  for (const n of Object.keys(zip.files)) if (!zip.files[n].dir) out[n] = await zip.files[n].async('nodebuffer');
  return out;
}

test('bandeja: se llena del motor, se filtra, muestra un PDF y descarga los ZIP', { timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-bandeja-'));
  fs.writeFileSync(path.join(dir, 'docs.json'), JSON.stringify([
    registro(0),
    registro(1, { tipoDte: '01', tienePDF: false, pdfData: null, pdfFile: null, proveedor: 'CONSUMO FINAL' }),
    registro(2, { codigoGen: '', numDTE: 'solo_pdf', tieneJSON: false, jsonData: null, jsonFile: null, fecha: '',
      pdfData: PDF.toString('base64'), pdfFile: 'solo_pdf.pdf' }),
    registro(3, { receptor: 'OTRA <b>EMPRESA</b>, S.A.' }),
  ]));
  const motor = await iniciarMotor({ env: { VELARIX_PRUEBA_DOCS: path.join(dir, 'docs.json') } });
  const navegador = await abrirNavegador();
  try {
    const { pagina, errores } = await paginaDentro(navegador, motor, { width: 1500, height: 900 }, 'bandeja');

    assert.equal(await pagina.evaluate(() => _cargarBandejaServidor()), 4);
    assert.equal(await pagina.locator('#tbDocs tr').count(), 4);
    assert.equal(await pagina.textContent('#docCount'), '4 en bandeja');
    assert.equal(await pagina.textContent('#mTotal'), '4');
    assert.equal(await pagina.textContent('#mPdf'), '3');
    assert.match(await pagina.textContent('#tbDocs tr:nth-child(3)'), /SOLO PDF/);

    await pagina.selectOption('#dFTipo', '01');
    assert.equal(await pagina.locator('#tbDocs tr').count(), 1);
    assert.match(await pagina.textContent('#tbDocs tr'), /CONSUMO FINAL/);
    await pagina.selectOption('#dFTipo', '');
    await pagina.fill('#dFTot', '452');
    assert.equal(await pagina.locator('#tbDocs tr').count(), 1);
    await pagina.click('#btnLimpiarFiltrosDocs');
    assert.equal(await pagina.locator('#tbDocs tr').count(), 4);

    const [respuesta] = await Promise.all([
      pagina.waitForResponse((r) => r.url().endsWith('/api/pdfview/0')),
      pagina.click('#tbDocs tr:nth-child(1) button[title="Ver PDF"]'),
    ]);
    assert.equal(respuesta.status(), 200);
    assert.equal(respuesta.headers()['content-type'], 'application/pdf');
    assert.equal(Number(respuesta.headers()['content-length']), PDF.length);
    assert.ok(await pagina.isVisible('#pdfModal'));
    assert.equal(await pagina.getAttribute('#pdfFrame', 'src'), '/api/pdfview/0');
    assert.match(await pagina.textContent('#pdfModalTitle'), /PROVEEDOR 0 \| 2025-03-01/);
    await captura(pagina, 'bandeja_visor_pdf');
    await pagina.evaluate(() => cerrarPDF());

    const jsonFila = await esperarDescarga(pagina, () => pagina.click('#tbDocs tr:nth-child(1) button[title="JSON"]'));
    assert.equal(jsonFila.suggestedFilename(), 'dte_0.json');
    assert.equal(JSON.parse(fs.readFileSync(await jsonFila.path(), 'utf8')).identificacion.codigoGeneracion, C(0));
    const pdfFila = await esperarDescarga(pagina, () => pagina.click('#tbDocs tr:nth-child(4) button[title="PDF"]'));
    assert.equal(pdfFila.suggestedFilename(), 'factura.pdf');
    assert.ok(fs.readFileSync(await pdfFila.path()).equals(PDF));

    await pagina.click('#btnBandejaPDF');
    const receptores = pagina.locator('#valContent label:has(input.dlbChk)');
    await receptores.first().waitFor();
    assert.deepEqual(await receptores.allTextContents(), ['MI EMPRESA SA DE CV2 docs', 'OTRA <B>EMPRESA</B> SA1 doc']);
    assert.equal(await pagina.locator('#valContent b:text-is("EMPRESA")').count(), 0);
    await captura(pagina, 'bandeja_descarga_zip');
    await receptores.nth(1).locator('input').uncheck();
    const zipPdf = await esperarDescarga(pagina, () => pagina.click('#valContent button:text-is("Descargar ZIP")'));
    assert.equal(zipPdf.suggestedFilename(), 'PDFs_Bandeja.zip');
    assert.ok(!(await pagina.isVisible('#valModal')));
    const pdfs = await leerZip(zipPdf);
    assert.deepEqual(Object.keys(pdfs).sort(), ['MI EMPRESA SA DE CV/03 CCF/factura.pdf', 'MI EMPRESA SA DE CV/03 CCF/solo_pdf.pdf']);
    for (const b of Object.values(pdfs)) assert.ok(b.equals(PDF));

    await pagina.click('#btnBandejaJSON');
    await pagina.check('#valContent input[name="dlbModo"][value="unica"]');
    const zipJson = await esperarDescarga(pagina, () => pagina.click('#valContent button:text-is("Descargar ZIP")'));
    assert.equal(zipJson.suggestedFilename(), 'JSONs_Bandeja.zip');
    const jsons = await leerZip(zipJson);
    assert.deepEqual(Object.keys(jsons).sort(), ['01 Fact.CF/dte_1.json', '03 CCF/dte_0.json', '03 CCF/dte_3.json']);
    assert.equal(JSON.parse(jsons['03 CCF/dte_3.json']).identificacion.codigoGeneracion, C(3));
    await captura(pagina, 'bandeja_tabla');
    assert.deepEqual(errores, []);
  } finally {
    await navegador.close();
    await motor.parar();
  }
});
