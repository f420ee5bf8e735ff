// End to end in headless Chromium against the real engine and its data folder: a taxpayer's
// archive is found by its NIT, whatever its folder or profile is called. February archived,
// the profile renamed: March's book with "Incluir meses anteriores" still leaves February's
// records out and says so, and March goes into the same folder. January archived, its folder
// renamed by hand: after coming in again, January's records are still declared and February
// goes into the renamed folder.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { cod, escribirDte: escribir, ventaDeMes: venta, conMesEnPagina, cargarCompras, archivarMes, anotarAvisos } = require('./archivo_pasos');

const raizDe = (datos) => path.join(datos, 'Velarix', 'Datos', 'Archivo');

// The next answer of the engine to the page's question of what the active taxpayer declared.
function declaradosRespondidos(pagina) {
  return pagina.waitForResponse((r) => r.url().endsWith('/api/archivo') && /"accion":"declarados"/.test(r.request().postData() || ''),
    { timeout: 30000 });
}

// The purchases book of a month with "Incluir meses anteriores", its generation codes once
// `texto` is shown above it (once the book names `texto` when it leaves nothing out).
async function libroConAnteriores(pagina, mes, texto, sinAviso) {
  await pagina.evaluate(() => sp('libro', null));
  await pagina.check('#lIncluirAnt');
  await pagina.selectOption('#lMes', mes);
  await pagina.fill('#lAnio', '2025');
  await pagina.click('#btnGenLibro');
  await pagina.waitForSelector(`${sinAviso ? '#libroPrintable' : '#avisoExcl_libroPreview'}:has-text("${texto}")`, { timeout: 30000 });
  return pagina.evaluate((m) => getLibroRows({ mes: m, anio: '2025', incluirAnt: true }).map((f) => f[4]).sort(), mes);
}

const sesionDe = (dir) => JSON.parse(fs.readFileSync(path.join(dir, '_sesion.json'), 'utf8')).docs.map((d) => d.codigoGen).sort();

test('el perfil renombrado sigue sin tomar lo que declaró febrero, y marzo va a la misma carpeta', { timeout: 600000 }, async () => {
  const [A, B, C] = ['a', 'b', 'c'].map(cod);
  await conMesEnPagina({ nombre: 'CLIENTE ANTES, S.A.', venta: venta('V-FEB', '2025-02-15') }, async ({ pagina, errores, dir, datos }) => {
    await pagina.evaluate(() => _refrescarPorContribuyente());
    await cargarCompras(pagina, [
      escribir(dir, 'a.json', { codigo: A, n: 1, fecha: '2025-02-05', emisor: 'PROVEEDOR A, S.A.', gravada: 800, iva: 104 }),
      escribir(dir, 'b.json', { codigo: B, n: 2, fecha: '2025-02-20', emisor: 'PROVEEDOR B, S.A.', nrc: '22-2', gravada: 200, iva: 26 }),
    ]);
    const { contribDir } = await archivarMes(pagina, datos, 'CLIENTE ANTES', { mes: '02', anio: '2025', nombre: 'Febrero' }, 200000);

    // The profile renamed through its form; the NIT stays.
    await pagina.click('#headerCfgBtn');
    // The set-up put the profile in place without the list the page draws at its start.
    await pagina.evaluate(() => _renderPerfilSelect());
    await pagina.selectOption('#perfilSelect', 'p1');
    await pagina.click('#btnPerfilEditar');
    await pagina.fill('#perfilNombre', 'CLIENTE DESPUÉS, S.A. DE C.V.');
    await pagina.check('#perfilActivo');
    const respondidos = declaradosRespondidos(pagina);
    await pagina.click('button:has-text("Guardar perfil")');
    await pagina.waitForFunction(() => document.getElementById('perfilMsg').textContent === '✓ Guardado correctamente');
    const dec = await (await respondidos).json();
    assert.deepEqual(dec.meses.map((m) => [m.anio + '-' + m.mes, m.contribuyente, m.claves.length]), [['2025-02', contribDir, 4]]);

    // March, with February's records still loaded.
    await pagina.evaluate((v) => ponerVentasDocs([v]), venta('V-MAR', '2025-03-15'));
    await cargarCompras(pagina, [escribir(dir, 'c.json', { codigo: C, n: 3, fecha: '2025-03-10', emisor: 'PROVEEDOR C, S.A.', nrc: '33-3', gravada: 100, iva: 13 })]);
    assert.deepEqual(await libroConAnteriores(pagina, '03', '2 ya declarados en Febrero 2025 (archivado)'), [C]);

    await archivarMes(pagina, datos, 'CLIENTE ANTES', { mes: '03', anio: '2025', nombre: 'Marzo' }, 200000);
    assert.deepEqual(fs.readdirSync(raizDe(datos)), [contribDir]);
    assert.deepEqual(sesionDe(path.join(raizDe(datos), contribDir, '2025', '03 Marzo')), [C]);
    assert.equal(JSON.parse(fs.readFileSync(path.join(raizDe(datos), contribDir, '2025', '03 Marzo', '_sesion.json'), 'utf8')).contribuyente,
      'CLIENTE DESPUÉS, S.A. DE C.V.');
    assert.deepEqual(errores, []);
  });
});

test('una carpeta renombrada a mano conserva sus meses: enero sigue declarado y febrero va a ella', { timeout: 600000 }, async () => {
  const [A, B, C] = ['1', '2', '3'].map(cod);
  await conMesEnPagina({ nombre: 'CLIENTE CARPETA, S.A.', venta: venta('V-ENE', '2025-01-15') }, async ({ pagina, errores, dir, datos }) => {
    await pagina.evaluate(() => _refrescarPorContribuyente());
    const a = escribir(dir, 'a.json', { codigo: A, n: 1, fecha: '2025-01-05', emisor: 'PROVEEDOR A, S.A.', gravada: 800, iva: 104 });
    await cargarCompras(pagina, [a,
      escribir(dir, 'b.json', { codigo: B, n: 2, fecha: '2025-01-20', emisor: 'PROVEEDOR B, S.A.', nrc: '22-2', gravada: 200, iva: 26 })]);
    const { contribDir } = await archivarMes(pagina, datos, 'CLIENTE CARPETA', { mes: '01', anio: '2025', nombre: 'Enero' }, 200000);

    // Renamed by hand with its owner record inside; the accountant comes in again.
    const renombrada = 'Cliente Carpeta (hasta enero)';
    fs.renameSync(path.join(raizDe(datos), contribDir), path.join(raizDe(datos), renombrada));
    await pagina.reload();
    await pagina.fill('#loginPass', await pagina.evaluate(() => PASS_INICIAL));
    const respondidos = declaradosRespondidos(pagina);
    await pagina.evaluate(() => verificarAcceso());
    await anotarAvisos(pagina);
    const dec = await (await respondidos).json();
    assert.deepEqual(dec.meses.map((m) => [m.anio + '-' + m.mes, m.contribuyente, m.claves.length]), [['2025-01', renombrada, 4]]);

    // February: January's A loaded again is named as declared, and the book leaves it out.
    await pagina.evaluate((v) => ponerVentasDocs([v]), venta('V-FEB', '2025-02-15'));
    await pagina.evaluate(() => sp('compras', null));
    await cargarCompras(pagina, [a, escribir(dir, 'c.json', { codigo: C, n: 3, fecha: '2025-02-10', emisor: 'PROVEEDOR C, S.A.', nrc: '33-3', gravada: 100, iva: 13 })]);
    assert.match(await pagina.textContent('#comprasUploadMsg'), /1 ya declarado en Enero 2025 \(archivado\)/);
    assert.deepEqual(await pagina.evaluate(() => docs.map((d) => d.codigoGen)), [C]);
    assert.deepEqual(await libroConAnteriores(pagina, '02', 'FEBRERO 2025', true), [C]);

    await archivarMes(pagina, datos, 'Cliente Carpeta', { mes: '02', anio: '2025', nombre: 'Febrero' }, 200000);
    assert.deepEqual(fs.readdirSync(raizDe(datos)), [renombrada]);
    assert.deepEqual(sesionDe(path.join(raizDe(datos), renombrada, '2025', '02 Febrero')), [C]);
    assert.deepEqual(sesionDe(path.join(raizDe(datos), renombrada, '2025', '01 Enero')), [A, B].sort());
    assert.deepEqual(errores, []);
  });
});
