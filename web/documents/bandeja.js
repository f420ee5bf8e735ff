import { velarixNotify } from '../shell/avisos.js';
import { _gravT, _postJson, esParaLibro, fmt, mapT } from '../shell/helpers.js';
import { _icono, _nodo, _porId } from '../shell/nodos.js';
import {
  _serverDocsIndex, bandejaCorreo, docs, llenarBandeja, ponerServerDocsIndex, quitarDeBandeja, vaciarBandeja,
} from '../shell/estado.js';
import { _alCambiarContribuyente, _alRedibujar, _contar, _redibujarAreas } from '../shell/servicios.js';
import { cerrarVal } from '../shell/navegacion.js';
import { _autoSetPeriodo } from '../shell/periodo_auto.js';

/* The inbox: the engine's documents of the last mail download, their table with badges and
   filters, the reason window, row deletion and emptying, and the mail panel's counters. */

const _FILTROS_BANDEJA = ['dFFecha', 'dFTipo', 'dFDTE', 'dFNIT', 'dFNRC', 'dFProv', 'dFRecep',
  'dFGr', 'dFEx', 'dFIva', 'dFTot', 'dFOrigen'];

const _MOTIVOS_NO_PASA = {
  soloPdf: {
    etiqueta: 'SOLO PDF',
    titulo: 'El correo trajo solo el PDF, sin el archivo JSON',
    paso: 'Este correo trajo únicamente el PDF (la representación gráfica), sin el archivo JSON.',
    porque: 'Velarix toma todos los datos del JSON, que es el documento tributario oficial. El PDF es solo la "foto" del documento y no se puede usar para el Libro ni para los anexos.',
    hacer: 'Pídale al proveedor que le envíe el archivo JSON del documento, o descárguelo del portal donde se lo entrega. Si lo necesita ya, puede cargarlo con "Agregar compra manual" copiando los datos del PDF.',
  },
  sinArchivo: {
    etiqueta: 'SIN ARCHIVO',
    titulo: 'El correo no traía ni JSON ni PDF utilizable',
    paso: 'No se encontró un archivo de documento tributario en este correo.',
    porque: 'El correo pudo traer solo texto, imágenes o un archivo de otro tipo.',
    hacer: 'Verifique el correo original. Si el documento venía por un enlace de descarga, ábralo y guarde el JSON, luego cárguelo con "Cargar JSONs locales".',
  },
  jsonSinFecha: {
    etiqueta: 'JSON SIN FECHA',
    titulo: 'El archivo JSON no contiene fecha de emisión',
    paso: 'El archivo JSON se pudo leer, pero no trae la fecha de emisión del documento.',
    porque: 'Casi siempre significa que ese archivo NO es un documento tributario: algunos bancos y sistemas envían archivos .json que en realidad son reportes, estados de cuenta o datos internos.',
    hacer: 'Revise el nombre y el asunto del correo. Si de verdad es un crédito fiscal, pida al proveedor que le reenvíe el JSON correcto del documento.',
  },
};

function _selloDe(d) { return String(d.selloRecep || d.selloRecibido || ''); }

// Position (from 0) of the first earlier inbox record with the same generation code, or -1.
function _duplicadoDe(lista, i, minimo) {
  let c = String(lista[i].codigoGen || '');
  if (c.length < minimo) return -1;
  c = c.toUpperCase();
  for (let j = 0; j < i; j++) if (String(lista[j].codigoGen || '').toUpperCase() === c) return j;
  return -1;
}

export function _motivoNoPasa(d) {
  if (!d.tieneJSON && d.tienePDF) return _MOTIVOS_NO_PASA.soloPdf;
  if (!d.tieneJSON) return _MOTIVOS_NO_PASA.sinArchivo;
  return _MOTIVOS_NO_PASA.jsonSinFecha;
}

// The state badge as data: {texto, color, titulo, motivo}, or null for none.
function _estadoLibro(d, i, lista) {
  const dup = _duplicadoDe(lista, i, 6);
  if (dup >= 0) return { texto: 'DUPLIC.', color: 'rojo', titulo: 'Duplicado del correo #' + (dup + 1) + ' en la bandeja' };
  if (!d.fecha) {
    const m = _motivoNoPasa(d);
    return { texto: m.etiqueta, color: 'amarillo', titulo: m.titulo + ' — Clic para ver el detalle', motivo: true };
  }
  if (d.origenMH) {
    if (d.anuladoMH) return { texto: '⚠ ANULADO EN MH', color: 'rojo', titulo: 'Documento ANULADO en el Ministerio de Hacienda. No debe declararse.' };
    return { texto: '✓ Validado en Hacienda', color: 'verde', titulo: 'Los montos, la fecha y el sello se verificaron contra el Ministerio de Hacienda. El archivo original sigue siendo el que usted cargó.' };
  }
  if (d.tipoDte === '07') return { texto: '→ Retenciones', color: 'azul', titulo: 'Comprobante de Retención: se lleva a la pestaña Retenciones con el botón Importar desde correo' };
  if (d.tipoDte === '09') return { texto: '→ Anticipo 2%', color: 'azul', titulo: 'Liquidación de tarjeta: se lleva a la pestaña Anticipo 2% con el botón Importar desde correo' };
  if (d.tieneJSON && _selloDe(d).length <= 5) {
    return { texto: 'SIN SELLO', color: 'amarillo', titulo: 'El JSON no trae el sello de recepción de Hacienda. Un DTE sin sello no respalda crédito fiscal. Use el botón Validar MH (escudo verde) de esta fila para comprobar su estado real.' };
  }
  return null;
}

const _COLORES_BADGE = {
  rojo: 'background:#fde2e1;color:#b00020',
  amarillo: 'background:#fff4cc;color:#7a5a00',
  verde: 'background:#dcf5e3;color:#146c2e',
  azul: 'background:#e1ecfb;color:#0b3d78',
  gris: 'background:#eceff3;color:#44505c',
};

function _badge(texto, color, titulo) {
  const b = _nodo('span', { className: 'badge', style: _COLORES_BADGE[color || 'gris'] }, [texto]);
  if (titulo) b.title = titulo;
  return b;
}

export function getEstadoLibroBadge(d, i) {
  const e = _estadoLibro(d, i, bandejaCorreo);
  if (!e) return null;
  const b = _badge(e.texto, e.color, e.titulo);
  if (e.motivo) {
    b.insertBefore(_icono('info-circle'), b.firstChild);
    b.style.cursor = 'pointer';
    b.addEventListener('click', () => { verMotivoNoPasa(i); });
  }
  return b;
}

function _sinGuiones(s) { return String(s || '').replace(/-/g, ''); }

function _montoFiltro(valor, texto) {
  return fmt(valor).replace(/,/g, '').indexOf(texto.trim().replace(/,/g, '')) >= 0;
}

// Positions of the inbox records that pass every filter holding a value.
function _filtrarBandeja(lista, f) {
  function activo(k) { return f[k] !== undefined && f[k] !== null && String(f[k]).trim() !== ''; }
  const out = [];
  for (let i = 0; i < lista.length; i++) {
    const d = lista[i];
    if (activo('dFFecha') && String(d.fecha || '').indexOf(f.dFFecha) < 0) continue;
    if (activo('dFTipo') && d.tipoDte !== f.dFTipo) continue;
    if (activo('dFDTE') && [d.numControl, d.numDTE, d.codigoGen].join(' ').toLowerCase().indexOf(f.dFDTE.toLowerCase()) < 0) continue;
    if (activo('dFNIT') && _sinGuiones(d.nitProv).indexOf(_sinGuiones(f.dFNIT)) < 0) continue;
    if (activo('dFNRC') && _sinGuiones(d.nrcProv).indexOf(_sinGuiones(f.dFNRC)) < 0) continue;
    if (activo('dFProv') && String(d.proveedor || '').toLowerCase().indexOf(f.dFProv.toLowerCase()) < 0) continue;
    if (activo('dFRecep') && String(d.receptor || '').toLowerCase().indexOf(f.dFRecep.toLowerCase()) < 0) continue;
    if (activo('dFGr') && !_montoFiltro(_gravT(d), f.dFGr)) continue;
    if (activo('dFEx') && !_montoFiltro(d.comprasIntExentas, f.dFEx)) continue;
    if (activo('dFIva') && !_montoFiltro(d.creditoFiscal, f.dFIva)) continue;
    if (activo('dFTot') && !_montoFiltro(d.totalCompras, f.dFTot)) continue;
    if (activo('dFOrigen')) {
      const o = f.dFOrigen;
      if (o === 'json' && !d.tieneJSON) continue;
      if (o === 'pdf' && !d.tienePDF) continue;
      if (o === 'ambos' && !(d.tieneJSON && d.tienePDF)) continue;
      if (o === 'sinpdf' && d.tienePDF) continue;
      if (o === 'sinsello' && !(d.tieneJSON && _selloDe(d).length <= 5)) continue;
      if (o === 'sinfecha' && d.fecha) continue;
      if (o === 'nolibro' && esParaLibro(d.tipoDte) && d.fecha) continue;
      if (o === 'duplicado' && _duplicadoDe(lista, i, 5) < 0) continue;
    }
    out.push(i);
  }
  return out;
}

function _valoresFiltros() {
  const f = {};
  _FILTROS_BANDEJA.forEach((id) => { const e = _porId(id); f[id] = e ? e.value : ''; });
  return f;
}

function _filaUnica(icono, texto) {
  const td = _nodo('td', { colSpan: '15', className: 'empty', style: 'text-align:center' }, [_icono(icono), ' ' + texto]);
  return _nodo('tr', null, [td]);
}

// The file actions of a row (the PDF viewer, the downloads, the validation window), handed in
// by the module of the file actions when it loads, as they work on the inbox's records.
let _accionesFila = null;
export function _recibirAccionesFila(acciones) { _accionesFila = acciones; }

function _accion(nombre, i) {
  return () => { if (_accionesFila) _accionesFila[nombre](i); };
}

function _boton(icono, titulo, clase, fn) {
  const b = _nodo('button', { type: 'button', className: 'btn ' + clase, title: titulo }, [_icono(icono)]);
  b.addEventListener('click', fn);
  return b;
}

function _filaBandeja(d, i, n) {
  function corto(s, k) { return String(s || '').slice(0, k); }
  const tdArch = _nodo('td');
  if (d.tieneJSON) tdArch.appendChild(_badge('JSON', 'azul'));
  if (d.tienePDF) tdArch.appendChild(_badge('PDF', 'rojo'));
  if (d.esSujetoExcluido) tdArch.appendChild(_badge('SE', 'gris'));
  if (!esParaLibro(d.tipoDte)) tdArch.appendChild(_badge('No-Libro', 'gris', 'Tipo ' + (d.tipoDte || '') + ' no entra al Libro de Compras'));
  const est = getEstadoLibroBadge(d, i);
  if (est) tdArch.appendChild(est);

  const dte = d.codigoGen || d.numDTE || '';
  const tdRec = _nodo('td', { style: 'background:#eaf3fd' }, [d.receptor ? corto(d.receptor, 18) : '—']);
  tdRec.title = String(d.receptor || '');
  let tdCorreo;
  if (d.emailMsgId) {
    tdCorreo = _nodo('td', { style: 'background:#eaf8ee' }, [_icono('mail'), ' ' + corto(d.emailAsunto, 15)]);
    tdCorreo.title = String(d.emailAsunto || '');
  } else {
    tdCorreo = _nodo('td', { style: 'color:#999;text-align:center' }, ['—']);
  }
  const acc = _nodo('td', { style: 'white-space:nowrap' });
  if (d.tienePDF) acc.appendChild(_boton('eye', 'Ver PDF', 'btn-primary', _accion('verPDF', i)));
  if (d.tieneJSON) acc.appendChild(_boton('code', 'JSON', 'btn-primary', _accion('dlJSON', i)));
  if (d.tienePDF) acc.appendChild(_boton('download', 'PDF', 'btn-primary', _accion('dlPDF', i)));
  acc.appendChild(_boton('shield-check', 'Validar MH', 'btn-success', _accion('validarMH', i)));
  acc.appendChild(_boton('trash', 'Eliminar', 'btn-danger', () => { delDoc(i); }));

  const tdDte = _nodo('td', { style: 'font-family:monospace' }, [String(dte)]);
  tdDte.title = String(dte);
  return _nodo('tr', null, [
    _nodo('td', null, [String(n)]),
    _nodo('td', null, [d.fecha ? String(d.fecha) : '—']),
    _nodo('td', null, [_badge(mapT(d.tipoDte), 'azul')]),
    tdDte,
    _nodo('td', null, [d.nitProv ? String(d.nitProv) : '—']),
    _nodo('td', null, [d.nrcProv ? String(d.nrcProv) : '—']),
    _nodo('td', null, [corto(d.proveedor, 20)]),
    tdRec,
    _nodo('td', null, ['$' + fmt(_gravT(d))]),
    _nodo('td', null, ['$' + fmt(d.comprasIntExentas)]),
    _nodo('td', null, ['$' + fmt(d.creditoFiscal)]),
    _nodo('td', { style: 'font-weight:bold' }, ['$' + fmt(d.totalCompras)]),
    tdArch,
    tdCorreo,
    acc,
  ]);
}

export function renderDocs() {
  setTimeout(() => { _redibujarAreas('bandeja-dibujada'); }, 50);
  const cuenta = _porId('docCount');
  if (cuenta) cuenta.textContent = bandejaCorreo.length + ' en bandeja';
  const tb = _porId('tbDocs');
  if (!tb) return;
  tb.textContent = '';
  if (!bandejaCorreo.length) {
    tb.appendChild(_filaUnica('inbox', 'Bandeja vacía — descargue del correo primero'));
    return;
  }
  const f = _valoresFiltros();
  const hayFiltro = _FILTROS_BANDEJA.some((k) => String(f[k] || '').trim() !== '');
  let pos;
  if (hayFiltro) {
    // A filter that cannot be applied shows every record rather than hide one.
    try { pos = _filtrarBandeja(bandejaCorreo, f); } catch (e) { pos = bandejaCorreo.map((_, i) => i); }
  } else {
    pos = bandejaCorreo.map((_, i) => i);
  }
  if (!pos.length) {
    tb.appendChild(_filaUnica('filter', 'Ningún documento coincide con el filtro'));
    return;
  }
  const frag = document.createDocumentFragment();
  pos.forEach((i, n) => { frag.appendChild(_filaBandeja(bandejaCorreo[i], i, n + 1)); });
  tb.appendChild(frag);
}

export function buscarDocs() { renderDocs(); }

export function limpiarFiltrosDocs() {
  _FILTROS_BANDEJA.forEach((id) => { const e = _porId(id); if (e) e.value = ''; });
  renderDocs();
}

export function _abrirVal() {
  const m = _porId('valModal');
  if (!m) return;
  m.style.display = 'flex';
  m.classList.add('open');
}

function _cerrarValModal() {
  cerrarVal();
}

export function verMotivoNoPasa(i) {
  const d = bandejaCorreo[i];
  const caja = _porId('valContent');
  if (!d || !caja) return;
  const m = _motivoNoPasa(d);
  caja.textContent = '';
  caja.appendChild(_nodo('h3', null, [_icono('alert-triangle'), ' Este documento no pasa al Libro de Compras']));
  const doc = _nodo('div', { className: 'alert', style: 'background:#f5f7fa;padding:8px;margin:8px 0' });
  doc.appendChild(_nodo('div', null, [_nodo('b', null, ['Documento: ']), String(d.emailAsunto || d.proveedor || '(sin nombre)').slice(0, 70)]));
  if (d.jsonFile) doc.appendChild(_nodo('div', null, [_nodo('b', null, ['Archivo: ']), String(d.jsonFile)]));
  if (d.pdfFile) doc.appendChild(_nodo('div', null, [_nodo('b', null, ['PDF: ']), String(d.pdfFile)]));
  caja.appendChild(doc);
  caja.appendChild(_nodo('div', { className: 'st' }, ['QUÉ PASÓ']));
  caja.appendChild(_nodo('p', null, [m.paso]));
  caja.appendChild(_nodo('div', { className: 'st' }, ['POR QUÉ']));
  caja.appendChild(_nodo('p', null, [m.porque]));
  caja.appendChild(_nodo('div', { className: 'alert', style: 'background:#dcf5e3;padding:8px' },
    [_nodo('div', { className: 'st' }, ['QUÉ HACER']), _nodo('p', null, [m.hacer])]));
  const ok = _nodo('button', { type: 'button', className: 'btn btn-primary' }, ['Entendido']);
  ok.addEventListener('click', _cerrarValModal);
  caja.appendChild(ok);
  _abrirVal();
}

export function delDoc(i) {
  if (!bandejaCorreo[i]) return;
  if (!confirm('¿Eliminar de la bandeja?')) return;
  quitarDeBandeja(i);
  renderDocs();
  actualizarMetricasLocal();
}

// Engine positions belong to one engine list: once that list is gone they name other documents.
export function _olvidarPosiciones() {
  [docs, bandejaCorreo].forEach((l) => {
    if (l) l.forEach((d) => { if (d) delete d._idxServidor; });
  });
}

// The engine empties its own list too; when it does not, that list comes back with the next
// start or change of taxpayer, and the user is told so.
function _vaciarEnMotor() {
  _postJson('/api/limpiar').then((r) => { if (!r.ok) throw new Error('estado ' + r.status); }).catch(() => {
    velarixNotify('La bandeja se vació en esta página, pero el programa no vació la suya: los documentos volverán a ' +
      'aparecer al abrir la página de nuevo o al cambiar de contribuyente.', 'err');
  });
}

export function limpiarDocs() {
  if (!bandejaCorreo.length) { alert('La bandeja ya está vacía.'); return; }
  if (!confirm('¿Vaciar Bandeja de Entrada (' + _contar(bandejaCorreo.length, 'doc', 'docs') + ')?\nLas Compras importadas NO se eliminan.')) return;
  _olvidarPosiciones();
  vaciarBandeja();
  ponerServerDocsIndex({});
  _vaciarEnMotor();
  renderDocs();
  actualizarMetricasLocal();
}

export function actualizarMetricas(total, conJson, conPdf, conRet) {
  const v = [total, conJson, conPdf, conRet];
  ['mTotal', 'mJson', 'mPdf', 'mRet'].forEach((id, k) => {
    const e = _porId(id);
    if (e) e.textContent = String(v[k] || 0);
  });
}

export function actualizarMetricasLocal() {
  const l = docs || [];
  actualizarMetricas(l.length,
    l.filter((d) => d.tieneJSON).length,
    l.filter((d) => d.tienePDF).length,
    l.filter((d) => Number(d.retencion) > 0).length);
}

const _CLAVES_SERVIDOR = ['codigoGen', 'numDTE', 'numControl', 'pdfFile', 'jsonFile'];
// Position in the engine's list by each of those keys, as last loaded; a property of window,
// reset by a change of taxpayer and set by the tests.
_alCambiarContribuyente(() => { ponerServerDocsIndex({}); });
// The mailbox is the office's, not the taxpayer's: after a switch the inbox shows again what the
// engine holds, as when the page opens.
_alCambiarContribuyente(() => {
  _cargarBandejaServidor().catch((e) => {
    console.error(e);
    velarixNotify('No se pudo leer la bandeja del programa tras el cambio de contribuyente: queda vacía hasta la próxima ' +
      'descarga o hasta abrir la página de nuevo.', 'err');
  });
});
_alRedibujar(['registros'], () => { actualizarMetricasLocal(); });
_alRedibujar(['registros'], () => { renderDocs(); });

// The engine's list as it is now: replaces the inbox, with each record's position.
export async function _cargarBandejaServidor() {
  const r = await fetch('/api/docs');
  const j = await r.json();
  if (!j || typeof j !== 'object' || !Array.isArray(j.docs)) {
    // The inbox keeps what it had; the caller tells the user, with the engine's reason.
    const e = new Error('La lista de documentos del motor no se pudo leer.');
    e.respuesta = j;
    throw e;
  }
  const lista = j.docs;
  _olvidarPosiciones();
  const mapa = {};
  lista.forEach((d, i) => {
    d._idxServidor = i;
    // A later record with the same key takes it; each record keeps its own position.
    _CLAVES_SERVIDOR.forEach((k) => { if (d[k]) mapa[d[k]] = i; });
  });
  llenarBandeja(lista);
  ponerServerDocsIndex(mapa);
  actualizarMetricas(j.total, j.json_count, j.pdf_count, j.ret_count);
  _redibujarAreas('invalidados-correo', j.invalidados);
  renderDocs();
  try { _autoSetPeriodo(); } catch (e) { console.error(e); /* the period selectors may not exist */ }
  return bandejaCorreo.length;
}

export function _serverIdx(d) {
  if (!d) return -1;
  if (typeof d._idxServidor === 'number') return d._idxServidor;
  if (!_serverDocsIndex) return -1;
  for (let k = 0; k < _CLAVES_SERVIDOR.length; k++) {
    const v = d[_CLAVES_SERVIDOR[k]];
    if (v && Object.prototype.hasOwnProperty.call(_serverDocsIndex, v)) return _serverDocsIndex[v];
  }
  return -1;
}

function _mayus(v) { return v === undefined || v === null ? '' : String(v).trim().toUpperCase(); }

// Whether the engine's record `m` is the page's record `d`. A record the engine holds without a
// generation code (a PDF that came alone) may have got its real code in the page since, from
// the tax authority: that one is known by its PDF's bytes, or by its name within the same mail
// (generic names such as "factura.pdf" repeat from one mail to the next).
function _mismoDocumento(d, m) {
  if (!d || !m) return false;
  const gd = _mayus(d.codigoGen), gm = _mayus(m.codigoGen);
  if (gm) return gd === gm;
  const hash = _mayus(m._pdfHash);
  if (hash && _mayus(d._pdfHash) === hash) return true;
  if (_mayus(d.emailMsgId) !== _mayus(m.emailMsgId)) return false;
  if (!gd && _mayus(m.numDTE) && _mayus(d.numDTE) === _mayus(m.numDTE)) return true;
  return !!_mayus(m.pdfFile) && _mayus(d.pdfFile) === _mayus(m.pdfFile);
}

// The engine's document list now, or null when the engine does not answer.
export async function _listaServidor() {
  try {
    const r = await fetch('/api/docs', { cache: 'no-store' });
    if (r.status !== 200) return null;
    const j = await r.json();
    return Array.isArray(j.docs) ? j.docs : null;
  } catch (e) {
    return null;
  }
}

// The record's engine position only when the engine's record there is still this document.
export function _idxVigenteEn(d, lista) {
  const p = _serverIdx(d);
  if (p < 0 || !lista || p >= lista.length) return -1;
  return _mismoDocumento(d, lista[p]) ? p : -1;
}

export async function _posicionVigente(d) {
  if (_serverIdx(d) < 0) return -1;
  return _idxVigenteEn(d, await _listaServidor());
}
