// End to end: DTE JSON files loaded through the Compras file input of the page the real
// engine serves, the register, the purchases book, its workbook, the Anexo 3 file and the
// printed book with its folio on every sheet, in headless Chromium.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const XLSX = require('xlsx-js-style');
const { iniciarMotor } = require('../api/motor');
const { abrirNavegador, captura, esperarDescarga } = require('./navegador');
const { paginaDentro } = require('./sesion');
const { dte } = require('../web/books/compras_dte');

const C1 = '0A1B2C3D-0001-4000-8000-000000000001';
const C2 = '0A1B2C3D-0002-4000-8000-000000000002';
const C3 = '0A1B2C3D-0003-4000-8000-000000000003';
const C6 = '0A1B2C3D-0006-4000-8000-000000000006';
const sin = (c) => c.replace(/-/g, '');

function archivosDelMes(dir) {
  const docs = {
    'ccf_ferreteria.json': dte({ codigo: C1, fecha: '2025-03-03', emisor: 'FERRETERIA EL CLAVO, S.A. DE C.V.', gravada: 1000, iva: 130 }),
    'ccf_papeleria.json': dte({ codigo: C2, fecha: '2025-03-05', emisor: 'PAPELERIA; LA PLUMA', nrc: '55-5', gravada: 250, iva: 32.5, exenta: 10 }),
    'nc_ferreteria.json': dte({ tipo: '05', codigo: C3, fecha: '2025-03-07', emisor: 'FERRETERIA EL CLAVO, S.A. DE C.V.', gravada: 100, iva: 13 }),
    'factura_consumidor.json': dte({ tipo: '01', codigo: '0A1B2C3D-0004-4000-8000-000000000004', fecha: '2025-03-08', gravada: 50 }),
    'ccf_febrero.json': dte({ codigo: '0A1B2C3D-0005-4000-8000-000000000005', fecha: '2025-02-27', gravada: 10, iva: 1.3 }),
    'ccf_percepcion.json': dte({ codigo: C6, fecha: '2025-03-09', emisor: 'DISTRIBUIDORA GRANDE S.A.', nrc: '777', gravada: 1000, iva: 130, percepcion: 10 }),
  };
  return Object.entries(docs).map(([nombre, obj]) => {
    const ruta = path.join(dir, nombre);
    fs.writeFileSync(ruta, JSON.stringify(obj, null, 2));
    return ruta;
  });
}

// Column O is the total of G to M: the purchases before their tax credit.
const ANEXO_ESPERADO = [
  `03/03/2025;4;03;${sin(C1)};1234;FERRETERIA EL CLAVO, S.A. DE C.V.;0.00;0.00;0.00;1000.00;0.00;0.00;0.00;130.00;1000.00;;1;2;2;2;3`,
  `05/03/2025;4;03;${sin(C2)};555;PAPELERIA  LA PLUMA;10.00;0.00;0.00;250.00;0.00;0.00;0.00;32.50;260.00;;1;2;2;2;3`,
  `07/03/2025;4;05;${sin(C3)};1234;FERRETERIA EL CLAVO, S.A. DE C.V.;0.00;0.00;0.00;100.00;0.00;0.00;0.00;13.00;100.00;;1;2;2;2;3`,
  `09/03/2025;4;03;${sin(C6)};777;DISTRIBUIDORA GRANDE S.A.;0.00;0.00;0.00;1000.00;0.00;0.00;0.00;130.00;1000.00;;1;2;2;2;3`,
].join('\n');

async function descargar(pagina, boton) {
  const d = await esperarDescarga(pagina, () => pagina.click(boton));
  return { nombre: d.suggestedFilename(), bytes: fs.readFileSync(await d.path()) };
}

test('compras de un mes: registro, libro, Excel, Anexo 3 y libro impreso con folio', { timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-compras-'));
  const motor = await iniciarMotor();
  const navegador = await abrirNavegador();
  try {
    const { pagina, errores } = await paginaDentro(navegador, motor, { width: 1400, height: 900 }, 'compras');

    await pagina.setInputFiles('#fileCompras', archivosDelMes(dir));
    await pagina.waitForFunction(() => /docs? cargados?/.test(document.getElementById('comprasUploadMsg').textContent));
    const msg = await pagina.textContent('#comprasUploadMsg');
    assert.match(msg, /✓ 5 docs cargados/);
    assert.match(msg, /1 factura\/exportación omitida/);
    assert.equal(await pagina.textContent('#cResTotal'), '5');
    assert.equal(await pagina.locator('#tbComprasBody tr').count(), 5);
    await captura(pagina, 'compras_registro');

    // The load pointed the period selectors at the most frequent month.
    await pagina.evaluate(() => sp('libro', null));
    assert.deepEqual(await pagina.evaluate(() => ['lMes', 'lAnio', 'a3Mes'].map((id) => document.getElementById(id).value)), ['03', '2025', '03']);
    await pagina.click('#btnGenLibro');
    const filas = await pagina.$$eval('#libroCompTabla tbody tr', (trs) => trs.map((tr) => Array.from(tr.cells, (c) => c.textContent)));
    assert.equal(filas.length, 5);
    assert.deepEqual(filas[2].slice(0, 2).concat(filas[2].slice(6)), ['3', '07/03/2025', '-', '-', '-100.00', '-', '-', '-13.00', '-', '-', '-', '-', '-113.00']);
    assert.deepEqual(filas[4], ['TOTALES', '-', '10.00', '2,150.00', '-', '-', '279.50', '10.00', '-', '-', '-', '2,449.50']);
    await captura(pagina, 'compras_libro');

    const libro = await descargar(pagina, '#btnLibroExcel');
    assert.equal(libro.nombre, 'LibroCompras_202503.xlsx');
    const ws = XLSX.read(libro.bytes, { type: 'buffer' }).Sheets['LIBRO DE COMPRAS'];
    const v = (ref) => (ws[ref] ? ws[ref].v : undefined);
    assert.deepEqual(['A1', 'A3', 'A5'].map(v), ['CLIENTE', 'LIBRO DE COMPRAS', 'MES: MARZO 2025']);
    assert.deepEqual(['A9', 'B9', 'C9', 'D9', 'E9', 'F9', 'I9', 'L9', 'Q9'].map(v),
      [1, '03/03/2025', C1, '1234', '06140101011011', 'FERRETERIA EL CLAVO, S.A. DE C.V.', 1000, 130, 1130]);
    assert.deepEqual(['I11', 'L11', 'Q11'].map(v), [-100, -13, -113]);
    assert.deepEqual(['F13', 'H13', 'I13', 'L13', 'M13', 'Q13'].map(v), ['TOTALES', 10, 2150, 279.5, 10, 2449.5]);

    const anexo = await descargar(pagina, '#btnLibroAnexo3CSV');
    assert.equal(anexo.nombre, 'Anexo3_F07_202503.csv');
    assert.deepEqual(anexo.bytes, Buffer.from(ANEXO_ESPERADO, 'utf8'));
    assert.notEqual(anexo.bytes[0], 0xef);
    assert.ok(!anexo.bytes.includes(0x0d));
    assert.notEqual(anexo.bytes[anexo.bytes.length - 1], 0x0a);

    // A book of several sheets: many more purchases of the month, printed with folio 15.
    await pagina.evaluate(() => {
      for (let i = 0; i < 150; i++) {
        agregarCompra({ numDTE: 'RELLENO-' + i, codigoGen: 'RELLENO-' + i, tipoDte: '03', claseDoc: '4', fecha: '2025-03-20',
          proveedor: 'PROVEEDOR NUMERO ' + i, nrcProv: String(1000 + i), comprasIntGravadas: 10, creditoFiscal: 1.3, totalCompras: 11.3 });
      }
    });
    await pagina.click('#btnGenLibro');
    pagina.once('dialog', (d) => d.accept('15'));
    const [impresion] = await Promise.all([pagina.waitForEvent('popup'), pagina.click('#btnLibroPDF')]);
    await impresion.waitForLoadState();
    assert.equal(await impresion.title(), 'Libro de Compras');
    const pdf = await impresion.pdf({ preferCSSPageSize: true });
    const archivoPdf = path.join(dir, 'libro.pdf');
    fs.writeFileSync(archivoPdf, pdf);
    const hojas = execFileSync('pdftotext', ['-layout', archivoPdf, '-']).toString('utf8').split('\f').filter((h) => h.trim());
    assert.ok(hojas.length >= 3, 'hojas: ' + hojas.length);
    hojas.forEach((h, i) => {
      const primera = h.split('\n').find((l) => l.trim());
      assert.match(primera, new RegExp('\\b' + (15 + i) + '\\s*$'), `folio de la hoja ${i + 1}: ${primera}`);
      assert.match(h, /CLIENTE/);
      assert.match(h, /LIBRO DE COMPRAS/);
      assert.match(h, /NOMBRE DEL PROVEEDOR/);
    });
    assert.match(hojas[hojas.length - 1], /TOTALES/);
    assert.match(hojas[hojas.length - 1], /Nombre y firma del contribuyente o contador/);
    assert.match(hojas[hojas.length - 1], /4,144\.50/);
    // At the width of a landscape letter sheet, every heading stays inside its column: no word
    // runs over the next heading.
    await impresion.setViewportSize({ width: 996, height: 700 });
    await impresion.emulateMedia({ media: 'print' });
    const desbordan = await impresion.evaluate(() => [...document.querySelectorAll('#libroCompTabla thead tr:first-child th')]
      .filter((th) => th.scrollWidth > th.clientWidth).map((th) => th.textContent));
    assert.deepEqual(desbordan, []);
    // The screen shows the folio chosen, and the next proposal follows it.
    assert.equal(await pagina.textContent('#libroPrintable .soloPantalla'), '15');
    assert.equal(await pagina.evaluate(() => _folioSiguiente('compras')), 16);
    assert.deepEqual(errores, []);
  } finally {
    await navegador.close();
    await motor.parar();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
