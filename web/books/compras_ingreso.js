// Purchases entering `docs`: the import from the inbox (with the receiver choice) and the
// local file load (DTE JSON read in the page, unreadable ones rescued by the engine,
// invalidation events applied, PDFs and images queued for the tax authority's look-up).

import { velarixNotify } from '../shell/avisos.js';
import {
  _ayudaZonaFranca, _esVentaParaCompras, _fusionarDoc, _kk, _postJson, _recibeExportaciones, esParaCompras,
  estaAnulado, ffecha,
} from '../shell/helpers.js';
import { _insignia, _nodo, _porId, _vaciar } from '../shell/nodos.js';
import { _ceder, _cederSiToca, _nuevaPorcion } from '../shell/porciones.js';
import { _leerTextosJuntos } from '../shell/lectura_archivos.js';
import { bandejaCorreo, cuentasGuardadas, ponerVRenderSuspendido } from '../shell/estado.js';
import { _alRedibujar, _contar, _docsCompras, _ventasLista } from '../shell/servicios.js';
import { cerrarVal, sp } from '../shell/navegacion.js';
import { _autoSetPeriodo } from '../shell/periodo_auto.js';
import { _jsonDTETolerante, esDocumentoDTE, esEventoContingencia, parseJSON } from '../documents/lector_dte.js';
import { actualizarMetricasLocal, renderDocs } from '../documents/bandeja.js';
import { _recNormCompras } from './compras_servicios.js';
import { _sellado, renderCompras, renderComprasPorPasos } from './compras_registro.js';
import {
  _codigoInvalidadoDe, _eventoDelEmisor, _nitEmisorEvento, _vPendienteInvalidacion, esEventoInvalidacion,
} from './ventas_invalidacion.js';
import { actualizarSummVentas, renderVentas } from './ventas_registro.js';
import { _renderVerReceptor } from './verificacion_receptor.js';
import { _retDesdeJSON } from './retenciones.js';
import { _anticipoDesdeJSON } from './anticipos.js';
import { _parseSujetoExcluidoJSON } from './sujetos_excluidos.js';
import { _leerQRImagen } from '../pdfread/qr_imagen.js';
import { _llaveDeQR } from '../pdfread/llave_qr.js';
import { aprenderReceptorDeDocs, dirProvAprender } from '../authority/directorio.js';
import {
  _compraAjenaPendiente, esDeOtroContribuyente, esEmitidoPorContribuyente,
} from '../authority/titular_documento.js';
import { marcarVentasPropias } from '../authority/apartados_compras.js';
import { _continuarIngresoPDF } from '../authority/ingreso_pdf.js';
import {
  _clavesIdentidad, _contarPorMes, _declaradosPendiente, _mesesQueDeclararon, _textosYaDeclarados,
} from '../shell/archivo_declarados.js';

// Receiver-choice dialog state, from its opening until it is confirmed: the groups in display
// order (those addressed to another taxpayer last, offered unticked); the documents the
// taxpayer itself issued go along with any choice, marked as possible own sales.
let _impGrupos = null, _impSinJSON = 0, _impPropios = [];

// File name without its last extension, lower case, only a-z and 0-9.
export function _stem(nombre) {
  let n = String(nombre || '');
  const p = n.lastIndexOf('.');
  if (p > 0) n = n.substring(0, p);
  return n.toLowerCase().replace(/[^a-z0-9]/g, '');
}

function _hexCodigo(v) {
  return String(v || '').toUpperCase().replace(/[^0-9A-F]/g, '');
}

function _msgCompras(hijos, ms) {
  const el = _porId('comprasUploadMsg');
  if (!el) return;
  _vaciar(el);
  el.style.display = '';
  (hijos || []).forEach((h) => { el.appendChild(typeof h === 'object' ? h : document.createTextNode(String(h))); });
  clearTimeout(el._temporizador);
  if (ms) el._temporizador = setTimeout(() => { el.style.display = 'none'; }, ms);
}

export function _refrescarVentas() {
  actualizarSummVentas();
  renderVentas();
}

function _refrescarTrasCarga() {
  _autoSetPeriodo();
  renderCompras();
  actualizarMetricasLocal();
}

// The same refresh and the sales views' at the end of a file load, each step a task of its
// own, the first apart from the load's last slice: with a month of tens of thousands of
// documents each one goes over a whole list. The period selectors' own repaints of the sales
// register are left to the last step.
async function _refrescarPorPasos() {
  await _ceder();
  ponerVRenderSuspendido(true);
  try { _autoSetPeriodo(); } finally { ponerVRenderSuspendido(false); }
  await renderComprasPorPasos();
  await _ceder();
  actualizarMetricasLocal();
  _refrescarVentas();
}

function _bandeja() {
  return Array.isArray(bandejaCorreo) ? bandejaCorreo : [];
}

// The question of an empty inbox names the mail accounts the download would read: the ticked
// ones, or every saved one when none is ticked.
function _preguntaBandejaVacia() {
  let lista = [];
  try { lista = Array.isArray(cuentasGuardadas) ? cuentasGuardadas : []; } catch (e) { lista = []; }
  const marcadas = lista.filter((c) => c && c.activa !== false && c.email);
  const nombres = (marcadas.length ? marcadas : lista.filter((c) => c && c.email)).map((c) => String(c.email));
  let pregunta = '¿Ir al panel Correo para agregar una cuenta y descargar?';
  if (nombres.length === 1) pregunta = '¿Ir al correo ' + nombres[0] + ' para descargar?';
  else if (nombres.length > 1) pregunta = '¿Ir al panel Correo para descargar de ' + nombres.join(', ') + '?';
  return 'La Bandeja de Entrada está vacía.\n\n' + pregunta;
}

// The keys of the records the register holds: one of them is the register's, whatever month
// declared it.
function _clavesCargadas() {
  const r = new Set();
  for (const d of _docsCompras()) for (const k of _clavesIdentidad(d)) r.add(k);
  return r;
}

// The archived month that declared a record the register does not hold; '' otherwise.
function _declaradoSinCargar(d, cargadas) {
  const meses = _mesesQueDeclararon(d);
  return meses.length && !_clavesIdentidad(d).some((k) => cargadas.has(k)) ? meses[0] : '';
}

// What the archived months declared is known before the inbox is imported.
export function importarDesdeCorreo() {
  const pendiente = _declaradosPendiente();
  if (pendiente) return pendiente.then(_importarDesdeCorreo);
  return _importarDesdeCorreo();
}

function _importarDesdeCorreo() {
  const bandeja = _bandeja();
  if (!bandeja.length) {
    if (confirm(_preguntaBandejaVacia())) {
      sp('correo', document.querySelector('.nb'));
    }
    return;
  }
  const cuenta = { sinJSON: 0, anulados: 0, noLibro: 0, duplicados: 0, sinSelloImp: 0, sinSelloBandeja: 0, declarados: [] };
  const cargadas = _clavesCargadas();
  const declarados = [];
  const usables = bandeja.filter((d) => {
    const ok = d && (d.tieneJSON || (d.origenMH && d.fecha));
    if (!ok) cuenta.sinJSON++;
    return ok;
  });
  cuenta.anulados = bandeja.filter((d) => estaAnulado(d)).length;
  const vistos = new Set();
  let aptos = usables.filter((d) => {
    if (estaAnulado(d)) return false;
    if (!esParaCompras(String(d.tipoDte || '')) || !d.fecha) { cuenta.noLibro++; return false; }
    const cg = String(d.codigoGen || '').toUpperCase();
    if (cg.length > 5) {
      if (vistos.has(cg)) { cuenta.duplicados++; return false; }
      vistos.add(cg);
    }
    // A record an archived month declared is that month's: it is not taken again.
    const declarado = _declaradoSinCargar(d, cargadas);
    if (declarado) { declarados.push(declarado); return false; }
    return true;
  });
  cuenta.declarados = _contarPorMes(declarados);
  const sinSello = aptos.filter((d) => !_sellado(d));
  if (sinSello.length) {
    const si = confirm('ATENCIÓN: ' + sinSello.length + ' documento(s) están SIN SELLO DE RECEPCIÓN de Hacienda.\n\n' +
      'Un DTE sin sello NO tiene validez fiscal (no respalda crédito). Sin embargo, a veces la copia que envía el emisor viene sin el sello aunque el documento SÍ esté sellado en Hacienda.\n\n' +
      'RECOMENDACIÓN: déjelos en la bandeja (Cancelar). Para UBICARLOS: en la Bandeja de Entrada aparecen con la etiqueta amarilla "SIN SELLO", o use el filtro de la columna Archivos → "Sin sello". Compruebe su estado real con el botón "Validar MH" de cada fila.\n\n' +
      '• Aceptar = importarlos de todas formas\n' +
      '• Cancelar = dejarlos en la bandeja (recomendado)');
    if (si) cuenta.sinSelloImp = sinSello.length;
    else { cuenta.sinSelloBandeja = sinSello.length; aptos = aptos.filter(_sellado); }
  }
  if (!aptos.length) {
    const lineas = ['No hay documentos aptos para el Libro de Compras en la bandeja.'];
    if (cuenta.sinJSON) lineas.push('• ' + cuenta.sinJSON + ' solo tienen PDF y todavía no se han validado.', '   Use el botón "Completar desde Hacienda" y vuelva a importar.');
    if (cuenta.sinSelloBandeja) lineas.push('• ' + cuenta.sinSelloBandeja + ' sin sello de recepción (quedaron en bandeja — use "Validar MH")');
    if (cuenta.noLibro) lineas.push('• ' + cuenta.noLibro + (cuenta.noLibro === 1 ? ' es de un tipo que no va al Libro o no tiene fecha' : ' son de tipos que no van al Libro o no tienen fecha'));
    if (cuenta.duplicados) lineas.push('• ' + cuenta.duplicados + (cuenta.duplicados === 1 ? ' es duplicado' : ' son duplicados'));
    if (cuenta.declarados.length) lineas.push('• ' + _textosYaDeclarados(cuenta.declarados) + ': un crédito se toma una sola vez.');
    alert(lineas.join('\n'));
    return;
  }
  const propios = aptos.filter(_emitidoPorContribuyente);
  const resto = aptos.filter((d) => propios.indexOf(d) < 0);
  const ajenos = resto.filter((d) => esDeOtroContribuyente(d));
  const grupos = _impAgruparPorReceptor(resto.filter((d) => ajenos.indexOf(d) < 0), false)
    .concat(_impAgruparPorReceptor(ajenos, true));
  const modal = _porId('valModal');
  if (!ajenos.length && (grupos.length <= 1 || !modal)) { _importarDocsACompras(aptos, cuenta); return; }
  if (!modal) { _importarDocsACompras(aptos.filter((d) => ajenos.indexOf(d) < 0), cuenta); return; }
  _impGrupos = grupos;
  _impSinJSON = cuenta;
  _impPropios = propios;
  _dialogoReceptores(grupos, propios.length, ajenos.length, cuenta.declarados);
}

// Groups by receiver name, largest first (ties in order of first appearance); `ajeno` marks
// the groups addressed to another taxpayer.
function _impAgruparPorReceptor(lista, ajeno) {
  const grupos = new Map();
  lista.forEach((d) => {
    const r = _recNormCompras(d) || '(SIN NOMBRE DE RECEPTOR)';
    if (!grupos.has(r)) grupos.set(r, []);
    grupos.get(r).push(d);
  });
  return Array.from(grupos.keys()).map((r, i) => ({ r: r, i: i, docs: grupos.get(r), ajeno: ajeno }))
    .sort((a, b) => b.docs.length - a.docs.length || a.i - b.i);
}

function _emitidoPorContribuyente(d) {
  return !!esEmitidoPorContribuyente(d);
}

function _avisoPropios(n) {
  return _nodo('div', { className: 'alert aw', style: 'margin:6px 0' }, [
    _nodo('b', { text: _contar(n, 'documento lo emitió', 'documentos los emitió') + ' usted mismo: son ventas suyas, no compras.' }),
    ' Entran a Compras marcados «¿venta?», fuera del libro, del Anexo 3 y de la liquidación, hasta que usted decida con el botón «¿Son ventas?».']);
}

function _avisoAjenos(n) {
  return _nodo('div', { className: 'alert aw', id: 'impAvisoAjenos', style: 'margin:6px 0' }, [
    _nodo('b', { text: _contar(n, 'documento está dirigido', 'documentos están dirigidos') + ' a otro contribuyente' }),
    ': el NIT, DUI o NRC de su receptor no es el del contribuyente activo. Van aparte y sin marcar; si los marca, entran a Compras fuera del libro, de los anexos y de la liquidación hasta que usted elija «Dejarlos en Compras» en el botón «Otro contribuyente».']);
}

function _filaReceptor(g, i) {
  return _nodo('label', { style: 'display:flex;gap:6px;align-items:center;padding:3px 0' }, [
    _nodo('input', { type: 'checkbox', className: 'impRec', checked: !g.ajeno, 'data-i': String(i) }),
    _nodo('span', { text: g.r }),
    _nodo('span', { className: 'pill', style: 'background:#e8eef7;border-radius:9px;padding:0 6px', text: _contar(g.docs.length, 'doc', 'docs') }),
  ]);
}

function _avisoDeclarados(declarados) {
  return _nodo('div', { className: 'alert aw', id: 'impAvisoDeclarados', style: 'margin:6px 0' }, [
    _nodo('b', { text: _textosYaDeclarados(declarados) }),
    ': se quedan en la bandeja y no se importan, porque un crédito se toma una sola vez. Para revisarlos, reabra ese mes en Archivos.']);
}

function _dialogoReceptores(grupos, nPropios, nAjenos, declarados) {
  const cont = _vaciar(_porId('valContent'));
  if (!cont) return;
  const estilo = 'max-height:260px;overflow:auto;border:1px solid #ddd;border-radius:6px;padding:6px;margin:8px 0';
  const lista = _nodo('div', { id: 'impLista', style: estilo });
  const aparte = _nodo('div', { id: 'impListaAjenos', style: estilo + ';background:#fff8e1' });
  grupos.forEach((g, i) => { (g.ajeno ? aparte : lista).appendChild(_filaReceptor(g, i)); });
  [
    _nodo('b', { text: (grupos.length === 1 ? 'Se encontró ' : 'Se encontraron ') + _contar(grupos.length, 'receptor', 'receptores') + ' en la Bandeja de Entrada.' }),
    _nodo('p', null, ['Marque los receptores cuyos documentos desea importar a Compras. Los demás se quedan en la bandeja (no se borran) para importarlos después. ',
      _nodo('b', { text: 'Solo se muestran documentos de compra.' }),
      ' Las retenciones (07), el anticipo 2% (09) y los sujetos excluidos (14) se importan desde su propia pestaña.']),
    nPropios ? _avisoPropios(nPropios) : null,
    declarados && declarados.length ? _avisoDeclarados(declarados) : null,
    _nodo('div', null, [
      _nodo('button', { className: 'btn btn-sm', text: 'Marcar todos', onclick: () => { _impToggleTodos(true); } }),
      ' ',
      _nodo('button', { className: 'btn btn-sm', text: 'Desmarcar todos', onclick: () => { _impToggleTodos(false); } }),
    ]),
    lista,
    nAjenos ? _avisoAjenos(nAjenos) : null,
    nAjenos ? aparte : null,
    _nodo('div', { style: 'text-align:right' }, [
      _nodo('button', { className: 'btn', text: 'Cancelar', onclick: () => { cerrarVal(); } }),
      ' ',
      _nodo('button', { className: 'btn btn-primary', id: 'impConfirmar', text: 'Importar seleccionados', onclick: () => { _impConfirmar(); } }),
    ]),
  ].forEach((n) => { if (n) cont.appendChild(n); });
  _porId('valModal').style.display = 'flex';
}

// "Marcar todos" leaves the documents addressed to another taxpayer as they are: those are
// ticked one by one.
export function _impToggleTodos(v) {
  document.querySelectorAll(v ? '#impLista .impRec' : '#valContent .impRec').forEach((c) => { c.checked = !!v; });
}

export function _impConfirmar() {
  if (!_impGrupos) return;
  let elegidos = [];
  document.querySelectorAll('#valContent .impRec').forEach((c) => {
    const g = c.checked ? _impGrupos[parseInt(c.getAttribute('data-i'), 10)] : null;
    if (g) elegidos = elegidos.concat(g.docs);
  });
  if (!elegidos.length) { alert('Marque al menos un receptor para importar.'); return; }
  const cuenta = _impSinJSON;
  elegidos = elegidos.concat(_impPropios);
  cerrarVal();
  _vaciar(_porId('valContent'));
  _impGrupos = null;
  _impPropios = [];
  _importarDocsACompras(elegidos, cuenta);
}

// sinJSON: the counts of the import (records without JSON and the other omissions).
export function _importarDocsACompras(aptos, sinJSON) {
  const cuenta = typeof sinJSON === 'object' && sinJSON ? sinJSON : { sinJSON: sinJSON || 0 };
  aprenderReceptorDeDocs(aptos);
  dirProvAprender(aptos);
  const lista = _docsCompras();
  const ya = new Set(lista.map((d) => String(d.numDTE || '')).filter(Boolean));
  let importados = 0, yaEstaban = 0, propios = 0, ajenas = 0;
  aptos.forEach((d) => {
    const n = String(d.numDTE || '');
    if (n && ya.has(n)) { yaEstaban++; return; }
    const copia = Object.assign({}, d, { fromCorreo: true });
    propios += marcarVentasPropias([copia]) || 0;
    if (_compraAjenaPendiente(copia)) ajenas++;
    lista.push(copia);
    if (n) ya.add(n);
    importados++;
  });
  _refrescarTrasCarga();
  renderDocs(_bandeja());
  const badges = [_insignia('✓ ' + _contar(importados, 'importado', 'importados'), 'b-ok')];
  // Each badge's words agree with its count: [singular, plural].
  function mas(n, texto, titulo, clase) {
    if (n > 0) badges.push(' ', _insignia(n + ' ' + (n === 1 ? texto[0] : texto[1]), clase || 'b-info', titulo));
  }
  mas(yaEstaban, ['ya estaba en Compras', 'ya estaban en Compras']);
  mas(propios, ['emitido por usted (posible venta, fuera del libro — revise «¿Son ventas?»)', 'emitidos por usted (posibles ventas, fuera del libro — revise «¿Son ventas?»)'],
    'Usted es el emisor de estos documentos: son ventas suyas. No cuentan en el Libro de Compras ni en el Anexo 3 hasta que usted decida.', 'b-err');
  mas(ajenas, ['dirigido a otro contribuyente (fuera del libro — revise «Otro contribuyente»)', 'dirigidos a otro contribuyente (fuera del libro — revise «Otro contribuyente»)'],
    'El NIT, DUI o NRC del receptor no es el del contribuyente activo: no cuentan en el libro, los anexos ni la liquidación hasta que usted elija «Dejarlos en Compras».', 'b-err');
  mas(cuenta.noLibro, ['no-Libro (queda en bandeja)', 'no-Libro (quedan en bandeja)'], 'Tipos que no van al Libro de Compras o sin fecha — se quedan en la bandeja');
  mas(cuenta.duplicados, ['duplicado omitido', 'duplicados omitidos']);
  mas(cuenta.sinSelloImp, ['sin sello (importado — verifíquelo con Validar MH)', 'sin sello (importados — verifíquelos con Validar MH)'],
    'Se importaron con su autorización. Verifique su estado real con el botón Validar MH.', 'b-warn');
  mas(cuenta.sinSelloBandeja, ['sin sello (quedó en bandeja)', 'sin sello (quedaron en bandeja)'],
    'Sin sello de recepción: quedaron en la bandeja. Use Validar MH para comprobar su estado real.', 'b-warn');
  mas(cuenta.anulados, ['anulado en Hacienda (no se importó)', 'anulados en Hacienda (no se importaron)'],
    'Hacienda los reporta como ANULADOS: no respaldan crédito fiscal y no deben declararse.', 'b-err');
  mas(cuenta.sinJSON, ['sin JSON (omitido)', 'sin JSON (omitidos)']);
  (cuenta.declarados || []).forEach((x) => {
    badges.push(' ', _insignia(_textosYaDeclarados([x]), 'b-warn', 'Se quedan en la bandeja: un crédito se toma una sola vez. Reabra ese mes en Archivos para revisarlos.'));
  });
  _msgCompras(badges, 8000);
  return { importados: importados, yaEstaban: yaEstaban, propios: propios, ajenas: ajenas };
}

export function _nuevaCarga() {
  return {
    stems: new Set(), llaves: new Set(), agregados: 0, ventasOmitidas: 0, fallidos: [], rescatados: 0,
    ilegibles: [], eventos: 0, contingencias: 0, omitidos: [], pdfOmitidos: 0, cola: [], sinConsulta: [],
    noDTE: [], duplicados: 0, reemplazados: 0, completados: 0, otroPeriodo: [], destinos: new Map(), propios: 0,
    propiosDocs: new Set(), ajenos: new Set(), declarados: [],
  };
}

// A parsed file that carries a document's body or summary, at its root or in its envelope.
function _esDocumentoRegular(obj) {
  if (!obj || typeof obj !== 'object') return false;
  let candidatos = [obj];
  if (Array.isArray(obj)) candidatos = obj.slice(0, 1);
  ['dteJson', 'dte', 'documento', 'data'].forEach((k) => {
    if (obj[k] && typeof obj[k] === 'object') candidatos.push(obj[k]);
  });
  return candidatos.some((o) => {
    return o && typeof o === 'object' && (o.cuerpoDocumento !== undefined || o.resumen !== undefined);
  });
}

// An invalidation event. A file whose name speaks of an annulment ("anulacion",
// "invalidacion") but whose content is a regular document (it has a body or a summary) is
// that document, not an event.
function _esEventoInvalidacionCompras(obj, nombre) {
  try {
    const porNombre = /invalidaci[oó]n|anulaci[oó]n/.test(String(nombre || '').toLowerCase());
    return !!esEventoInvalidacion(obj, porNombre && _esDocumentoRegular(obj) ? '' : nombre);
  } catch (e) {
    return false;
  }
}

function _codigoInvalidado(obj) {
  try { return String(_codigoInvalidadoDe(obj) || ''); } catch (e) { /* fallback below */ }
  if (!obj || typeof obj !== 'object') return '';
  return String(obj.codigoGeneracionInvalidado || obj.codigoDteInvalidado || (obj.documento && obj.documento.codigoGeneracion) || '');
}

// Marks the purchases and sales whose generation code, reduced to its hexadecimal digits, is
// `cod` and whose issuer is the event's (NIT digits `nit`); how many were not annulled before.
function _marcarAnuladosPorCodigo(cod, nit) {
  if (!cod) return 0;
  let nuevos = 0;
  const marcar = (esVenta) => (d) => {
    if (!d || _hexCodigo(d.codigoGen) !== cod || !_eventoDelEmisor(nit, d, esVenta)) return;
    if (!estaAnulado(d)) nuevos++;
    d.anuladoMH = true;
    d.estadoMH = 'Invalidado';
  };
  _docsCompras().forEach(marcar(false));
  _ventasLista().forEach(marcar(true));
  return nuevos;
}

function _aplicarInvalidacion(obj) {
  return _marcarAnuladosPorCodigo(_hexCodigo(_codigoInvalidado(obj)), _nitEmisorEvento(obj));
}

// An event file the engine's rescue read: an invalidation annuls what it names as one read
// here does, from the code and issuer the engine found in it; a contingency event is none of
// the documents it names and is only counted.
function _eventoRescatado(carga, nombre, res) {
  if (res.evento === 'invalidacion') {
    _marcarAnuladosPorCodigo(_hexCodigo(res.codigoInvalidado), String(res.nitEmisor || ''));
    carga.eventos++;
  } else {
    carga.contingencias++;
  }
  _recordarClaves(carga, nombre, null);
}

// The inbox, loaded, announces the invalidation events its download met.
_alRedibujar(['invalidados-correo'], (codigos) => { _aplicarInvalidadosCorreo(codigos); });

// The generation codes that the mail download's invalidation events named. The download drops
// the annulled documents from the inbox, but a purchase or sale imported before its event
// arrived is still here: it is marked as a loaded event file marks it, and a sale still to come
// is marked on arrival.
export function _aplicarInvalidadosCorreo(codigos) {
  if (!Array.isArray(codigos)) return 0;
  let nuevos = 0;
  codigos.forEach((c) => {
    // Each {codigo, nit}: the annulled code and the NIT of the issuer whose event named it.
    const inv = c && typeof c === 'object' ? c : {};
    nuevos += _marcarAnuladosPorCodigo(_hexCodigo(inv.codigo), inv.nit);
    _vPendienteInvalidacion(inv.codigo, inv.nit);
  });
  if (nuevos > 0) {
    renderCompras();
    _refrescarVentas();
    actualizarMetricasLocal();
    velarixNotify(_contar(nuevos, 'documento ya importado quedó ANULADO', 'documentos ya importados quedaron ANULADOS') +
      ' por un evento de invalidación llegado en el correo: ya no cuentan en los libros, los anexos ni la liquidación.', 'err');
  }
  return nuevos;
}

function _recordarClaves(carga, nombre, d) {
  carga.stems.add(_stem(nombre));
  [d && d.codigoGen, d && d.numControl].forEach((k) => { const c = _kk(k); if (c) carga.llaves.add(c); });
}

function _clavesIdentificacion(obj) {
  const id = (obj && (obj.identificacion || (obj.dteJson && obj.dteJson.identificacion))) || {};
  return { codigoGen: id.codigoGeneracion, numControl: id.numeroControl };
}

// The generation code of a record as the rescue compares it: hexadecimal digits only.
function _codigoHexDe(d) {
  return _hexCodigo(d.codigoGen);
}

// Merges a rescued record into the one of `docs` with its generation code, or appends it.
function _guardarCompraRescatada(carga, doc) {
  const cod = _codigoHexDe(doc);
  const ex = cod ? _compraPorClave(carga, 'indiceHex', _codigoHexDe, cod) : null;
  if (ex) _fusionarCompra(carga, ex, doc);
  else _anotarCompra(carga, 'indiceHex', _codigoHexDe, doc);
  return ex || doc;
}

// A stored purchase that the taxpayer itself issued is set aside as a possible own sale; one
// addressed to another taxpayer is counted for the load's message. Each counts a document once,
// however many of its files the load brought.
function _apartarSiPropia(carga, d) {
  if (marcarVentasPropias([d]) && !carga.propiosDocs.has(d)) {
    carga.propiosDocs.add(d);
    carga.propios++;
  }
  if (_compraAjenaPendiente(d)) carga.ajenos.add(d);
}

// The first record of `docs` whose key (`claveDe`) is `k`, through an index of the load kept
// under `nombre` and checked against the list, which other actions may change between two
// files: one pass over the list per load, not one per file.
function _compraPorClave(carga, nombre, claveDe, k) {
  const lista = _docsCompras();
  let ix = carga[nombre];
  if (!ix || ix.largo !== lista.length || ix.lista !== lista) {
    ix = { mapa: new Map(), lista: lista, largo: lista.length };
    lista.forEach((d) => { const c = claveDe(d); if (c && !ix.mapa.has(c)) ix.mapa.set(c, d); });
    carga[nombre] = ix;
  }
  const d = ix.mapa.get(k);
  return d && claveDe(d) === k && lista.indexOf(d) >= 0 ? d : null;
}

// Appends a record to `docs`, counted as added, and to the load's index `nombre`.
function _anotarCompra(carga, nombre, claveDe, doc) {
  const lista = _docsCompras();
  lista.push(doc);
  carga.agregados++;
  const ix = carga[nombre];
  if (!ix || ix.lista !== lista || ix.largo !== lista.length - 1) return;
  const c = claveDe(doc);
  if (c && !ix.mapa.has(c)) ix.mapa.set(c, doc);
  ix.largo = lista.length;
}

function _numeroDe(d) {
  return String(d.numDTE || '');
}

// Documents of the annex panels are read by those panels' own readers, so that one file gives
// one record whichever panel loads it; the load then says where they went.
const _DESTINOS_ANEXO = {
  '14': ['Sujetos Excluidos', (obj, nombre) => _parseSujetoExcluidoJSON(obj, nombre)],
  '07': ['Retenciones', (obj, nombre) => _retDesdeJSON(obj, nombre)],
  '09': ['Anticipo 2%', (obj, nombre) => _anticipoDesdeJSON(obj, nombre)],
};

function _registroCompra(obj, nombre, doc, carga) {
  const destino = _DESTINOS_ANEXO[String(doc.tipoDte)];
  if (!destino) return doc;
  let propio = null;
  try { propio = destino[1](obj, nombre); } catch (e) { propio = null; }
  if (!propio) return doc;
  carga.destinos.set(destino[0], (carga.destinos.get(destino[0]) || 0) + 1);
  return propio;
}

// What a reading changes of the record it merges into; the merge rule itself stays.
const _CLAVES_COPIA = ['fecha', 'tipoDte', 'numControl', 'proveedor', 'nitProv', 'nrcProv', 'selloRecep', 'comprasIntGravadas',
  'comprasIntExentas', 'comprasIntNoSuj', 'creditoFiscal', 'totalCompras', 'percepcion', 'retencion'];

// A field of a stored purchase as its file gave it: an own sale keeps its issuer's name aside.
function _valorLeido(ex, k) {
  if (k === 'proveedor' && ex.emisorPropio && ex.provApartado !== undefined) return ex.provApartado;
  return ex[k] === undefined ? '' : ex[k];
}

function _fusionarCompra(carga, ex, doc) {
  if (!ex.tieneJSON) carga.completados++;
  else if (_CLAVES_COPIA.every((k) => String(_valorLeido(ex, k)) === String(doc[k] === undefined ? '' : doc[k]))) {
    carga.duplicados++;
  } else {
    carga.reemplazados++;
    const antes = String(ex.fecha || '').slice(0, 7);
    const despues = String(doc.fecha || '').slice(0, 7);
    if (antes && despues && antes !== despues) {
      carga.otroPeriodo.push(String(doc.codigoGen || doc.numDTE || '') + ': ' + ffecha(ex.fecha) + ' → ' + ffecha(doc.fecha));
    }
  }
  _fusionarDoc(ex, doc);
}

function _leerJSONCompra(carga, nombre, texto) {
  const obj = _jsonDTETolerante(texto);
  if (obj === null || obj === undefined) throw new Error('estructura no reconocida');
  if (_esEventoInvalidacionCompras(obj, nombre)) {
    _aplicarInvalidacion(obj);
    carga.eventos++;
    _recordarClaves(carga, nombre, _clavesIdentificacion(obj));
    return;
  }
  // A contingency event names the documents an issuer sent late, and is none of them.
  if (esEventoContingencia(obj)) {
    carga.contingencias++;
    _recordarClaves(carga, nombre, _clavesIdentificacion(obj));
    return;
  }
  // A JSON that parses but holds no DTE is refused; the engine's rescue could not read it either.
  if (!esDocumentoDTE(obj)) {
    carga.noDTE.push(nombre);
    return;
  }
  let doc = parseJSON(obj, nombre);
  if (!doc) throw new Error('estructura no reconocida');
  if (_esVentaParaCompras(doc)) {
    carga.ventasOmitidas++;
    _recordarClaves(carga, nombre, doc);
    return;
  }
  doc = _registroCompra(obj, nombre, doc, carga);
  const n = _numeroDe(doc);
  const ex = n ? _compraPorClave(carga, 'indice', _numeroDe, n) : null;
  if (!ex && _noSeTomaDeNuevo(carga, nombre, doc)) return;
  if (ex) _fusionarCompra(carga, ex, doc);
  else _anotarCompra(carga, 'indice', _numeroDe, doc);
  _apartarSiPropia(carga, ex || doc);
  _recordarClaves(carga, nombre, doc);
}

// A record an archived month declared and the register does not hold is not loaded again:
// counted by that month, its keys kept so that its PDF is not looked up.
function _noSeTomaDeNuevo(carga, nombre, doc) {
  const meses = _mesesQueDeclararon(doc);
  if (!meses.length) return false;
  const lista = _docsCompras();
  if (!carga.cargadas || carga.cargadas.lista !== lista || carga.cargadas.largo !== lista.length) {
    carga.cargadas = { lista, largo: lista.length, claves: _clavesCargadas() };
  }
  if (_clavesIdentidad(doc).some((k) => carga.cargadas.claves.has(k))) return false;
  carga.declarados.push(meses[0]);
  _recordarClaves(carga, nombre, doc);
  return true;
}

function _leerDataURL(file) {
  return new Promise((ok, mal) => {
    const r = new FileReader();
    r.onload = () => { ok(r.result); };
    r.onerror = () => { mal(r.error); };
    r.readAsDataURL(file);
  });
}

async function _encolarArchivo(carga, file, ext) {
  let datos;
  try { datos = await _leerDataURL(file); } catch (e) { carga.omitidos.push(file.name); return; }
  if (ext !== 'pdf') {
    try {
      const texto = await _leerQRImagen(datos);
      const llave = texto ? _llaveDeQR(texto) : null;
      if (llave && llave.codigoGen) { carga.cola.push({ nombre: file.name, llave: llave }); return; }
    } catch (e) { console.error(e); /* queued with its data below */ }
  }
  carga.cola.push({ nombre: file.name, datos: datos });
}

async function _rescatarJSON(carga) {
  const enviados = carga.fallidos;
  if (!enviados.length) return;
  _msgCompras(['Recuperando ' + enviados.length + ' JSON con formato irregular...']);
  let resultados = null;
  try {
    const r = await _postJson('/api/rescatar-json', { archivos: enviados.map((f) => ({ nombre: f.nombre, texto: f.texto })) });
    const j = await r.json();
    resultados = j && Array.isArray(j.resultados) ? j.resultados : [];
  } catch (e) {
    resultados = null;
  }
  // Hundreds of rescued files into a month of tens of thousands: in slices, each file found
  // through the load's index of generation codes.
  const porcion = _nuevaPorcion();
  for (let i = 0; i < enviados.length; i++) {
    const turno = _cederSiToca(porcion);
    if (turno) await turno;
    const f = enviados[i];
    const res = resultados ? resultados[i] : null;
    if (!res || !res.ok || !(res.doc || res.evento)) {
      // The engine says why a text is not JSON; the badge names each file with it.
      carga.ilegibles.push(f.nombre + (res && res.motivo ? ' (' + res.motivo + ')' : ''));
      continue;
    }
    if (res.evento) { _eventoRescatado(carga, f.nombre, res); continue; }
    const doc = res.doc;
    carga.rescatados++;
    _recordarClaves(carga, f.nombre, doc);
    if (_esVentaParaCompras(doc)) { carga.ventasOmitidas++; continue; }
    const cod = _codigoHexDe(doc);
    if (!(cod && _compraPorClave(carga, 'indiceHex', _codigoHexDe, cod)) && _noSeTomaDeNuevo(carga, f.nombre, doc)) continue;
    _apartarSiPropia(carga, _guardarCompraRescatada(carga, doc));
  }
}

// Badges of a file load, one per count above 0.
export function _avisoJSON(carga) {
  carga = carga || _ultimaCarga || _nuevaCarga();
  const caja = _nodo('span', { className: 'avisoJSON' });
  function poner(n, hijos, clase, titulo) {
    if (!(n > 0)) return;
    caja.appendChild(document.createTextNode(' '));
    caja.appendChild(_nodo('span', { className: 'badge ' + clase, title: titulo || null }, hijos));
  }
  poner(carga.rescatados, [_contar(carga.rescatados, 'JSON con formato irregular, recuperado', 'JSON con formato irregular, recuperados')], 'b-ok');
  poner(carga.propios, [_contar(carga.propios, 'emitido', 'emitidos') + ' por usted (posibles ventas, fuera del libro — revise «¿Son ventas?»)'], 'b-err',
    'Usted es el emisor de estos documentos: son ventas suyas. No cuentan en el Libro de Compras ni en el Anexo 3 hasta que usted decida.');
  if (carga.ajenos.size) {
    poner(carga.ajenos.size, [_contar(carga.ajenos.size, 'dirigido a otro contribuyente', 'dirigidos a otro contribuyente') + ' ',
      _nodo('a', { href: '#', text: 'Verificar receptor', onclick: (ev) => { ev.preventDefault(); _renderVerReceptor(false); } })], 'b-err',
      'El NIT, DUI o NRC del receptor de estos documentos no es el del contribuyente activo: quedan fuera del libro, de los anexos y de la liquidación hasta que usted elija «Dejarlos en Compras» en el botón «Otro contribuyente».');
  }
  // Documents loaded here that the register does not list: the panel that shows them.
  carga.destinos.forEach((n, panel) => {
    poner(n, [n + ' → ' + panel], 'b-info', 'Cargados en Compras; se ven y se declaran en la pestaña ' + panel + '.');
  });
  _contarPorMes(carga.declarados).forEach((x) => {
    poner(x.n, [_textosYaDeclarados([x])], 'b-warn', 'No se cargaron otra vez: un crédito se toma una sola vez. Reabra ese mes en Archivos para revisarlos.');
  });
  poner(carga.completados, [_contar(carga.completados, 'completado con su JSON', 'completados con su JSON')], 'b-ok');
  poner(carga.duplicados, [_contar(carga.duplicados, 'duplicado omitido', 'duplicados omitidos')], 'b-info',
    'Ya estaban cargados con los mismos datos.');
  poner(carga.reemplazados, [_contar(carga.reemplazados, 'reemplazado', 'reemplazados')], 'b-warn',
    'Otro archivo con el mismo código de generación: sus datos reemplazaron a los del documento ya cargado.');
  poner(carga.otroPeriodo.length, ['⚠ ' + _contar(carga.otroPeriodo.length, 'con fecha de otro período', 'con fecha de otro período')],
    'b-err', carga.otroPeriodo.slice(0, 20).join('\n'));
  poner(carga.noDTE.length, [_contar(carga.noDTE.length, 'no reconocido como DTE', 'no reconocidos como DTE')], 'b-err',
    'No tienen identificación, emisor, receptor ni resumen: ' + carga.noDTE.slice(0, 20).join(', ').replace(/"/g, ''));
  let recibe = false;
  try { recibe = !!_recibeExportaciones(); } catch (e) { recibe = false; }
  const tituloVentas = 'La Factura (tipo 01) y la de Exportacion (tipo 11) son documentos de venta: no forman parte del libro de compras, por eso se omiten.';
  if (recibe) poner(carga.ventasOmitidas, [_contar(carga.ventasOmitidas, 'factura de consumidor final omitida', 'facturas de consumidor final omitidas')], 'b-info', tituloVentas);
  else {
    poner(carga.ventasOmitidas, [_contar(carga.ventasOmitidas, 'factura/exportación omitida', 'facturas/exportaciones omitidas') + ' ', _nodo('a', {
      href: '#', text: '¿es Zona Franca?', onclick: (ev) => { ev.preventDefault(); _ayudaZonaFranca(); },
    })], 'b-info', tituloVentas);
  }
  poner(carga.pdfOmitidos, ['PDF omitidos: ya venian con su JSON ' + carga.pdfOmitidos], 'b-info');
  poner(carga.eventos, [_contar(carga.eventos, 'evento de invalidación aplicado', 'eventos de invalidación aplicados')], 'b-warn',
    'Archivos de invalidación: marcaron como anulados los documentos que invalidan; no se cargan como documentos.');
  poner(carga.contingencias, [_contar(carga.contingencias, 'evento de contingencia (no es un documento)', 'eventos de contingencia (no son documentos)')], 'b-info',
    'Avisos del emisor sobre documentos que envió tarde a Hacienda: no son documentos y no se cargan.');
  poner(carga.ilegibles.length, [carga.ilegibles.length + (carga.ilegibles.length === 1 ? ' JSON no se pudo leer' : ' JSON no se pudieron leer')], 'b-err',
    carga.ilegibles.slice(0, 20).join(', ').replace(/"/g, ''));
  poner(carga.omitidos.length, [_contar(carga.omitidos.length, 'archivo omitido', 'archivos omitidos')], 'b-warn',
    'No se pudieron leer o no son JSON, PDF ni imagen: ' + carga.omitidos.slice(0, 20).join(', ').replace(/"/g, ''));
  poner(carga.sinConsulta.length, [carga.sinConsulta.length + ' PDF/imagen sin consultar en Hacienda'], 'b-warn',
    'La consulta a Hacienda de estos archivos no está disponible: ' + carga.sinConsulta.slice(0, 20).join(', ').replace(/"/g, ''));
  // The files that were not taken, by name, in the message itself: a badge's tooltip is not read.
  for (const [lista, uno, varios] of [[carga.noDTE, 'No reconocido como DTE: ', 'No reconocidos como DTE: '],
    [carga.ilegibles, 'No se pudo leer: ', 'No se pudieron leer: '],
    [carga.omitidos, 'Omitido (no es JSON, PDF ni imagen, o no se pudo leer): ', 'Omitidos (no son JSON, PDF ni imagen, o no se pudieron leer): ']]) {
    if (!lista.length) continue;
    const mas = lista.length > 20 ? ' y ' + (lista.length - 20) + ' más' : '';
    caja.appendChild(_nodo('div', { className: 'avisoArchivos', text: (lista.length === 1 ? uno : varios) + lista.slice(0, 20).join(', ') + mas }));
  }
  return caja;
}

// Whether some file of the load was not taken: its message then stays until the next load.
function _cargaConFallos(carga) {
  return !!(carga.noDTE.length || carga.ilegibles.length || carga.omitidos.length);
}

// The message of a load the tax authority's intake finished ends with the load's badges.
_alRedibujar(['carga-informada'], (carga, msg) => { if (msg) msg.appendChild(_avisoJSON(carga)); });

let _ultimaCarga = null;

async function _finCarga(carga) {
  const fallos = _cargaConFallos(carga);
  _msgCompras([(fallos && !carga.agregados ? '⚠ ' : '✓ ') + _contar(carga.agregados, 'doc cargado', 'docs cargados'), _avisoJSON(carga)],
    fallos ? 0 : 9000);
  if (carga.otroPeriodo.length) {
    velarixNotify('Atención: ' + _contar(carga.otroPeriodo.length, 'documento ya cargado fue reemplazado', 'documentos ya cargados fueron reemplazados') +
      ' por una copia con fecha de otro período (mismo código de generación):\n' + carga.otroPeriodo.slice(0, 5).join('\n'), 'err');
  }
  await _refrescarPorPasos();
}

export async function handleFilesCompras(input) {
  const archivos = input && input.files ? Array.prototype.slice.call(input.files) : [];
  if (!archivos.length) return;
  try { input.value = ''; } catch (e) { console.error(e); /* some inputs refuse; the list is already copied */ }
  const carga = _nuevaCarga();
  _ultimaCarga = carga;
  _msgCompras(['Cargando ' + archivos.length + ' archivo(s)...']);
  if (_declaradosPendiente()) await _declaradosPendiente();
  function extension(f) {
    const p = f.name.lastIndexOf('.');
    return p >= 0 ? f.name.substring(p + 1).toLowerCase() : '';
  }
  // JSON texts are read ahead in groups of 64; they are still handled strictly one after the
  // other, in order.
  const lecturas = [];
  function leerHasta(n) {
    while (lecturas.length < Math.min(n, archivos.length)) {
      const desde = lecturas.length;
      const grupo = [];
      for (let k = desde; k < Math.min(desde + 64, archivos.length); k++) grupo.push(extension(archivos[k]) === 'json' ? archivos[k] : null);
      const textos = _leerTextosJuntos(grupo);
      grupo.forEach((f, j) => { lecturas.push(f ? textos.then((t) => t[j]) : null); });
    }
  }
  const porcion = _nuevaPorcion();
  for (let i = 0; i < archivos.length; i++) {
    const f = archivos[i];
    const ext = extension(f);
    leerHasta(i + 64);
    const turno = _cederSiToca(porcion);
    if (turno) await turno;
    if (ext === 'json') {
      const leido = await lecturas[i];
      lecturas[i] = null;
      try {
        if (leido.e) throw leido.e;
        _leerJSONCompra(carga, f.name, leido.t);
      } catch (e) {
        carga.fallidos.push({ nombre: f.name, texto: leido.t === undefined ? '' : leido.t });
      }
    } else if (['pdf', 'jpg', 'jpeg', 'png', 'webp', 'bmp', 'tif', 'tiff'].indexOf(ext) >= 0) {
      await _encolarArchivo(carga, f, ext);
    } else {
      carga.omitidos.push(f.name);
    }
  }
  await _rescatarJSON(carga);
  // A PDF whose JSON came in this same load is already loaded.
  const cola = carga.cola.filter((it) => !carga.stems.has(_stem(it.nombre)));
  carga.pdfOmitidos = carga.cola.length - cola.length;
  carga.cola = cola;
  if (cola.length) {
    try {
      await _continuarIngresoPDF(carga, _porId('comprasUploadMsg'));
      await _refrescarPorPasos();
      return;
    } catch (e) { console.error(e); /* reported with the load below */ }
    carga.sinConsulta = cola.map((it) => it.nombre);
  }
  await _finCarga(carga);
}
