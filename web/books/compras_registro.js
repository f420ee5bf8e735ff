// The Compras panel: the month's regular purchases of `docs` with column filters, inline
// income-tax codes, file actions, deletion and clearing.

import { _gravT, estaAnulado, ffecha, fmt, mapT } from '../shell/helpers.js';
import { _celda, _insignia, _nodo, _porId, _vaciar } from '../shell/nodos.js';
import { _tablaVentana } from '../shell/tabla_ventana.js';
import { _ceder } from '../shell/porciones.js';
import { quitarCompra, quitarCompras } from '../shell/estado.js';
import { _alRedibujar, _docsCompras } from '../shell/servicios.js';
import { _celdaSucursal } from '../shell/sucursales_compras.js';
import { actualizarMetricasLocal } from '../documents/bandeja.js';
import { dlJSON, verPDF } from '../documents/archivos.js';
import { _quitarGuiones } from './anexos_comun.js';
import { _cfgEfectiva, _sucursalesDelPerfil, _valorDe } from './periodo.js';
import { _libroPararGeneracion } from './generacion_libro.js';
import { _provPendientes } from '../authority/directorio.js';
import { _compraAjenaPendiente } from '../authority/titular_documento.js';
import { depurarPorReceptoresConocidos } from '../authority/reglas_receptor.js';
import { _actualizarBotonFallos, _contarProblemas } from '../authority/consulta_lote.js';

const _QRST_OPCIONES = {
  q: { campo: 'tipoOp', titulo: 'Q - Tipo de Operación', codigos: ['1', '2', '3', '4', '8', '9', '0'] },
  r: { campo: 'clasif', titulo: 'R - Clasificación', codigos: ['1', '2', '8', '9', '0'] },
  s: { campo: 'sector', titulo: 'S - Sector', codigos: ['1', '2', '3', '4', '8'] },
  t: { campo: 'tipoCG', titulo: 'T - Tipo Costo/Gasto', codigos: ['1', '2', '3', '4', '5', '6', '7', '8', '0'] },
};

const _QRST_ETIQUETAS = {
  q: { '0': 'Antes feb 2024', '1': 'Gravada', '2': 'No gravada/exenta', '3': 'Excluido', '4': 'Mixta', '8': 'Más de 1 anexo', '9': 'Excepciones' },
  r: { '0': 'Antes feb 2024', '1': 'Costo', '2': 'Gasto', '8': 'Más de 1 anexo', '9': 'Excepciones' },
  s: { '1': 'Industria', '2': 'Comercio', '3': 'Agropecuaria', '4': 'Servicios/Profesiones/Artes', '8': 'Más de 1 anexo' },
  t: { '0': 'Antes feb 2024', '1': 'Gasto de Venta', '2': 'Gasto de Administración', '3': 'Gastos Financieros', '4': 'Costo Importaciones', '5': 'Costo Interno', '6': 'Costo Indirecto', '7': 'Mano de obra', '8': 'Más de 1 anexo' },
};

// Retention receipts, advances and excluded subjects live in their own panels.
function _esRegistroCompra(d) {
  if (!d) return false;
  const t = String(d.tipoDte || '');
  return !(d.esSujetoExcluido || t === '14' || d.esAnticipo || t === '09' || t === '07');
}

export function _sellado(d) {
  return String(d.selloRecep || d.selloRecibido || '').length > 5;
}

function _filtrosCompras() {
  function v(id) { return _valorDe(id); }
  return {
    fecha: v('cFiltFecha'), tipo: v('cFiltTipo'), dte: v('cFiltDTE').toLowerCase(), nit: v('cFiltNIT').replace(/-/g, ''),
    nrc: v('cFiltNRC').replace(/-/g, ''), prov: v('cFiltProv').toLowerCase(), gr: v('cFiltGr').trim(), ex: v('cFiltEx').trim(),
    iva: v('cFiltIva').trim(), tot: v('cFiltTot').trim(), recep: v('cFiltRecep').toLowerCase(), suc: v('cFiltSuc'),
    origen: v('cFiltOrigen'),
  };
}

function _montoContiene(valor, filtro) {
  if (!filtro) return true;
  return fmt(valor).replace(/,/g, '').indexOf(filtro.replace(/,/g, '')) >= 0;
}

function _pasaFiltrosCompras(d, f) {
  if (f.prov && String(d.proveedor || '').toLowerCase().indexOf(f.prov) < 0) return false;
  if (f.suc === '__SIN__' && d.sucursal) return false;
  if (f.suc && f.suc !== '__SIN__' && d.sucursal !== f.suc) return false;
  if (f.nit && String(d.nitProv || '').replace(/-/g, '').indexOf(f.nit) < 0) return false;
  if (f.nrc && String(d.nrcProv || '').replace(/-/g, '').indexOf(f.nrc) < 0) return false;
  if (f.tipo && String(d.tipoDte || '') !== f.tipo) return false;
  if (f.fecha && String(d.fecha || '').indexOf(f.fecha) < 0) return false;
  if (f.dte) {
    const clave = [d.numControl || '', d.numDTE || '', d.codigoGen || ''].join(' ').toLowerCase();
    if (clave.indexOf(f.dte) < 0) return false;
  }
  if (f.recep && String(d.receptor || d.nombreRec || '').toLowerCase().indexOf(f.recep) < 0) return false;
  if (!_montoContiene(_gravT(d), f.gr) || !_montoContiene(d.comprasIntExentas, f.ex) ||
      !_montoContiene(d.creditoFiscal, f.iva) || !_montoContiene(d.totalCompras, f.tot)) return false;
  if (f.origen === 'correo' && !d.fromCorreo) return false;
  if (f.origen === 'local' && (d.fromCorreo || d.esManual)) return false;
  if (f.origen === 'manual' && !d.esManual) return false;
  if (f.origen === 'sinsello' && !(d.tieneJSON && !_sellado(d))) return false;
  return true;
}

export function _botonIcono(icono, titulo, accion, clase) {
  return _nodo('button', { className: 'btn btn-sm ' + (clase || ''), title: titulo, onclick: accion }, [_nodo('i', { className: 'ti ' + icono })]);
}

// A code select of a row holds only its current option until the user reaches it: thousands
// of full selects cost seconds to draw, one option each costs a fraction of that. Each (code,
// value) select is built once and cloned, which is several times faster than building it.
let _modelosQRST = null;

function _selectQRST(k, actual) {
  if (!_modelosQRST || _modelosQRST.doc !== document) _modelosQRST = { doc: document, m: new Map() };
  const clave = k + '|' + actual;
  let modelo = _modelosQRST.m.get(clave);
  if (!modelo) {
    modelo = _nodo('select', { className: 'qrst-sel' });
    modelo.style.width = '64px';
    modelo.title = _QRST_OPCIONES[k].titulo;
    modelo.setAttribute('data-campo', k);
    const o = _nodo('option');
    o.value = actual;
    o.textContent = _QRST_ETIQUETAS[k][actual] ? actual + ' — ' + _QRST_ETIQUETAS[k][actual] : actual;
    modelo.appendChild(o);
    _modelosQRST.m.set(clave, modelo);
  }
  return modelo.cloneNode(true);
}

// Fills a code select with every option of its code, keeping the current choice.
function _completarSelectQRST(sel) {
  if (!sel || sel._completo) return;
  sel._completo = true;
  const k = sel.getAttribute('data-campo');
  const actual = sel.value;
  sel.textContent = '';
  _QRST_OPCIONES[k].codigos.forEach((c) => {
    const o = _nodo('option');
    o.value = c;
    o.textContent = c + ' — ' + _QRST_ETIQUETAS[k][c];
    sel.appendChild(o);
  });
  sel.value = actual;
}

export function _selQRSTCompras(idx, d, cfg) {
  cfg = cfg || _cfgEfectiva();
  return ['q', 'r', 's', 't'].map((k) => {
    const td = _nodo('td');
    td.appendChild(_selectQRST(k, String(d[_QRST_OPCIONES[k].campo] || cfg[k] || '1')));
    return td;
  });
}

export function setQRSTCompra(idx, campo, val) {
  const d = _docsCompras()[idx];
  if (!d || !_QRST_OPCIONES[campo]) return;
  d[_QRST_OPCIONES[campo].campo] = String(val);
}

// The manual editor's edit of a row and redraw of its table, handed in by compra_manual.js at its
// load: the editor draws with this register's helpers, so this file cannot import it.
let _editorCompras = { editar: () => {}, redibujar: () => {} };

export function _registrarEditorCompras(editor) {
  _editorCompras = editor;
}

const _ACCIONES_COMPRA = {
  editar: (i) => { _editorCompras.editar(i); },
  json: (i) => { dlJSON(i); },
  pdf: (i) => { verPDF(i); },
  eliminar: (i) => { eliminarDoc(i); },
};

function _plantillaBoton(accion, icono, titulo, clase) {
  return _nodo('button', { className: 'btn btn-sm ' + (clase || ''), title: titulo, 'data-acc': accion }, [_nodo('i', { className: 'ti ' + icono })]);
}

// One handler per table: a row's controls find their record through the row, looked up in
// `docs` when used, so they reach it even after the list shifted.
function _enlazarTablaCompras(cuerpo) {
  if (cuerpo._enlazado) return;
  cuerpo._enlazado = true;
  function registro(el) {
    while (el && el !== cuerpo && !el._doc) el = el.parentNode;
    return el && el._doc ? el._doc : null;
  }
  cuerpo.addEventListener('click', (ev) => {
    const b = ev.target && ev.target.closest ? ev.target.closest('button[data-acc]') : null;
    const d = b ? registro(b) : null;
    if (d && _ACCIONES_COMPRA[b.getAttribute('data-acc')]) _ACCIONES_COMPRA[b.getAttribute('data-acc')](_docsCompras().indexOf(d));
  });
  ['pointerdown', 'mousedown', 'focusin', 'keydown'].forEach((tipo) => {
    cuerpo.addEventListener(tipo, (ev) => {
      const t = ev.target;
      if (t && t.classList && t.classList.contains('qrst-sel')) _completarSelectQRST(t);
    });
  });
  cuerpo.addEventListener('change', (ev) => {
    const sel = ev.target;
    if (!sel || !sel.classList || !sel.classList.contains('qrst-sel')) return;
    const d = registro(sel);
    if (d) setQRSTCompra(_docsCompras().indexOf(d), sel.getAttribute('data-campo'), sel.value);
  });
}

function _insigniaAnuladaCompra() {
  return _insignia('⚠ ANULADO', 'b-err', 'Documento ANULADO en el Ministerio de Hacienda: no viaja al libro ni a los anexos');
}

function _filaCompra(d, pos, idx, ctx) {
  const clave = String(d.codigoGen || d.numControl || d.numDTE || '');
  const celdaDte = _nodo('td');
  celdaDte.appendChild(_nodo('span', { style: 'font-family:monospace;font-size:11px', title: clave, text: clave }));
  if (d.provPendiente || d.provDesdePDF) {
    celdaDte.appendChild(_insignia('rev', 'b-warn', 'El nombre del proveedor no lo entrega Hacienda: revíselo. Al escribirlo una vez, se recordará para todos los documentos con el mismo NIT.'));
  }
  if (d.provEraReceptor) {
    celdaDte.appendChild(_insignia('¿venta?', 'b-err', 'El emisor de este documento es usted mismo, no un proveedor. Es decir, este documento es una VENTA suya y no debería estar en Compras.'));
  }
  if (_compraAjenaPendiente(d)) {
    celdaDte.appendChild(_insignia('¿otro contribuyente?', 'b-err', 'El NIT, DUI o NRC del receptor no es el del contribuyente activo: queda fuera del libro, de los anexos y de la liquidación hasta que usted lo deje en Compras.'));
  }
  if (estaAnulado(d)) celdaDte.appendChild(_insigniaAnuladaCompra());
  const receptor = String(d.receptor || d.nombreRec || '');
  const proveedor = String(d.proveedor || '');
  const tr = _nodo('tr');
  tr._doc = d;
  tr.appendChild(_celda(String(pos)));
  tr.appendChild(_celda(ffecha(d.fecha)));
  const tipo = _nodo('td');
  tipo.appendChild(_nodo('code', { text: mapT(d.tipoDte) }));
  tr.appendChild(tipo);
  tr.appendChild(celdaDte);
  tr.appendChild(_celda(_quitarGuiones(d.nitProv || '')));
  tr.appendChild(_celda(String(d.nrcProv || '')));
  const prov = _celda(proveedor.substring(0, 28));
  prov.title = proveedor;
  tr.appendChild(prov);
  tr.appendChild(_celda(fmt(_gravT(d)), 'num'));
  tr.appendChild(_celda(fmt(d.comprasIntExentas), 'num'));
  tr.appendChild(_celda(fmt(d.creditoFiscal), 'num'));
  const total = _celda(fmt(d.totalCompras), 'num');
  total.style.fontWeight = 'bold';
  tr.appendChild(total);
  const rec = _celda(receptor ? receptor.substring(0, 18) : '—');
  rec.title = receptor;
  tr.appendChild(rec);
  if (ctx.sucursales) {
    const suc = _celdaSucursal(d, idx);
    if (suc && suc.nodeType) tr.appendChild(suc);
  }
  _selQRSTCompras(idx, d, ctx.cfg).forEach((td) => { tr.appendChild(td); });
  const archivos = _nodo('td');
  if (d.tieneJSON) archivos.appendChild(_insignia('JSON', 'b-json'));
  if (d.tienePDF) archivos.appendChild(_insignia('PDF', 'b-pdf'));
  if (d.origenMH && !d.tieneJSON) archivos.appendChild(_insignia('✓ Validado en Hacienda', 'b-ok', 'El archivo es un PDF. Los datos se verificaron contra el Ministerio de Hacienda.'));
  if (d.tieneJSON && !_sellado(d)) archivos.appendChild(_insignia('SIN SELLO', 'b-warn', 'Importado sin sello de recepción de Hacienda. Verifique su estado real con Validar MH antes de declararlo.'));
  tr.appendChild(archivos);
  const origen = _nodo('td');
  origen.appendChild(d.fromCorreo ? _insignia('Correo', 'b-mail') : d.esManual ? _insignia('Manual', 'b-man') : _insignia('Local', 'b-loc'));
  tr.appendChild(origen);
  const acc = _nodo('td');
  acc.style.whiteSpace = 'nowrap';
  acc.appendChild(ctx.botones.editar.cloneNode(true));
  if (d.tieneJSON) acc.appendChild(ctx.botones.json.cloneNode(true));
  if (d.tienePDF) acc.appendChild(ctx.botones.pdf.cloneNode(true));
  acc.appendChild(ctx.botones.eliminar.cloneNode(true));
  tr.appendChild(acc);
  return tr;
}

// Draws the rows of a long list in parts: the first ones at once, the rest in the following
// turns of the page, so the table shows without waiting for thousands of rows. A newer drawing
// of the same table stops an older one. Returns a promise that settles when all rows are in.
const _DIBUJO_PRIMERAS = 150, _DIBUJO_PARTE = 400;

export function _dibujarPorPartes(cuerpo, lista, hacerFila) {
  const turno = (cuerpo._turnoDibujo || 0) + 1;
  cuerpo._turnoDibujo = turno;
  let i = 0;
  function parte(n) {
    const frag = document.createDocumentFragment();
    for (let fin = Math.min(lista.length, i + n); i < fin; i++) frag.appendChild(hacerFila(lista[i], i));
    cuerpo.appendChild(frag);
  }
  parte(_DIBUJO_PRIMERAS);
  cuerpo._dibujado = new Promise((listo) => {
    function seguir() {
      if (cuerpo._turnoDibujo !== turno) { listo(false); return; }
      if (i >= lista.length) { listo(true); return; }
      parte(_DIBUJO_PARTE);
      setTimeout(seguir, 0);
    }
    seguir();
  });
  return cuerpo._dibujado;
}

// The register's context of one repaint: the profile's codes, the branch column and the action
// buttons every row clones.
function _ctxFilasCompras() {
  return {
    cfg: _cfgEfectiva(), sucursales: _sucursalesDelPerfil().length > 0,
    botones: {
      editar: _plantillaBoton('editar', 'ti-edit', 'Editar'),
      json: _plantillaBoton('json', 'ti-file-download', 'Descargar JSON'),
      pdf: _plantillaBoton('pdf', 'ti-file-type-pdf', 'Ver PDF'),
      eliminar: _plantillaBoton('eliminar', 'ti-trash', 'Eliminar', 'btn-danger'),
    },
  };
}

// Whether any filter of the register holds text: without one every record of the population is
// listed, and the per-record tests are skipped.
function _hayFiltroCompras(f) {
  for (const k in f) if (f[k]) return true;
  return false;
}

// The register's population in one pass over `docs`: the counts of its cards and the records
// the filters list, each with its position in `docs` (the row's branch cell and actions use it).
function _recorrerCompras(f) {
  const lista = _docsCompras();
  const filtrar = _hayFiltroCompras(f);
  const r = { total: 0, json: 0, pdf: 0, correo: 0, visibles: [], posiciones: [] };
  for (let i = 0; i < lista.length; i++) {
    const d = lista[i];
    if (!_esRegistroCompra(d)) continue;
    r.total++;
    if (d.tieneJSON) r.json++;
    if (d.tienePDF) r.pdf++;
    if (d.fromCorreo) r.correo++;
    if (!filtrar || _pasaFiltrosCompras(d, f)) {
      r.visibles.push(d);
      r.posiciones.push(i);
    }
  }
  return r;
}

// A repaint of the register, step by step: the table with its cards, then the receiver
// check and the buttons, each of them a pass over the whole list.
const _PASOS_REPINTADO_COMPRAS = [
  () => { _pintarRegistroCompras(); },
  () => { _depurarRegistroCompras(); },
  () => { _actualizarBotonIdentProv(); },
  () => { _actualizarBotonFallos(); },
];

export function renderCompras() {
  _PASOS_REPINTADO_COMPRAS.forEach((paso) => { paso(); });
}

// The same repaint with a turn of the browser before each step, where a month of tens of
// thousands of documents would make the whole of it one long task (the end of a file load).
export async function renderComprasPorPasos() {
  for (const paso of _PASOS_REPINTADO_COMPRAS) {
    await _ceder();
    paso();
  }
}

function _pintarRegistroCompras() {
  const r = _recorrerCompras(_filtrosCompras());
  function cuenta(id, n) { const el = _porId(id); if (el) el.textContent = String(n); }
  cuenta('cResTotal', r.total);
  cuenta('cResJSON', r.json);
  cuenta('cResPDF', r.pdf);
  cuenta('cResCorreo', r.correo);
  const cuerpo = _porId('tbComprasBody');
  if (cuerpo) {
    _enlazarTablaCompras(cuerpo);
    if (!r.visibles.length) {
      _tablaVentana(cuerpo, [], null, 20);
      cuerpo.appendChild(_nodo('tr', null, [_nodo('td', { colSpan: 20, className: 'vacio', style: 'text-align:center' },
        [_nodo('i', { className: 'ti ti-inbox' }), ' Sin compras para mostrar'])]));
    } else {
      // Only the rows in view are built.
      const ctx = _ctxFilasCompras();
      _tablaVentana(cuerpo, r.visibles, (d, i) => _filaCompra(d, i + 1, r.posiciones[i], ctx), 20);
    }
  }
}

// A supplier name found to be a known receiver's is cleared, and the register drawn again.
function _depurarRegistroCompras() {
  let cambio = false;
  // The clean-up only tidies names: one that fails leaves them as read, and the register as drawn.
  try { cambio = !!depurarPorReceptoresConocidos(_docsCompras()); } catch (e) { cambio = false; }
  if (cambio) setTimeout(renderCompras, 30);
}

export function limpiarFiltrosCompras() {
  ['cFiltFecha', 'cFiltDTE', 'cFiltNIT', 'cFiltNRC', 'cFiltProv', 'cFiltGr', 'cFiltEx', 'cFiltIva', 'cFiltTot', 'cFiltRecep',
    'cFiltTipo', 'cFiltOrigen'].forEach((id) => { const el = _porId(id); if (el) el.value = ''; });
  renderCompras();
}

export function eliminarDoc(idx) {
  const lista = _docsCompras();
  if (!(idx >= 0 && idx < lista.length)) return;
  if (!confirm('¿Eliminar este documento de compras?')) return;
  quitarCompra(idx);
  renderCompras();
  actualizarMetricasLocal();
}

function _pill(el, n, color) {
  _vaciar(el);
  if (n > 0) el.appendChild(_nodo('span', { className: 'pill', style: 'background:' + color + ';color:#fff;border-radius:9px;padding:0 6px;margin-left:4px', text: String(n) }));
}

// The supplier groups of a map (or list) of pending suppliers.
function _gruposLista(mapa) {
  if (!mapa) return [];
  if (Array.isArray(mapa)) return mapa;
  if (mapa instanceof Map) return Array.from(mapa.values());
  return Object.keys(mapa).map((k) => mapa[k]);
}

// The inbox drawn: its identification button follows.
// The inbox's two buttons after it is drawn, the suppliers' first, as it always drew them.
_alRedibujar(['bandeja-dibujada'], () => { _actualizarBotonIdentProv(); _actualizarBotonFallos(); });

export function _actualizarBotonIdentProv() {
  try {
    const bB = _porId('btnIdentProvB'), nB = _porId('identProvNB');
    if (bB) {
      const gruposB = _gruposLista(_provPendientes(true));
      bB.style.display = gruposB.length ? '' : 'none';
      if (nB) _pill(nB, gruposB.length, '#8a5a00');
    }
    const pB = _porId('btnDocProblemaB'), pN = _porId('docProblemaNB');
    if (pB) {
      const np = _contarProblemas() || 0;
      pB.style.display = np > 0 ? '' : 'none';
      if (pN) _pill(pN, np, '#a02020');
    }
  } catch (e) { console.error(e); /* inbox buttons stay as they were */ }
  try {
    const b = _porId('btnIdentProv'), n = _porId('identProvN');
    if (!b) return;
    const grupos = _gruposLista(_provPendientes());
    const faltan = grupos.filter((g) => {
      const docsG = (g && g.docs) || [];
      return !(g && g.sugerido) || docsG.some((d) => !d.provConfirmado);
    }).length;
    b.style.display = grupos.length ? '' : 'none';
    if (n) _pill(n, faltan || grupos.length, faltan ? '#8a5a00' : '#7a8699');
  } catch (e) { console.error(e); /* register button stays as it was */ }
}

function _quedaAlLimpiar(d) {
  const t = String(d.tipoDte || '');
  return !!(d.esSujetoExcluido || d.esAnticipo || t === '14' || t === '09');
}

export function limpiarCompras() {
  const lista = _docsCompras();
  const quedan = lista.filter(_quedaAlLimpiar);
  const regulares = lista.length - quedan.length;
  if (!regulares) {
    alert('No hay compras regulares que limpiar.\n\n' + (quedan.length
      ? 'Se conservan ' + quedan.length + ' registro(s) de Sujetos Excluidos / Anticipo 2% (son independientes y siguen disponibles para sus reportes).'
      : 'No hay compras cargadas.'));
    return;
  }
  const msg = '¿Limpiar panel Compras? (' + regulares + ' compras regulares)\n\n' +
    (quedan.length ? 'Se CONSERVAN ' + quedan.length + ' registro(s) de Sujetos Excluidos / Anticipo 2% (son independientes).\n' : '') +
    'El Libro de Compras y los anexos generados se pondrán a cero (se regeneran al dar Generar).\n' +
    'Esto NO afecta la Bandeja de Entrada.';
  if (!confirm(msg)) return;
  quitarCompras((d) => !_quedaAlLimpiar(d));
  renderCompras();
  actualizarMetricasLocal();
  _editorCompras.redibujar();
  limpiarVistasCompras();
}

function _ocultar(id) { const el = _porId(id); if (el) el.style.display = 'none'; }
function _vaciarId(id) { _vaciar(_porId(id)); }

export function limpiarVistaLibro() {
  _libroPararGeneracion('compras');
  _ocultar('libroPreview');
  ['tbLibroBody', 'tbLibroFoot', 'libroPrintable'].forEach(_vaciarId);
  ['libroTit', 'libroSumm'].forEach((id) => { const el = _porId(id); if (el) el.textContent = ''; });
}

export function limpiarVistasCompras() {
  limpiarVistaLibro();
  ['prevA5', 'prevPercep', 'prevAnt'].forEach(_ocultar);
  ['tbA5Body', 'tbA5Foot', 'tbPercepBody', 'tbPercepFoot', 'tbAntBody', 'tbAntFoot'].forEach(_vaciarId);
}

// A new taxpayer's or register's purchases table is redrawn.
_alRedibujar(['registros', 'contribuyente', 'compras'], () => { renderCompras(); });
// So is it when the areas below change the purchases or set its filter.
_alRedibujar(['compras-cambiadas', 'compras-filtradas'], () => { renderCompras(); });
