// The verification windows: the state of loaded documents asked at the tax authority through
// the engine's manual look-up, one request per document, batches of 4 in parallel; annulled
// documents are marked so that books and annexes leave them out.

import { velarixNotify } from '../shell/avisos.js';
import { _mesNombre, _postJson, estaAnulado } from '../shell/helpers.js';
import { _icono, _nodo, _porId, _vaciar } from '../shell/nodos.js';
import { _contar, _docsCompras, _redibujarAreas, _ventasLista } from '../shell/servicios.js';
import { _abrirValContenido, cerrarVal, sp } from '../shell/navegacion.js';
import { actualizarMetricasLocal, renderDocs } from '../documents/bandeja.js';
import { _MH_PORTAL_PERSONAS } from '../documents/archivos.js';
import { _altoLista, _bandejaLista } from './directorio.js';
import { _cajaAviso, _codGenConGuiones, _esperar, _mhBarra, _mhBarraCerrar, _mhDetencionPedida } from './consulta_lote.js';

export let _valMHPend = [];
export let _valMHCfg = null;
export let _valMHFallidos = [];
export let _valMHMotivo = '';

// The request of one record; its answer's first result, or null when the request failed.
async function _consultaEstadoMH(d, fecha, soloEstado) {
  const cuerpo = { codigoGen: _codGenConGuiones(d.codigoGen), fecha: fecha || d.fecha, ambiente: '01', nombre: d.numDTE || d.codigoGen };
  if (soloEstado) cuerpo.soloEstado = true;
  try {
    const r = await _postJson('/api/completar-mh', cuerpo);
    const j = await r.json();
    return (j && Array.isArray(j.resultados) && j.resultados[0]) || {};
  } catch (e) {
    return null;
  }
}

// A found state written into the record; true when the answer carried one.
function _aplicarEstadoMH(d, res) {
  if (!res || !res.estado) return false;
  d.estadoMH = res.estado;
  d.anuladoMH = !!res.anulado;
  const sello = res.doc && res.doc.selloRecep;
  if (sello && !d.selloRecep && !d.sello) d.selloRecep = sello;
  return true;
}

function _tablaConteos(filas) {
  return _nodo('div', { className: 'valTabla', style: 'border:1px solid #e0e4ea;border-radius:6px;margin:8px 0' }, filas.filter(Boolean).map((f) =>
    _nodo('div', { style: 'display:flex;padding:4px 8px;border-bottom:1px solid #f0f2f5;' + (f.rojo ? 'background:#fde8e8;' : '') + (f.sangria ? 'padding-left:' + (8 + f.sangria * 16) + 'px;' : '') }, [
      _nodo('span', { style: 'flex:1' }, f.texto), _nodo('b', { style: 'color:' + (f.color || '#333'), text: String(f.n) }),
    ])));
}

function _porVerificar(lista) {
  return lista.filter((d) => d && d.codigoGen && d.fecha && !d.estadoMH);
}

// A record the per-window verification asks about: it has the code and date the look-up needs,
// no state from the tax authority, was not built from the authority's own answer and was not
// typed by hand. The settlement counts with it what the window it opens will verify.
function _pendienteVerificarMH(d) {
  return !!d && !!d.codigoGen && !!d.fecha && !d.estadoMH && !d.origenMH && !d.esManual;
}

// The records of the month {mes, anio}; all of them without a month (a button's click event
// is no month).
function _delPeriodoMH(lista, periodo) {
  const prefijo = _prefijoPeriodoMH(periodo);
  if (prefijo === null) return lista;
  return lista.filter((d) => d && String(d.fecha || '').slice(0, 7) === prefijo);
}

// "aaaa-mm" of the month {mes, anio}; null without a month.
function _prefijoPeriodoMH(periodo) {
  if (!periodo || typeof periodo !== 'object' || !periodo.mes || !periodo.anio) return null;
  return String(periodo.anio) + '-' + String(periodo.mes).padStart(2, '0');
}

// How many records of the month {mes, anio} were never checked at the tax authority, counted
// without a list of them: the records of the month, then the pending ones among them.
export function _pendientesDelPeriodoMH(lista, periodo) {
  const prefijo = _prefijoPeriodoMH(periodo);
  let n = 0;
  for (const d of lista) {
    if (d && (prefijo === null || String(d.fecha || '').slice(0, 7) === prefijo) && _pendienteVerificarMH(d)) n++;
  }
  return n;
}

function _tituloPeriodo(titulo, periodo) {
  if (!periodo || typeof periodo !== 'object' || !periodo.mes || !periodo.anio) return titulo;
  return titulo + ' de ' + (_mesNombre(periodo.mes) || periodo.mes) + ' ' + periodo.anio;
}

function _fuenteVerificacion() {
  const b = _bandejaLista();
  return b.length ? b : _docsCompras();
}

export function validarTodosMH() {
  const S = _fuenteVerificacion();
  const c = _abrirValContenido();
  if (!c) return;
  const conSello = S.filter((d) => d && (d.selloRecep || d.sello)).length;
  const anulados = S.filter((d) => d && estaAnulado(d)).length;
  const pend = _porVerificar(S);
  c.appendChild(_nodo('h3', null, [_icono('shield-check'), ' Validación en el Ministerio de Hacienda']));
  c.appendChild(_tablaConteos([
    { texto: ['Documentos en la bandeja'], n: S.length },
    { texto: ['Con sello de recepción'], n: conSello, color: '#155724' },
    S.length - conSello ? { texto: ['Sin sello'], n: S.length - conSello, color: '#856404' } : null,
    { texto: ['Ya verificados con Hacienda'], n: S.filter((d) => d && d.estadoMH).length },
    anulados ? { texto: [_nodo('b', { text: 'ANULADOS en Hacienda' }), ' (no viajan al Libro)'], n: anulados, rojo: true, color: '#a02020' } : null,
  ]));
  if (pend.length) {
    c.appendChild(_cajaAviso('#e8f1fb', ['Hay ', _nodo('b', { text: pend.length + ' documento(s)' }),
      ' que aún no se han verificado con Hacienda: son los que llegaron con su archivo JSON. ',
      _nodo('span', { style: 'color:#777', text: '(Los que se obtuvieron desde PDF ya quedaron verificados en el momento de recuperarlos.)' }), _nodo('br'),
      'La verificación confirma que el DTE existe, que fue transmitido y ', _nodo('b', { text: 'si fue anulado' }), '. Tarda alrededor de un segundo por documento.']));
    c.appendChild(_nodo('button', { className: 'btn btn-primary', style: 'width:100%', text: 'Verificar los ' + pend.length + ' documentos en Hacienda', onclick: () => { verificarTodosEnMH(); } }));
  } else {
    c.appendChild(_cajaAviso('#e8f5e9', ['Todos los documentos con código y fecha ya fueron verificados con Hacienda.']));
  }
  c.appendChild(_nodo('button', { className: 'btn', style: 'width:100%;margin-top:6px', text: 'Abrir el portal de Hacienda', onclick: () => { window.open(_MH_PORTAL_PERSONAS + '/consultaPublica', '_blank'); } }));
}

// Runs the look-ups in batches of 4 in parallel, 10 ms after each batch has settled; answers
// how many were asked, fewer than the list when "Detener" ended the run.
async function _verificarEnTandas(lista, soloEstado, alResultado) {
  const n = lista.length;
  let preguntados = 0;
  for (let i = 0; i < n && !_mhDetencionPedida(); i += 4) {
    const tanda = lista.slice(i, i + 4);
    const res = await Promise.all(tanda.map((d) => _consultaEstadoMH(d, null, soloEstado)));
    tanda.forEach((d, k) => { alResultado(d, res[k]); });
    preguntados += tanda.length;
    _mhBarra(Math.min(i + 4, n), n, 'Verificando en el Ministerio de Hacienda...');
    if (i + 4 < n) await _esperar(10);
  }
  return preguntados;
}

// The heading of a run's outcome and, for a stopped one, the row of what was never asked.
function _titularResultado(c, sinPreguntar) {
  c.appendChild(_nodo('h3', { text: sinPreguntar ? 'Verificación detenida' : 'Verificación terminada' }));
  if (sinPreguntar) {
    c.appendChild(_cajaAviso('#fff3cd', ['Se detuvo por su pedido: ', _nodo('b', { text: _contar(sinPreguntar, 'documento', 'documentos') }),
      ' no se consultaron en Hacienda y siguen sin verificar.']));
  }
}

function _filaSinPreguntar(sinPreguntar) {
  return sinPreguntar ? { texto: ['Sin consultar (detenida)'], n: sinPreguntar, color: '#856404' } : null;
}

export async function verificarTodosEnMH() {
  const lista = _porVerificar(_fuenteVerificacion());
  if (!lista.length) { alert('No hay documentos pendientes de verificar.'); return; }
  cerrarVal();
  _mhBarra(0, lista.length, 'Verificando en el Ministerio de Hacienda...');
  let ok = 0;
  let anulados = 0;
  const preguntados = await _verificarEnTandas(lista, true, (d, res) => {
    if (_aplicarEstadoMH(d, res)) {
      ok++;
      if (res.anulado) anulados++;
    }
  });
  _mhBarraCerrar();
  try { renderDocs(); _redibujarAreas('compras-cambiadas'); actualizarMetricasLocal(); } catch (e) { console.error(e); /* only the view is stale: the window below reports the states found */ }
  const c = _abrirValContenido();
  if (!c) return;
  _titularResultado(c, lista.length - preguntados);
  c.appendChild(_tablaConteos([
    { texto: ['Verificados correctamente'], n: ok, color: '#155724' },
    anulados ? { texto: [_nodo('b', { text: 'ANULADOS en Hacienda' })], n: anulados, rojo: true, color: '#a02020' } : null,
    preguntados - ok ? { texto: ['No se pudieron verificar'], n: preguntados - ok, color: '#856404' } : null,
    _filaSinPreguntar(lista.length - preguntados),
  ]));
  if (anulados) {
    const uno = anulados === 1;
    c.appendChild(_cajaAviso('#fde8e8', [uno ? 'El ' : 'Los ', _nodo('b', { text: uno ? 'documento anulado' : anulados + ' documentos anulados' }),
      uno ? ' quedó marcado y ' : ' quedaron marcados y ',
      _nodo('b', { text: uno ? 'no viajará al Libro ni a los anexos' : 'no viajarán al Libro ni a los anexos' }), '. Puede verlos filtrando la columna Archivos.']));
  }
  c.appendChild(_nodo('div', { style: 'text-align:right' }, [_nodo('button', { className: 'btn btn-primary', text: 'Entendido', onclick: () => { cerrarVal(); } })]));
}

export function validarVentanaMH(cfg) {
  const L = ((cfg && cfg.docs) || []).filter((d) => d && d.codigoGen && d.fecha);
  const P = L.filter(_pendienteVerificarMH);
  const A = L.filter((d) => estaAnulado(d));
  const c = _abrirValContenido();
  if (!c) return;
  c.appendChild(_nodo('h3', null, [_icono('shield-check'), ' Validar ' + cfg.titulo + ' en Hacienda']));
  c.appendChild(_tablaConteos([
    { texto: [_nodo('b', { text: 'Documentos del período' })], n: L.length },
    { texto: ['Ya verificados con Hacienda'], n: L.length - P.length, color: '#155724', sangria: 1 },
    A.length ? { texto: ['de ellos, ', _nodo('b', { text: 'ANULADOS' }), ' (no viajan al libro)'], n: A.length, rojo: true, color: '#a02020', sangria: 2 } : null,
    { texto: ['Falta verificar'], n: P.length, color: P.length ? '#856404' : '#155724', sangria: 1 },
  ]));
  if (!L.length) {
    c.appendChild(_cajaAviso('#fff3cd', ['No hay documentos con código de generación y fecha en este período.']));
  } else if (P.length) {
    c.appendChild(_cajaAviso('#e8f1fb', ['Hay ', _nodo('b', { text: P.length + ' documento(s)' }), ' sin verificar. La consulta confirma que el DTE existe, que fue transmitido y ',
      _nodo('b', { text: 'si fue anulado' }), '. Tarda alrededor de un segundo por documento.']));
    c.appendChild(_nodo('button', { className: 'btn btn-primary', style: 'width:100%', text: 'Verificar los ' + P.length + ' documentos', onclick: () => { _ejecutarValidacionMH(); } }));
  } else {
    c.appendChild(_cajaAviso('#e8f5e9', ['Todos los documentos ya fueron verificados con Hacienda.']));
  }
  c.appendChild(_nodo('div', { style: 'text-align:right;margin-top:6px' }, [_nodo('button', { className: 'btn', text: 'Cerrar', onclick: () => { cerrarVal(); } })]));
  _valMHPend = P;
  _valMHCfg = cfg;
}

export async function _ejecutarValidacionMH() {
  const lista = _valMHPend || [];
  if (!lista.length) return;
  const cfg = _valMHCfg || {};
  cerrarVal();
  _mhBarra(0, lista.length, 'Verificando en el Ministerio de Hacienda...');
  _valMHMotivo = '';
  _valMHFallidos = [];
  let ok = 0;
  let anulados = 0;
  const preguntados = await _verificarEnTandas(lista, false, (d, res) => {
    if (_aplicarEstadoMH(d, res)) {
      ok++;
      if (res.anulado) anulados++;
      return;
    }
    _valMHFallidos.push(d);
    if (!_valMHMotivo) _valMHMotivo = res === null ? 'No se pudo conectar con Hacienda.' : String(res.mensaje || '');
  });
  _mhBarraCerrar();
  try { if (typeof cfg.refrescar === 'function') cfg.refrescar(); } catch (e) { console.error(e); /* only the view is stale: the window below reports the states found */ }
  actualizarMetricasLocal();
  const c = _abrirValContenido();
  if (!c) return;
  const fallidos = _valMHFallidos;
  _titularResultado(c, lista.length - preguntados);
  c.appendChild(_tablaConteos([
    { texto: ['Verificados'], n: ok, color: '#155724' },
    anulados ? { texto: [_nodo('b', { text: 'ANULADOS' })], n: anulados, rojo: true, color: '#a02020' } : null,
    fallidos.length ? { texto: ['No verificados'], n: fallidos.length, color: '#856404' } : null,
    _filaSinPreguntar(lista.length - preguntados),
  ]));
  if (fallidos.length && _valMHMotivo) c.appendChild(_cajaAviso('#fff3cd', [_nodo('b', { text: 'Motivo:' }), ' ' + _valMHMotivo]));
  if (fallidos.length) c.appendChild(_listaFallidosMH());
  if (anulados) {
    const uno = anulados === 1;
    c.appendChild(_cajaAviso('#fde8e8', [uno ? 'El ' : 'Los ', _nodo('b', { text: uno ? 'anulado' : anulados + ' anulados' }),
      uno ? ' quedó marcado y ' : ' quedaron marcados y ',
      _nodo('b', { text: uno ? 'no viajará al libro ni a los anexos' : 'no viajarán al libro ni a los anexos' }), '.']));
  }
  c.appendChild(_nodo('div', { style: 'text-align:right' }, [_nodo('button', { className: 'btn btn-primary', text: 'Entendido', onclick: () => { cerrarVal(); } })]));
}

export function _listaFallidosMH() {
  const f = _valMHFallidos || [];
  const caja = _nodo('div', { className: 'valFallidos' });
  if (!f.length) return caja;
  caja.appendChild(_nodo('b', { style: 'color:#856404', text: 'DOCUMENTOS SIN VERIFICAR (' + f.length + ')' }));
  caja.appendChild(_nodo('p', { style: 'color:#777;font-size:12px' }, ['Siguen en su listado, solo que aún sin confirmar. La causa más común es que ',
    _nodo('b', { text: 'la fecha de emisión no coincida' }), ' con la que registró Hacienda. Puede probar otra fecha aquí mismo.']));
  caja.appendChild(_nodo('div', { style: 'max-height:' + _altoLista(0.34, 240) + ';overflow:auto' }, f.map((d, i) => _nodo('div', { style: 'border-bottom:1px solid #f0f2f5;padding:4px 0' }, [
    _nodo('b', { text: String(d.proveedor || d.nombreRec || d.numDTE || '(sin nombre)').slice(0, 36) }),
    _nodo('div', { style: 'font-size:11px;color:#777;font-family:monospace', text: _codGenConGuiones(d.codigoGen) }),
    _nodo('div', { style: 'display:flex;gap:6px;align-items:center' }, [
      'Probar con:',
      _nodo('input', { type: 'date', id: 'fx_' + i, value: String(d.fecha || '') }),
      _nodo('button', { className: 'btn btn-sm', text: 'Consultar', onclick: () => { _probarFechaMH(i); } }),
      _nodo('button', { className: 'btn btn-sm', text: 'Ver en la lista', onclick: () => { _verFallidoEnTabla(i); } }),
      _nodo('span', { id: 'rx_' + i }),
    ]),
  ]))));
  caja.appendChild(_nodo('button', { className: 'btn', style: 'width:100%;margin-top:6px', text: 'Reintentar los ' + f.length + ' con su fecha actual', onclick: () => { _reintentarValidacionMH(); } }));
  return caja;
}

export async function _probarFechaMH(i) {
  const d = (_valMHFallidos || [])[i];
  if (!d) return;
  const campo = _porId('fx_' + i);
  const area = _porId('rx_' + i);
  const f = campo ? campo.value : '';
  function mostrar(texto, color, titulo) {
    if (!area) return;
    _vaciar(area);
    area.appendChild(_nodo('b', { style: 'color:' + color, title: titulo || null, text: texto }));
  }
  if (!f) { mostrar('indique la fecha', '#a02020'); return; }
  mostrar('consultando...', '#777');
  const res = await _consultaEstadoMH(d, f, false);
  if (res === null) { mostrar('error de conexión', '#a02020'); return; }
  if (_aplicarEstadoMH(d, res)) {
    d.fecha = f;
    if (res.anulado) mostrar('⚠ ANULADO', '#a02020');
    else mostrar('✓ ' + String(res.estado).slice(0, 24), '#155724');
    _redibujarAreas('ventas-verificadas');
    _redibujarAreas('compras-cambiadas');
    actualizarMetricasLocal();
    return;
  }
  mostrar('✗ no encontrado', '#a02020', String(res.mensaje || ''));
}

export function _verFallidoEnTabla(i) {
  const d = (_valMHFallidos || [])[i];
  if (!d) return;
  try {
    cerrarVal();
    const filtro = String(d.codigoGen || '').toUpperCase().replace(/-/g, '').slice(0, 8);
    if (_ventasLista().indexOf(d) >= 0) {
      sp('ventas');
      const campo = _porId('vFCod');
      if (campo) campo.value = filtro;
      _redibujarAreas('ventas-filtradas');
    } else {
      sp('compras');
      const campo = _porId('cFiltDTE');
      if (campo) campo.value = filtro;
      _redibujarAreas('compras-filtradas');
    }
    velarixNotify('Se filtró la lista por el código ' + filtro + '... para que lo ubique.', 'ok');
  } catch (e) { console.error(e); /* only the way to the row is lost: nothing was changed */ }
}

export function _reintentarValidacionMH() {
  if (!(_valMHFallidos || []).length) return;
  _valMHPend = _valMHFallidos.slice();
  _ejecutarValidacionMH();
}

export function validarVentasMH(periodo) {
  validarVentanaMH({ titulo: _tituloPeriodo('Ventas', periodo), docs: _delPeriodoMH(_ventasLista(), periodo),
    refrescar: () => { _redibujarAreas('ventas-verificadas'); } });
}

export function validarRetencionesMH() {
  validarVentanaMH({ titulo: 'Retenciones', docs: _docsCompras().filter((d) => String(d.tipoDte) === '07'), refrescar: () => { _redibujarAreas('retenciones-verificadas'); } });
}

export function validarAnticipoMH() {
  validarVentanaMH({ titulo: 'Anticipo 2%', docs: _docsCompras().filter((d) => String(d.tipoDte) === '09' || d.esAnticipo), refrescar: () => { _redibujarAreas('anticipos-verificados'); } });
}

export function validarComprasMH(periodo) {
  const lista = _delPeriodoMH(_docsCompras(), periodo).filter((d) => d && !d.esManual && (d.codigoGen || d.numControl));
  if (!lista.length) {
    alert('No hay documentos que validar.\n\nLos registros manuales no se pueden consultar: no existen en Hacienda.');
    return;
  }
  validarVentanaMH({ titulo: _tituloPeriodo('Libro de Compras', periodo), docs: lista, refrescar: () => {
    _redibujarAreas('compras-verificadas');
    actualizarMetricasLocal();
  } });
}

export function validarSujetosMH() {
  validarVentanaMH({ titulo: 'Sujetos Excluidos', docs: _docsCompras().filter((d) => d.esSujetoExcluido || String(d.tipoDte) === '14'), refrescar: () => { _redibujarAreas('sujetos-verificados'); } });
}
