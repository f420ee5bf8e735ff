// Connecting a Microsoft account from the accounts panel in headless Chromium: the engine's
// start, the identity platform's page (a local stand-in), the redirect, the poll and the saved
// account with its protected refresh token; then a reconnection.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { iniciarMotor } = require('../api/motor');
const { iniciarMicrosoft } = require('../api/microsoft_prueba');
const { abrirNavegador, captura } = require('./navegador');
const { paginaDentro } = require('./sesion');

test('conectar y reconectar una cuenta de Microsoft', async () => {
  let motor;
  const autorizados = [];
  let n = 0;
  const ms = await iniciarMicrosoft({
    token: async (form) => ({ status: 200, json: { access_token: 'AT', refresh_token: 'RT-' + form.code } }),
    // The redirect names the port the engine really has.
    autorizar: async (q) => {
      autorizados.push(Object.fromEntries(q));
      return q.get('redirect_uri') + '?code=C' + (++n) + '&state=' + encodeURIComponent(q.get('state'));
    },
  });
  motor = await iniciarMotor({ env: { ...ms.entorno(), VELARIX_MS_CLIENT_ID: '0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0' } });
  const navegador = await abrirNavegador();
  try {
    const { contexto, pagina, errores } = await paginaDentro(navegador, motor, { width: 1280, height: 900 }, 'correo',
      { ignoreHTTPSErrors: true });

    await pagina.click('#btnAddCta');
    await pagina.selectOption('#newProv', 'm365');
    await pagina.fill('#newEmail', 'yo@empresa.test');
    await pagina.fill('#newAlias', 'Empresa');
    const ventana = contexto.waitForEvent('page');
    await pagina.click('#btnMsConn');
    const emergente = await ventana;
    await emergente.waitForLoadState();
    await emergente.waitForSelector('text=✓ Conectado correctamente');
    await pagina.waitForFunction(() => cuentasGuardadas.length === 1, null, { timeout: 15000 });
    const cuenta = await pagina.evaluate(() => cuentasGuardadas[0]);
    assert.strictEqual(cuenta.provider, 'm365');
    assert.strictEqual(cuenta.alias, 'Empresa');
    assert.match(cuenta.refreshToken, /^prot1:/);
    const guardado = await pagina.evaluate(() => localStorage.getItem('dte_cuentas'));
    assert.ok(!guardado.includes('RT-'));
    assert.strictEqual(autorizados[0].login_hint, 'yo@empresa.test');
    assert.strictEqual(autorizados[0].redirect_uri, 'http://localhost:' + motor.puerto + '/oauth/callback');
    assert.match(await pagina.textContent('#cuentasGuardadas'), /✓ Conectada/);
    await emergente.close();
    await captura(pagina, 'cuentas_microsoft');

    const antes = cuenta.refreshToken;
    const otra = contexto.waitForEvent('page');
    await pagina.click('button[title="Reconectar Microsoft"]');
    await (await otra).waitForSelector('text=✓ Conectado correctamente');
    await pagina.waitForFunction((a) => cuentasGuardadas[0].refreshToken !== a, antes, { timeout: 15000 });
    const despues = await pagina.evaluate(() => cuentasGuardadas[0]);
    assert.strictEqual(despues.id, cuenta.id);
    assert.strictEqual(despues.alias, 'Empresa');
    assert.deepStrictEqual(errores, []);
  } finally {
    await navegador.close();
    await motor.parar();
    await ms.parar();
  }
});

// Without an application id Microsoft refuses every sign-in: the page says why in the form and
// opens no window.
test('conectar Microsoft sin identificador de aplicacion: el aviso queda en la pagina', async () => {
  const ms = await iniciarMicrosoft({ autorizar: async () => 'about:blank' });
  const motor = await iniciarMotor({ env: ms.entorno() });
  const navegador = await abrirNavegador();
  try {
    const { contexto, pagina, errores } = await paginaDentro(navegador, motor, { width: 1280, height: 900 }, 'correo');
    const ventanas = [];
    contexto.on('page', (p) => ventanas.push(p));
    await pagina.click('#btnAddCta');
    await pagina.selectOption('#newProv', 'm365');
    await pagina.fill('#newEmail', 'yo@empresa.test');
    await pagina.click('#btnMsConn');
    await pagina.waitForFunction(() => /^Error: /.test(document.getElementById('msConnMsg').textContent), null, { timeout: 10000 });
    const texto = await pagina.textContent('#msConnMsg');
    assert.match(texto, /identificador de aplicación de Microsoft/);
    assert.match(texto, /VELARIX_MS_CLIENT_ID/);
    assert.strictEqual(ventanas.length, 0);
    assert.deepStrictEqual(ms.pedidos, []);
    assert.strictEqual(await pagina.evaluate(() => cuentasGuardadas.length), 0);
    await captura(pagina, 'cuentas_microsoft_sin_id');
    assert.deepStrictEqual(errores, []);
  } finally {
    await navegador.close();
    await motor.parar();
    await ms.parar();
  }
});
