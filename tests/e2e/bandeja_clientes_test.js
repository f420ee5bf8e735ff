// End to end in headless Chromium against the real engine and a stand-in of the tax authority:
// one mailbox serves two clients. Client A completes a PDF-only energy bill from the
// authority in the inbox; after a switch to client B and back, and after a reload of the page,
// the inbox still holds it completed, "Importar desde correo" takes it and the F-07 keeps its
// credit. Client C's excluded-subject invoices in the same inbox are C's: A's import offers them
// unticked and A's "Fuera de estas cifras" does not count them.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor } = require('../api/motor');
const { abrirNavegador, captura } = require('./navegador');
const { iniciarPortal, respuestaDocumento } = require('../authority/portal_consulta');
const { pdfDeTexto } = require('./pdf_texto');
const { paginaConPerfiles, entrar } = require('./sesion');

const A = { nombre: 'CLIENTE A, S.A. DE C.V.', nit: '0614-111111-111-1', nrc: '1111-1', sucursales: [] };
const B = { nombre: 'CLIENTE B, S.A. DE C.V.', nit: '0614-222222-222-2', nrc: '2222-2', sucursales: [] };
const C = { nombre: 'CLIENTE C, S.A. DE C.V.', nit: '0614-333333-333-3', nrc: '3333-3', sucursales: [] };
const DIG_A = '06141111111111';
const PERFILES = { a: A, b: B, c: C };
const FACTURA = 'E5000000-0000-4000-8000-000000000005';
const CCF = 'E6000000-0000-4000-8000-000000000006';

const PDF = pdfDeTexto([
  'DOCUMENTO TRIBUTARIO ELECTRONICO', 'COMPROBANTE DE CREDITO FISCAL',
  'Codigo de Generacion: ' + FACTURA.toLowerCase(), 'Numero de Control: DTE-03-M001P001-000000000000005',
  'Fecha de emision: 2025-03-05', 'EMISOR', 'Nombre o razon social: DISTRIBUIDORA ELECTRICA, S.A. DE C.V.', 'NIT: 0614-010101-101-1',
  'NRC: 1234-5', 'RECEPTOR', 'Nombre: ' + A.nombre, 'NIT: ' + A.nit,
]);

// C's excluded-subject invoice as the mail download keeps it: its JSON names C as the issuer.
function sujetoDeC(n) {
  const codigo = `C14${n}0000-0000-4000-8000-00000000000${n}`;
  return {
    numDTE: codigo, codigoGen: codigo, numControl: 'DTE-14-M001P001-00000000000000' + n, selloRecep: '2025SELLO14' + n, tipoDte: '14',
    claseDoc: '4', fecha: '2025-03-1' + n, receptor: '', nitReceptor: '', proveedor: 'JUANA PEREZ', nitProv: '012345678', nrcProv: '',
    comprasIntGravadas: 200, comprasIntExentas: 0, creditoFiscal: 0, totalCompras: 200, retencion: 0, tieneJSON: true, tienePDF: false,
    esSujetoExcluido: true, jsonFile: `se_${n}.json`, emailMsgId: `<se${n}@correo>`,
    jsonData: { identificacion: { version: 1, tipoDte: '14', codigoGeneracion: codigo, fecEmi: '2025-03-1' + n },
      emisor: { nit: '06143333333333', nrc: '33333', nombre: C.nombre }, sujetoExcluido: { nombre: 'JUANA PEREZ', numDocumento: '012345678' },
      resumen: { totalCompra: 200, totalPagar: 200 } },
  };
}

const BANDEJA = [
  { numDTE: 'factura_energia', tipoDte: '03', claseDoc: '4', fecha: '', proveedor: 'Sin nombre', nitProv: '', nrcProv: '', totalCompras: 0,
    comprasIntGravadas: 0, creditoFiscal: 0, tieneJSON: false, tienePDF: true, pdfFile: 'factura_energia.pdf',
    pdfData: 'data:application/pdf;base64,' + PDF.toString('base64'), _pdfHash: 'hash-energia', emailMsgId: '<energia@correo>', emailAsunto: 'Factura de energía' },
  { numDTE: CCF, codigoGen: CCF, numControl: 'DTE-03-M001P001-000000000000006', selloRecep: '2025SELLO6', tipoDte: '03', claseDoc: '4',
    fecha: '2025-03-06', receptor: A.nombre, nitReceptor: DIG_A, proveedor: 'FERRETERIA EL SOL, S.A. DE C.V.', nitProv: '06140202022022',
    nrcProv: '222', comprasIntGravadas: 1000, comprasIntExentas: 0, creditoFiscal: 130, totalCompras: 1130, retencion: 0, tieneJSON: true,
    tienePDF: false, jsonFile: 'ccf_6.json', jsonData: { identificacion: { codigoGeneracion: CCF, tipoDte: '03' }, receptor: { nit: DIG_A } },
    emailMsgId: '<ccf6@correo>' },
  sujetoDeC(1),
  sujetoDeC(2),
];

// "Importar desde correo" of a panel, as the user clicks it; the receivers the chooser offers
// and whether each is ticked, when it opens.
async function importar(pagina, panel, selector) {
  await pagina.evaluate((p) => sp(p, null), panel);
  await pagina.click(`#panel-${panel} button:has-text("Importar desde correo")`);
  await pagina.waitForTimeout(300);
  const ofrecidos = await pagina.$$eval(`#valContent ${selector}`, (cs) => cs.map((c) => [c.parentNode.children[1].textContent, c.checked]));
  return ofrecidos;
}

// The inbox row of the energy bill, the purchases register's codes and the F-07's credit of March.
async function elMes(pagina) {
  await pagina.evaluate(() => sp('bandeja', null));
  const fila = await pagina.evaluate(() => Array.from(document.querySelectorAll('#tbDocs tr'), (t) => t.textContent)
    .find((t) => /DISTRIBUIDORA|factura_energia|Factura de ener/.test(t)) || '');
  return {
    validada: fila.includes('✓ Validado en Hacienda') && fila.includes('DISTRIBUIDORA ELECT'),
    soloPdf: fila.includes('SOLO PDF'),
  };
}

async function credito(pagina) {
  return pagina.evaluate(() => Math.round(_liqCompras(docs, ['2025-03'], false).C * 100) / 100);
}

async function fueraDeMarzo(pagina) {
  await pagina.evaluate(() => abrirLiquidacionIVA());
  await pagina.selectOption('#liqMes', '03');
  await pagina.fill('#liqAnio', '2025');
  await pagina.click('#modalLiqIVA button:has-text("Calcular")');
  const filas = await pagina.$$eval('#liqResultado .fuera-fila', (fs2) => fs2.map((f) => f.textContent));
  const detalle = await pagina.$$eval('#liqResultado .fuera-detalle div', (fs2) => fs2.map((f) => f.textContent));
  await pagina.evaluate(() => cerrarLiquidacionIVA());
  return { filas, detalle };
}

test('lo que Hacienda completó en la bandeja sigue ahí tras cambiar de cliente y recargar; las facturas 14 de otro cliente no se ofrecen', { timeout: 240000 }, async () => {
  const datos = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-bandeja-clientes-'));
  fs.writeFileSync(path.join(datos, 'docs.json'), JSON.stringify(BANDEJA));
  let portal;
  let motor;
  let navegador;
  try {
    portal = await iniciarPortal({
      escenario: {
        [FACTURA]: [{ status: 200, json: respuestaDocumento(FACTURA, { fecha: '2025-03-05', control: 'DTE-03-M001P001-000000000000005',
          gravada: 274.69, iva: 35.71, nitRec: DIG_A, receptor: A.nombre, numeIdenRecep: DIG_A }) }],
      },
    });
    motor = await iniciarMotor({ env: { LOCALAPPDATA: path.join(datos, 'local'), APPDATA: '', VELARIX_MH_HOST: portal.host,
      VELARIX_CA_FILE: portal.ca, VELARIX_PRUEBA_DOCS: path.join(datos, 'docs.json') } });
    navegador = await abrirNavegador();
    const s = await paginaConPerfiles(navegador, motor, PERFILES, 'a', { width: 1366, height: 900 });
    const { pagina } = s;
    await pagina.waitForFunction(() => bandejaCorreo.length === 4, null, { timeout: 30000 });

    // C's excluded-subject invoices are C's: offered to A apart and unticked, and not counted.
    assert.deepEqual(await importar(pagina, 'anexo5', '.impAnxChk'), [[C.nombre.toUpperCase() + ' — otro contribuyente', false]]);
    await pagina.evaluate(() => cerrarVal());

    // A's purchase with its JSON goes to Compras; the energy bill is completed in the inbox.
    await importar(pagina, 'compras', '.impRec');
    await pagina.evaluate(() => cerrarVal());
    assert.deepEqual(await pagina.evaluate(() => docs.map((d) => d.codigoGen)), [CCF]);
    await pagina.evaluate(() => sp('bandeja', null));
    await pagina.click('#btnCompletarMH');
    await pagina.waitForFunction(() => /Resultado de la consulta/.test((document.getElementById('valContent') || {}).textContent || ''), null, { timeout: 60000 });
    await pagina.evaluate(() => cerrarVal());
    assert.deepEqual(await elMes(pagina), { validada: true, soloPdf: false });
    const antes = await fueraDeMarzo(pagina);
    assert.ok(antes.filas.some((t) => /1 documento de la Bandeja de Entrada sin pasar a Compras/.test(t)), antes.filas.join(' | '));
    assert.ok(antes.detalle.some((t) => /DISTRIBUIDORA ELECTRICA.*2025-03-05, \$310\.40/.test(t)), antes.detalle.join(' | '));
    assert.ok(!antes.filas.some((t) => /Sujetos Excluidos/.test(t)), antes.filas.join(' | '));

    // To B's month and back: the inbox is read again from the engine.
    await pagina.evaluate(() => seleccionarContribuyente('b'));
    await pagina.waitForFunction(() => _perfilActivoKey === 'b' && docs.length === 0 && bandejaCorreo.length === 4, null, { timeout: 30000 });
    const deB = await fueraDeMarzo(pagina);
    assert.ok(!deB.filas.some((t) => /Sujetos Excluidos/.test(t)), deB.filas.join(' | '));
    await pagina.evaluate(() => seleccionarContribuyente('a'));
    await pagina.waitForFunction(() => _perfilActivoKey === 'a', null, { timeout: 30000 });
    await pagina.waitForTimeout(500);
    assert.deepEqual(await elMes(pagina), { validada: true, soloPdf: false });
    await importar(pagina, 'compras', '.impRec');
    await pagina.evaluate(() => cerrarVal());
    const mensaje = await pagina.textContent('#panel-compras');
    assert.doesNotMatch(mensaje, /sin JSON \(omitido\)/);
    assert.deepEqual(await pagina.evaluate(() => docs.map((d) => d.codigoGen).sort()), [CCF, FACTURA].sort());
    assert.equal(await credito(pagina), 165.71);
    await captura(pagina, 'bandeja_clientes_vuelta');

    // A reload: the inbox comes back from the engine, the bill still completed.
    await pagina.reload();
    await entrar(pagina);
    await pagina.waitForFunction(() => bandejaCorreo.length === 4, null, { timeout: 30000 });
    assert.deepEqual(await elMes(pagina), { validada: true, soloPdf: false });
    assert.deepEqual(s.errores, []);
  } finally {
    if (navegador) await navegador.close();
    if (motor) await motor.parar();
    if (portal) { await portal.parar(); fs.rmSync(portal.dir, { recursive: true, force: true }); }
    fs.rmSync(datos, { recursive: true, force: true });
  }
});
