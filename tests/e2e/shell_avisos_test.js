// End to end: an uncaught script error shows the error banner and alert shows a notice,
// without blocking the script.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { captura } = require('./navegador');
const { motorYNavegadorPorArchivo } = require('./sesion');

let motor;
let navegador;
motorYNavegadorPorArchivo((m, n) => { motor = m; navegador = n; });

async function abrirDesbloqueada() {
  const pagina = await navegador.newPage({ viewport: { width: 1366, height: 800 } });
  await pagina.goto(motor.url + '/');
  const inicial = await pagina.textContent('#loginPassInicial');
  await pagina.fill('#loginPass', inicial);
  await pagina.press('#loginPass', 'Enter');
  await pagina.waitForSelector('#mainApp', { state: 'visible' });
  return pagina;
}

test('a script error shows the banner with its message, line and column', async () => {
  const pagina = await abrirDesbloqueada();
  // The errors are thrown in a turn of the page's own: its policy runs no script added to it.
  await pagina.evaluate(() => {
    setTimeout(() => { throw new Error('fallo <de> prueba & algo'); }, 0);
  });
  await pagina.waitForSelector('.velarix-error-js');
  const texto = await pagina.textContent('.velarix-error-js');
  assert.match(texto, /^Error JS: .*fallo <de> prueba & algo/);
  assert.match(texto, /Línea: \d+, Col: \d+$/);
  await pagina.evaluate(() => {
    // eslint-disable-next-line no-undef
    setTimeout(() => { noExisteEstaFuncion(); }, 0);
  });
  // The engine serves this very page, so an undefined name is a script error, reported as
  // one: the stale-page banner (whose advice throws the month's work away) stays away.
  await pagina.waitForFunction(() => document.querySelectorAll('.velarix-error-js').length === 2);
  assert.match(await pagina.textContent('.velarix-error-js:last-of-type'), /noExisteEstaFuncion is not defined/);
  assert.equal(await pagina.$('#_cacheWarn'), null);
  await captura(pagina, 'shell_error');
  await pagina.close();
});

test('alert shows a notice of the guessed kind and returns at once', async () => {
  const pagina = await abrirDesbloqueada();
  const siguio = await pagina.evaluate(() => {
    alert('Contraseña actualizada.');
    alert('No se pudo abrir la carpeta.');
    return true;
  });
  assert.equal(siguio, true);
  await pagina.waitForSelector('#velarixToasts .velarix-toast >> nth=1');
  const tipos = await pagina.$$eval('#velarixToasts .velarix-toast', (l) => l.map((a) => a.dataset.tipo));
  assert.deepEqual(tipos, ['ok', 'err']);
  const caja = await pagina.$eval('#velarixToasts', (c) => getComputedStyle(c).zIndex);
  assert.equal(caja, '2147483647');
  await pagina.waitForTimeout(300);
  await captura(pagina, 'shell_avisos');
  await pagina.close();
});
