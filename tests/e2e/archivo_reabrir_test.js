// End to end in headless Chromium against the real engine and its data folder: with April on
// screen and archived, reopening March from the explorer redraws the purchases and consumer
// books for March, with March's archive offers only; archiving April again from the March
// records says how many of April's would be lost and, unless that is confirmed, leaves
// April's archive as it was.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { dte } = require('../web/books/compras_dte');
const { conMesEnPagina, cargarCompras, archivarMarzo, aviso, entrar } = require('./archivo_pasos');

const CONTRIB = 'LIBRERIA DOS MESES, S.A.';

function compra(dir, nombre, codigo, fecha) {
  const ruta = path.join(dir, nombre);
  fs.writeFileSync(ruta, JSON.stringify(dte({ codigo, fecha, emisor: 'PROVEEDOR ' + nombre, gravada: 100, iva: 13 })));
  return ruta;
}

const venta = (codigo, fecha) => ({ codigoGen: codigo, tipoDte: '01', fecha, totalGravadas: 200, debitoFiscal: 26, totalVenta: 226,
  tieneJSON: true, jsonData: { identificacion: { codigoGeneracion: codigo } } });

// The two books' titles and the archive offers on the page.
function pantalla(pagina) {
  return pagina.evaluate(() => ({
    compras: document.getElementById('libroPrintable').textContent,
    consumidor: document.getElementById('libVcsfPrintable').textContent,
    ofertas: [...document.querySelectorAll('[id^="archBtn_"] button')].map((b) => b.textContent).sort(),
  }));
}

test('reabrir marzo con abril en pantalla rehace los libros para marzo y no vacía el archivo de abril', { timeout: 500000 }, async () => {
  await conMesEnPagina({ nombre: CONTRIB, venta: venta('V-MAR', '2025-03-12') }, async ({ pagina, errores, dir, datos }) => {
    await cargarCompras(pagina, [compra(dir, 'marzo.json', '0A0A0000-0003-4000-8000-000000000003', '2025-03-10')]);
    const { contribDir } = await archivarMarzo(pagina, datos, 'DOS MESES', 200000);
    const abril = path.join(datos, 'Velarix', 'Datos', 'Archivo', contribDir, '2025', '04 Abril');

    // April replaces March on screen, both books are generated and April is archived.
    await pagina.evaluate((v) => { ponerDocs([]); ponerVentasDocs([v]); }, venta('V-ABR', '2025-04-12'));
    await cargarCompras(pagina, [compra(dir, 'abril.json', '0A0A0000-0004-4000-8000-000000000004', '2025-04-10')]);
    await pagina.evaluate(async () => {
      for (const [m, a] of [['lMes', 'lAnio'], ['vcsfMes', 'vcsfAnio']]) {
        document.getElementById(m).value = '04';
        document.getElementById(a).value = '2025';
      }
      await genLibro();
      await genLibroVentasCsf();
    });
    await pagina.waitForSelector('#archBtn_vcsfMes button:has-text("Archivar Abril 2025")', { state: 'attached' });
    await pagina.waitForSelector('#archBtn_lMes button:has-text("Archivar Abril 2025")', { state: 'attached' });
    await pagina.evaluate(() => { window.__avisos.length = 0; sp('libro', null); });
    await pagina.click('#archBtn_lMes button');
    await aviso(pagina, /✓ Archivado: /, 200000);
    const sesionAbril = fs.readFileSync(path.join(abril, '_sesion.json'), 'utf8');
    assert.deepEqual([JSON.parse(sesionAbril).docs.length, JSON.parse(sesionAbril).ventas.length], [1, 1]);

    await pagina.click('#headerArchBtn');
    await entrar(pagina, contribDir, '2025');
    await pagina.click('#expLista .exp-fila:has-text("03 Marzo") button:has-text("Abrir")');
    await aviso(pagina, /✓ Período abierto: 1 compras y 1 ventas de 03 Marzo 2025\./);
    await pagina.waitForFunction(() => /MES: MARZO 2025/.test(document.getElementById('libVcsfPrintable').textContent) &&
      /MES: MARZO 2025/.test(document.getElementById('libroPrintable').textContent), null, { timeout: 30000 });
    await pagina.waitForFunction(() => document.querySelectorAll('[id^="archBtn_"]').length === 2, null, { timeout: 30000 });
    const p = await pantalla(pagina);
    assert.doesNotMatch(p.compras + p.consumidor, /ABRIL/);
    assert.deepEqual(p.ofertas, ['Archivar Marzo 2025', 'Archivar Marzo 2025']);

    // April archived again from the March records, none of April's on screen: whatever the
    // questions would be answered, nothing replaces April, and the page says why.
    const preguntas = await pagina.evaluate(async () => {
      const vistas = [];
      window.confirm = (t) => { vistas.push(t); return true; };
      window.__avisos.length = 0;
      await archivarPeriodo('04', '2025');
      return vistas;
    });
    assert.deepEqual(preguntas, []);
    await aviso(pagina, /^No se archivó: Abril 2025 de .+ ya está archivado con 2 documento\(s\), y lo que tiene en pantalla no tiene ninguno de ese mes\./);
    assert.equal(fs.readFileSync(path.join(abril, '_sesion.json'), 'utf8'), sesionAbril);
    assert.deepEqual(errores, []);
  });
});
