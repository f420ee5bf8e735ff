// End to end: a whole month walked in the page the engine serves, under its script policy in
// headless Chromium. Every book, annex and the settlement is generated from its own panel, and
// not one console error or policy violation is logged; a sales book's column filter, typed
// into, filters its rows.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { motorYNavegadorPorArchivo, entrar } = require('./sesion');
const { receptor, ARCHIVOS, COMPRAS, VENTAS } = require('./mes_completo');

let motor;
let navegador;
motorYNavegadorPorArchivo((m, n) => { motor = m; navegador = n; });

// The panels of the month, each with its generate button and what it draws.
const PANELES = [
  ['libro', '#btnGenLibro', '#libroPrintable table'],
  ['anexo5', '#btnGenA5', '#tbA5Body tr'],
  ['percepciones', '#btnGenPercep', '#tbPercepBody tr'],
  ['retenciones', '#btnGenRet', '#tbRetBody tr'],
  ['anticipo-cuenta', '#btnGenAnt', '#tbAntBody tr'],
  ['lib-ventas-csf', '#btnGenLibroVentasCsf', '#libVcsfTabla'],
  ['lib-ventas-ccf', '#btnGenLibroVentasCcf', '#libVccfTabla'],
];

// The data rows of a printed book that show: every body row but the totals row.
function filasVisibles(pagina, tabla) {
  return pagina.$$eval(`#${tabla} tbody tr:not(.libro-keep)`, (filas) => filas.filter((tr) => tr.style.display !== 'none' && tr.cells.length > 3).length);
}

test('a whole month under the page\'s script policy: no console error, no violation, and the sales books\' filters filter', { timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-politica-'));
  const contexto = await navegador.newContext({ viewport: { width: 1400, height: 900 } });
  try {
    // Listened to before the page loads, so that nothing its start refuses goes unseen.
    await contexto.addInitScript(() => {
      window.__violaciones = [];
      document.addEventListener('securitypolicyviolation', (e) => {
        window.__violaciones.push(e.violatedDirective + ' ' + (e.sourceFile || '') + ':' + e.lineNumber + ' ' + (e.sample || ''));
      });
    });
    await contexto.addInitScript(([p]) => {
      localStorage.setItem('dte_perfiles', p);
      localStorage.setItem('dte_perfil_activo', 'mes');
    }, [JSON.stringify({ mes: { nombre: receptor.nombre, nit: receptor.nit, nrc: receptor.nrc } })]);
    const pagina = await contexto.newPage();
    const errores = [];
    pagina.on('console', (m) => { if (m.type() === 'error') errores.push('console: ' + m.text()); });
    pagina.on('pageerror', (e) => errores.push('pageerror: ' + String(e)));
    pagina.on('dialog', (d) => d.accept());
    await pagina.goto(motor.url + '/');
    await entrar(pagina);
    await pagina.waitForSelector('#mainApp', { state: 'visible' });

    await pagina.evaluate(([compras, ventas]) => { ponerDocs(docs.concat(compras)); ponerVentasDocs(ventas); }, [COMPRAS, VENTAS]);
    for (const [nombre, obj] of Object.entries(ARCHIVOS)) fs.writeFileSync(path.join(dir, nombre), JSON.stringify(obj));
    for (const [panel, entrada, archivo, mensaje] of [['retenciones', '#retFile', 'retencion.json', '#retUploadMsg'],
      ['anticipo-cuenta', '#antFile', 'anticipo.json', '#antUploadMsg'], ['anexo5', '#a5File', 'sujeto.json', '#a5UploadMsg']]) {
      await pagina.click(`.nb[data-panel="${panel}"]`);
      await pagina.setInputFiles(entrada, path.join(dir, archivo));
      await pagina.waitForSelector(`${mensaje}:has-text("1 cargado,")`);
    }
    await pagina.evaluate(() => {
      for (const id of ['lMes', 'a3Mes', 'a5Mes', 'pMes', 'retMes', 'antMes', 'vMes', 'vcsfMes', 'vccfMes']) {
        const el = document.getElementById(id);
        if (el) el.value = '03';
      }
      for (const id of ['lAnio', 'a3Anio', 'a5Anio', 'pAnio', 'retAnio', 'antAnio', 'vAnio', 'vcsfAnio', 'vccfAnio']) {
        const el = document.getElementById(id);
        if (el) el.value = '2025';
      }
    });

    for (const [panel, boton, dibujo] of PANELES) {
      await pagina.click(`.nb[data-panel="${panel}"]`);
      await pagina.click(`#panel-${panel} ${boton}`);
      await pagina.waitForSelector(dibujo, { state: 'attached' });
    }
    await pagina.click('#navLiquidacionBtn');
    await pagina.waitForSelector('#liqResultado .liq-titulo');
    assert.match(await pagina.textContent('#liqResultado .liq-titulo'), /^MARZO 2025/);
    await pagina.click('#modalLiqIVA button[aria-label="Cerrar"]');

    // A value no row holds, typed into each sales book's filter: its rows go, and come back.
    for (const [panel, tabla] of [['lib-ventas-csf', 'libVcsfTabla'], ['lib-ventas-ccf', 'libVccfTabla']]) {
      await pagina.click(`.nb[data-panel="${panel}"]`);
      const antes = await filasVisibles(pagina, tabla);
      assert.ok(antes > 0, tabla);
      const filtro = `#${tabla} tr.libro-colf input[data-col="2"]`;
      await pagina.fill(filtro, 'NINGUNA-FILA-DICE-ESTO');
      assert.equal(await filasVisibles(pagina, tabla), 0, tabla + ': the filter left rows showing');
      await pagina.fill(filtro, '');
      assert.equal(await filasVisibles(pagina, tabla), antes, tabla);
    }

    const violaciones = await pagina.evaluate(() => window.__violaciones.slice());
    assert.deepEqual(violaciones, []);
    assert.deepEqual(errores, []);
  } finally {
    await contexto.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
