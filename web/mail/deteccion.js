// The IMAP server of a new "imap" account, asked of the engine while the address is typed
// (once the user pauses on a complete-looking address) and when the address field is left.

import { _postJson } from '../shell/helpers.js';
import { _alCargar } from '../shell/inicio.js';

const _DETECCION_PAUSA_MS = 600;
let _deteccionTimer = null;
// Each question takes a turn; a reply whose turn has passed (the address changed meanwhile)
// is dropped, so a slow answer for an older address never fills the host field.
let _deteccionTurno = 0;
// The host the last detection wrote into the field: only that one is emptied by an answer
// without a server, never one the user typed.
let _hostDetectado = '';

function _direccionEscrita() {
  return document.getElementById('newEmail').value.trim();
}

export async function detectarServidorAuto() {
  clearTimeout(_deteccionTimer);
  const prov = document.getElementById('newProv').value;
  const email = _direccionEscrita();
  const msg = document.getElementById('srvDetectMsg');
  const turno = ++_deteccionTurno;
  if (!email || !email.includes('@') || prov !== 'imap') {
    msg.textContent = '';
    return;
  }
  msg.textContent = 'Detectando servidor del correo...';
  try {
    const r = await _postJson('/api/detectar-servidor', { email });
    const j = await r.json();
    if (turno !== _deteccionTurno) return;
    // An answer speaks only of the address it was asked for: typing on without a new
    // question (a domain still being completed) makes it void.
    if (_direccionEscrita() !== email) {
      msg.textContent = '';
      return;
    }
    msg.textContent = (j && j.msg) || '';
    _ponerHostDetectado(j);
  } catch (e) {
    // Detection only suggests: without an answer the user writes the server, as the form asks.
    if (turno === _deteccionTurno) msg.textContent = '';
  }
}

// An "imap" answer with a server fills an empty or automatically filled host field. Any other
// answer gives no server for this address, so a host an earlier detection wrote is taken
// away: it belongs to another domain, and saving would send the password there.
function _ponerHostDetectado(j) {
  const campo = document.getElementById('newHost');
  const automatico = campo.getAttribute('data-auto') === '1';
  if (j && j.tipo === 'imap' && j.host) {
    if (campo.value.trim() && !automatico) return;
    campo.value = j.host;
    campo.setAttribute('data-auto', '1');
    _hostDetectado = j.host;
  } else if (automatico && _hostDetectado && campo.value.trim() === _hostDetectado) {
    campo.value = '';
    _hostDetectado = '';
  }
}

// While typing: only an address whose domain already has a dot and two letters after it, and
// only after a pause, so that each keystroke does not ask the engine.
function _detectarAlEscribir() {
  clearTimeout(_deteccionTimer);
  const campo = document.getElementById('newEmail');
  const email = campo ? campo.value.trim() : '';
  if (!/@[^@\s]+\.[^.@\s]{2,}$/.test(email)) return;
  _deteccionTimer = setTimeout(detectarServidorAuto, _DETECCION_PAUSA_MS);
}

_alCargar(() => {
  const campo = document.getElementById('newEmail');
  if (campo) campo.addEventListener('input', _detectarAlEscribir);
});
