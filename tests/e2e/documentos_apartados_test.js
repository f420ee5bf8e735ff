// End to end, in headless Chromium on the real engine: documents that are not the active
// taxpayer's, whichever intake brings them (a JSON file, a PDF completed at a stand-in of the
// tax authority, the mail inbox, the sales file button), stay out of the books, annexes and
// settlement until the user keeps them; and the settlement, its ZIP and the archive question
// name what the month holds outside their figures, with the button that takes each thing in.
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
const { iniciarPortal, respuestaDocumento } = require('../authority/portal_consulta');
const { pdfDeTexto } = require('./pdf_texto');
const { dte } = require('../web/books/compras_dte');

const NUESTRA = 'A1000000-0000-4000-8000-000000000001';
const AJENA_JSON = 'A2000000-0000-4000-8000-000000000002';
const AJENA_PDF = 'A3000000-0000-4000-8000-000000000003';
const AJENA_CORREO = 'A4000000-0000-4000-8000-000000000004';
// The code in the QR of the photo fixture, dated 2024-03-05.
const AJENA_FOTO = '5D2E9A10-3B4C-4D5E-9F60-718293A4B5C6';
const RETENCION = 'A5000000-0000-4000-8000-000000000005';
const SUJETO = 'A6000000-0000-4000-8000-000000000006';
const VENTA = 'A7000000-0000-4000-8000-000000000007';
const OTRO = { nit: '06141111111111', nrc: '1111', nombre: 'DISTRIBUIDORA LA UNION, S.A. DE C.V.' };
const NOMBRE = 'CONTRIBUYENTE RECEPTOR S.A. DE C.V.';

// An inbox record as the mail download hands it to the page.
function registro(codigo, n, extra) {
  return {
    numDTE: codigo, numControl: `DTE-03-M001P001-00000000000000${n}`, selloRecep: '2025SELLO' + n, codigoGen: codigo, tipoDte: '03',
    claseDoc: '4', fecha: '2025-03-0' + n, receptor: NOMBRE, nitReceptor: '06149999999999', proveedor: 'FERRETERIA EL SOL, S.A. DE C.V.',
    nitProv: '06140101011011', nrcProv: '1234', comprasIntGravadas: 1000, comprasIntExentas: 0, creditoFiscal: 130, totalCompras: 1130,
    retencion: 0, tieneJSON: true, tienePDF: false, jsonFile: `dte_${n}.json`,
    jsonData: { identificacion: { codigoGeneracion: codigo, tipoDte: '03' } }, emailMsgId: '<m' + n + '@correo>', ...extra,
  };
}

function bandeja() {
  return [
    registro(NUESTRA, 1),
    registro(AJENA_CORREO, 2, { receptor: OTRO.nombre, nitReceptor: OTRO.nit, comprasIntGravadas: 300, creditoFiscal: 39, totalCompras: 339 }),
    // A retention receipt and an excluded-subject invoice of the month, which only their panels take in.
    registro(RETENCION, 3, { tipoDte: '07', proveedor: 'CLIENTE GRANDE, S.A.', nitProv: '06140505050505', comprasIntGravadas: 0, creditoFiscal: 0,
      totalCompras: 0, retencion: 15, totalIVAretenido: 15 }),
    registro(SUJETO, 4, { tipoDte: '14', proveedor: NOMBRE, nitProv: '06149999999999', esSujetoExcluido: true, comprasIntGravadas: 0,
      creditoFiscal: 0, totalCompras: 100 }),
  ];
}

function factura(codigo) {
  return pdfDeTexto([
    'DOCUMENTO TRIBUTARIO ELECTRONICO', 'COMPROBANTE DE CREDITO FISCAL',
    'Codigo de Generacion: ' + codigo.toLowerCase(), 'Numero de Control: DTE-03-M001P001-000000000000009',
    'Fecha de emision: 2025-03-09', 'EMISOR', 'Nombre o razon social: FERRETERIA EL SOL, S.A. DE C.V.', 'NIT: 0614-010101-101-1',
    'NRC: 1234-5', 'RECEPTOR', 'Nombre: ' + OTRO.nombre, 'NIT: 0614-111111-111-1',
  ]);
}

let portal;
let motor;
let navegador;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-e2e-apartados-'));

test.before(async () => {
  portal = await iniciarPortal({
    escenario: {
      [AJENA_PDF]: [{ status: 200, json: respuestaDocumento(AJENA_PDF, { fecha: '2025-03-09', control: 'DTE-03-M001P001-000000000000009',
        gravada: 700, iva: 91, nitRec: OTRO.nit, receptor: OTRO.nombre, numeIdenRecep: OTRO.nit }) }],
      [AJENA_FOTO]: [{ status: 200, json: respuestaDocumento(AJENA_FOTO, { fecha: '2024-03-05', control: 'DTE-03-M001P001-000000000000010',
        gravada: 50, iva: 6.5, nitRec: OTRO.nit, receptor: OTRO.nombre, numeIdenRecep: OTRO.nit }) }],
    },
  });
  fs.writeFileSync(path.join(dir, 'docs.json'), JSON.stringify(bandeja()));
  motor = await iniciarMotor({ env: { VELARIX_MH_HOST: portal.host, VELARIX_CA_FILE: portal.ca, VELARIX_PRUEBA_DOCS: path.join(dir, 'docs.json') } });
  navegador = await abrirNavegador();
  const ajena = dte({ codigo: AJENA_JSON, fecha: '2025-03-06', gravada: 700, iva: 91, n: 6 });
  ajena.receptor = { ...OTRO };
  fs.writeFileSync(path.join(dir, 'ajena.json'), JSON.stringify(ajena));
  fs.writeFileSync(path.join(dir, 'compra_union.pdf'), factura(AJENA_PDF));
  fs.copyFileSync(path.join(__dirname, '..', 'pdfread', 'fixtures', 'qr_foto.jpg'), path.join(dir, 'foto.jpg'));
  // A supplier's tax-credit voucher to the taxpayer, loaded as a sale by mistake.
  const venta = dte({ codigo: VENTA, fecha: '2025-03-12', gravada: 1000, iva: 130, n: 7 });
  venta.receptor = { nit: '06149999999999', nrc: '9999', nombre: NOMBRE };
  fs.writeFileSync(path.join(dir, 'venta_proveedor.json'), JSON.stringify(venta));
});

test.after(async () => {
  if (navegador) await navegador.close();
  if (motor) await motor.parar();
  if (portal) { await portal.parar(); fs.rmSync(portal.dir, { recursive: true, force: true }); }
  fs.rmSync(dir, { recursive: true, force: true });
});

// The month's book (codes), its credit, Anexo 3's lines and the settlement's credit and output VAT.
function cifras(pagina) {
  return pagina.evaluate(() => {
    const p = { mes: '03', anio: '2025', incluirAnt: false };
    const libro = getLibroRows(p);
    return {
      libro: libro.map((f) => f[4]).sort(),
      credito: Math.round(libro.reduce((s, f) => s + Number(f[16]), 0) * 100) / 100,
      anexo: getA3Rows(p).rows.length,
      liqCredito: Math.round(_liqCompras(docs, ['2025-03'], false).C * 100) / 100,
      liqDebito: Math.round(_liqVentas(ventasDocs, ['2025-03']).Dt * 100) / 100,
    };
  });
}

test('lo ajeno queda aparte por cada ingreso y la liquidación, el ZIP y el archivo nombran lo que queda fuera', { timeout: 180000 }, async () => {
  const { contexto, pagina, errores } = await paginaDentro(navegador, motor, { width: 1366, height: 768 }, 'config');
  const preguntas = [];
  pagina.on('dialog', (d) => {
    preguntas.push(d.message());
    if (/Guardar el trabajo/.test(d.message())) d.dismiss();
    else d.accept();
  });
  try {
    // The taxpayer's profile, through its form.
    await pagina.click('#panel-config button:has-text("Nuevo")');
    await pagina.fill('#perfilNombre', NOMBRE);
    await pagina.fill('#perfilNIT', '0614-999999-999-9');
    await pagina.fill('#perfilNRC', '8888-8');
    await pagina.check('#perfilActivo');
    await pagina.click('button:has-text("Guardar perfil")');
    await pagina.waitForFunction(() => document.getElementById('perfilMsg').textContent === '✓ Guardado correctamente');

    // JSON, PDF and a photo through "Cargar JSON, PDF o imagen".
    await pagina.evaluate(() => sp('compras', null));
    await pagina.setInputFiles('#fileCompras', ['ajena.json', 'compra_union.pdf', 'foto.jpg'].map((n) => path.join(dir, n)));
    await pagina.waitForFunction(() => (document.getElementById('valContent') || {}).textContent &&
      document.getElementById('valContent').textContent.includes('Resultado de la consulta'), null, { timeout: 60000 });
    assert.match(await pagina.textContent('#comprasUploadMsg'), /3 dirigidos a otro contribuyente/);
    assert.equal(await pagina.evaluate((c) => docs.find((d) => d.codigoGen === c).viaLlave, AJENA_FOTO), 'QR');
    await pagina.evaluate(() => cerrarVal());

    // The inbox from the engine, through "Importar desde correo": the other taxpayer's receiver
    // is listed apart; ticking it brings its document in, still set apart.
    assert.equal(await pagina.evaluate(() => _cargarBandejaServidor()), 4);
    await pagina.click('#panel-compras button:has-text("Importar desde correo")');
    await pagina.waitForSelector('#impListaAjenos .impRec');
    await pagina.check('#impListaAjenos .impRec');
    await pagina.click('#impConfirmar');
    assert.match(await pagina.textContent('#comprasUploadMsg'), /1 dirigido a otro contribuyente/);

    assert.equal(await pagina.evaluate(() => docs.length), 5);
    assert.deepEqual(await cifras(pagina), { libro: [NUESTRA], credito: 130, anexo: 1, liqCredito: 130, liqDebito: 0 });
    assert.ok(await pagina.isVisible('#btnComprasAjenas'));
    assert.equal(await pagina.textContent('#comprasAjenasN'), '4');
    await captura(pagina, 'compras_otro_contribuyente');

    // A supplier's voucher through "Seleccionar JSONs" of Ventas is named, and no output VAT.
    await pagina.evaluate(() => sp('ventas', null));
    await pagina.setInputFiles('#ventasFileInput', [path.join(dir, 'venta_proveedor.json')]);
    await pagina.waitForFunction(() => /emitido por otro contribuyente/.test(document.getElementById('ventasUploadMsg').textContent));
    assert.match(await pagina.textContent('#ventasUploadMsg'), /1 emitido por otro contribuyente/);
    assert.ok(await pagina.isVisible('#btnVentasAjenas'));
    assert.deepEqual(await cifras(pagina), { libro: [NUESTRA], credito: 130, anexo: 1, liqCredito: 130, liqDebito: 0 });

    // The settlement names what the month leaves out, each with its button.
    await pagina.evaluate(() => abrirLiquidacionIVA());
    await pagina.selectOption('#liqMes', '03');
    await pagina.fill('#liqAnio', '2025');
    await pagina.click('#modalLiqIVA button:has-text("Calcular")');
    const filas = await pagina.$$eval('#liqResultado .fuera-fila', (fs2) => fs2.map((f) => [f.querySelector('span').textContent, f.querySelector('button').textContent]));
    assert.deepEqual(filas, [
      ['• 1 documento de la Bandeja de Entrada sin pasar a Retenciones', 'Importar a Retenciones'],
      ['• 1 documento de la Bandeja de Entrada sin pasar a Sujetos Excluidos', 'Importar a Sujetos Excluidos'],
      ['• 3 documentos de Compras dirigidos a otro contribuyente, apartados', 'Revisar'],
      ['• 1 documento de Ventas emitido por otro contribuyente, apartado', 'Revisar'],
      ['• 3 documentos de Compras y anexos nunca verificados en Hacienda', 'Validar MH'],
      ['• 1 documento de Ventas nunca verificado en Hacienda', 'Validar MH'],
    ]);
    await captura(pagina, 'liquidacion_fuera_de_cifras');

    // The period ZIP carries the same list.
    const zip = await esperarDescarga(pagina, () => pagina.click('#btnDescLibAnx'), 90000);
    const archivo = await JSZip.loadAsync(fs.readFileSync(await zip.path()));
    const lista = await archivo.file('FUERA_DE_LAS_CIFRAS.txt').async('string');
    assert.match(lista, /- 1 documento de la Bandeja de Entrada sin pasar a Retenciones \(botón «Importar desde correo» de Retenciones\)\r\n/);
    assert.match(lista, /- 3 documentos de Compras dirigidos a otro contribuyente, apartados \(botón «Otro contribuyente»\)\r\n/);

    // "Importar a Retenciones" takes the retention in: box 162 is no longer 0.
    await pagina.click('#liqResultado button:has-text("Importar a Retenciones")');
    assert.ok(!(await pagina.isVisible('#modalLiqIVA')));
    await pagina.click('#valContent button:has-text("Importar seleccionados")');
    await pagina.waitForFunction(() => docs.some((d) => d.tipoDte === '07'), null, { timeout: 10000 });
    await pagina.evaluate(() => { cerrarVal(); abrirLiquidacionIVA(); });
    await pagina.selectOption('#liqMes', '03');
    await pagina.fill('#liqAnio', '2025');
    await pagina.click('#modalLiqIVA button:has-text("Calcular")');
    assert.doesNotMatch(await pagina.textContent('#liqResultado .fuera-cifras'), /sin pasar a Retenciones/);
    await pagina.evaluate(() => cerrarLiquidacionIVA());

    // The archive question names them before anything is saved (and is declined here).
    await pagina.evaluate(() => archivarPeriodo('03', '2025'));
    const pregunta = preguntas.find((p) => /Guardar el trabajo/.test(p));
    assert.ok(pregunta, preguntas.join('|'));
    assert.match(pregunta, /⚠ Los libros y anexos de este período NO incluyen:\n {2}· 1 documento de la Bandeja de Entrada sin pasar a Sujetos Excluidos/);

    // Only "Dejarlos en Compras" brings the other taxpayer's purchases into the figures.
    await pagina.evaluate(() => sp('compras', null));
    await pagina.click('#btnComprasAjenas');
    assert.equal(await pagina.locator('#ajenasLista .ajenaFila').count(), 4);
    assert.match(await pagina.textContent('#ajenasLista'), /DISTRIBUIDORA LA UNION/);
    await pagina.click('#btnDejarAjenas');
    assert.deepEqual((await cifras(pagina)).libro, [NUESTRA, AJENA_JSON, AJENA_PDF, AJENA_CORREO].sort());
    assert.equal((await cifras(pagina)).liqCredito, 130 + 91 + 91 + 39);
    assert.deepEqual(errores, []);
  } finally {
    await contexto.close();
  }
});
