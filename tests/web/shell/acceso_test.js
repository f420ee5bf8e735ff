// Access lock: first-use password, the PBKDF2 verifier, the older 32-bit verifier and its
// rewrite, and the change-of-password form with its messages.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { cargarPagina } = require('../pagina');

const PASS_KEY = 'dte_access_hash';

function hash32(s) {
  let h = 0;
  for (const c of s) h = (Math.imul(h, 31) + c.charCodeAt(0)) | 0;
  return String(Math.abs(h));
}

// Each page is closed when its test ends, passed or failed, so its timers do not outlive it.
async function abrir(t, almacen) {
  const p = await cargarPagina({ librerias: false, localStorage: almacen || {} });
  t.after(() => p.window.close());
  return p;
}

async function intentar(w, texto) {
  w.document.getElementById('loginPass').value = texto;
  const abre = await w.verificarAcceso();
  return { abre, error: w.document.getElementById('loginError').textContent, app: w.document.getElementById('mainApp').style.display };
}

test('hashPass: the older 32-bit verifier', async (t) => {
  const { window: w } = await abrir(t);
  for (const t of ['', 'a', 'iva2025', 'contraseña', 'x'.repeat(200)]) assert.equal(w.hashPass(t), hash32(t), t);
  // "Aa" and "BB" share a verifier, as do longer texts built from them.
  assert.equal(w.hashPass('Aa'), w.hashPass('BB'));
});

test('nothing stored: the first-use password opens and nothing is written', async (t) => {
  const { window: w } = await abrir(t);
  assert.equal(w.document.getElementById('mainApp').style.display, 'none');
  assert.equal(w.document.getElementById('loginPassInicial').textContent, w.PASS_INICIAL);
  assert.match(w.PASS_INICIAL, /^[a-z]{3}\d{4}$/);
  let r = await intentar(w, 'otra');
  assert.equal(r.abre, false);
  assert.equal(r.error, 'Contraseña incorrecta');
  assert.equal(w.document.getElementById('loginPass').value, '');
  r = await intentar(w, '');
  assert.equal(r.error, 'Ingrese su contraseña');
  r = await intentar(w, w.PASS_INICIAL);
  assert.equal(r.abre, true);
  assert.equal(r.app, 'block');
  assert.equal(w.document.getElementById('loginScreen').style.display, 'none');
  assert.equal(w.localStorage.getItem(PASS_KEY), null);
});

test('the stored PBKDF2 verifier is the standard derivation with its own salt and count', async (t) => {
  const { window: w } = await abrir(t);
  await w.guardarPass('secreto-1');
  const v = w.localStorage.getItem(PASS_KEY);
  const [tag, n, sal, clave] = v.split('$');
  assert.equal(tag, 'pbkdf2-sha256');
  assert.equal(n, '600000');
  assert.equal(Buffer.from(sal, 'base64').length, 16);
  const esperada = crypto.pbkdf2Sync('secreto-1', Buffer.from(sal, 'base64'), 600000, 32, 'sha256').toString('base64');
  assert.equal(clave, esperada);
  assert.equal(await w.comprobarPass('secreto-1'), true);
  assert.equal(await w.comprobarPass('secreto-2'), false);
  assert.equal(await w.comprobarPass(w.PASS_INICIAL), false);
  // A verifier written elsewhere with a lower count is read with its own count.
  const sal2 = crypto.randomBytes(16);
  const clave2 = crypto.pbkdf2Sync('otra clave', sal2, 1000, 32, 'sha256');
  w.localStorage.setItem(PASS_KEY, `pbkdf2-sha256$1000$${sal2.toString('base64')}$${clave2.toString('base64')}`);
  assert.equal(await w.comprobarPass('otra clave'), true);
  for (const malo of ['pbkdf2-sha256$x$a$b', 'pbkdf2-sha256$1000$###$###', 'abc', '12345678901', '-123']) {
    w.localStorage.setItem(PASS_KEY, malo);
    assert.equal(await w.comprobarPass(''), false, malo);
    assert.equal(await w.comprobarPass(w.PASS_INICIAL), false, malo);
  }
});

test('older verifier: the right password opens once and is rewritten; a twin no longer opens after', async (t) => {
  const { window: w } = await abrir(t, { [PASS_KEY]: hash32('Aa') });
  let r = await intentar(w, 'zz');
  assert.equal(r.abre, false);
  assert.equal(w.localStorage.getItem(PASS_KEY), hash32('Aa'));
  r = await intentar(w, 'BB');
  assert.equal(r.abre, true);
  assert.match(w.localStorage.getItem(PASS_KEY), /^pbkdf2-sha256\$600000\$/);
  assert.equal(await w.comprobarPass('BB'), true);
  assert.equal(await w.comprobarPass('Aa'), false);
});

test('older verifier whose rewrite fails still opens and stays in the older form', async (t) => {
  const { window: w } = await abrir(t, { [PASS_KEY]: hash32('clave1') });
  const original = w.Storage.prototype.setItem;
  w.Storage.prototype.setItem = function () { throw new Error('QuotaExceededError'); };
  try {
    assert.equal(await w.comprobarPass('clave1'), true);
  } finally {
    w.Storage.prototype.setItem = original;
  }
  assert.equal(w.localStorage.getItem(PASS_KEY), hash32('clave1'));
});

test('change of password: checks in order, new salt each time, refused write shows an error notice', async (t) => {
  const { window: w } = await abrir(t);
  const d = w.document;
  const poner = (a, n, c) => {
    d.getElementById('pass_actual').value = a;
    d.getElementById('pass_nueva').value = n;
    d.getElementById('pass_confirma').value = c;
  };
  const msg = () => d.getElementById('passMsg').textContent;
  const casos = [
    ['', 'nueva12', 'nueva12', 'Ingrese su contraseña actual'],
    ['mala', 'corta', 'corta', 'Contraseña actual incorrecta'],
    [w.PASS_INICIAL, 'corta', 'corta', 'La nueva contraseña debe tener al menos 6 caracteres'],
    [w.PASS_INICIAL, 'nueva12', 'nueva13', 'Las contraseñas no coinciden'],
  ];
  for (const [a, n, c, esperado] of casos) {
    poner(a, n, c);
    assert.equal(await w.cambiarContrasenaForm(), false);
    assert.equal(msg(), esperado);
    assert.equal(d.getElementById('passMsg').className, 'alert ae');
    assert.equal(w.localStorage.getItem(PASS_KEY), null);
  }

  poner(w.PASS_INICIAL, 'seis66', 'seis66');
  assert.equal(await w.cambiarContrasenaForm(), true);
  assert.equal(msg(), 'Contraseña cambiada correctamente');
  assert.equal(d.getElementById('passMsg').className, 'alert as');
  assert.equal(d.getElementById('pass_actual').value, '');
  const primera = w.localStorage.getItem(PASS_KEY);
  assert.equal(await w.comprobarPass(w.PASS_INICIAL), false);

  poner('seis66', 'seis66', 'seis66');
  assert.equal(await w.cambiarContrasenaForm(), true);
  assert.notEqual(w.localStorage.getItem(PASS_KEY).split('$')[2], primera.split('$')[2]);

  const antes = w.localStorage.getItem(PASS_KEY);
  const original = w.Storage.prototype.setItem;
  w.Storage.prototype.setItem = function () { throw new Error('QuotaExceededError'); };
  try {
    poner('seis66', 'otra777', 'otra777');
    assert.equal(await w.cambiarContrasenaForm(), false);
  } finally {
    w.Storage.prototype.setItem = original;
  }
  assert.equal(w.localStorage.getItem(PASS_KEY), antes);
  assert.notEqual(msg(), 'Contraseña cambiada correctamente');
  const avisos = [...d.querySelectorAll('#velarixToasts .velarix-toast')];
  assert.equal(avisos.length, 1);
  assert.equal(avisos[0].dataset.tipo, 'err');
  assert.match(avisos[0].textContent, /No se pudo guardar la nueva contraseña/);
});

// The hint names the first-use password only while it opens the lock: gone once a password is
// chosen, on the page that changed it and on every page opened after.
test('the lock shows the first-use password only while it is the password', async (t) => {
  const visible = (w) => w.document.getElementById('loginPistaInicial').style.display !== 'none' &&
    w.document.getElementById('loginScreen').textContent.includes(w.PASS_INICIAL);
  const { window: w } = await abrir(t);
  assert.equal(visible(w), true);
  const val = (id, v) => { w.document.getElementById(id).value = v; };
  val('pass_actual', w.PASS_INICIAL);
  val('pass_nueva', 'nueva-clave-1');
  val('pass_confirma', 'nueva-clave-1');
  assert.equal(await w.cambiarContrasenaForm(), true);
  assert.equal(visible(w), false);
  for (const almacen of [{ [PASS_KEY]: w.localStorage.getItem(PASS_KEY) }, { [PASS_KEY]: hash32('vieja-clave') }]) {
    const { window: otra } = await abrir(t, almacen);
    assert.equal(visible(otra), false, JSON.stringify(almacen));
  }
});

test('Salir puts the lock back and keeps the loaded work', async (t) => {
  const { window: w } = await abrir(t);
  await intentar(w, w.PASS_INICIAL);
  w.agregarCompra({ numDTE: 'A', fecha: '2025-01-01' });
  w.sp('config', null);
  w.cerrarSesion();
  assert.equal(w.document.getElementById('mainApp').style.display, 'none');
  assert.equal(w.document.getElementById('loginScreen').style.display, 'flex');
  assert.equal(w.document.getElementById('loginPass').value, '');
  await intentar(w, w.PASS_INICIAL);
  assert.equal(w.docs.length, 1);
  assert.ok(w.document.getElementById('panel-config').classList.contains('active'));
});
