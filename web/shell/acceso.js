// The access lock: the password is checked in the page against a salted PBKDF2 verifier kept
// in local storage; an older 32-bit verifier is still read and rewritten at the first unlock.

import { velarixNotify } from './avisos.js';
import { PASS_INICIAL, PASS_KEY } from './ajustes.js';
import { _bytesBase64 } from './helpers.js';
import { _nodo } from './nodos.js';
import { _redibujarAreas } from './servicios.js';

const _PBKDF2_TAG = 'pbkdf2-sha256';
const _PBKDF2_ITERACIONES = 600000;

// The older 32-bit verifier of a text, as it was stored.
export function hashPass(texto) {
  let h = 0;
  const s = String(texto);
  for (let i = 0; i < s.length; i++) h = (Math.imul(h, 31) + s.charCodeAt(i)) | 0;
  return String(Math.abs(h));
}

function _aBase64(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i++) s += String.fromCharCode(bytes[i]);
  return btoa(s);
}

function _derivarClave(texto, sal, iteraciones) {
  const subtle = window.crypto.subtle;
  return subtle.importKey('raw', new TextEncoder().encode(String(texto)), 'PBKDF2', false, ['deriveBits'])
    .then((clave) => {
      return subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt: sal, iterations: iteraciones }, clave, 256);
    })
    .then((bits) => new Uint8Array(bits));
}

// The current form of the verifier of a password, with a fresh salt.
function _verificadorPass(texto, iteraciones) {
  const n = iteraciones || _PBKDF2_ITERACIONES;
  const sal = window.crypto.getRandomValues(new Uint8Array(16));
  return _derivarClave(texto, sal, n).then((clave) => {
    return _PBKDF2_TAG + '$' + n + '$' + _aBase64(sal) + '$' + _aBase64(clave);
  });
}

// Stores the current form of the password; rejects when local storage refuses the write.
export function guardarPass(texto) {
  return _verificadorPass(texto).then((v) => {
    localStorage.setItem(PASS_KEY, v);
    _pistaPassInicial();
  });
}

// The lock's hint names the first-use password only while it is the password: while no
// verifier is stored.
function _pistaPassInicial() {
  let guardado = null;
  try { guardado = localStorage.getItem(PASS_KEY); } catch (e) { guardado = null; /* storage refused: nothing stored */ }
  const linea = document.getElementById('loginPistaInicial');
  const pista = document.getElementById('loginPassInicial');
  if (linea) linea.style.display = guardado ? 'none' : '';
  if (pista) pista.textContent = guardado ? '' : PASS_INICIAL;
}

// Whether a text matches a stored verifier of the current form.
function _coincidePbkdf2(texto, guardado) {
  const partes = guardado.split('$');
  if (partes.length !== 4 || partes[0] !== _PBKDF2_TAG || !/^\d+$/.test(partes[1])) return Promise.resolve(false);
  const n = parseInt(partes[1], 10);
  let sal, esperada;
  try {
    sal = _bytesBase64(partes[2]);
    esperada = _bytesBase64(partes[3]);
  } catch (e) {
    return Promise.resolve(false); // a stored verifier that does not decode opens nothing
  }
  if (n < 1 || esperada.length !== 32) return Promise.resolve(false);
  return _derivarClave(texto, sal, n).then((clave) => {
    let dif = 0;
    for (let i = 0; i < 32; i++) dif |= clave[i] ^ esperada[i];
    return dif === 0;
  }, () => false);
}

// Answers (as a promise) whether the text opens the lock.
export function comprobarPass(texto) {
  let guardado = null;
  try { guardado = localStorage.getItem(PASS_KEY); } catch (e) { guardado = null; /* storage refused: nothing stored */ }
  texto = texto === undefined || texto === null ? '' : String(texto);
  if (!guardado) return Promise.resolve(texto === PASS_INICIAL);
  if (guardado.indexOf(_PBKDF2_TAG + '$') === 0) return _coincidePbkdf2(texto, guardado);
  if (/^\d{1,10}$/.test(guardado)) {
    if (hashPass(texto) !== guardado) return Promise.resolve(false);
    // A failed rewrite keeps the older form, tried again at the next unlock.
    return guardarPass(texto).then(() => true, () => true);
  }
  return Promise.resolve(false);
}

let _loginErrTimer = null;

export function showLoginErr(msg) {
  const el = document.getElementById('loginError');
  if (!el) return;
  el.textContent = msg;
  el.style.display = 'block';
  clearTimeout(_loginErrTimer);
  _loginErrTimer = setTimeout(() => { el.style.display = 'none'; }, 3000);
}

export function verificarAcceso() {
  const caja = document.getElementById('loginPass');
  const texto = caja ? caja.value : '';
  if (!texto) {
    showLoginErr('Ingrese su contraseña');
    return Promise.resolve(false);
  }
  return comprobarPass(texto).then((abre) => {
    if (abre) {
      const lock = document.getElementById('loginScreen');
      const app = document.getElementById('mainApp');
      if (lock) lock.style.display = 'none';
      if (app) app.style.display = 'block';
      const err = document.getElementById('loginError');
      if (err) err.style.display = 'none';
      _redibujarAreas('dentro');
    } else {
      showLoginErr('Contraseña incorrecta');
      if (caja) caja.value = '';
    }
    return abre;
  });
}

export function toggleLoginPass() {
  const caja = document.getElementById('loginPass');
  const ojo = document.getElementById('eyeLogin');
  if (!caja) return;
  const ver = caja.type === 'password';
  caja.type = ver ? 'text' : 'password';
  if (ojo) ojo.className = ver ? 'ti ti-eye-off' : 'ti ti-eye';
}

let _passMsgTimer = null;

function _mensajePass(texto, ok) {
  const el = document.getElementById('passMsg');
  if (!el) return;
  while (el.firstChild) el.removeChild(el.firstChild);
  el.className = 'alert ' + (ok ? 'as' : 'ae');
  const icono = _nodo('i');
  icono.className = ok ? 'ti ti-circle-check' : 'ti ti-alert-circle';
  const span = _nodo('span', { text: texto });
  el.appendChild(icono);
  el.appendChild(span);
  el.style.display = 'flex';
  clearTimeout(_passMsgTimer);
  _passMsgTimer = setTimeout(() => { el.style.display = 'none'; }, 4000);
}

function _valorCaja(id) {
  const el = document.getElementById(id);
  return el ? el.value : '';
}

export function cambiarContrasenaForm() {
  const actual = _valorCaja('pass_actual');
  const nueva = _valorCaja('pass_nueva');
  const confirma = _valorCaja('pass_confirma');
  if (!actual) { _mensajePass('Ingrese su contraseña actual', false); return Promise.resolve(false); }
  return comprobarPass(actual).then((abre) => {
    if (!abre) { _mensajePass('Contraseña actual incorrecta', false); return false; }
    // A password made only of blanks is no password at all.
    if (!nueva || nueva.length < 6 || !nueva.trim()) { _mensajePass('La nueva contraseña debe tener al menos 6 caracteres', false); return false; }
    if (nueva !== confirma) { _mensajePass('Las contraseñas no coinciden', false); return false; }
    return guardarPass(nueva).then(() => {
      _mensajePass('Contraseña cambiada correctamente', true);
      ['pass_actual', 'pass_nueva', 'pass_confirma'].forEach((id) => {
        const el = document.getElementById(id);
        if (el) el.value = '';
      });
      return true;
    }, () => {
      _mensajePass('No se pudo guardar la nueva contraseña', false);
      velarixNotify('No se pudo guardar la nueva contraseña: el navegador no permitió escribir la configuración. ' +
        'La contraseña anterior sigue vigente.', 'err');
      return false;
    });
  });
}

_pistaPassInicial();
