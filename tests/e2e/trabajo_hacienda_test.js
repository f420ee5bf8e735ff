// End to end in headless Chromium against the real engine and a stand-in of the tax authority:
// the inbox holds a purchase that came only as a PDF, completed from the authority's look-up,
// and a purchase that "Validar MH" finds annulled. The page's unarchived copy is saved, the
// browser is killed outright, and a new browser recovers the work: the inbox, read again from
// the engine, has back what the authority said (the completed name and verification, the
// annulment), so the settlement's "Fuera de estas cifras" offers no annulled document and
// neither a new import nor the book nor the settlement takes its credit.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor } = require('../api/motor');
const { abrirNavegador, abrirNavegadorConProceso, captura } = require('./navegador');
const { iniciarPortal, respuestaDocumento } = require('../authority/portal_consulta');
const { pdfDeTexto } = require('./pdf_texto');
const { paginaConPerfiles, matar, trabajo } = require('./sesion');

const NIT = '0614-150585-101-7';
const DIGITOS = '06141505851017';
const NOMBRE = 'ACME, S.A. DE C.V.';
const PERFILES = { acme: { nombre: NOMBRE, nit: NIT, nrc: '12345-6', sucursales: [] } };
const SOLO_PDF = 'B1000000-0000-4000-8000-000000000001';
const ANULADA = 'B2000000-0000-4000-8000-000000000002';
const VIGENTE = 'B3000000-0000-4000-8000-000000000003';
const OFERTA = 'button[data-trab="recuperar"]';

const PDF = pdfDeTexto([
  'DOCUMENTO TRIBUTARIO ELECTRONICO', 'COMPROBANTE DE CREDITO FISCAL',
  'Codigo de Generacion: ' + SOLO_PDF.toLowerCase(), 'Numero de Control: DTE-03-M001P001-000000000000001',
  'Fecha de emision: 2025-03-05', 'EMISOR', 'Nombre o razon social: FERRETERIA EL SOL, S.A. DE C.V.', 'NIT: 0614-010101-101-1',
  'NRC: 1234-5', 'RECEPTOR', 'Nombre: ' + NOMBRE, 'NIT: ' + NIT,
]);

// An inbox record with its JSON, as the mail download hands it to the page.
function conJSON(codigo, n, gravada, iva) {
  return {
    numDTE: codigo, codigoGen: codigo, numControl: `DTE-03-M001P001-00000000000000${n}`, selloRecep: '2025SELLO' + n, tipoDte: '03',
    claseDoc: '4', fecha: '2025-03-0' + n, receptor: NOMBRE, nitReceptor: DIGITOS, proveedor: 'PROVEEDOR ' + n + ', S.A. DE C.V.',
    nitProv: '0614010101' + n + '011', nrcProv: String(300 + n), comprasIntGravadas: gravada, comprasIntExentas: 0, creditoFiscal: iva,
    totalCompras: gravada + iva, retencion: 0, tieneJSON: true, tienePDF: false, jsonFile: `dte_${n}.json`,
    jsonData: { identificacion: { codigoGeneracion: codigo, tipoDte: '03' } }, emailMsgId: `<m${n}@correo>`,
  };
}

const BANDEJA = [
  { numDTE: SOLO_PDF, codigoGen: SOLO_PDF, tieneJSON: false, tienePDF: true, pdfFile: 'factura_sol.pdf',
    pdfData: 'data:application/pdf;base64,' + PDF.toString('base64'), emailMsgId: '<m1@correo>' },
  conJSON(ANULADA, 4, 300, 39),
  conJSON(VIGENTE, 6, 1000, 130),
];

const RECEPTOR = { nitRec: DIGITOS, receptor: NOMBRE, numeIdenRecep: DIGITOS };

// Waits until the engine's saved copy of March satisfies `cond` (at most 30 s).
async function esperarGuardado(motor, cond, que) {
  let ultimo;
  for (let i = 0; i < 300; i++) {
    ultimo = await trabajo(motor, { accion: 'leer', nit: NIT, anio: '2025', mes: '03' });
    if (ultimo.ok && cond(ultimo)) return ultimo;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('el trabajo no se guardó (' + que + '): ' + JSON.stringify(ultimo).slice(0, 300));
}

// A page on the engine with the taxpayer's profile, once its inbox is read from the engine.
async function paginaConPerfil(navegador, motor) {
  const p = await paginaConPerfiles(navegador, motor, PERFILES, 'acme', { width: 1366, height: 900 });
  await p.pagina.waitForFunction(() => bandejaCorreo.length === 3, null, { timeout: 30000 });
  return p;
}

// "Importar desde correo" of Compras, as the user clicks it: the dialog when there is
// something to take, or the page's message when there is not.
async function importarDesdeCorreo(pagina) {
  await pagina.evaluate(() => sp('compras', null));
  await pagina.click('#panel-compras button:has-text("Importar desde correo")');
  if (await pagina.locator('#impConfirmar').count()) await pagina.click('#impConfirmar');
  await pagina.evaluate(() => new Promise((r) => { cerrarVal(); setTimeout(r, 300); }));
}

// What the page shows of the month: the inbox's two answered records, the rows of the
// "Validar MH" summary, the settlement's "Fuera de estas cifras" rows, and the March book's
// codes and credit beside the settlement's credit.
async function loQueMuestra(pagina) {
  await pagina.evaluate(() => sp('bandeja', null));
  const inbox = await pagina.evaluate(([a, b]) => {
    const de = (c) => bandejaCorreo.find((d) => d.codigoGen === c) || {};
    const fila = (c) => Array.from(document.querySelectorAll('#tbDocs tr')).map((t) => t.textContent).find((t) => t.includes(c)) || '';
    const p = de(a);
    return {
      pdf: { proveedor: p.proveedor || 'Sin nombre', estadoMH: p.estadoMH || '', validado: fila(a).includes('✓ Validado en Hacienda'),
        fila: fila(a).includes('FERRETERIA EL SOL') },
      anulada: { estadoMH: de(b).estadoMH || '', anuladoMH: !!de(b).anuladoMH },
    };
  }, [SOLO_PDF, ANULADA]);
  await pagina.click('#btnBandejaValidarMH');
  const validar = await pagina.$$eval('#valContent .valTabla > div', (fs2) => fs2.map((f) => f.textContent));
  await pagina.evaluate(() => cerrarVal());
  await pagina.evaluate(() => abrirLiquidacionIVA());
  await pagina.selectOption('#liqMes', '03');
  await pagina.fill('#liqAnio', '2025');
  await pagina.click('#modalLiqIVA button:has-text("Calcular")');
  const fuera = await pagina.$$eval('#liqResultado .fuera-fila', (fs2) => fs2.map((f) => f.textContent));
  await pagina.evaluate(() => cerrarLiquidacionIVA());
  await importarDesdeCorreo(pagina);
  const cifras = await pagina.evaluate(() => {
    const libro = getLibroRows({ mes: '03', anio: '2025', incluirAnt: false });
    return {
      libro: libro.map((f) => f[4]).sort(),
      credito: Math.round(libro.reduce((s, f) => s + Number(f[16]), 0) * 100) / 100,
      liqCredito: Math.round(_liqCompras(docs, ['2025-03'], false).C * 100) / 100,
    };
  });
  return { inbox, validar, fuera, cifras };
}

test('lo que dijo Hacienda de la bandeja vuelve con el trabajo tras un navegador matado, y lo anulado no entra', { timeout: 240000 }, async () => {
  const datos = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-trabajo-mh-'));
  fs.writeFileSync(path.join(datos, 'docs.json'), JSON.stringify(BANDEJA));
  let portal;
  let motor;
  let primero;
  let segundo;
  try {
    portal = await iniciarPortal({
      escenario: {
        [SOLO_PDF]: [{ status: 200, json: respuestaDocumento(SOLO_PDF, { fecha: '2025-03-05', control: 'DTE-03-M001P001-000000000000001',
          gravada: 100, iva: 13, ...RECEPTOR }) }],
        [ANULADA]: [{ status: 200, json: respuestaDocumento(ANULADA, { fecha: '2025-03-04', control: 'DTE-03-M001P001-000000000000004',
          gravada: 300, iva: 39, estado: 'INVALIDADO', anulado: true, ...RECEPTOR }) }],
        [VIGENTE]: [{ status: 200, json: respuestaDocumento(VIGENTE, { fecha: '2025-03-06', control: 'DTE-03-M001P001-000000000000006',
          gravada: 1000, iva: 130, ...RECEPTOR }) }],
      },
    });
    motor = await iniciarMotor({ env: { LOCALAPPDATA: path.join(datos, 'local'), APPDATA: '', VELARIX_MH_HOST: portal.host,
      VELARIX_CA_FILE: portal.ca, VELARIX_PRUEBA_DOCS: path.join(datos, 'docs.json') } });
    primero = await abrirNavegadorConProceso();
    const a = await paginaConPerfil(primero.navegador, motor);
    let { pagina } = a;

    // The PDF-only purchase completed from the authority, then the inbox verified.
    await pagina.evaluate(() => sp('bandeja', null));
    await pagina.click('#btnCompletarMH');
    await pagina.waitForFunction(() => /Resultado de la consulta/.test((document.getElementById('valContent') || {}).textContent || ''), null, { timeout: 60000 });
    await pagina.evaluate(() => cerrarVal());
    await pagina.click('#btnBandejaValidarMH');
    await pagina.click('#valContent button:has-text("Verificar los 2 documentos en Hacienda")');
    await pagina.waitForFunction(() => /Verificación terminada/.test((document.getElementById('valContent') || {}).textContent || ''), null, { timeout: 60000 });
    await pagina.evaluate(() => cerrarVal());

    // What is valid goes to Compras; the work of March is saved.
    await importarDesdeCorreo(pagina);
    assert.deepEqual(await pagina.evaluate(() => docs.map((d) => d.codigoGen).sort()), [SOLO_PDF, VIGENTE]);
    await pagina.evaluate(() => sp('libro', null));
    await pagina.selectOption('#lMes', '03');
    await pagina.fill('#lAnio', '2025');
    await pagina.dispatchEvent('#lAnio', 'change');
    await esperarGuardado(motor, (j) => j.trabajo.docs.length === 2, 'las dos compras');
    const antes = await loQueMuestra(pagina);
    assert.deepEqual(antes.cifras, { libro: [SOLO_PDF, VIGENTE].sort(), credito: 143, liqCredito: 143 });
    assert.match(antes.inbox.pdf.proveedor, /^FERRETERIA EL SOL/);
    assert.deepEqual(antes.inbox.anulada, { estadoMH: 'INVALIDADO', anuladoMH: true });
    assert.deepEqual(a.errores, []);
    await matar(primero);

    // A new browser on the same engine: the inbox is read again from the engine's download,
    // which never held the authority's answers; the recovered work gives them back.
    segundo = await abrirNavegador();
    const b = await paginaConPerfil(segundo, motor);
    pagina = b.pagina;
    await pagina.waitForSelector(OFERTA, { timeout: 30000 });
    await pagina.click(OFERTA);
    await pagina.waitForFunction(() => docs.length === 2, null, { timeout: 30000 });
    await pagina.evaluate(() => new Promise((r) => { sp('bandeja', null); setTimeout(r, 500); }));
    await captura(pagina, 'trabajo_recuperado_bandeja_hacienda');
    const despues = await loQueMuestra(pagina);
    assert.deepEqual(despues, antes);
    assert.ok(despues.validar.some((t) => t === 'ANULADOS en Hacienda (no viajan al Libro)1'), despues.validar.join(' | '));
    assert.ok(!despues.fuera.some((t) => /Importar a Compras/.test(t)), despues.fuera.join(' | '));
    assert.deepEqual(b.errores, []);
  } finally {
    if (primero) await primero.cerrar().catch(() => {});
    if (segundo) await segundo.close();
    if (motor) await motor.parar();
    if (portal) { await portal.parar(); fs.rmSync(portal.dir, { recursive: true, force: true }); }
    fs.rmSync(datos, { recursive: true, force: true });
  }
});
