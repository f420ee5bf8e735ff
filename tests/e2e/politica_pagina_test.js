// End to end: the page the engine serves runs under its script policy in headless Chromium.
// Markup injected into it (an inline handler, a script element, a javascript: link) and eval
// do not run, while the page itself works: it unlocks, draws a purchases book and opens the
// print window, whose own button still prints.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { motorYNavegadorPorArchivo, paginaDentro } = require('./sesion');

let motor;
let navegador;
motorYNavegadorPorArchivo((m, n) => { motor = m; navegador = n; });

test('injected handlers, scripts and eval do not run; the page and its print window do', async () => {
  const { contexto, pagina, errores } = await paginaDentro(navegador, motor, { width: 1300, height: 900 }, 'compras');
  try {
    const violaciones = [];
    pagina.on('console', (m) => { if (/Content Security Policy/i.test(m.text())) violaciones.push(m.text()); });
    const resultado = await pagina.evaluate(async () => {
      const vistas = [];
      document.addEventListener('securitypolicyviolation', (e) => vistas.push(e.violatedDirective));
      window.__inyectado = [];
      // The forms a markup injection takes, each of which would note itself.
      const caja = document.createElement('div');
      caja.innerHTML = '<img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" onerror="window.__inyectado.push(\'onerror\')">' +
        '<img src="/no-existe.png" onerror="window.__inyectado.push(\'onerror 404\')">' +
        '<a id="enlaceInyectado" href="javascript:window.__inyectado.push(\'javascript:\')">x</a>' +
        '<div id="clicInyectado" onclick="window.__inyectado.push(\'onclick\')">y</div>';
      document.body.appendChild(caja);
      const guion = document.createElement('script');
      guion.textContent = "window.__inyectado.push('script')";
      document.body.appendChild(guion);
      document.getElementById('clicInyectado').click();
      document.getElementById('enlaceInyectado').click();
      // eval in a later turn of the page's own, outside the test's evaluation (which the
      // browser lets eval for its debugger).
      const evaluado = await new Promise((r) => setTimeout(() => {
        try { r(String(eval('1 + 1'))); } catch (e) { r(e.name); }
      }, 0));
      // A timer given text is eval by another name.
      setTimeout("window.__inyectado.push('setTimeout')", 0);
      await new Promise((r) => setTimeout(r, 500));
      return { inyectado: window.__inyectado.slice(), evaluado, vistas };
    });
    assert.deepEqual(resultado.inyectado, []);
    assert.equal(resultado.evaluado, 'EvalError');
    assert.ok(resultado.vistas.includes('script-src-attr') || resultado.vistas.includes('script-src'), resultado.vistas.join(', '));
    assert.ok(resultado.vistas.includes('script-src-elem') || resultado.vistas.includes('script-src'), resultado.vistas.join(', '));

    // The page itself: a purchase typed in, its book generated and printed.
    await pagina.evaluate(() => {
      ponerDocs([{ numDTE: 'DTE-03-M001P001-000000000000001', codigoGen: 'A1', tipoDte: '03', claseDoc: '4', fecha: '2025-03-20',
        proveedor: 'PROVEEDOR UNO', nrcProv: '1234', comprasIntGravadas: 145.5, creditoFiscal: 18.92, totalCompras: 164.42 }]);
      document.getElementById('lMes').value = '03';
      document.getElementById('lAnio').value = '2025';
      sp('libro');
    });
    await pagina.click('#btnGenLibro');
    await pagina.waitForSelector('#libroPrintable table');
    pagina.once('dialog', (d) => d.accept(''));
    const [impresion] = await Promise.all([pagina.waitForEvent('popup'), pagina.click('#btnLibroPDF')]);
    await impresion.waitForLoadState();
    assert.equal(await impresion.title(), 'Libro de Compras');
    assert.match(await impresion.textContent('body'), /PROVEEDOR UNO/);
    // The print document's own script bound its button: a click reaches the window's print.
    await impresion.evaluate(() => { window.__impreso = 0; window.print = () => { window.__impreso++; }; });
    await impresion.click('#btnImprimir');
    assert.equal(await impresion.evaluate(() => window.__impreso), 1);
    assert.deepEqual(errores, []);
    // What was refused was only what was injected: the page's own scripts ran without one.
    assert.ok(violaciones.length > 0);
    assert.ok(violaciones.every((v) => !/pagina\.js|boton/.test(v)), violaciones.join('\n'));
  } finally {
    await contexto.close();
  }
});
