// End to end in headless Chromium against the real engine and its data folder, a month after
// an archived one. February archived, March worked with February's records still loaded: the
// book, the settlement, "Fuera de estas cifras", a file load and the inbox import never take
// February's records again and say so by month; March archived keeps none of them; February
// reopened gives back all it declared. October archived, then a late October voucher in
// November: November names it with both ways in, and "Incluir meses anteriores" takes it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { cod, escribirDte: escribir, ventaDeMes: venta, conMesEnPagina, cargarCompras, archivarMes, aviso, entrar } = require('./archivo_pasos');

// The settlement of a month as the page computes it, and the lines of its "Fuera de estas
// cifras" box as the settlement shows them.
function liquidacion(pagina, mes, anio) {
  return pagina.evaluate(([m, a]) => {
    const r = _liqCalcular({ docs, ventas: ventasDocs, mes: m, anio: a, incluirAnt: _anxMarcado('lIncluirAnt'), recibeExport: false,
      adj: 0, rem: 0, exc: 0, ir: 0, tasa: 0 });
    document.getElementById('liqMes').value = m;
    document.getElementById('liqAnio').value = a;
    calcularLiquidacion();
    const fuera = Array.from(document.querySelectorAll('#liqResultado .fuera-cifras .fuera-fila span'), (s) => s.textContent.replace(/^• /, ''));
    return { credito: r.C, aPagar: r.aPagar, fuera };
  }, [mes, anio]);
}

// The taxpayer the set-up made active is announced as the header's choice announces it.
function activo(pagina) {
  return pagina.evaluate(() => _refrescarPorContribuyente());
}

function filasLibro(pagina, mes, anio) {
  return pagina.evaluate(([m, a]) => getLibroRows({ mes: m, anio: a, incluirAnt: _anxMarcado('lIncluirAnt') }).map((f) => f[4]).sort(), [mes, anio]);
}

test('marzo no declara otra vez lo que declaró febrero archivado, y febrero reabierto lo tiene todo', { timeout: 600000 }, async () => {
  const [A, B, C, D, E] = ['a', 'b', 'c', 'd', 'e'].map(cod);
  await conMesEnPagina({ nombre: 'OFICINA DOS MESES, S.A.', venta: venta('V-FEB', '2025-02-15') }, async ({ pagina, errores, dir, datos }) => {
    await activo(pagina);
    await cargarCompras(pagina, [
      escribir(dir, 'a.json', { codigo: A, n: 1, fecha: '2025-02-05', emisor: 'PROVEEDOR A, S.A.', gravada: 800, iva: 104 }),
      escribir(dir, 'b.json', { codigo: B, n: 2, fecha: '2025-02-20', emisor: 'PROVEEDOR B, S.A.', nrc: '22-2', gravada: 200, iva: 26 }),
    ]);
    const { carpeta: febrero, contribDir } = await archivarMes(pagina, datos, 'DOS MESES', { mes: '02', anio: '2025', nombre: 'Febrero' }, 200000);
    assert.deepEqual(JSON.parse(fs.readFileSync(path.join(febrero, '_sesion.json'), 'utf8')).docs.map((d) => d.codigoGen).sort(), [A, B]);

    // March, with February's records still loaded: a March purchase and a late February one.
    await pagina.evaluate((v) => { ponerVentasDocs([v]); }, venta('V-MAR', '2025-03-15'));
    await cargarCompras(pagina, [
      escribir(dir, 'c.json', { codigo: C, n: 3, fecha: '2025-03-10', emisor: 'PROVEEDOR C, S.A.', nrc: '33-3', gravada: 100, iva: 13 }),
      escribir(dir, 'd.json', { codigo: D, n: 4, fecha: '2025-02-27', emisor: 'PROVEEDOR D, S.A.', nrc: '44-4', gravada: 50, iva: 6.5 }),
    ]);
    // "Incluir meses anteriores" takes the late D, never A or B, and the book says why.
    await pagina.evaluate(() => sp('libro', null));
    await pagina.check('#lIncluirAnt');
    await pagina.selectOption('#lMes', '03');
    await pagina.fill('#lAnio', '2025');
    await pagina.click('#btnGenLibro');
    await pagina.waitForSelector('#avisoExcl_libroPreview:has-text("2 ya declarados en Febrero 2025 (archivado)")');
    assert.deepEqual(await filasLibro(pagina, '03', '2025'), [C, D]);
    const marzo = await liquidacion(pagina, '03', '2025');
    assert.deepEqual([marzo.credito, marzo.aPagar], [19.5, 110.5]);
    assert.ok(marzo.fuera.includes('2 ya declarados en Febrero 2025 (archivado) — un crédito se toma una sola vez'), marzo.fuera.join('|'));

    // February's records leave the register; its files loaded again and the inbox offering
    // them again beside new March purchases: only the new ones enter.
    const [ra, rb] = await pagina.evaluate(([a, b]) => {
      const r = [docs.find((d) => d.codigoGen === a), docs.find((d) => d.codigoGen === b)].map((d) => ({ ...d }));
      ponerDocs(docs.filter((d) => ![a, b].includes(d.codigoGen)));
      renderCompras();
      return r;
    }, [A, B]);
    await cargarCompras(pagina, [
      escribir(dir, 'a-otra-vez.json', { codigo: A, n: 1, fecha: '2025-02-05', emisor: 'PROVEEDOR A, S.A.', gravada: 800, iva: 104 }),
      escribir(dir, 'e.json', { codigo: E, n: 5, fecha: '2025-03-22', emisor: 'PROVEEDOR E, S.A.', nrc: '55-5', gravada: 10, iva: 1.3 }),
    ]);
    assert.match(await pagina.textContent('#comprasUploadMsg'), /1 ya declarado en Febrero 2025 \(archivado\)/);
    const F = cod('f');
    const f = { ...ra, numDTE: F, codigoGen: F, numControl: 'DTE-03-M001P001-000000000000009', fecha: '2025-03-25', comprasIntGravadas: 20, totalCompras: 22.6 };
    await pagina.evaluate((l) => { ponerBandejaCorreo(l); importarDesdeCorreo(); }, [ra, rb, f]);
    await pagina.waitForFunction(() => /2 ya declarados en Febrero 2025 \(archivado\)/.test(document.getElementById('comprasUploadMsg').textContent));
    assert.deepEqual(await pagina.evaluate(() => docs.map((d) => d.codigoGen).sort()), [C, D, E, F]);

    // Archived, March keeps what it declared and none of February's.
    const { carpeta: dirMarzo } = await archivarMes(pagina, datos, 'DOS MESES', { mes: '03', anio: '2025', nombre: 'Marzo' }, 200000);
    assert.deepEqual(JSON.parse(fs.readFileSync(path.join(dirMarzo, '_sesion.json'), 'utf8')).docs.map((d) => d.codigoGen).sort(), [C, D, E, F]);

    // February reopened: its book has all it declared.
    await pagina.click('#headerArchBtn');
    await entrar(pagina, contribDir, '2025');
    await pagina.click('#expLista .exp-fila:has-text("02 Febrero") button:has-text("Abrir")');
    await aviso(pagina, /✓ Período abierto: 2 compras y 1 ventas de 02 Febrero 2025\./);
    assert.deepEqual(await filasLibro(pagina, '02', '2025'), [A, B]);
    assert.deepEqual((await liquidacion(pagina, '02', '2025')).credito, 130);
    assert.deepEqual(errores, []);
  });
});

test('un CCF de octubre que llega después de archivar octubre lo nombra noviembre, y lo toma con «Incluir meses anteriores»', { timeout: 600000 }, async () => {
  const [O, T, N] = ['0', '1', '2'].map(cod);
  await conMesEnPagina({ nombre: 'NUEVO CLIENTE, S.A.', venta: venta('V-OCT', '2025-10-15') }, async ({ pagina, errores, dir, datos }) => {
    await activo(pagina);
    await cargarCompras(pagina, [escribir(dir, 'o.json', { codigo: O, n: 1, fecha: '2025-10-03', emisor: 'PROVEEDOR O, S.A.', gravada: 100, iva: 13 })]);
    await archivarMes(pagina, datos, 'NUEVO CLIENTE', { mes: '10', anio: '2025', nombre: 'Octubre' }, 200000);

    await pagina.evaluate((v) => { ponerDocs([]); ponerVentasDocs([v]); renderCompras(); }, venta('V-NOV', '2025-11-15'));
    await cargarCompras(pagina, [
      escribir(dir, 't.json', { codigo: T, n: 2, fecha: '2025-10-30', emisor: 'PROVEEDOR TARDE, S.A.', nrc: '77-7', gravada: 500, iva: 65 }),
      escribir(dir, 'n.json', { codigo: N, n: 3, fecha: '2025-11-04', emisor: 'PROVEEDOR N, S.A.', nrc: '88-8', gravada: 200, iva: 26 }),
    ]);
    await pagina.evaluate(() => { sp('libro', null); document.getElementById('lIncluirAnt').checked = false; });
    await pagina.selectOption('#lMes', '11');
    await pagina.fill('#lAnio', '2025');
    await pagina.evaluate(() => abrirLiquidacionIVA());
    const fila = pagina.locator('#liqResultado .fuera-cifras .fuera-fila', { hasText: 'llegó después de archivarlo' });
    await fila.waitFor({ timeout: 30000 });
    assert.equal(await fila.locator('span').textContent(),
      '• 1 documento de Octubre 2025 llegó después de archivarlo (tómelo con «Incluir meses anteriores» de este mes o reabra Octubre 2025 en Archivos)');
    assert.deepEqual(await fila.locator('button').allTextContents(), ['Incluir meses anteriores', 'Reabrir Octubre 2025']);
    assert.equal((await liquidacion(pagina, '11', '2025')).credito, 26);

    await fila.locator('button', { hasText: 'Incluir meses anteriores' }).click();
    await pagina.waitForFunction(() => /NOVIEMBRE 2025/.test(document.getElementById('libroPrintable').textContent) &&
      document.getElementById('lIncluirAnt').checked, null, { timeout: 30000 });
    assert.deepEqual(await filasLibro(pagina, '11', '2025'), [T, N].sort());
    const despues = await liquidacion(pagina, '11', '2025');
    assert.equal(despues.credito, 91);
    assert.ok(!despues.fuera.some((l) => /llegó después/.test(l)), despues.fuera.join('|'));

    // The other way in: October reopened from the settlement's line.
    await pagina.evaluate(() => { document.getElementById('lIncluirAnt').checked = false; abrirLiquidacionIVA(); });
    await fila.waitFor({ timeout: 30000 });
    await fila.locator('button', { hasText: 'Reabrir Octubre 2025' }).click();
    await aviso(pagina, /✓ Período abierto: 1 compras y 1 ventas de 10 Octubre 2025\./);
    assert.equal(await pagina.inputValue('#lMes'), '10');
    assert.deepEqual(errores, []);
  });
});
