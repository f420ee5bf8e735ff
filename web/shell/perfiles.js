// Taxpayer profiles: the stored map and the active key, the effective classification codes,
// the header label, the choice of the active taxpayer and what a change of taxpayer clears
// and regenerates.

import { _reportarFallo, velarixNotify } from './avisos.js';
import {
  _perfilActivoKey, _perfiles, docs, ponerBandejaCorreo, ponerDocs, ponerPerfilActivoKey, ponerPerfiles,
} from './estado.js';
import { _llamar, _redibujarAreas, _reiniciarAreas, _ventasLista } from './servicios.js';
import { _paneles } from './paneles.js';

const _PERFILES_KEY = 'dte_perfiles';
const _PERFIL_ACTIVO_KEY = 'dte_perfil_activo';

// A stored value that is not a JSON object reads as no profiles, so the page always starts.
function _leerPerfiles() {
  try {
    const v = JSON.parse(localStorage.getItem(_PERFILES_KEY) || '{}');
    return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
  } catch (e) {
    return {};
  }
}

function _leerPerfilActivo() {
  try { return localStorage.getItem(_PERFIL_ACTIVO_KEY) || ''; } catch (e) { return ''; /* storage refused: none active */ }
}

// The stored profiles and the active key, read once as the page opens.
ponerPerfiles(_leerPerfiles());
ponerPerfilActivoKey(_leerPerfilActivo());

// The active profile, or null when the active key names none.
export function _perfilActivo() {
  const k = _perfilActivoKey;
  return k && _perfiles && Object.prototype.hasOwnProperty.call(_perfiles, k) ? _perfiles[k] : null;
}

// Writes both keys; a refused write keeps the change in memory and says so.
export function _savePerfiles() {
  try {
    localStorage.setItem(_PERFILES_KEY, JSON.stringify(_perfiles));
    localStorage.setItem(_PERFIL_ACTIVO_KEY, _perfilActivoKey || '');
    return true;
  } catch (e) {
    velarixNotify('No se pudieron guardar los perfiles: el navegador no permitió escribir la configuración. ' +
      'Los cambios valen solo hasta cerrar la página.', 'err');
    return false;
  }
}

export function getCfg() {
  return { q: '1', r: '2', s: '2', t: '2' };
}

// A stored purchases code read by its leading digits; 0, empty or unreadable gives 1.
function _codigoEntero(v) {
  const m = /^\s*(\d+)/.exec(v === undefined || v === null ? '' : String(v));
  const n = m ? parseInt(m[1], 10) : 0;
  return n > 0 ? n : 1;
}

function _textoCodigo(v, porDefecto) {
  return v !== undefined && v !== null && String(v) !== '' ? String(v) : porDefecto;
}

export function getCfgEfectiva() {
  const p = _perfilActivo();
  if (!p) return getCfg();
  return {
    q: _codigoEntero(p.cq),
    r: _codigoEntero(p.cr),
    s: _codigoEntero(p.cs),
    t: _codigoEntero(p.ct),
    vq: _textoCodigo(p.vq, '01'),
    vr: _textoCodigo(p.vr, '03'),
    vt: _textoCodigo(p.vt, ''),
    eq: _textoCodigo(p.eq, ''),
    er: _textoCodigo(p.er, ''),
    es: _textoCodigo(p.es, ''),
    et: _textoCodigo(p.et, ''),
  };
}

// The header's label for the active taxpayer.
function _etiquetaContribuyente(perfil) {
  if (!perfil) return 'Contribuyente';
  const n = perfil.nombre ? String(perfil.nombre) : 'Contribuyente';
  return n.length > 22 ? n.substring(0, 22) + '…' : n;
}

export function _renderHeaderContribLabel() {
  const el = document.getElementById('headerContribLabel');
  if (el) el.textContent = _etiquetaContribuyente(_perfilActivo());
}

export function _hayDatosCargados() {
  const n = Array.isArray(docs) ? docs.length : 0;
  return n + _ventasLista().length;
}

// What a change of taxpayer clears, by list, and what it keeps: the inbox is the office's one
// mailbox, read again from the engine for the next taxpayer.
export function _lineasQueSeBorra() {
  const compras = Array.isArray(docs) ? docs.length : 0;
  const ventas = _ventasLista().length;
  return [
    'Se BORRARÁN de la pantalla ' + compras + ' documento(s) de Compras y ' + ventas + ' de Ventas,',
    'junto con los libros y anexos que estén en pantalla, para que no se mezclen entre clientes.',
    'La Bandeja de Entrada no se borra: vuelve a mostrar el correo ya descargado.',
  ];
}

function _nombrePerfil(clave) {
  const p = clave && Object.prototype.hasOwnProperty.call(_perfiles, clave) ? _perfiles[clave] : null;
  return p ? String(p.nombre || '') : '';
}

// Only a page with the period archive can promise that archived work stays: the archive says so
// when it is part of the page.
let _avisoArchivoAlCambiar = 'Esta versión todavía no archiva períodos: descargue antes lo que necesite conservar.';

export function _hayArchivoDePeriodos(aviso) {
  _avisoArchivoAlCambiar = aviso;
}

// The views of the choice that sit above this file (the header's menu, the configuration's
// picker) hand in at their load how they close and redraw once a taxpayer is chosen.
const _vistasDeLaEleccion = { cerrarMenu() {}, redibujarSelector() {} };

export function _alElegirContribuyente(vistas) {
  Object.assign(_vistasDeLaEleccion, vistas);
}

export function seleccionarContribuyente(key) {
  const nueva = key && Object.prototype.hasOwnProperty.call(_perfiles, key) ? key : '';
  const actual = _perfilActivo() ? _perfilActivoKey : '';
  if (nueva === actual) { _vistasDeLaEleccion.cerrarMenu(); return; }
  const n = _hayDatosCargados();
  if (n > 0) {
    const de = actual ? _nombrePerfil(actual) : 'el contribuyente anterior';
    const a = nueva ? _nombrePerfil(nueva) : 'ninguno';
    const ok = confirm([
      'Va a cambiar de contribuyente.',
      '',
      'De:  ' + de,
      'A:   ' + a,
      '',
      ..._lineasQueSeBorra(),
      '',
      _avisoArchivoAlCambiar,
      '',
      '¿Continuar?',
    ].join('\n'));
    if (!ok) { _vistasDeLaEleccion.cerrarMenu(); return; }
    _limpiarTodoPorCambioContribuyente();
  }
  ponerPerfilActivoKey(nueva);
  _savePerfiles();
  _vistasDeLaEleccion.cerrarMenu();
  _vistasDeLaEleccion.redibujarSelector();
  _refrescarPorContribuyente();
  if (n > 0) velarixNotify('Espacio limpio para ' + (nueva ? _nombrePerfil(nueva) : 'el nuevo contribuyente') + '.', 'ok');
}

export function _paso(f) {
  try { f(); } catch (e) { _reportarFallo(e); /* each step runs on its own */ }
}

// The shell's own lists go here; every area's state goes through the reset it registered, and
// every area redraws its emptied views.
export function _limpiarTodoPorCambioContribuyente() {
  ponerDocs([]);
  ponerBandejaCorreo([]);
  _reiniciarAreas();
  _redibujarAreas('registros');
}

// The outputs of the panel table that hold content are generated again for the new taxpayer.
export function _regenerarSalidas() {
  for (const { salida, generador } of _paneles('salida')) {
    const el = document.getElementById(salida);
    if (generador && el && el.innerHTML.trim().length > 20) _llamar(generador);
  }
}

export function _refrescarPorContribuyente() {
  _paso(_renderHeaderContribLabel);
  _redibujarAreas('contribuyente');
  _regenerarSalidas();
}
