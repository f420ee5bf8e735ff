// Connecting a Microsoft account: the engine starts the sign-in, the user signs in in a new
// window, and the page polls for the result (a protected refresh token).

import { _postJson } from '../shell/helpers.js';
import { agregarCuenta, cuentasGuardadas } from '../shell/estado.js';
import { _alReconectarCuenta, _aliasPorDefecto, guardarCuentasEnStorage, renderCuentas } from './cuentas.js';

const _MS_INTERVALO = 2000;
const _MS_MAX_SONDEOS = 90;

async function _msIniciar(cuerpo) {
  const r = await _postJson('/api/ms/start', cuerpo);
  return r.json();
}

// Polls the result of one sign-in; alListo(reply) for the first non-pending reply,
// alAgotar() after the last poll.
function _msSondear(state, alListo, alAgotar) {
  let n = 0;
  const t = setInterval(async () => {
    n++;
    if (n > _MS_MAX_SONDEOS) {
      clearInterval(t);
      alAgotar();
      return;
    }
    let j;
    try {
      const r = await fetch('/api/ms/result?state=' + encodeURIComponent(state));
      j = await r.json();
    } catch (e) {
      return; // a missed poll: the next asks again until the last one says the time is up
    }
    if (!j || j.pending === true) return;
    clearInterval(t);
    alListo(j);
  }, _MS_INTERVALO);
  return t;
}

function _msMensaje(texto) {
  const m = document.getElementById('msConnMsg');
  if (m) m.textContent = texto;
}

function _msGuardarConectada(j, alias) {
  const campos = {
    provider: 'm365', email: j.email, alias, clientId: j.clientId, tenant: j.tenant, refreshToken: j.refreshToken,
    activa: true, pass: '', host: '', port: '', cfg: null,
  };
  const existente = cuentasGuardadas.find((c) => c.email === j.email);
  if (existente) Object.assign(existente, campos);
  else agregarCuenta(Object.assign({ id: Date.now() }, campos));
  guardarCuentasEnStorage();
  renderCuentas();
  _msMensaje('');
  document.getElementById('newEmail').value = '';
  document.getElementById('newAlias').value = '';
  document.getElementById('formAddCuenta').style.display = 'none';
  alert('✓ Cuenta de Microsoft 365 conectada: ' + j.email);
}

function _msAbrirYEsperar(j, alias) {
  if (j.error) {
    _msMensaje('Error: ' + j.error);
    return;
  }
  window.open(j.url, '_blank');
  _msMensaje('Esperando autorización en la ventana de Microsoft...');
  _msSondear(j.state, (res) => {
    if (res.error) _msMensaje('No se conectó: ' + res.error);
    else _msGuardarConectada(res, alias);
  }, () => _msMensaje('Tiempo agotado. Intente de nuevo.'));
}

export async function conectarMicrosoft() {
  const email = document.getElementById('newEmail').value.trim();
  const alias = document.getElementById('newAlias').value.trim() || _aliasPorDefecto(email);
  if (!email) { alert('Ingrese el correo.'); return; }
  _msMensaje('Abriendo inicio de sesión de Microsoft...');
  let j;
  try {
    j = await _msIniciar({ email });
  } catch (e) {
    await new Promise((r) => setTimeout(r, 1200));
    try {
      j = await _msIniciar({ email });
    } catch (e2) {
      _msMensaje('No se pudo iniciar. Cierre Velarix por completo, vuelva a abrirlo e intente de nuevo.');
      return;
    }
  }
  _msAbrirYEsperar(j, alias);
}

export async function reconectarMicrosoft(id) {
  const c = cuentasGuardadas.find((x) => x.id === id);
  if (!c) return;
  let j;
  try {
    j = await _msIniciar({ email: c.email, clientId: c.clientId, tenant: c.tenant || 'common' });
  } catch (e) {
    alert('Error: ' + e.message);
    return;
  }
  if (j.error) { alert('Error: ' + j.error); return; }
  window.open(j.url, '_blank');
  _msSondear(j.state, (res) => {
    if (res.error) { alert('No se reconectó: ' + res.error); return; }
    c.refreshToken = res.refreshToken;
    guardarCuentasEnStorage();
    renderCuentas();
    alert('✓ Reconectado: ' + c.email);
  }, () => {});
}

_alReconectarCuenta(reconectarMicrosoft);
