// End to end in headless Chromium against the real engine: whose and which month the unarchived
// copy is. One client's February archived, its March loaded without the month ever picked in the
// book (the intake leaves every selector on February), a second client's March loaded, the
// browser killed: the next start offers each client's March under its own name with what it
// holds, says truly that it is not archived, and offers nothing as February.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor } = require('../api/motor');
const { abrirNavegador, abrirNavegadorConProceso } = require('./navegador');
const { paginaConPerfiles, matar, trabajo } = require('./sesion');
const { anotarAvisos, archivarMes } = require('./archivo_pasos');
const { dte } = require('../web/books/compras_dte');

const PERFILES = {
  b: { nombre: 'CLIENTE BE, S.A. DE C.V.', nit: '0614-010101-102-5', nrc: '765-4', sucursales: [] },
  c: { nombre: 'CLIENTE CE, S.A. DE C.V.', nit: '0614-020202-103-6', nrc: '876-5', sucursales: [] },
};
const digitos = (k) => PERFILES[k].nit.replace(/\D/g, '');
const COD = (n) => `5B5B5B5B-00${String(n).padStart(2, '0')}-4000-8000-0000000000${String(n).padStart(2, '0')}`;
const OFERTA = 'button[data-trab="recuperar"]';

// Waits (at most 30 s) until the engine's copies, as "nit mm compras ventas", are `esperadas`.
async function esperarCopias(motor, esperadas, que) {
  let ultimas;
  for (let i = 0; i < 300; i++) {
    ultimas = (await trabajo(motor, { accion: 'lista' })).trabajos.map((o) => [o.nit, o.mes, o.compras, o.ventas].join(' ')).sort();
    if (JSON.stringify(ultimas) === JSON.stringify(esperadas.slice().sort())) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('copias (' + que + '): ' + JSON.stringify(ultimas));
}

test('febrero archivado, marzo cargado sin elegirlo y otro cliente: con el navegador matado, cada marzo se ofrece como marzo de su contribuyente', { timeout: 600000 }, async () => {
  const datos = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-titular-mes-'));
  const local = path.join(datos, 'local');
  const carpeta = path.join(datos, 'archivos');
  fs.mkdirSync(carpeta);
  const archivo = (n, fecha, k) => {
    const doc = dte({ codigo: COD(n), n, fecha, emisor: 'PROVEEDOR ' + n + ', S.A. DE C.V.', nrc: String(300 + n), gravada: 100 * n, iva: 13 * n });
    doc.receptor = { nit: digitos(k), nrc: PERFILES[k].nrc.replace(/\D/g, ''), nombre: PERFILES[k].nombre };
    const r = path.join(carpeta, `compra-${n}.json`);
    fs.writeFileSync(r, JSON.stringify(doc));
    return r;
  };
  const cargar = async (pagina, rutas, total) => {
    await pagina.evaluate(() => sp('compras', null));
    await pagina.setInputFiles('#fileCompras', rutas);
    await pagina.waitForFunction((n) => docs.length === n, total);
  };
  let motor;
  let primero;
  let segundo;
  try {
    motor = await iniciarMotor({ env: { LOCALAPPDATA: local, APPDATA: '' } });
    primero = await abrirNavegadorConProceso();
    const a = await paginaConPerfiles(primero.navegador, motor, PERFILES, 'b', { width: 1300, height: 850 });
    const { pagina } = a;
    await anotarAvisos(pagina);

    // B's February: two purchases and a sale, archived from the book.
    await pagina.evaluate(() => { agregarVenta({ codigoGen: 'V-FEB-B', tipoDte: '01', fecha: '2025-02-15', totalGravadas: 1000, debitoFiscal: 130, totalVenta: 1130 }); });
    await cargar(pagina, [archivo(1, '2025-02-05', 'b'), archivo(2, '2025-02-20', 'b')], 2);
    await archivarMes(pagina, local, 'CLIENTE BE', { mes: '02', anio: '2025', nombre: 'Febrero' }, 200000);
    await esperarCopias(motor, [], 'febrero archivado');

    // B's March loaded on the purchases panel; the book is never opened, and the intake leaves
    // every selector on February (as many of February's records are still loaded).
    await cargar(pagina, [archivo(3, '2025-03-03', 'b'), archivo(4, '2025-03-09', 'b'), archivo(5, '2025-03-15', 'b')], 5);
    assert.equal(await pagina.inputValue('#lMes'), '02');
    await esperarCopias(motor, [`${digitos('b')} 03 5 1`], 'marzo de B');

    // C, the next client, and its March; the browser dies once its intake has ended.
    await pagina.evaluate(() => seleccionarContribuyente('c'));
    await pagina.waitForFunction(() => docs.length === 0 && ventasDocs.length === 0);
    await cargar(pagina, [archivo(6, '2025-03-04', 'c'), archivo(7, '2025-03-21', 'c')], 2);
    await esperarCopias(motor, [`${digitos('b')} 03 5 1`, `${digitos('c')} 03 2 0`], 'marzo de C');
    assert.deepEqual(a.errores, []);
    await matar(primero);

    // The next start: each client's March, under its name, with its counts, not archived.
    segundo = await abrirNavegador();
    const b = await paginaConPerfiles(segundo, motor, PERFILES, 'c', { width: 1300, height: 850 });
    await b.pagina.waitForFunction((sel) => document.querySelectorAll(sel).length === 2, OFERTA, { timeout: 30000 });
    const botones = (await b.pagina.locator(OFERTA).allTextContents()).map((t) => t.trim()).sort();
    assert.deepEqual(botones, ['Recuperar el trabajo sin archivar de CLIENTE BE, S.A. DE C.V. — Marzo 2025',
      'Recuperar el trabajo sin archivar de CLIENTE CE, S.A. DE C.V. — Marzo 2025']);
    const texto = await b.pagina.textContent('#trabajoOfertas');
    assert.doesNotMatch(texto, /Febrero/);
    assert.match(texto, new RegExp(`CLIENTE BE, S\\.A\\. DE C\\.V\\. \\(NIT ${digitos('b')}\\), Marzo 2025: 5 compras y 1 venta, guardado el [^.]+\\. No está en el archivo\\.`));
    assert.match(texto, new RegExp(`CLIENTE CE, S\\.A\\. DE C\\.V\\. \\(NIT ${digitos('c')}\\), Marzo 2025: 2 compras y 0 ventas, guardado el [^.]+\\. No está en el archivo\\.`));

    // C's March back, every selector on March.
    await b.pagina.locator(OFERTA, { hasText: 'CLIENTE CE' }).click();
    await b.pagina.waitForFunction(() => docs.length === 2);
    assert.deepEqual(await b.pagina.evaluate(() => ['lMes', 'a3Mes', 'vcsfMes', 'vccfMes'].map((id) => document.getElementById(id).value)), ['03', '03', '03', '03']);
    assert.deepEqual(await b.pagina.evaluate(() => docs.map((d) => d.codigoGen).sort()), [COD(6), COD(7)]);
    assert.deepEqual(b.errores, []);
  } finally {
    if (primero) await primero.cerrar().catch(() => {});
    if (segundo) await segundo.close();
    if (motor) await motor.parar();
    fs.rmSync(datos, { recursive: true, force: true });
  }
});
