// The profile card of the configuration panel: picker, status line and editor.

import { _nodo } from './nodos.js';
import { _perfilActivoKey, _perfiles, ponerPerfil, ponerPerfilActivoKey, quitarPerfil } from './estado.js';
import { _redibujarAreas } from './servicios.js';
import {
  _alElegirContribuyente, _hayDatosCargados, _limpiarTodoPorCambioContribuyente, _lineasQueSeBorra, _perfilActivo,
  _refrescarPorContribuyente, _renderHeaderContribLabel, _savePerfiles,
} from './perfiles.js';
import { _sucLeer, _sucRender } from './sucursales.js';

const _CAMPOS_TEXTO_PERFIL = [['nit', 'perfilNIT'], ['nrc', 'perfilNRC'], ['direccion', 'perfilDireccion'],
  ['contador', 'perfilContador'], ['giro', 'perfilGiro']];
const _CODIGOS_PERFIL = [['cq', 'cfgCQ', '1'], ['cr', 'cfgCR', '1'], ['cs', 'cfgCS', '1'], ['ct', 'cfgCT', '1'],
  ['vq', 'cfgVQ', '01'], ['vr', 'cfgVR', '03'], ['eq', 'cfgEQ', ''], ['er', 'cfgER', ''], ['es', 'cfgES', ''], ['et', 'cfgET', '']];

function _porIdPerfil(id) { return document.getElementById(id); }

function _ponerValor(id, v) {
  const el = _porIdPerfil(id);
  if (el) el.value = v === undefined || v === null ? '' : String(v);
}

function _leerValor(id) {
  const el = _porIdPerfil(id);
  return el ? String(el.value) : '';
}

function _ponerCaja(id, v) {
  const el = _porIdPerfil(id);
  if (el) el.checked = !!v;
}

export function _renderPerfilSelect() {
  const sel = _porIdPerfil('perfilSelect');
  const activa = _perfilActivo() ? _perfilActivoKey : '';
  if (sel) {
    const elegido = sel.value;
    while (sel.firstChild) sel.removeChild(sel.firstChild);
    const primera = _nodo('option');
    primera.value = '';
    primera.textContent = '— Seleccionar perfil —';
    sel.appendChild(primera);
    Object.keys(_perfiles).forEach((k) => {
      const op = _nodo('option');
      op.value = k;
      op.textContent = String((_perfiles[k] || {}).nombre || '') + (k === activa ? ' ★' : '');
      sel.appendChild(op);
    });
    if (activa) sel.value = activa;
    else if (elegido && Object.prototype.hasOwnProperty.call(_perfiles, elegido)) sel.value = elegido;
    else sel.value = '';
  }
  _renderPerfilActivoLabel();
}

_alElegirContribuyente({ redibujarSelector: _renderPerfilSelect });

export function _renderPerfilActivoLabel() {
  const el = _porIdPerfil('perfilActivoLabel');
  const p = _perfilActivo();
  if (el) {
    while (el.firstChild) el.removeChild(el.firstChild);
    if (p) {
      el.className = 'perfil-estado con';
      el.appendChild(document.createTextNode('Perfil activo: '));
      const b = _nodo('b');
      b.textContent = String(p.nombre || '');
      el.appendChild(b);
      function t(v) { return v === undefined || v === null ? '' : String(v); }
      el.appendChild(document.createTextNode(
        ' | Compras: Q' + t(p.cq) + '/R' + t(p.cr) + '/S' + t(p.cs) + '/T' + t(p.ct) +
        ' | Ventas: Q' + t(p.vq) + '/R' + t(p.vr) + '/T' + t(p.vt)));
    } else {
      el.className = 'perfil-estado sin';
      el.textContent = 'Sin perfil activo — usando clasificación predeterminada';
    }
  }
  _renderHeaderContribLabel();
}

function _mostrarEditor(ver) {
  const ed = _porIdPerfil('perfilEditor');
  if (ed) ed.style.display = ver ? 'block' : 'none';
}

function _llenarEditor(clave, p) {
  p = p || {};
  _ponerValor('perfilNombre', p.nombre || '');
  _ponerCaja('perfilActivo', !!clave && clave === _perfilActivoKey && !!_perfilActivo());
  _CAMPOS_TEXTO_PERFIL.forEach((c) => { _ponerValor(c[1], p[c[0]] || ''); });
  _ponerCaja('perfilRecibeExport', !!p.recibeExport);
  _sucRender(Array.isArray(p.sucursales) ? p.sucursales : []);
  _CODIGOS_PERFIL.forEach((c) => {
    const v = p[c[0]];
    _ponerValor(c[1], v === undefined || v === null || v === '' ? c[2] : v);
  });
  const msg = _porIdPerfil('perfilMsg');
  if (msg) msg.textContent = '';
}

export function cargarPerfil() {
  const k = _leerValor('perfilSelect');
  if (!k) { _mostrarEditor(false); return; }
  if (!Object.prototype.hasOwnProperty.call(_perfiles, k)) return;
  _llenarEditor(k, _perfiles[k]);
  _mostrarEditor(true);
}

export function editarPerfilSeleccionado() {
  const sel = _porIdPerfil('perfilSelect');
  let k = sel ? sel.value : '';
  if (!k || !Object.prototype.hasOwnProperty.call(_perfiles, k)) {
    if (!_perfilActivo()) {
      alert('Elija primero un contribuyente en la lista.\n\nSi todavía no tiene ninguno, use el botón "Nuevo".');
      return;
    }
    k = _perfilActivoKey;
    if (sel) sel.value = k;
  }
  _llenarEditor(k, _perfiles[k]);
  _mostrarEditor(true);
  const ed = _porIdPerfil('perfilEditor');
  try { if (ed && ed.scrollIntoView) ed.scrollIntoView({ behavior: 'smooth', block: 'start' }); } catch (e) { console.error(e); /* no scrolling */ }
  const nombre = _porIdPerfil('perfilNombre');
  if (nombre) nombre.focus();
}

export function abrirNuevoPerfil() {
  _llenarEditor('', {});
  _ponerCaja('perfilActivo', false);
  const sel = _porIdPerfil('perfilSelect');
  if (sel) sel.value = '';
  _mostrarEditor(true);
}

// The record the editor holds, fields in the order a save writes them.
function _perfilDelEditor() {
  const p = { nombre: _leerValor('perfilNombre').trim() };
  _CAMPOS_TEXTO_PERFIL.forEach((c) => { p[c[0]] = _leerValor(c[1]); });
  const exp = _porIdPerfil('perfilRecibeExport');
  p.recibeExport = !!(exp && exp.checked);
  p.sucursales = _sucLeer();
  _CODIGOS_PERFIL.forEach((c) => { p[c[0]] = _leerValor(c[1]) || c[2]; });
  return p;
}

let _perfilMsgTimer = null;

// What is wrong with the taxpayer's NIT and NRC as typed, or '' when both can be printed on the
// books: a NIT has 14 digits, or 9 when a natural person uses the DUI; an NRC has digits only.
// Hyphens and blanks are taken as separators, as both numbers are usually written with them.
function _errorIdentidadPerfil(nit, nrc) {
  const n = String(nit || '').trim();
  if (n) {
    if (/[^0-9\s-]/.test(n)) return 'El NIT «' + n + '» solo puede llevar dígitos y guiones.';
    const dig = n.replace(/\D/g, '').length;
    if (dig !== 14 && dig !== 9) {
      return 'El NIT «' + n + '» tiene ' + dig + (dig === 1 ? ' dígito' : ' dígitos') +
        ': debe tener 14 dígitos, o 9 si es el DUI de una persona natural.';
    }
  }
  const r = String(nrc || '').trim();
  if (r) {
    if (/[^0-9\s-]/.test(r)) return 'El NRC «' + r + '» solo puede llevar dígitos.';
    const dig = r.replace(/\D/g, '').length;
    if (dig > 8) return 'El NRC «' + r + '» tiene ' + dig + ' dígitos: un NRC tiene como máximo 8.';
  }
  return '';
}

function _mensajePerfil(texto, error) {
  const msg = _porIdPerfil('perfilMsg');
  if (!msg) return;
  msg.textContent = texto;
  msg.classList.toggle('error', !!error);
  clearTimeout(_perfilMsgTimer);
  if (!error) _perfilMsgTimer = setTimeout(() => { msg.textContent = ''; }, 3000);
}

export function guardarPerfil() {
  const nombre = _leerValor('perfilNombre').trim();
  if (!nombre) { alert('Ingrese un nombre para el perfil.'); return; }
  const errorId = _errorIdentidadPerfil(_leerValor('perfilNIT'), _leerValor('perfilNRC'));
  if (errorId) {
    _mensajePerfil(errorId, true);
    alert(errorId + ' No se guardó el perfil.');
    return;
  }
  const sel = _porIdPerfil('perfilSelect');
  const k = sel && sel.value && Object.prototype.hasOwnProperty.call(_perfiles, sel.value) ? sel.value : 'perfil_' + Date.now();
  const caja = _porIdPerfil('perfilActivo');
  const activar = !!(caja && caja.checked);
  const esActiva = !!_perfilActivo() && k === _perfilActivoKey;
  if (activar && !esActiva) {
    const n = _hayDatosCargados();
    if (n > 0) {
      const ok = confirm(['Al activar este contribuyente:', ..._lineasQueSeBorra(), '',
        'Lo archivado no se toca. ¿Continuar?'].join('\n'));
      if (!ok) { if (caja) caja.checked = false; return; }
      _limpiarTodoPorCambioContribuyente();
    }
  }
  ponerPerfil(k, _perfilDelEditor());
  if (activar) ponerPerfilActivoKey(k);
  else if (esActiva) ponerPerfilActivoKey('');
  _savePerfiles();
  // A corrected NIT or NRC decides anew which loaded purchases the taxpayer itself issued.
  if (activar) _redibujarAreas('perfil');
  _renderPerfilSelect();
  if (sel) sel.value = k;
  _renderPerfilActivoLabel();
  _refrescarPorContribuyente();
  _mensajePerfil('✓ Guardado correctamente', false);
}

export function eliminarPerfil() {
  const sel = _porIdPerfil('perfilSelect');
  const k = sel ? sel.value : '';
  if (!k || !Object.prototype.hasOwnProperty.call(_perfiles, k)) return;
  if (!confirm('¿Eliminar perfil "' + String(_perfiles[k].nombre || '') + '"?')) return;
  quitarPerfil(k);
  if (k === _perfilActivoKey) ponerPerfilActivoKey('');
  _savePerfiles();
  if (sel) sel.value = '';
  _renderPerfilSelect();
  _mostrarEditor(false);
}
