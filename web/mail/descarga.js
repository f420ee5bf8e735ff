import { _postJson } from '../shell/helpers.js';
import { _icono, _nodo, _porId, _vaciar } from '../shell/nodos.js';
import {
  bandejaCorreo, descargando, logTimer, ponerDescargando, ponerDocs, ponerLogTimer, ponerServerDocsIndex, vaciarBandeja,
} from '../shell/estado.js';
import { _contar, _docsCompras, _redibujarAreas } from '../shell/servicios.js';
import { _alCargar } from '../shell/inicio.js';
import { getCuentas } from './cuentas.js';
import {
  _cargarBandejaServidor, _olvidarPosiciones, actualizarMetricas, actualizarMetricasLocal, renderDocs,
} from '../documents/bandeja.js';

/* The mail panel's download control: the date window and options, start, stop and clear, the
   replace-or-add question, the status poll with its progress bar, log and counters, and the
   inbox loaded from the engine when its job ends. One download runs at a time. The job and
   its documents live in the engine: a page loaded while it runs follows it, and a page loaded
   after it draws the inbox from the engine's list. */

const _POLL_MS = 800;
const _MSG_SIN_MOTOR = ' Se perdió la conexión con el motor de Velarix. Suele pasar si la PC estuvo suspendida o ' +
  'minimizada un buen rato. Cierra la app y vuelve a abrirla — se soluciona al instante.';

// The answer waiting for the replace-or-add question, while it is open.
let _cbModo = null;

function _casilla(id) {
  const e = _porId(id);
  return !!(e && e.checked);
}

function _valorCampo(id) {
  const e = _porId(id);
  return e ? String(e.value || '') : '';
}

function _verBloque(id, si) {
  const e = _porId(id);
  if (e) e.style.display = si ? '' : 'none';
}

function _habilitar(id, si) {
  const e = _porId(id);
  if (e) e.disabled = !si;
}

// One alert box of kind `cls` in resCorreo. `msg` is a text or a list of parts (texts and
// nodes: the page's icons and bold words); every text goes in as text.
export function showMsg(msg, cls) {
  const caja = _porId('resCorreo');
  if (!caja) return;
  const partes = Array.isArray(msg) ? msg.slice() : [msg];
  const iconos = [];
  while (partes.length && partes[0] && typeof partes[0] === 'object' && partes[0].tagName === 'I') iconos.push(partes.shift());
  caja.textContent = '';
  caja.appendChild(_nodo('div', { className: 'alert ' + cls }, iconos.concat([_nodo('span', null, partes)])));
  caja.style.display = '';
  caja.style.visibility = '';
}

// Hides the result line while a job runs but keeps its room, so that nothing above it moves
// under the pointer (a second click of a double click lands where the first one did).
function _ocultarResultado() {
  const caja = _porId('resCorreo');
  if (caja && caja.style.display !== 'none') caja.style.visibility = 'hidden';
}

export function resetBtns() {
  _habilitar('btnIniciar', true);
  _habilitar('btnDetener', false);
}

function _peticionDescarga() {
  return {
    cuentas: getCuentas(),
    desde: _valorCampo('correoDesde'),
    hasta: _valorCampo('correoHasta'),
    solo_dte: _casilla('soloDTE'),
    todas_carpetas: _casilla('todasCarpetas'),
    incluir_enviados: _casilla('incluirEnviados'),
  };
}

export function iniciarDescarga() {
  if (descargando) return undefined;
  if (!getCuentas().length) { showMsg('Ingrese al menos una cuenta con contraseña.', 'ae'); return undefined; }
  if (!_valorCampo('correoDesde') || !_valorCampo('correoHasta')) { showMsg('Seleccione el rango de fechas.', 'ae'); return undefined; }
  if (_docsCompras().length) { confirmarModo(_arrancarDescarga); return undefined; }
  return _arrancarDescarga(false);
}

function _botonModo(id, texto, fondo, valor) {
  const b = _nodo('button', {
    type: 'button', id, className: 'btn modo-boton',
    style: 'background:' + fondo + ';border-color:' + fondo + ';color:#fff',
  }, [texto]);
  b.addEventListener('click', () => { _elegirModo(valor); });
  return b;
}

// The question's overlay, made once and reused.
function _modalModo() {
  let capa = _porId('modalModo');
  if (capa) return capa;
  const cerrar = _nodo('button', { type: 'button', className: 'capa-x', title: 'Cerrar', 'aria-label': 'Cerrar', 'data-cerrar': '' }, ['×']);
  cerrar.addEventListener('click', () => { _elegirModo(null); });
  const caja = _nodo('div', { className: 'capa-caja modo-caja' }, [
    cerrar,
    _nodo('div', { id: 'modalModoTitulo', className: 'modo-titulo' }),
    _nodo('p', { className: 'modo-texto' }, ['¿Qué desea hacer?']),
    // The choice that keeps the register comes first and is the default; the one that empties
    // it says how much it removes.
    _botonModo('btnAgregarDescargar', '➕ Agregar al listado actual', '#0B3D78', false),
    _botonModo('btnLimpiarYDescargar', '🗑 Limpiar todo y descargar nuevo', '#c0392b', true),
    _botonModo('btnCancelarDescarga', '✕ Cancelar', '#6b7280', null),
  ]);
  capa = _nodo('div', { id: 'modalModo', className: 'capa modo-capa', 'data-dialogo': 'fuera', style: 'display:none' }, [caja]);
  document.body.appendChild(capa);
  return capa;
}

// Closes the question; true and false go to the waiting answer, null (cancel) goes nowhere.
function _elegirModo(valor) {
  const capa = _porId('modalModo');
  if (capa) capa.style.display = 'none';
  const cb = _cbModo;
  _cbModo = null;
  if (valor !== null && cb) cb(valor);
}

export function confirmarModo(cb) {
  const capa = _modalModo();
  // The question counts the purchases register, and says so: the inbox beside it is the
  // engine's mail, which the clearing choice empties as well.
  const n = _docsCompras().length;
  const b = bandejaCorreo.length;
  _porId('modalModoTitulo').textContent = 'Ya hay ' + _contar(n, 'documento', 'documentos') + ' en Compras';
  _porId('btnLimpiarYDescargar').textContent = '🗑 Limpiar todo y descargar nuevo (' +
    (n === 1 ? 'se quita 1 documento de Compras' : 'se quitan ' + n + ' documentos de Compras') +
    (b ? ' y ' + _contar(b, 'documento', 'documentos') + ' de la Bandeja de Entrada' : '') + ')';
  _cbModo = cb;
  capa.style.display = 'flex';
  const agregar = _porId('btnAgregarDescargar');
  if (agregar) agregar.focus();
}

async function _limpiarMotor() {
  try { await _postJson('/api/limpiar'); } catch (e) { console.error(e); /* ignored: the job still starts */ }
}

// The engine's list is cleared: positions read from it name nothing any more.
function _olvidarListaMotor() {
  _olvidarPosiciones();
  ponerServerDocsIndex({});
}

export async function _arrancarDescarga(limpiar) {
  if (descargando) return;
  ponerDescargando(true);
  _habilitar('btnIniciar', false);
  if (limpiar) {
    ponerDocs([]);
    _olvidarListaMotor();
    actualizarMetricasLocal();
    _redibujarAreas('compras-vaciadas');
    renderDocs();
    await _limpiarMotor();
  }
  _mostrarEnCurso();
  const barra = _porId('progBar');
  if (barra) barra.style.width = '0%';
  const etiqueta = _porId('progLabel');
  if (etiqueta) etiqueta.textContent = 'Iniciando...';
  _vaciar(_porId('logBox'));
  let r;
  try {
    const resp = await _postJson('/api/descargar', _peticionDescarga());
    r = await resp.json();
  } catch (e) {
    showMsg([_icono('plug-connected-x'), _MSG_SIN_MOTOR], 'ae');
    _terminarArranque();
    return;
  }
  if (r && typeof r === 'object' && r.error !== undefined && r.error !== null) {
    // The engine refuses a second job: the one it runs (started before a reload, or from
    // another window) is followed instead.
    if (await _motorDescargando()) { _seguirDescarga(); return; }
    showMsg('Error: ' + String(r.error), 'ae');
    _terminarArranque();
    return;
  }
  _sondear();
}

// The panel of a running job: start off, stop on, progress and log shown.
function _mostrarEnCurso() {
  _habilitar('btnIniciar', false);
  _habilitar('btnDetener', true);
  _verBloque('progWrap', true);
  _verBloque('logContainer', true);
  _ocultarResultado();
}

function _sondear() {
  if (logTimer) clearInterval(logTimer);
  ponerLogTimer(setInterval(pollLog, _POLL_MS));
}

// Follows the engine's running job from its next status round; its end loads the inbox.
function _seguirDescarga() {
  ponerDescargando(true);
  _mostrarEnCurso();
  _sondear();
}

async function _estadoMotor() {
  const r = await fetch('/api/status', { cache: 'no-store' });
  const s = await r.json();
  return s && typeof s === 'object' && typeof s.activo === 'boolean' ? s : null;
}

async function _motorDescargando() {
  try {
    const s = await _estadoMotor();
    return !!(s && s.activo);
  } catch (e) {
    return false; // an engine that does not answer runs no download
  }
}

// A refused start leaves no "Iniciando..." behind.
function _terminarArranque() {
  ponerDescargando(false);
  resetBtns();
  _verBloque('progWrap', false);
  _verBloque('logContainer', false);
}

function _mostrarProgreso(s) {
  const total = Number(s.total) || 0;
  const msg = String(s.msg === undefined || s.msg === null ? '' : s.msg);
  const barra = _porId('progBar');
  const etiqueta = _porId('progLabel');
  // Between folders the bar keeps its last values; an account that is still connecting starts it
  // from zero, so it never shows the previous account's count.
  if (total <= 0) {
    if (s.activo && /^Conectando con /.test(msg)) {
      if (barra) barra.style.width = '0%';
      if (etiqueta) etiqueta.textContent = msg;
    }
    return;
  }
  const pct = Math.round((Number(s.progreso) || 0) / total * 100);
  if (barra) barra.style.width = pct + '%';
  if (etiqueta) etiqueta.textContent = msg + ' (' + pct + '%)';
}

// Rounds of the status poll started and last shown, counted for the page's lifetime.
let _rondasPedidas = 0;
let _rondaMostrada = 0;

// One round of the status poll. Rounds may overlap when the engine is slow: a round that
// answers after a later one was shown, or after the job's end, is dropped, so the values on
// screen never go back and the end runs once.
export async function pollLog() {
  const timer = logTimer;
  const ronda = ++_rondasPedidas;
  let s;
  try {
    const r = await fetch('/api/status', { cache: 'no-store' });
    s = await r.json();
  } catch (e) {
    return; // a missed round: the next one asks again, and the job's end is read from the engine
  }
  if (timer !== logTimer || ronda < _rondaMostrada || !s || typeof s !== 'object' || typeof s.activo !== 'boolean') return;
  _rondaMostrada = ronda;
  _mostrarEstado(s);
  if (!s.activo) await _finDescarga(s);
}

function _mostrarEstado(s) {
  const caja = _porId('logBox');
  if (caja) {
    caja.textContent = (Array.isArray(s.log) ? s.log : []).map(String).join('\n');
    caja.scrollTop = caja.scrollHeight;
  }
  _mostrarProgreso(s);
  actualizarMetricas(s.docs_count, s.json_count, s.pdf_count, s.ret_count);
}

function _documentos(n) {
  return n + (n === 1 ? ' documento' : ' documentos');
}

// What the job could not do, one sentence each, from the status the engine reported at its
// end: accounts that failed (with the hint the log gives), attachments and mails it could
// not read.
function _problemasDescarga(s) {
  const lineas = [];
  const fallos = s && Array.isArray(s.cuentas_fallidas) ? s.cuentas_fallidas : [];
  fallos.forEach((f) => {
    if (!f || typeof f !== 'object') return;
    const email = String(f.email || '');
    const pista = f.pista ? ' ' + String(f.pista) : '';
    if (f.tipo === 'acceso') lineas.push('La cuenta ' + email + ' no pudo iniciar sesión.' + (pista || ' ' + String(f.error || '')));
    else if (f.tipo === 'servidor') lineas.push('No se pudo conectar con el servidor de la cuenta ' + email + '.' + (pista || ' (' + String(f.error || '') + ')'));
    else lineas.push('La cuenta ' + email + ' no se terminó de revisar (' + String(f.error || '') + ').' + pista);
  });
  const ilegibles = Number(s && s.archivos_ilegibles) || 0;
  if (ilegibles === 1) lineas.push('1 archivo adjunto no se pudo leer (dañado, protegido con contraseña o no es un DTE): el Registro de actividad dice cuál.');
  else if (ilegibles > 1) lineas.push(ilegibles + ' archivos adjuntos no se pudieron leer (dañados, protegidos con contraseña o no son DTE): el Registro de actividad dice cuáles.');
  const correos = Number(s && s.correos_con_error) || 0;
  if (correos === 1) lineas.push('1 correo no se pudo leer completo: el Registro de actividad dice cuál.');
  else if (correos > 1) lineas.push(correos + ' correos no se pudieron leer completos: el Registro de actividad dice cuáles.');
  return lineas;
}

function _mensajeFin(total, s) {
  const problemas = _problemasDescarga(s);
  const verBandeja = ['Ver pestaña ', _nodo('b', null, ['Bandeja de Entrada']), '.'];
  if (s && s.detenido) {
    const partes = [_icono('player-stop'), 'Descarga detenida por el usuario — ' + _documentos(total) +
      (total === 1 ? ' descargado' : ' descargados') + ' hasta ese momento.'];
    problemas.forEach((l) => { partes.push(_nodo('br'), '• ' + l); });
    if (total > 0) partes.push(_nodo('br'), ...verBandeja);
    showMsg(partes, 'aw');
    return;
  }
  if (!problemas.length) {
    showMsg([_icono('check'), 'Descarga completada — ' + _documentos(total) + '. '].concat(verBandeja), 'as');
    return;
  }
  const partes = [_icono('alert-triangle'), 'Descarga terminada con problemas — ' + _documentos(total) + '.'];
  problemas.forEach((l) => { partes.push(_nodo('br'), '• ' + l); });
  if (total > 0) partes.push(_nodo('br'), ...verBandeja);
  showMsg(partes, 'aw');
}

async function _finDescarga(s) {
  // A job that ended before its first folder (an account that did not log in) never moved the
  // label off its start text.
  const etiqueta = _porId('progLabel');
  if (etiqueta && etiqueta.textContent === 'Iniciando...' && s && s.msg) etiqueta.textContent = String(s.msg);
  // A stop reads as a stop, not as the last count the bar reached.
  if (etiqueta && s && s.detenido) etiqueta.textContent = '⏹ ' + String(s.msg || 'Detenida por el usuario');
  clearInterval(logTimer);
  ponerLogTimer(null);
  ponerDescargando(false);
  resetBtns();
  let total;
  try {
    total = await _cargarBandejaServidor();
  } catch (e) {
    const motivo = e && e.respuesta && e.respuesta.error !== undefined && e.respuesta.error !== null
      ? ' (' + String(e.respuesta.error) + ')' : '';
    showMsg([_icono('alert-triangle'),
      ' La descarga terminó pero no se pudieron leer los documentos del servidor' + motivo + '. Intente de nuevo.'], 'aw');
    return;
  }
  _redibujarAreas('bandeja-cargada');
  _mensajeFin(total, s);
}

export function detenerDescarga() {
  _habilitar('btnDetener', false);
  // An engine that does not answer runs no download; the status poll shows what it sees either way.
  try { _postJson('/api/stop').catch(() => {}); } catch (e) { console.error(e); /* polling goes on */ }
}

// Documents the engine holds, 0 when it cannot say.
async function _docsEnMotor() {
  try {
    const s = await _estadoMotor();
    return s ? Number(s.docs_count) || 0 : 0;
  } catch (e) {
    return 0;
  }
}

// Clears the inbox, the log and the engine's list, never the purchases register. An empty
// inbox is not enough to call everything empty: the engine may still hold documents that the
// page never drew, and they would come back mixed into the next download.
export async function limpiarTodoSinBuscar() {
  const caja = _porId('logBox');
  const hayLog = !!(caja && caja.textContent);
  let n = bandejaCorreo.length;
  if (!n && !hayLog) {
    n = await _docsEnMotor();
    if (!n) { alert('La bandeja y el registro ya están vacíos.'); return; }
  }
  if (!confirm('¿Limpiar Bandeja de Entrada (' + _contar(n, 'doc', 'docs') + ') y registro del correo?\n\n' +
    'Las Compras ya importadas NO se eliminan.')) return;
  _olvidarListaMotor();
  vaciarBandeja();
  _vaciarListaMotor();
  renderDocs();
  actualizarMetricasLocal();
  _vaciar(caja);
  showMsg([_icono('trash'), ' Bandeja de entrada limpiada.'], 'ai');
}

// The engine's list is cleared behind the inbox; one that does not answer still holds it, and
// would hand it back at the next start, so the user is told.
async function _vaciarListaMotor() {
  try {
    await _postJson('/api/limpiar');
  } catch (e) {
    showMsg([_icono('alert-triangle'), ' La bandeja se limpió en pantalla, pero Velarix no respondió: lo descargado puede volver a ' +
      'aparecer. Limpie de nuevo cuando Velarix responda.'], 'aw');
  }
}

// A page loaded while the engine runs a job follows it; one loaded after it draws the inbox
// from the engine's list. An engine that does not answer leaves the panel idle.
async function _retomarDescarga() {
  let s;
  try {
    s = await _estadoMotor();
  } catch (e) {
    return; // the engine does not answer: the panel stays idle, as said above
  }
  if (!s || descargando) return;
  if (s.activo) {
    _seguirDescarga();
    _mostrarEstado(s);
    return;
  }
  if ((Number(s.docs_count) || 0) > 0 && !bandejaCorreo.length) {
    try { await _cargarBandejaServidor(); } catch (e) { console.error(e); /* the inbox stays empty; a download fills it */ }
  }
}

// The start-up look at the engine, kept so that tests can wait for it.
export let _retomada = null;
_alCargar(() => { _retomada = _retomarDescarga(); });
