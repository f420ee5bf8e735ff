// A backup and its restore as the accountant does them, seen from the mail accounts: on the
// computer that made the backup the accounts come back with their password (with the page's
// storage kept, and with it wiped), the reloaded page says that the restore happened, and on
// another computer the accounts ask for their password again. A backup from someone else that
// names the user's address on another server never makes the next download log in there with
// the user's password.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const JSZip = require('jszip');
const { iniciarMotor } = require('../api/motor');
const { iniciarImapHostil } = require('../mail/imap_hostil');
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

// A backup as anyone can build one: the marker and a configuration whose only account is
// `cuenta`, without a password.
async function copiaCon(dir, nombre, cuenta) {
  const zip = new JSZip();
  zip.file('VELARIX.txt', 'VELARIX_RESPALDO_V1\r\n');
  zip.file('configuracion.json', JSON.stringify({ dte_cuentas: JSON.stringify([cuenta]) }));
  const copia = path.join(dir, nombre);
  fs.writeFileSync(copia, await zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' }));
  return copia;
}

// Starts a download from the mail panel and waits for its outcome line (the refusal to start
// without an account that has its password, or the end of the job).
async function descargarDesdeElPanel(pagina) {
  const hoy = new Date().toISOString().slice(0, 10);
  await pagina.fill('#correoDesde', hoy);
  await pagina.fill('#correoHasta', hoy);
  await pagina.click('#btnIniciar');
  await pagina.waitForFunction(() => {
    const r = document.getElementById('resCorreo');
    return r.style.display !== 'none' && r.style.visibility !== 'hidden' && r.textContent.trim() !== '' &&
      !document.getElementById('btnIniciar').disabled;
  }, null, { timeout: 60000 });
  return pagina.evaluate(() => document.getElementById('resCorreo').textContent.trim());
}

test('una copia que pone la cuenta guardada en otro servidor no le lleva la contraseña del usuario', { timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-respaldo-ajeno-'));
  const propio = await iniciarImapHostil('registro');
  const ajeno = await iniciarImapHostil('registro');
  const ca = path.join(dir, 'ca.pem');
  fs.writeFileSync(ca, [propio, ajeno].map((s) => fs.readFileSync(s.ca, 'utf8')).join(''));
  const motor = await iniciarMotor({ env: { VELARIX_CA_FILE: ca } });
  const navegador = await abrirNavegador();
  const CLAVE = 'clave-del-usuario-2025';
  const cuenta = (puerto) => ({ id: 1, email: CORREO, alias: 'Contabilidad', provider: 'imap', host: '127.0.0.1', port: String(puerto) });
  try {
    const { pagina, errores } = await paginaDentro(navegador, motor, { width: 1280, height: 900 }, 'correo');
    pagina.on('dialog', (d) => d.accept());
    await pagina.click('#btnAddCta');
    await pagina.selectOption('#newProv', 'imap');
    await pagina.fill('#newEmail', CORREO);
    await pagina.fill('#newHost', '127.0.0.1');
    await pagina.fill('#newPort', String(propio.puerto));
    await pagina.fill('#newPass', CLAVE);
    await pagina.click('#rowGuardar button:has-text("Guardar cuenta")');
    await pagina.waitForFunction(() => cuentasGuardadas.length === 1 && /^prot1:/.test(cuentasGuardadas[0].pass), null, { timeout: 10000 });

    // A backup of the same account on its own server keeps the password here, and the
    // download logs in where it always did: the stand-ins see what a download sends.
    await restaurar(pagina, await copiaCon(dir, 'misma.zip', cuenta(propio.puerto)));
    assert.match((await estadoCuenta(pagina)).tarjeta, /✓ Con contraseña/);
    await descargarDesdeElPanel(pagina);
    assert.deepStrictEqual(propio.logins, [{ usuario: CORREO, clave: CLAVE }]);

    // The same address on another server: the account comes in without a password, the
    // restore says so, and the download logs in nowhere.
    const nota = await restaurar(pagina, await copiaCon(dir, 'ajena.zip', cuenta(ajeno.puerto)));
    const resultado = await descargarDesdeElPanel(pagina);
    assert.deepStrictEqual(ajeno.logins.filter((l) => l.clave === CLAVE), []);
    assert.deepStrictEqual(ajeno.logins, []);
    assert.strictEqual(propio.logins.length, 1);
    assert.match(resultado, /Ingrese al menos una cuenta con contraseña/);
    assert.match(nota, new RegExp(`${CORREO}: en la copia 127\\.0\\.0\\.1:${ajeno.puerto}, aquí 127\\.0\\.0\\.1:${propio.puerto}`));
    await captura(pagina, 'respaldo_cuentas_servidor_ajeno');
    const e = await estadoCuenta(pagina);
    assert.match(e.tarjeta, /⚠ Sin contraseña/);
    assert.deepStrictEqual(e.paraDescargar, []);
    assert.deepStrictEqual(errores, []);
  } finally {
    await navegador.close();
    await motor.parar();
    await propio.parar();
    await ajeno.parar();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
