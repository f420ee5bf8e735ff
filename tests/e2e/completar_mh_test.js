// End to end in headless Chromium: a month of two PDF-only purchases and a photo of a QR code
// loaded into the purchases register, completed from a local stand-in of the tax authority's
// look-up, gives full records and the report's counts.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor } = require('../api/motor');
const { abrirNavegador, captura } = require('./navegador');
const { paginaDentro } = require('./sesion');
const { iniciarPortal, respuestaDocumento } = require('../authority/portal_consulta');
const { pdfDeTexto } = require('./pdf_texto');

const COD_1 = 'E1000000-0000-4000-8000-000000000001';
const COD_2 = 'E2000000-0000-4000-8000-000000000002';
const COD_QR = '5D2E9A10-3B4C-4D5E-9F60-718293A4B5C6';

function factura(codigo, n, emisor, nit) {
  return pdfDeTexto([
    'DOCUMENTO TRIBUTARIO ELECTRONICO',
    'COMPROBANTE DE CREDITO FISCAL',
    'Codigo de Generacion: ' + codigo.toLowerCase(),
    'Numero de Control: DTE-03-M001P001-00000000000000' + n,
    'Fecha de emision: 2024-03-0' + (n + 4),
    'EMISOR',
    'Nombre o razon social: ' + emisor,
    'NIT: ' + nit,
    'NRC: 1234-5',
    'RECEPTOR',
    'Nombre: CONTRIBUYENTE RECEPTOR S.A. DE C.V.',
    'NIT: 0614-999999-999-9',
  ]);
}

let portal;
let motor;
let navegador;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-e2e-mh-'));

test.before(async () => {
  portal = await iniciarPortal({
    escenario: {
      [COD_1 + '@2024-03-05']: [{ status: 200, json: respuestaDocumento(COD_1, { fecha: '2024-03-05', control: 'DTE-03-M001P001-000000000000001', nit: '06140101011011', gravada: 100, iva: 13 }) }],
      [COD_2]: [{ status: 500, json: {} }, { status: 200, json: respuestaDocumento(COD_2, { fecha: '2024-03-06', control: 'DTE-03-M001P001-000000000000002', nit: '06140202022022', gravada: 200, iva: 26 }) }],
      [COD_QR]: [{ status: 200, json: respuestaDocumento(COD_QR, { fecha: '2024-03-05', control: 'DTE-03-M001P001-000000000000003', nit: '06140303033033', gravada: 50, iva: 6.5 }) }],
    },
  });
  motor = await iniciarMotor({ env: { VELARIX_MH_HOST: portal.host, VELARIX_CA_FILE: portal.ca } });
  navegador = await abrirNavegador();
  fs.writeFileSync(path.join(dir, 'compra1.pdf'), factura(COD_1, 1, 'FERRETERIA EL SOL, S.A. DE C.V.', '0614-010101-101-1'));
  fs.writeFileSync(path.join(dir, 'compra2.pdf'), factura(COD_2, 2, 'DISTRIBUIDORA LA UNION, S.A. DE C.V.', '0614-020202-202-2'));
  fs.copyFileSync(path.join(__dirname, '..', 'pdfread', 'fixtures', 'qr_foto.jpg'), path.join(dir, 'foto.jpg'));
});

test.after(async () => {
  if (navegador) await navegador.close();
  if (motor) await motor.parar();
  if (portal) { await portal.parar(); fs.rmSync(portal.dir, { recursive: true, force: true }); }
  fs.rmSync(dir, { recursive: true, force: true });
});

test('dos PDF sin JSON y una foto con QR se completan desde Hacienda', async () => {
  const { contexto, pagina, errores } = await paginaDentro(navegador, motor, { width: 1366, height: 900 }, 'compras');
  try {
    await pagina.setInputFiles('#fileCompras', ['compra1.pdf', 'compra2.pdf', 'foto.jpg'].map((n) => path.join(dir, n)));
    await pagina.waitForFunction(() => (document.getElementById('valContent') || {}).textContent &&
      document.getElementById('valContent').textContent.includes('Resultado de la consulta'), null, { timeout: 60000 });
    const informe = await pagina.evaluate(() => Array.from(document.querySelectorAll('#valContent .mhTabla > div'), (f) => f.textContent));
    assert.deepEqual(informe, ['📄Archivos procesados3', '✓Obtenidos de Hacienda y agregados3']);
    await captura(pagina, 'compras_completar_mh');
    const docs = await pagina.evaluate(() => docs.map((d) => ({
      codigoGen: d.codigoGen, proveedor: d.proveedor, nitProv: d.nitProv, total: d.totalCompras, sello: d.selloRecep,
      origenMH: d.origenMH, via: d.viaLlave, fecha: d.fecha, tipo: d.tipoDte, estado: d.estadoMH,
    })));
    assert.equal(docs.length, 3);
    const porCodigo = Object.fromEntries(docs.map((d) => [d.codigoGen, d]));
    assert.deepEqual(Object.keys(porCodigo).sort(), [COD_QR, COD_1, COD_2].sort());
    assert.equal(porCodigo[COD_1].proveedor, 'FERRETERIA EL SOL, S.A. DE C.V', 'read from the PDF');
    assert.equal(porCodigo[COD_1].total, 113);
    assert.equal(porCodigo[COD_1].fecha, '2024-03-05');
    assert.equal(porCodigo[COD_2].proveedor, 'DISTRIBUIDORA LA UNION, S.A. DE C.V');
    assert.equal(porCodigo[COD_2].total, 226);
    assert.equal(porCodigo[COD_QR].via, 'QR');
    assert.equal(porCodigo[COD_QR].total, 56.5);
    for (const d of docs) {
      assert.equal(d.origenMH, true);
      assert.equal(d.tipo, '03');
      assert.equal(d.estado, 'PROCESADO');
      assert.ok(d.sello.startsWith('2024SELLO'));
    }
    // The register shows the three documents of the month.
    await pagina.evaluate(() => cerrarVal());
    const filas = await pagina.evaluate(() => document.querySelector('#panel-compras').textContent);
    for (const c of ['FERRETERIA EL SOL', 'DISTRIBUIDORA LA UNION']) assert.ok(filas.includes(c), c);
    assert.deepEqual(errores, []);
  } finally {
    await contexto.close();
  }
});
