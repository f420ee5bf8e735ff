// End to end against the real engine: first unlock with the first-use password, change the
// password in Config, lock with "Salir" and unlock with the new one. Screenshots of the lock
// screen and of the main screen are kept under tests/artefactos/.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { captura } = require('./navegador');
const { motorYNavegadorPorArchivo } = require('./sesion');

let motor;
let navegador;
motorYNavegadorPorArchivo((m, n) => { motor = m; navegador = n; });

async function ingresar(pagina, clave) {
  await pagina.fill('#loginPass', clave);
  await pagina.press('#loginPass', 'Enter');
}

test('lock, first unlock, change of password, Salir and unlock again', async () => {
  const pagina = await navegador.newPage({ viewport: { width: 1366, height: 800 } });
  const errores = [];
  pagina.on('pageerror', (e) => errores.push(String(e)));
  await pagina.goto(motor.url + '/');
  await pagina.waitForSelector('#loginScreen', { state: 'visible' });
  assert.equal(await pagina.isVisible('#mainApp'), false);
  const inicial = await pagina.textContent('#loginPassInicial');
  assert.match(inicial, /^[a-z]{3}\d{4}$/);
  assert.equal(await pagina.evaluate(() => document.activeElement.id), 'loginPass');
  // The engine filled both pictures in.
  assert.match(await pagina.getAttribute('#headerLogo', 'src'), /^data:image\/png;base64,/);
  assert.match(await pagina.evaluate(() => document.querySelector('.login-card').style.backgroundImage), /data:image\/jpeg;base64,/);
  await pagina.evaluate(() => document.fonts.ready);
  await captura(pagina, 'shell_bloqueo');

  await ingresar(pagina, 'equivocada');
  await pagina.waitForSelector('#loginError', { state: 'visible' });
  assert.equal(await pagina.textContent('#loginError'), 'Contraseña incorrecta');

  await ingresar(pagina, inicial);
  await pagina.waitForSelector('#mainApp', { state: 'visible' });
  assert.equal(await pagina.isVisible('#loginScreen'), false);
  assert.equal(await pagina.isVisible('#panel-correo'), true);
  assert.equal(await pagina.evaluate(() => localStorage.getItem('dte_access_hash')), null);
  await pagina.waitForTimeout(300);
  await captura(pagina, 'shell_principal');

  await pagina.click('#headerCfgBtn');
  await pagina.waitForSelector('#panel-config', { state: 'visible' });
  await pagina.fill('#pass_actual', inicial);
  await pagina.fill('#pass_nueva', 'NuevaClave-2026');
  await pagina.fill('#pass_confirma', 'NuevaClave-2026');
  await pagina.click('#panel-config button:has-text("Cambiar contraseña")');
  await pagina.waitForFunction(() => document.getElementById('passMsg').textContent === 'Contraseña cambiada correctamente');
  const guardado = await pagina.evaluate(() => localStorage.getItem('dte_access_hash'));
  assert.match(guardado, /^pbkdf2-sha256\$600000\$[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+$/);
  await captura(pagina, 'shell_config');

  await pagina.click('button[title="Salir"]');
  await pagina.waitForSelector('#loginScreen', { state: 'visible' });
  assert.equal(await pagina.isVisible('#mainApp'), false);
  assert.equal(await pagina.inputValue('#loginPass'), '');

  await ingresar(pagina, inicial);
  await pagina.waitForSelector('#loginError', { state: 'visible' });
  assert.equal(await pagina.isVisible('#mainApp'), false);

  await ingresar(pagina, 'NuevaClave-2026');
  await pagina.waitForSelector('#mainApp', { state: 'visible' });
  // "Salir" kept the panel that was open.
  assert.equal(await pagina.isVisible('#panel-config'), true);
  assert.deepEqual(errores, []);
  await pagina.close();
});
