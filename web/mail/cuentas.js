// The saved mail accounts: the store under "dte_cuentas" (secrets only in protected form),
// the account cards, the account form and the accounts handed to a download.

import { _bytesBase64, _postJson } from '../shell/helpers.js';
import { _nodo, _porId } from '../shell/nodos.js';
import { agregarCuenta, cuentasGuardadas, ponerCuentasGuardadas } from '../shell/estado.js';
import { pedirContrasena } from '../shell/dialogos.js';
import { velarixNotify } from '../shell/avisos.js';
import { _alCargar } from '../shell/inicio.js';

const _MARCA_PROTEGIDO = 'prot1:';
// Microsoft's consumer mail domains (the engine's server detection knows the same six).
const DOMINIOS_MICROSOFT = ['outlook.com', 'hotmail.com', 'live.com', 'msn.com', 'hotmail.es', 'outlook.es'];
// IMAP servers suggested when an "imap" account is saved without one.
const _SUGERENCIAS_IMAP = {
  'yahoo.com': 'imap.mail.yahoo.com',
  'icloud.com': 'imap.mail.me.com',
  'me.com': 'imap.mail.me.com',
  'aol.com': 'imap.aol.com',
};
const _ETIQUETA_PROV = { m365: 'Microsoft 365', imap: 'IMAP', gmail: 'Gmail' };
const _ICONO_PROV = { m365: 'ti-brand-windows', imap: 'ti-server', gmail: 'ti-brand-gmail' };

function _esProtegido(v) {
  return typeof v === 'string' && v.startsWith(_MARCA_PROTEGIDO);
}

function _texto(v) {
  return typeof v === 'string' ? v : (v === undefined || v === null ? '' : String(v));
}

// The secret of an older stored value (base64 of its UTF-8 text); "" when it does not decode.
export function _deobf(s) {
  if (!s) return '';
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(_bytesBase64(s));
  } catch (e) {
    return ''; // not an older secret: the account asks for its password again
  }
}

function _tieneSecreto(c) {
  return _esProtegido(c.provider === 'm365' ? c.refreshToken : c.pass);
}

function _formaGuardada(c) {
  return {
    id: c.id,
    email: c.email,
    alias: c.alias,
    cfg: c.cfg === undefined || c.cfg === '' ? null : c.cfg,
    provider: c.provider || 'gmail',
    host: c.host || '',
    port: c.port || '',
    clientId: c.clientId || '',
    tenant: c.tenant || '',
    passObs: c.pass,
    refrObs: c.refreshToken,
  };
}

export function guardarCuentasEnStorage() {
  try {
    localStorage.setItem('dte_cuentas', JSON.stringify(cuentasGuardadas.map(_formaGuardada)));
  } catch (e) {
    velarixNotify('No se pudieron guardar las cuentas de correo: el navegador no permitió escribir la configuración. ' +
      'Los cambios valen solo hasta cerrar la página.', 'err');
  }
}

function _cuentaDeGuardada(o) {
  return {
    id: o.id || Date.now(),
    email: _texto(o.email),
    alias: _texto(o.alias || o.email || ''),
    pass: _texto(o.passObs),
    refreshToken: _texto(o.refrObs),
    provider: o.provider || 'gmail',
    host: _texto(o.host),
    port: _texto(o.port),
    clientId: _texto(o.clientId),
    tenant: _texto(o.tenant),
    activa: true,
    cfg: o.cfg === undefined ? null : o.cfg,
  };
}

// POST /api/proteger-secreto: the reply object, or a thrown error when the engine is not reached.
async function _protegerSecreto(secreto) {
  const r = await _postJson('/api/proteger-secreto', { secreto });
  return r.json();
}

// Older stored values get protected once; a reply that comes after the field changed is dropped.
function _convertirAntiguos() {
  cuentasGuardadas.forEach((c) => {
    ['pass', 'refreshToken'].forEach((campo) => {
      const valor = c[campo];
      if (!valor || _esProtegido(valor)) return;
      const secreto = _deobf(valor);
      if (!secreto) {
        c[campo] = '';
        return;
      }
      _protegerSecreto(secreto).then((r) => {
        if (!r || r.ok !== true || !_esProtegido(r.protegido) || c[campo] !== valor) return;
        c[campo] = r.protegido;
        guardarCuentasEnStorage();
        renderCuentas();
      }).catch(() => {}); // the engine is not reached: the older form is protected at the next start
    });
  });
}

_alCargar(() => { cargarCuentasGuardadas(); });

export function cargarCuentasGuardadas() {
  let lista = [];
  try {
    lista = JSON.parse(localStorage.getItem('dte_cuentas') || '[]');
    if (!Array.isArray(lista)) lista = [];
  } catch (e) {
    lista = []; // a stored value that is not JSON holds no accounts, so the page always starts
  }
  ponerCuentasGuardadas(lista.filter((o) => o && typeof o === 'object').map(_cuentaDeGuardada));
  if (cuentasGuardadas.length > 1) cuentasGuardadas.forEach((c) => { c.activa = false; });
  renderCuentas();
  _convertirAntiguos();
}

export function getCuentas() {
  return cuentasGuardadas
    .filter((c) => c.activa !== false && c.email && _tieneSecreto(c))
    .map((c) => ({
      email: c.email,
      pass: _esProtegido(c.pass) ? c.pass : '',
      provider: c.provider || 'gmail',
      host: c.host || '',
      port: c.port || '',
      refreshToken: _esProtegido(c.refreshToken) ? c.refreshToken : '',
      clientId: c.clientId || '',
      tenant: c.tenant || '',
    }));
}

function _mostrar(id, si) {
  const e = _porId(id);
  if (e) e.style.display = si ? '' : 'none';
}

export function _actualizarInfoCuentas() {
  const t = cuentasGuardadas.length;
  const n = cuentasGuardadas.filter((c) => c.activa !== false).length;
  const boton = _porId('btnToggleCuentas');
  const info = _porId('cuentasSelInfo');
  if (boton) {
    boton.style.display = t > 1 ? '' : 'none';
    boton.className = n > 0 ? 'btn' : 'btn btn-success';
    boton.textContent = '';
    const i = _nodo('i');
    i.className = n > 0 ? 'ti ti-square' : 'ti ti-checks';
    boton.append(i, n > 0 ? ' Desmarcar todas' : ' Marcar todas');
  }
  if (info) {
    info.style.display = t > 1 ? '' : 'none';
    info.textContent = '';
    const b = _nodo('b');
    b.style.color = n > 0 ? '#15803d' : '#b91c1c';
    b.textContent = String(n);
    info.append(b, ' de ' + t + ' cuenta(s) seleccionada(s)' + (n === 0 ? ' — marque las que desea descargar' : ''));
  }
}

// How a Microsoft account's card reconnects it: the sign-in module hands it in at its load.
let _reconectar = () => {};

export function _alReconectarCuenta(reconectar) {
  _reconectar = reconectar;
}

function _botonCuenta(icono, titulo, accion) {
  const b = _nodo('button');
  b.type = 'button';
  b.className = 'btn';
  b.title = titulo;
  const i = _nodo('i');
  i.className = 'ti ' + icono;
  b.appendChild(i);
  b.addEventListener('click', accion);
  return b;
}

function _tarjetaCuenta(c) {
  const marcada = c.activa !== false;
  const prov = c.provider || 'gmail';
  const t = _nodo('div');
  t.className = 'cuenta-card';
  t.dataset.id = String(c.id);
  t.style.cssText = 'display:flex;align-items:center;gap:10px;padding:8px 10px;margin:6px 0;border-radius:8px;border:2px solid ' +
    (marcada ? '#0B3D78;background:#eef4ff' : '#d1d5db;background:#fff');
  const tick = _nodo('input');
  tick.type = 'checkbox';
  tick.checked = marcada;
  tick.addEventListener('change', () => toggleActivaCuenta(c.id));
  const insignia = _nodo('span');
  insignia.style.cssText = 'display:inline-flex;width:30px;height:30px;border-radius:50%;align-items:center;justify-content:center;background:#e5e7eb';
  const icono = _nodo('i');
  icono.className = 'ti ' + (_ICONO_PROV[prov] || _ICONO_PROV.gmail);
  insignia.appendChild(icono);
  const textos = _nodo('div');
  textos.style.flex = '1';
  const alias = _nodo('b');
  alias.textContent = c.alias;
  const linea = _nodo('div');
  linea.textContent = c.email + ' · ' + (_ETIQUETA_PROV[prov] || _ETIQUETA_PROV.gmail);
  textos.append(alias, linea);
  const estado = _nodo('span');
  const ok = _tieneSecreto(c);
  estado.style.color = ok ? '#15803d' : '#b91c1c';
  estado.textContent = prov === 'm365' ? (ok ? '✓ Conectada' : '⚠ Sin conexión') : (ok ? '✓ Con contraseña' : '⚠ Sin contraseña');
  const clave = prov === 'm365'
    ? _botonCuenta('ti-refresh', 'Reconectar Microsoft', () => _reconectar(c.id))
    : _botonCuenta('ti-key', 'Contraseña', () => editarPass(c.id));
  const quitar = _botonCuenta('ti-trash', 'Eliminar', () => eliminarCuenta(c.id));
  t.append(tick, insignia, textos, estado, clave, quitar);
  return t;
}

export function renderCuentas() {
  const lista = _porId('cuentasGuardadas');
  if (lista) {
    lista.textContent = '';
    if (!cuentasGuardadas.length) {
      const vacio = _nodo('div');
      vacio.style.cssText = 'border:2px dashed #d1d5db;border-radius:8px;padding:14px;text-align:center;color:#6b7280';
      vacio.textContent = 'No hay cuentas. Haga clic en "Agregar cuenta".';
      lista.appendChild(vacio);
    } else {
      cuentasGuardadas.forEach((c) => lista.appendChild(_tarjetaCuenta(c)));
    }
  }
  _actualizarInfoCuentas();
}

export function toggleActivaCuenta(id) {
  const c = cuentasGuardadas.find((x) => x.id === id);
  if (!c) return;
  c.activa = c.activa === false;
  renderCuentas();
}

export function toggleTodasCuentas() {
  const alguna = cuentasGuardadas.some((c) => c.activa !== false);
  cuentasGuardadas.forEach((c) => { c.activa = !alguna; });
  renderCuentas();
}

export function eliminarCuenta(id) {
  if (!confirm('¿Eliminar cuenta?')) return;
  ponerCuentasGuardadas(cuentasGuardadas.filter((c) => c.id !== id));
  guardarCuentasEnStorage();
  renderCuentas();
}

export function showAddCuenta() {
  _mostrar('formAddCuenta', true);
  const e = _porId('newEmail');
  if (e) e.focus();
}

export function ocultarFormCuenta() {
  _mostrar('formAddCuenta', false);
}

export function toggleNewPass() {
  const p = _porId('newPass');
  const ojo = _porId('eyeNew');
  if (!p) return;
  const visible = p.type === 'password';
  p.type = visible ? 'text' : 'password';
  if (ojo) ojo.className = 'ti ' + (visible ? 'ti-eye-off' : 'ti-eye');
}

export function cambiarProvCuenta() {
  const v = _porId('newProv').value;
  _mostrar('rowImap', v === 'imap');
  _mostrar('rowM365', v === 'm365');
  _mostrar('rowPass', v !== 'm365');
  _mostrar('rowGuardar', v !== 'm365');
  const l = _porId('lblPass');
  if (l) l.textContent = v === 'gmail' ? 'Contraseña de aplicación' : 'Contraseña del correo';
}

function _dominioDe(email) {
  const i = email.indexOf('@');
  if (i < 0) return '';
  const resto = email.slice(i + 1);
  const j = resto.indexOf('@');
  return (j < 0 ? resto : resto.slice(0, j)).toLowerCase();
}

export function _aliasPorDefecto(email) {
  const i = email.indexOf('@');
  return i < 0 ? email : email.slice(0, i);
}

// The protected text of a password, or null after telling the user why not.
async function _protegerOAvisar(secreto) {
  let r;
  try {
    r = await _protegerSecreto(secreto);
  } catch (e) {
    alert('No se pudo proteger la contraseña: Velarix no responde. Intente de nuevo.');
    return null;
  }
  if (!r || r.ok !== true || !_esProtegido(r.protegido)) {
    alert((r && r.mensaje) || 'No se pudo proteger el secreto.');
    return null;
  }
  return r.protegido;
}

export async function guardarCuenta() {
  const prov = _porId('newProv').value;
  const email = _porId('newEmail').value.trim();
  const alias = _porId('newAlias').value.trim() || _aliasPorDefecto(email);
  if (prov === 'm365') { alert('Para Microsoft 365 use el botón "Conectar con Microsoft".'); return; }
  if (!email) { alert('Ingrese el correo.'); return; }
  let pass = _porId('newPass').value.trim();
  if (!pass) { alert('Ingrese la contraseña.'); return; }
  // Google shows its app passwords in four groups of four; a plain IMAP password keeps its blanks.
  if (prov === 'gmail') {
    pass = pass.replace(/\s+/g, '');
    if (pass.length < 16) { alert('La contraseña de aplicación de Gmail tiene 16 caracteres.'); return; }
  }
  let host = '';
  let port = '';
  if (prov === 'imap') {
    host = _porId('newHost').value.trim();
    port = _porId('newPort').value.trim() || '993';
    const dom = _dominioDe(email);
    if (DOMINIOS_MICROSOFT.includes(dom)) {
      alert('Las cuentas ' + dom + ' ya NO permiten conexión IMAP con contraseña (Microsoft eliminó ese método).\n\n' +
        'Solución: elija el tipo de servidor "Microsoft 365 / Outlook" y presione "Conectar con Microsoft" — iniciará sesión con su contraseña normal de forma segura.');
      return;
    }
    if (!host && _SUGERENCIAS_IMAP[dom]) {
      host = _SUGERENCIAS_IMAP[dom];
      _porId('newHost').value = host;
    }
    if (!host) { alert('Ingrese el servidor IMAP (ej: mail.suempresa.com).'); return; }
  }
  const protegido = await _protegerOAvisar(pass);
  if (!protegido) return;
  const existente = cuentasGuardadas.find((c) => c.email === email);
  if (existente) {
    Object.assign(existente, { pass: protegido, alias, provider: prov, host, port });
  } else {
    agregarCuenta({ id: Date.now(), email, pass: protegido, alias, activa: true, cfg: null, provider: prov, host, port,
      refreshToken: '', clientId: '', tenant: '' });
  }
  guardarCuentasEnStorage();
  renderCuentas();
  ['newEmail', 'newPass', 'newAlias'].forEach((id) => { _porId(id).value = ''; });
  ocultarFormCuenta();
}

export async function editarPass(id) {
  const c = cuentasGuardadas.find((x) => x.id === id);
  if (!c) return;
  const nueva = await pedirContrasena('Nueva contraseña de aplicación para:', c.email);
  if (nueva === null) return;
  let pass = nueva.trim();
  if ((c.provider || 'gmail') === 'gmail') {
    pass = pass.replace(/\s+/g, '');
    if (pass.length < 16) { alert('La contraseña de aplicación tiene 16 caracteres.'); return; }
  }
  if (!pass) { alert('Ingrese la contraseña.'); return; }
  const protegido = await _protegerOAvisar(pass);
  if (!protegido) return;
  c.pass = protegido;
  guardarCuentasEnStorage();
  renderCuentas();
  alert('Contraseña actualizada.');
}
