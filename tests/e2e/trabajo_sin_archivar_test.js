// End to end in headless Chromium against the real engine and its data folder: a month's
// registers (purchases and sales from JSON files, a code set in the register, a sale typed by
// hand) are kept on disk as they change; a real reload and a browser killed outright both get
// the offer "Recuperar el trabajo sin archivar de …" on the next start and recover them whole,
// the offer can discard them instead, and none of it is an archived month. The copy goes under
// the period chosen in the books' panels, whatever month most records are dated in; a second
// window neither offers nor discards the first one's live work; archiving the month settles its
// copy; a reopen and a switch of taxpayer keep the copy of the work they replace.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor } = require('../api/motor');
const { abrirNavegador, abrirNavegadorConProceso, captura } = require('./navegador');
const { paginaConPerfiles, entrar, matar, trabajo } = require('./sesion');
const { dte } = require('../web/books/compras_dte');
const { mesDeVentas } = require('../web/books/ventas_fixtures');

const NIT = '0614-150585-101-7';
const PERFILES = { acme: { nombre: 'ACME, S.A. DE C.V.', nit: NIT, nrc: '12345-6', sucursales: [] },
  beta: { nombre: 'BETA, S.A. DE C.V.', nit: '0614-010101-102-5', nrc: '765-4', sucursales: [] } };
const DIGITOS = '06141505851017';
const COD = (n) => `7A7A7A7A-00${String(n).padStart(2, '0')}-4000-8000-0000000000${String(n).padStart(2, '0')}`;

// Waits until the engine's saved copy satisfies `cond` (at most 30 s).
async function esperarGuardado(motor, cond, que, mes = '03') {
  let ultimo;
  for (let i = 0; i < 300; i++) {
    ultimo = await trabajo(motor, { accion: 'leer', nit: NIT, anio: '2025', mes });
    if (ultimo.ok && cond(ultimo)) return ultimo;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('el trabajo no se guardó (' + que + '): ' + JSON.stringify(ultimo).slice(0, 300));
}

// The registers as they are kept: each record without its PDF bytes and download index.
const registros = (pagina) => pagina.evaluate(() => {
  const plano = (l) => l.map((d) => {
    const c = {};
    for (const k of Object.keys(d).sort()) if (k !== 'pdfData' && k !== '_idxServidor') c[k] = d[k];
    return c;
  });
  return JSON.parse(JSON.stringify({ docs: plano(docs), ventas: plano(ventasDocs) }));
});

// A page of a new browser context on the engine, the taxpayer's profile in its local storage.
const paginaConPerfil = (navegador, motor) => paginaConPerfiles(navegador, motor, PERFILES, 'acme', { width: 1280, height: 800 });

const OFERTA = 'button[data-trab="recuperar"]';

// The purchases register shown (its repaint comes 50 ms after the switch), and the code Q of
// one row chosen as the user does: the select gets its options when it is reached.
async function elegirCodigo(pagina, codigo, valor) {
  await pagina.evaluate(() => new Promise((r) => { sp('compras', null); setTimeout(r, 300); }));
  const sel = `#tbComprasBody tr:has-text("${codigo}") select.qrst-sel[data-campo="q"]`;
  await pagina.focus(sel);
  await pagina.selectOption(sel, valor);
}

test('el trabajo sin archivar vuelve tras una recarga y tras un navegador matado', { timeout: 240000 }, async () => {
  const datos = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-trabajo-'));
  const carpeta = path.join(datos, 'archivos');
  fs.mkdirSync(carpeta);
  const escribir = (nombre, contenido) => {
    const r = path.join(carpeta, nombre);
    fs.writeFileSync(r, JSON.stringify(contenido));
    return r;
  };
  const compras = [1, 2, 3].map((n) => escribir(`compra-${n}.json`, dte({ codigo: COD(n), n, fecha: `2025-03-1${n}`,
    emisor: 'PROVEEDOR ' + n + ', S.A. DE C.V.', nrc: String(300 + n), gravada: 100 * n, iva: 13 * n })));
  const { archivos, manuales } = mesDeVentas();
  const ventas = archivos.map(([nombre, contenido]) => escribir(nombre, contenido));
  let motor;
  let primero;
  let segundo;
  try {
    motor = await iniciarMotor({ env: { LOCALAPPDATA: path.join(datos, 'local'), APPDATA: '' } });
    primero = await abrirNavegadorConProceso();
    const a = await paginaConPerfil(primero.navegador, motor);
    let { pagina } = a;

    // Nothing saved yet: the first start offers nothing.
    await pagina.evaluate(() => sp('compras', null));
    await pagina.setInputFiles('#fileCompras', compras);
    await pagina.waitForFunction(() => docs.length === 3);
    await pagina.evaluate(() => sp('ventas', null));
    await pagina.setInputFiles('#ventasFileInput', ventas);
    await pagina.waitForFunction(() => /cargados/.test(document.getElementById('ventasUploadMsg').textContent));
    assert.equal(await pagina.locator(OFERTA).count(), 0);
    // A sale typed by hand, and a code set in the purchases register.
    await pagina.evaluate((m) => { agregarVenta(m); renderVentas(); }, manuales[0]);
    await elegirCodigo(pagina, COD(2), '3');
    const nVentas = await pagina.evaluate(() => ventasDocs.length);
    assert.ok(nVentas >= 10);
    const g = await esperarGuardado(motor, (j) => j.trabajo.docs.some((d) => d.codigoGen === COD(2) && d.tipoOp === '3') &&
      j.trabajo.ventas.length === nVentas, 'compras, ventas y el código');
    assert.deepEqual([g.contribuyente, g.compras, g.ventas], ['ACME, S.A. DE C.V.', 3, nVentas]);
    const antes = await registros(pagina);

    // A real reload: the registers start empty and the offer names the taxpayer and period.
    await pagina.reload();
    await entrar(pagina);
    await pagina.waitForSelector(OFERTA);
    assert.deepEqual(await pagina.evaluate(() => [docs.length, ventasDocs.length]), [0, 0]);
    assert.equal((await pagina.textContent(OFERTA)).trim(), 'Recuperar el trabajo sin archivar de ACME, S.A. DE C.V. — Marzo 2025');
    assert.match(await pagina.textContent('#trabajoOfertas'),
      new RegExp(`Quedó trabajo sin archivar de ACME, S\\.A\\. DE C\\.V\\. \\(NIT 06141505851017\\), Marzo 2025: 3 compras y ${nVentas} ventas`));
    await captura(pagina, 'trabajo_oferta_recarga');
    await pagina.click(OFERTA);
    await pagina.waitForFunction(() => docs.length === 3);
    assert.deepEqual(await registros(pagina), antes);
    assert.equal(await pagina.locator(OFERTA).count(), 0);
    assert.equal(await pagina.textContent('#ventasTit'), `Marzo 2025 — ${await pagina.evaluate(() => ventasDocs.filter((d) => d.fecha.startsWith('2025-03')).length)} reg.`);

    // Work goes on after the recovery and is kept too; then the browser dies without a word.
    await elegirCodigo(pagina, COD(1), '2');
    await esperarGuardado(motor, (j) => j.trabajo.docs.some((d) => d.codigoGen === COD(1) && d.tipoOp === '2'), 'el segundo código');
    const alMorir = await registros(pagina);
    assert.deepEqual(a.errores, []);
    await matar(primero);

    // A new browser against the same engine: the offer is there, and it gives the work back.
    segundo = await abrirNavegador();
    const b = await paginaConPerfil(segundo, motor);
    pagina = b.pagina;
    await pagina.waitForSelector(OFERTA);
    assert.deepEqual(await pagina.evaluate(() => [docs.length, ventasDocs.length]), [0, 0]);
    await pagina.click(OFERTA);
    await pagina.waitForFunction(() => docs.length === 3);
    assert.deepEqual(await registros(pagina), alMorir);
    await captura(pagina, 'trabajo_recuperado_navegador_matado');

    // Offered once more, it can be discarded instead: asked first with what is lost, then gone.
    await pagina.reload();
    await entrar(pagina);
    await pagina.waitForSelector(OFERTA);
    b.dialogos.length = 0;
    await pagina.click('button[data-trab="descartar"]');
    await pagina.waitForFunction(() => !document.querySelector('button[data-trab="recuperar"]'));
    assert.equal(b.dialogos.length, 1);
    assert.match(b.dialogos[0], new RegExp(`^confirm: ¿Descartar el trabajo sin archivar de ACME, S\\.A\\. DE C\\.V\\., Marzo 2025\\?\\n\\nSe borran del disco 3 compras y ${nVentas} ventas`));
    assert.deepEqual(await trabajo(motor, { accion: 'lista' }), { ok: true, trabajos: [] });
    assert.deepEqual(await pagina.evaluate(() => [docs.length, ventasDocs.length]), [0, 0]);

    // None of it was ever an archived month.
    const arbol = await (await fetch(motor.url + '/api/archivo', { method: 'POST', body: JSON.stringify({ accion: 'arbol' }) })).json();
    assert.deepEqual(arbol.arbol, []);
    assert.deepEqual(b.errores, []);
  } finally {
    if (primero) await primero.cerrar().catch(() => {});
    if (segundo) await segundo.close();
    if (motor) await motor.parar();
    fs.rmSync(datos, { recursive: true, force: true });
  }
});

// The periods of the copies on disk, as "nit mm" texts.
const copias = async (motor) => (await trabajo(motor, { accion: 'lista' })).trabajos.map((o) => o.nit + ' ' + o.mes);

async function esperarCopias(motor, esperadas, que) {
  let ultimas;
  for (let i = 0; i < 300; i++) {
    ultimas = await copias(motor);
    if (JSON.stringify(ultimas) === JSON.stringify(esperadas)) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('copias (' + que + '): ' + JSON.stringify(ultimas));
}

async function cargarCompras(pagina, rutas, total) {
  await pagina.evaluate(() => sp('compras', null));
  await pagina.setInputFiles('#fileCompras', rutas);
  await pagina.waitForFunction((n) => docs.length === n, total);
}

// The month chosen in the purchases book's panel, as the user picks it.
async function elegirPeriodo(pagina, mes) {
  await pagina.evaluate(() => sp('libro', null));
  await pagina.selectOption('#lMes', mes);
  await pagina.fill('#lAnio', '2025');
  await pagina.dispatchEvent('#lAnio', 'change');
}

function carpetaConCompras(datos, compras) {
  const carpeta = path.join(datos, 'archivos');
  fs.mkdirSync(carpeta, { recursive: true });
  return compras.map(([n, fecha]) => {
    const r = path.join(carpeta, `compra-${n}.json`);
    const doc = dte({ codigo: COD(n), n, fecha, emisor: 'PROVEEDOR ' + n + ', S.A. DE C.V.', nrc: String(300 + n), gravada: 100 * n, iva: 13 * n });
    // Addressed to the taxpayer, so that its archived month holds them as its own.
    doc.receptor = { nit: DIGITOS, nrc: '123456', nombre: PERFILES.acme.nombre };
    fs.writeFileSync(r, JSON.stringify(doc));
    return r;
  });
}

test('el trabajo se guarda bajo el período elegido y, con el navegador matado, vuelve bajo ese período', { timeout: 180000 }, async () => {
  const datos = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-trabajo-'));
  // March is worked, but most of the records loaded are dated in February.
  const rutas = carpetaConCompras(datos, [[1, '2025-02-03'], [2, '2025-02-11'], [3, '2025-02-20'], [4, '2025-03-05']]);
  let motor;
  let primero;
  let segundo;
  try {
    motor = await iniciarMotor({ env: { LOCALAPPDATA: path.join(datos, 'local'), APPDATA: '' } });
    primero = await abrirNavegadorConProceso();
    const { pagina } = await paginaConPerfil(primero.navegador, motor);
    await cargarCompras(pagina, rutas, 4);
    await elegirPeriodo(pagina, '03');
    await elegirCodigo(pagina, COD(4), '3');
    await esperarGuardado(motor, (j) => j.trabajo.docs.some((d) => d.codigoGen === COD(4) && d.tipoOp === '3'), 'marzo');
    assert.deepEqual(await copias(motor), [DIGITOS + ' 03']);
    await matar(primero);

    segundo = await abrirNavegador();
    const b = await paginaConPerfil(segundo, motor);
    await b.pagina.waitForSelector(OFERTA);
    assert.equal((await b.pagina.textContent(OFERTA)).trim(), 'Recuperar el trabajo sin archivar de ACME, S.A. DE C.V. — Marzo 2025');
    await b.pagina.click(OFERTA);
    await b.pagina.waitForFunction(() => docs.length === 4);
    const meses = await b.pagina.evaluate(() => ['lMes', 'a3Mes', 'vcsfMes', 'vccfMes', 'vMes'].map((id) => document.getElementById(id).value));
    assert.deepEqual(meses, ['03', '03', '03', '03', '03']);
    assert.deepEqual(b.errores, []);
  } finally {
    if (primero) await primero.cerrar().catch(() => {});
    if (segundo) await segundo.close();
    if (motor) await motor.parar();
    fs.rmSync(datos, { recursive: true, force: true });
  }
});

test('otra ventana no ofrece ni descarta el trabajo vivo; un cambio de contribuyente, un archivado y una reapertura no pierden ni confunden copias', { timeout: 400000 }, async () => {
  const datos = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-trabajo-'));
  const marzo = carpetaConCompras(datos, [[1, '2025-03-03'], [2, '2025-03-11']]);
  const abril = carpetaConCompras(datos, [[3, '2025-04-02']]);
  let motor;
  let navegador;
  try {
    motor = await iniciarMotor({ env: { LOCALAPPDATA: path.join(datos, 'local'), APPDATA: '' } });
    navegador = await abrirNavegador();
    const a = await paginaConPerfil(navegador, motor);
    const { pagina } = a;
    await cargarCompras(pagina, marzo, 2);
    await elegirPeriodo(pagina, '03');
    await esperarGuardado(motor, (j) => j.trabajo.docs.length === 2, 'marzo');

    // A second window on the same engine: the first one's live copy is neither offered nor
    // discarded there.
    const b = await paginaConPerfil(navegador, motor);
    await b.pagina.waitForTimeout(6000);
    assert.equal(await b.pagina.locator(OFERTA).count(), 0);
    const ajena = await trabajo(motor, { accion: 'descartar', nit: NIT, anio: '2025', mes: '03', ventana: 'otra-ventana' });
    assert.equal(ajena.ok, false);
    assert.equal(ajena.ocupado, true);
    assert.deepEqual(await copias(motor), [DIGITOS + ' 03']);
    await b.contexto.close();

    // A → B → A: the first taxpayer's copy stays for later, and is offered back.
    await pagina.evaluate(() => seleccionarContribuyente('beta'));
    await pagina.waitForFunction(() => docs.length === 0);
    await pagina.waitForTimeout(2500);
    assert.deepEqual(await copias(motor), [DIGITOS + ' 03']);
    await pagina.evaluate(() => seleccionarContribuyente('acme'));
    await pagina.waitForSelector(OFERTA, { timeout: 30000 });
    assert.equal((await pagina.textContent(OFERTA)).trim(), 'Recuperar el trabajo sin archivar de ACME, S.A. DE C.V. — Marzo 2025');
    await pagina.click(OFERTA);
    await pagina.waitForFunction(() => docs.length === 2);

    // Archiving March settles its copy: nothing is left to offer as unarchived.
    await pagina.evaluate(() => sp('libro', null));
    await pagina.click('#btnGenLibro');
    await pagina.waitForSelector('#archBtn_lMes button:has-text("Archivar Marzo 2025")');
    await pagina.click('#archBtn_lMes button');
    await esperarCopias(motor, [], 'tras archivar marzo');
    await pagina.waitForTimeout(3000);
    assert.deepEqual(await copias(motor), []);

    // April is worked; reopening the archived March keeps April's copy and offers it.
    await cargarCompras(pagina, abril, 3);
    await elegirPeriodo(pagina, '04');
    await esperarGuardado(motor, (j) => j.trabajo.docs.length === 3, 'abril', '04');
    a.dialogos.length = 0;
    const contribuyente = (await (await fetch(motor.url + '/api/archivo', { method: 'POST', body: JSON.stringify({ accion: 'arbol' }) })).json())
      .arbol[0].contribuyente;
    await pagina.evaluate((c) => _expAbrirPeriodo({ contribuyente: c, anio: '2025', mes: '03' }), contribuyente);
    await pagina.waitForFunction(() => docs.length === 2);
    assert.match(a.dialogos[0], /Lo que tiene cargado ahora \(3 compra\(s\) y 0 venta\(s\)\) se quita de la pantalla/);
    await pagina.waitForSelector(OFERTA, { timeout: 30000 });
    assert.equal((await pagina.textContent(OFERTA)).trim(), 'Recuperar el trabajo sin archivar de ACME, S.A. DE C.V. — Abril 2025');
    await pagina.waitForTimeout(3000);
    assert.deepEqual(await copias(motor), [DIGITOS + ' 04']);
    assert.deepEqual(a.errores, []);
  } finally {
    if (navegador) await navegador.close();
    if (motor) await motor.parar();
    fs.rmSync(datos, { recursive: true, force: true });
  }
});

test('un mes de 20.000 ventas de tamaño real, más que un pedido al motor, se guarda entero y vuelve entero tras una recarga', { timeout: 360000 }, async () => {
  const datos = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-trabajo-grande-'));
  let motor;
  let navegador;
  try {
    motor = await iniciarMotor({ env: { LOCALAPPDATA: path.join(datos, 'local'), APPDATA: '' } });
    navegador = await abrirNavegador();
    const { pagina, errores } = await paginaConPerfil(navegador, motor);
    // Every body the page sends about its copy, by size; then the month, about 3.5 KB a sale.
    const resumen = await pagina.evaluate(() => {
      window._cuerpos = [];
      const original = window.fetch;
      window.fetch = (url, op) => {
        if (String(url).includes('/api/trabajo') && op && typeof op.body === 'string') window._cuerpos.push(op.body.length);
        return original(url, op);
      };
      document.getElementById('lMes').value = '03';
      document.getElementById('lAnio').value = '2025';
      for (let i = 0; i < 20000; i++) {
        agregarVenta({ codigoGen: 'VG-' + String(i).padStart(6, '0'), fecha: '2025-03-' + String(1 + (i % 28)).padStart(2, '0'), tipoDte: '01',
          nombreRec: 'Cliente ' + i, totalPagar: 11.3, descripcion: 'Ñ'.repeat(20) + 'x'.repeat(3400) });
      }
      document.dispatchEvent(new Event('change'));
      return { n: ventasDocs.length, bytes: JSON.stringify(ventasDocs).length };
    });
    assert.ok(resumen.bytes > 64 * 1024 * 1024, 'el mes de prueba no pasa del tope: ' + resumen.bytes);
    let lista;
    // At most three minutes: the team machine runs other builds beside it.
    for (let i = 0; i < 360; i++) {
      lista = await trabajo(motor, { accion: 'lista' });
      if (lista.trabajos && lista.trabajos.some((o) => o.ventas === 20000)) break;
      await new Promise((r) => setTimeout(r, 500));
    }
    assert.deepEqual(lista.trabajos.map((o) => [o.nit, o.mes, o.compras, o.ventas]), [[DIGITOS, '03', 0, 20000]]);
    const cuerpos = await pagina.evaluate(() => window._cuerpos);
    assert.ok(Math.max(...cuerpos) < 64 * 1024 * 1024, 'un pedido de ' + Math.max(...cuerpos) + ' bytes');
    const huella = () => pagina.evaluate(() => [ventasDocs.length, ventasDocs.map((d) => d.codigoGen).join(','), JSON.stringify(ventasDocs).length]);
    const antes = await huella();

    await pagina.reload();
    await entrar(pagina);
    await pagina.waitForSelector(OFERTA);
    await pagina.click(OFERTA);
    await pagina.waitForFunction(() => ventasDocs.length === 20000, null, { timeout: 60000 });
    assert.deepEqual(await huella(), antes);
    assert.deepEqual(errores, []);
  } finally {
    if (navegador) await navegador.close();
    if (motor) await motor.parar();
    fs.rmSync(datos, { recursive: true, force: true });
  }
});
