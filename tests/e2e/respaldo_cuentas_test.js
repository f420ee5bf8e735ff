// A backup and its restore as the accountant does them, seen from the mail accounts: on the
// computer that made the backup the accounts come back with their password (with the page's
// storage kept, and with it wiped), the reloaded page says that the restore happened, and on
// another computer the accounts ask for their password again.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor } = require('../api/motor');
const { abrirNavegador, captura } = require('./navegador');
const { paginaDentro } = require('./sesion');

const CORREO = 'contador@empresa.test';

async function guardarCuentaImap(pagina) {
  await pagina.click('#btnAddCta');
  await pagina.selectOption('#newProv', 'imap');
  await pagina.fill('#newEmail', CORREO);
  await pagina.fill('#newHost', 'mail.empresa.test');
  await pagina.fill('#newPass', 'clave-del-buzon');
  await pagina.click('#rowGuardar button:has-text("Guardar cuenta")');
  await pagina.waitForFunction(() => cuentasGuardadas.length === 1 && /^prot1:/.test(cuentasGuardadas[0].pass), null, { timeout: 10000 });
}

async function descargarCopia(pagina, dir) {
  await pagina.click('#headerArchBtn');
  await pagina.waitForSelector('#expModal button:has-text("Copia de seguridad")');
  const [bajada] = await Promise.all([pagina.waitForEvent('download', { timeout: 30000 }),
    pagina.click('#expModal button:has-text("Copia de seguridad")')]);
  const copia = path.join(dir, bajada.suggestedFilename());
  fs.copyFileSync(await bajada.path(), copia);
  return copia;
}

// Restores `copia` from the explorer and answers the notice the reloaded page shows, before
// anyone unlocks it; then unlocks it on the mail panel.
async function restaurar(pagina, copia) {
  if (!(await pagina.isVisible('#expModal'))) {
    await pagina.click('#headerArchBtn');
    await pagina.waitForSelector('#expModal button:has-text("Copia de seguridad")');
  }
  const recarga = pagina.waitForEvent('load', { timeout: 30000 });
  await pagina.setInputFiles('#expModal input[type="file"]', copia);
  await recarga;
  const nota = pagina.locator('.velarix-toast-msg', { hasText: 'Copia de seguridad restaurada' });
  await nota.waitFor({ timeout: 10000 });
  const texto = await nota.textContent();
  await pagina.fill('#loginPass', await pagina.evaluate(() => PASS_INICIAL));
  await pagina.evaluate(() => verificarAcceso());
  await pagina.evaluate(() => sp('correo', null));
  return texto;
}

function estadoCuenta(pagina) {
  return pagina.evaluate(() => ({
    tarjeta: document.getElementById('cuentasGuardadas').textContent,
    paraDescargar: getCuentas().map((c) => c.email),
  }));
}

test('restaurar una copia en la misma computadora conserva las cuentas de correo y lo dice al recargar', { timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-respaldo-cuentas-'));
  const motor = await iniciarMotor();
  const otro = await iniciarMotor();
  const navegador = await abrirNavegador();
  try {
    const { pagina, errores } = await paginaDentro(navegador, motor, { width: 1280, height: 900 }, 'correo');
    pagina.on('dialog', (d) => d.accept());
    await guardarCuentaImap(pagina);
    assert.match((await estadoCuenta(pagina)).tarjeta, /✓ Con contraseña/);
    const copia = await descargarCopia(pagina, dir);

    // The same computer, the page's storage as it was.
    const nota = await restaurar(pagina, copia);
    assert.match(nota, /Archivos repuestos: 0/);
    await captura(pagina, 'respaldo_cuentas_restaurada');
    let e = await estadoCuenta(pagina);
    assert.match(e.tarjeta, /✓ Con contraseña/);
    assert.doesNotMatch(e.tarjeta, /Sin contraseña/);
    assert.deepStrictEqual(e.paraDescargar, [CORREO]);

    // The same computer after the browser lost the page's storage: the backup's own protected
    // password opens here.
    await pagina.evaluate(() => localStorage.removeItem('dte_cuentas'));
    await restaurar(pagina, copia);
    e = await estadoCuenta(pagina);
    assert.match(e.tarjeta, /✓ Con contraseña/);
    assert.deepStrictEqual(e.paraDescargar, [CORREO]);
    // A reload with nothing restored says nothing.
    await pagina.reload();
    await pagina.waitForTimeout(500);
    assert.strictEqual(await pagina.locator('.velarix-toast-msg', { hasText: 'restaurada' }).count(), 0);
    assert.deepStrictEqual(errores, []);

    // Another computer (another user key): the account is back without its password and
    // says so, instead of failing at the download.
    const ajena = await paginaDentro(navegador, otro, { width: 1280, height: 900 }, 'correo');
    ajena.pagina.on('dialog', (d) => d.accept());
    await restaurar(ajena.pagina, copia);
    e = await estadoCuenta(ajena.pagina);
    assert.match(e.tarjeta, /⚠ Sin contraseña/);
    assert.deepStrictEqual(e.paraDescargar, []);
    assert.ok(!(await ajena.pagina.evaluate(() => localStorage.getItem('dte_cuentas'))).includes('prot1:'));
    assert.deepStrictEqual(ajena.errores, []);
  } finally {
    await navegador.close();
    await motor.parar();
    await otro.parar();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
