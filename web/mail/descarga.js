/* The mail panel's download control: the date window and options, start, stop and clear, the
   replace-or-add question, the status poll with its progress bar, log and counters, and the
   inbox loaded from the engine when its job ends. One download runs at a time. */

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
function showMsg(msg, cls) {
  const caja = _porId('resCorreo');
  if (!caja) return;
  const partes = Array.isArray(msg) ? msg.slice() : [msg];
  const iconos = [];
  while (partes.length && partes[0] && typeof partes[0] === 'object' && partes[0].tagName === 'I') iconos.push(partes.shift());
  caja.textContent = '';
  caja.appendChild(_nodo('div', { className: 'alert ' + cls }, iconos.concat([_nodo('span', null, partes)])));
  caja.style.display = '';
}

function resetBtns() {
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

function iniciarDescarga() {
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
    _botonModo('btnLimpiarYDescargar', '🗑 Limpiar todo y descargar nuevo', '#c0392b', true),
    _botonModo('btnAgregarDescargar', '➕ Agregar al listado actual', '#0B3D78', false),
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

function confirmarModo(cb) {
  const capa = _modalModo();
  _porId('modalModoTitulo').textContent = 'Ya hay ' + _docsCompras().length + ' documentos cargados';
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
  window._serverDocsIndex = {};
}

async function _arrancarDescarga(limpiar) {
  if (descargando) return;
  descargando = true;
  _habilitar('btnIniciar', false);
  if (limpiar) {
    docs = [];
    _olvidarListaMotor();
    actualizarMetricasLocal();
    renderEdit();
    renderDocs();
    await _limpiarMotor();
  }
  _habilitar('btnDetener', true);
  _verBloque('progWrap', true);
  _verBloque('logContainer', true);
  _verBloque('resCorreo', false);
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
    showMsg('Error: ' + String(r.error), 'ae');
    _terminarArranque();
    return;
  }
  if (logTimer) clearInterval(logTimer);
  logTimer = setInterval(pollLog, _POLL_MS);
}

function _terminarArranque() {
  descargando = false;
  resetBtns();
}

function _mostrarProgreso(s) {
  const total = Number(s.total) || 0;
  if (total <= 0) return;
  const pct = Math.round((Number(s.progreso) || 0) / total * 100);
  const barra = _porId('progBar');
  if (barra) barra.style.width = pct + '%';
  const etiqueta = _porId('progLabel');
  if (etiqueta) etiqueta.textContent = String(s.msg === undefined || s.msg === null ? '' : s.msg) + ' (' + pct + '%)';
}

// Rounds of the status poll started and last shown, counted for the page's lifetime.
let _rondasPedidas = 0;
let _rondaMostrada = 0;

// One round of the status poll. Rounds may overlap when the engine is slow: a round that
// answers after a later one was shown, or after the job's end, is dropped, so the values on
// screen never go back and the end runs once.
async function pollLog() {
  const timer = logTimer;
  const ronda = ++_rondasPedidas;
  let s;
  try {
    const r = await fetch('/api/status', { cache: 'no-store' });
    s = await r.json();
  } catch (e) {
    return;
  }
  if (timer !== logTimer || ronda < _rondaMostrada || !s || typeof s !== 'object' || typeof s.activo !== 'boolean') return;
  _rondaMostrada = ronda;
  const caja = _porId('logBox');
  if (caja) {
    caja.textContent = (Array.isArray(s.log) ? s.log : []).map(String).join('\n');
    caja.scrollTop = caja.scrollHeight;
  }
  _mostrarProgreso(s);
  actualizarMetricas(s.docs_count, s.json_count, s.pdf_count, s.ret_count);
  if (!s.activo) await _finDescarga();
}

async function _finDescarga() {
  clearInterval(logTimer);
  logTimer = null;
  descargando = false;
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
  renderEdit();
  showMsg([_icono('check'), 'Descarga completada — ' + total + ' documentos. Ver pestaña ',
    _nodo('b', null, ['Bandeja de Entrada']), '.'], 'as');
}

function detenerDescarga() {
  _habilitar('btnDetener', false);
  try { _postJson('/api/stop').catch(() => {}); } catch (e) { console.error(e); /* polling goes on */ }
}

// Clears the inbox and the log, never the purchases register.
function limpiarTodoSinBuscar() {
  const caja = _porId('logBox');
  const hayLog = !!(caja && caja.textContent);
  if (!bandejaCorreo.length && !hayLog) { alert('La bandeja y el registro ya están vacíos.'); return; }
  if (!confirm('¿Limpiar Bandeja de Entrada (' + bandejaCorreo.length + ' docs) y registro del correo?\n\n' +
    'Las Compras ya importadas NO se eliminan.')) return;
  _olvidarListaMotor();
  bandejaCorreo.length = 0;
  try { _postJson('/api/limpiar').catch(() => {}); } catch (e) { console.error(e); /* ignored */ }
  renderDocs();
  actualizarMetricasLocal();
  _vaciar(caja);
  showMsg([_icono('trash'), ' Bandeja de entrada limpiada.'], 'ai');
}
