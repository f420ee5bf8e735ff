// Manual purchase entry and the editable list of every record of `docs`, with the edit
// dialog shared with the purchases register.

import { _fusionarDoc, _gravT, fmt, mapT } from '../shell/helpers.js';
import { _dinIva, _dinSuma, _dinTexto, _montoDe } from '../shell/dinero.js';
import { _insignia, _nodo, _porId, _vaciar } from '../shell/nodos.js';
import { agregarCompra, bandejaCorreo, quitarCompra, quitarCompras } from '../shell/estado.js';
import { _alCambiarContribuyente, _alRedibujar, _docsCompras } from '../shell/servicios.js';
import { _alCargar } from '../shell/inicio.js';
import { actualizarMetricasLocal, renderDocs } from '../documents/bandeja.js';
import { _valorDe } from './periodo.js';
import { _botonIcono, _dibujarPorPartes, _registrarEditorCompras, renderCompras } from './compras_registro.js';
import { _actualizarBotonVentas, marcarVentasPropias } from '../authority/apartados_compras.js';

// The records ticked in the editable list. It holds the records themselves, so a deletion
// anywhere in `docs` never moves a tick onto another document.
export const editSeleccionados = new Set();
_alCambiarContribuyente(() => { editSeleccionados.clear(); });
_alRedibujar(['contribuyente'], () => { renderEdit(); });
// A download that starts clean empties the purchases, and one that ends brings the inbox: the
// editable list follows both.
_alRedibujar(['compras-vaciadas', 'bandeja-cargada'], () => { renderEdit(); });
_alCargar(() => { renderEdit(); });
_registrarEditorCompras({ editar: editarDoc, redibujar: renderEdit });

const _M_MONTOS = ['m_exentas', 'm_gravadas', 'm_intExentas', 'm_intGravadas', 'm_impExentas', 'm_impGravadas',
  'm_impServ', 'm_iva', 'm_total', 'm_retencion', 'm_percepcion'];

function _numCampo(id) {
  const v = parseFloat(_valorDe(id));
  return isFinite(v) ? v : 0;
}

export function abrirAgregarManual() {
  document.querySelectorAll('.panel').forEach((p) => { p.classList.remove('active'); });
  const panel = _porId('panel-editar');
  if (panel) panel.classList.add('active');
  const seccion = panel ? panel.querySelector('details') : null;
  if (seccion) seccion.open = true;
  // The list shows the loaded documents from the start, not after the first filter.
  renderEdit();
  // The panel opens at its top: the form's first fields just under the header and the bar.
  setTimeout(() => {
    try {
      const barra = document.querySelector('.nav');
      const tapa = barra ? barra.getBoundingClientRect().bottom : 0;
      const arriba = panel ? panel.getBoundingClientRect().top + window.scrollY - tapa : 0;
      window.scrollTo({ top: Math.max(0, arriba), behavior: 'smooth' });
    } catch (e) { console.error(e); /* no scrolling */ }
  }, 100);
  // The way back lives inside the panel, so it shows only while the panel does.
  if (panel && !_porId('btnVolverCompras')) {
    const volver = _nodo('button', {
      id: 'btnVolverCompras', className: 'btn btn-primary', style: 'position:fixed;bottom:18px;right:18px;z-index:900',
      onclick: () => {
        document.querySelectorAll('.panel').forEach((p) => { p.classList.remove('active'); });
        const pc = _porId('panel-compras');
        if (pc) pc.classList.add('active');
        renderCompras();
        actualizarMetricasLocal();
      },
    }, [_nodo('i', { className: 'ti ti-arrow-left' }), ' Volver a Compras']);
    panel.appendChild(volver);
  }
}

export function calcTotalesManual(respetarIVA) {
  const gravado = _dinSuma(_numCampo('m_gravadas'), _numCampo('m_intGravadas'), _numCampo('m_impGravadas'), _numCampo('m_impServ'));
  const exento = _dinSuma(_numCampo('m_exentas'), _numCampo('m_intExentas'), _numCampo('m_impExentas'));
  const iva = respetarIVA ? _numCampo('m_iva') : _dinIva(gravado);
  const total = _dinSuma(gravado, exento, iva);
  const campoIva = _porId('m_iva'), campoTotal = _porId('m_total');
  if (!respetarIVA && campoIva) campoIva.value = _dinTexto(iva);
  if (campoTotal) campoTotal.value = _dinTexto(total);
  return { iva: iva, total: total };
}

export function showMsgM(msg, cls) {
  const el = _porId('msgManual');
  if (!el) return;
  _vaciar(el).appendChild(_nodo('div', { className: 'alert ' + (cls || ''), text: msg }));
  el.style.display = '';
  clearTimeout(el._temporizador);
  el._temporizador = setTimeout(() => { el.style.display = 'none'; }, 3000);
}

function _registroManual() {
  function t(id) { return _valorDe(id).trim(); }
  const codigo = t('m_codigoGen');
  return {
    numDTE: codigo, codigoGen: codigo, numControl: t('m_numControl'), selloRecep: t('m_sello'),
    tipoDte: _valorDe('m_tipo'), claseDoc: _valorDe('m_clase'), fecha: _valorDe('m_fecha'), proveedor: t('m_nombre'),
    nitProv: t('m_nit').replace(/-/g, ''), nrcProv: t('m_nrc').replace(/-/g, ''), duiProv: t('m_dui').replace(/-/g, ''),
    comprasIntExentas: _numCampo('m_exentas'), comprasIntGravadas: _numCampo('m_gravadas'),
    internacionesExentas: _numCampo('m_intExentas'), internacionesGravadas: _numCampo('m_intGravadas'),
    importacionesExentas: _numCampo('m_impExentas'), importacionesGravadas: _numCampo('m_impGravadas'),
    importacionesServicios: _numCampo('m_impServ'), creditoFiscal: _numCampo('m_iva'), totalCompras: _numCampo('m_total'),
    retencion: _numCampo('m_retencion'), percepcion: _numCampo('m_percepcion'),
    tipoOp: _valorDe('m_tipoOp'), clasif: _valorDe('m_clasif'), sector: _valorDe('m_sector'), tipoCG: _valorDe('m_tipoCG'),
    tieneJSON: false, tienePDF: false, jsonData: null, jsonFile: null, pdfData: null, pdfFile: null,
    esSujetoExcluido: false, esManual: true, estadoMH: '',
  };
}

export function agregarManual() {
  if (!_valorDe('m_fecha')) { showMsgM('Ingrese la fecha.', 'ae'); return; }
  if (!_valorDe('m_nombre').trim()) { showMsgM('Ingrese el proveedor.', 'ae'); return; }
  if (!_valorDe('m_codigoGen').trim()) { showMsgM('Ingrese el código de generación.', 'ae'); return; }
  const doc = _registroManual();
  const lista = _docsCompras();
  const ex = lista.filter((d) => String(d.numDTE || '') === doc.numDTE)[0];
  if (ex) {
    if (!confirm('Ya existe. ¿Sobreescribir?')) return;
    _fusionarDoc(ex, doc);
  } else {
    agregarCompra(doc);
  }
  // A document the taxpayer issued is a possible own sale, as at every other intake.
  if (marcarVentasPropias([ex || doc])) _actualizarBotonVentas();
  actualizarMetricasLocal();
  renderEdit();
  renderDocs(bandejaCorreo);
  renderCompras();
  showMsgM('Documento agregado.', 'as');
  limpiarFormManual();
}

export function limpiarFormManual() {
  ['m_fecha', 'm_codigoGen', 'm_numControl', 'm_sello', 'm_nit', 'm_nrc', 'm_dui', 'm_nombre'].forEach((id) => {
    const el = _porId(id); if (el) el.value = '';
  });
  _M_MONTOS.forEach((id) => { const el = _porId(id); if (el) el.value = '0.00'; });
}

function _filtrosEdit() {
  return {
    prov: _valorDe('eFProv').toLowerCase(), nit: _valorDe('eFNIT'), desde: _valorDe('eFDesde'), hasta: _valorDe('eFHasta'),
    tipo: _valorDe('eFTipo'), min: parseFloat(_valorDe('eFMin')), max: parseFloat(_valorDe('eFMax')), origen: _valorDe('eFOrigen'),
  };
}

function _pasaFiltrosEdit(d, f) {
  if (f.prov && String(d.proveedor || '').toLowerCase().indexOf(f.prov) < 0) return false;
  if (f.nit && (String(d.nitProv || '') + String(d.nrcProv || '')).indexOf(f.nit) < 0) return false;
  const fecha = String(d.fecha || '');
  if (f.desde && fecha < f.desde) return false;
  if (f.hasta && fecha > f.hasta) return false;
  const total = _montoDe(d.totalCompras);
  if (f.min > 0 && total < f.min) return false;
  if (isFinite(f.max) && total > f.max) return false;
  if (f.tipo && String(d.tipoDte || '') !== f.tipo) return false;
  if (f.origen === 'json' && !d.tieneJSON) return false;
  if (f.origen === 'pdf' && !d.tienePDF) return false;
  if (f.origen === 'manual' && !d.esManual) return false;
  return true;
}

// The records the editable list shows under its filters, in `docs` order.
function _visiblesEdit() {
  const f = _filtrosEdit();
  return _docsCompras().filter((d) => _pasaFiltrosEdit(d, f));
}

function _corto(v, n) {
  return String(v || '').substring(0, n);
}

export function renderEdit() {
  const lista = _docsCompras();
  const visibles = _visiblesEdit();
  const cuenta = _porId('editCount');
  if (cuenta) cuenta.textContent = visibles.length + '/' + lista.length + ' docs';
  const cuerpo = _porId('tbEdit');
  if (!cuerpo) return;
  _vaciar(cuerpo);
  if (!visibles.length) {
    cuerpo._turnoDibujo = (cuerpo._turnoDibujo || 0) + 1;
    cuerpo.appendChild(_nodo('tr', null, [_nodo('td', { colSpan: 16, style: 'text-align:center' }, [_nodo('i', { className: 'ti ti-inbox' }), ' Sin documentos'])]));
  }
  _dibujarPorPartes(cuerpo, visibles, (d) => {
    function idx() { return _docsCompras().indexOf(d); }
    const sel = editSeleccionados.has(d);
    const codigo = String(d.codigoGen || d.numDTE || '');
    const receptor = String(d.receptor || d.nombreRec || '');
    const chk = _nodo('input', { type: 'checkbox', className: 'editSel', checked: sel, onchange: () => { toggleSelEdit(idx(), chk.checked); } });
    return _nodo('tr', { style: sel ? 'background:#fffbe6' : null }, [
      _nodo('td', null, [chk]),
      _nodo('td', { text: d.fecha || '—' }),
      _nodo('td', null, [_insignia(mapT(d.tipoDte), 'b-info')]),
      _nodo('td', { title: codigo, style: 'font-family:monospace;font-size:11px', text: _corto(codigo, 18) }),
      _nodo('td', { text: _corto(d.numControl, 18) }),
      _nodo('td', { text: _corto(d.selloRecep || d.selloRecibido, 16) }),
      _nodo('td', { text: d.nitProv || '—' }),
      _nodo('td', { title: String(d.proveedor || ''), text: _corto(d.proveedor, 20) }),
      _nodo('td', { title: receptor, text: receptor ? _corto(receptor, 18) : '—' }),
      _nodo('td', { className: 'num', text: '$' + fmt(_gravT(d)) }),
      _nodo('td', { className: 'num', text: '$' + fmt(d.comprasIntExentas) }),
      _nodo('td', { className: 'num', text: '$' + fmt(d.creditoFiscal) }),
      _nodo('td', { className: 'num', style: 'font-weight:bold', text: '$' + fmt(d.totalCompras) }),
      _nodo('td', { className: 'num', text: _montoDe(d.percepcion) > 0 ? '$' + fmt(d.percepcion) : '—' }),
      _nodo('td', null, [_insignia(d.esManual ? 'Manual' : d.tieneJSON ? 'JSON' : 'PDF', 'b-info')]),
      _nodo('td', { style: 'white-space:nowrap' }, [
        _botonIcono('ti-edit', 'Editar', () => { editarDoc(idx()); }),
        _botonIcono('ti-trash', 'Eliminar', () => { eliminarUno(idx()); }, 'btn-danger'),
      ]),
    ]);
  });
  const todos = _porId('chkTodos');
  if (todos) todos.checked = visibles.length > 0 && visibles.every((d) => editSeleccionados.has(d));
}

export function limpiarFiltrosEdit() {
  ['eFProv', 'eFNIT', 'eFDesde', 'eFHasta', 'eFTipo', 'eFMin', 'eFMax', 'eFOrigen'].forEach((id) => {
    const el = _porId(id); if (el) el.value = '';
  });
  renderEdit();
}

export function toggleSelEdit(idx, checked) {
  const d = _docsCompras()[idx];
  if (!d) return;
  if (checked) editSeleccionados.add(d); else editSeleccionados.delete(d);
  renderEdit();
}

// "Todos" ticks the rows the user sees; records hidden by the filters stay unticked.
export function seleccionarTodosEdit() {
  _visiblesEdit().forEach((d) => { editSeleccionados.add(d); });
  renderEdit();
}

export function deseleccionarTodosEdit() {
  editSeleccionados.clear();
  renderEdit();
}

export function toggleTodosEdit(checked) {
  if (checked) seleccionarTodosEdit(); else deseleccionarTodosEdit();
}

function _refrescarTrasEdicion() {
  renderEdit();
  renderCompras();
  renderDocs(bandejaCorreo);
  actualizarMetricasLocal();
}

export function eliminarUno(idx) {
  const lista = _docsCompras();
  const d = lista[idx];
  if (!d || !confirm('¿Eliminar?')) return;
  quitarCompra(idx);
  editSeleccionados.delete(d);
  _refrescarTrasEdicion();
}

// Removes exactly the rows shown ticked: ticked records now hidden by the filters stay.
export function eliminarSeleccionados() {
  const borrar = _visiblesEdit().filter((d) => editSeleccionados.has(d));
  if (!borrar.length) { alert('Seleccione al menos uno.'); return; }
  if (!confirm('¿Eliminar ' + borrar.length + ' documento(s)?')) return;
  const fuera = new Set(borrar);
  quitarCompras((d) => fuera.has(d));
  editSeleccionados.clear();
  _refrescarTrasEdicion();
}

const _EM_SELECTS = {
  em_tipo: [['03', '03 — Comprobante de Crédito Fiscal'], ['05', '05 — Nota de Crédito'], ['06', '06 — Nota de Débito'],
    ['11', '11 — Factura de Exportación'], ['12', '12 — Declaración de Mercancías'], ['13', '13 — Mandamiento de Ingreso'],
    ['07', '07 — Comp. Retención'], ['14', '14 — Sujeto Excluido']],
  em_clase: [['4', '4 — DTE'], ['1', '1 — Impreso'], ['2', '2 — Formulario'], ['3', '3 — Otros']],
  em_tipoOp: [['', 'Config global'], ['1', '1 — Gravada'], ['2', '2 — No gravada'], ['3', '3 — Excluido'], ['4', '4 — Mixta']],
  em_clasif: [['', 'Config global'], ['1', '1 — Costo'], ['2', '2 — Gasto']],
  em_sector: [['', 'Config global'], ['1', '1 — Industria'], ['2', '2 — Comercio'], ['3', '3 — Agropecuaria'], ['4', '4 — Servicios']],
  em_tipoCG: [['', 'Config global'], ['1', '1 — Gto.Venta'], ['2', '2 — Gto.Admin'], ['3', '3 — Gto.Financiero'], ['4', '4 — Costo Imp.'],
    ['5', '5 — Costo Int.'], ['6', '6 — Costo Indir.'], ['7', '7 — Mano obra']],
};

const _EM_MONTOS = [['em_gravadas', 'Gravadas', 'comprasIntGravadas'], ['em_exentas', 'Exentas', 'comprasIntExentas'],
  ['em_noSuj', 'No Sujetas', 'comprasIntNoSuj'], ['em_iva', 'IVA CF', 'creditoFiscal'], ['em_total', 'Total', 'totalCompras'],
  ['em_retencion', 'Retención', 'retencion'], ['em_percepcion', 'Percepción 1%', 'percepcion']];

// A select opened on the record's value. A value the list lacks (a type 08, a code 8 chosen in
// the register...) is added as an extra selected option, so saving keeps it unless changed.
function _selectEdicion(id, valor) {
  const actual = valor === undefined || valor === null ? '' : String(valor);
  const sel = _nodo('select', { id: id, className: 'form-control' });
  let esta = false;
  _EM_SELECTS[id].forEach((op) => {
    const o = _nodo('option', { value: op[0], text: op[1] });
    if (op[0] === actual) { o.selected = true; esta = true; }
    sel.appendChild(o);
  });
  if (!esta) {
    const extra = _nodo('option', { value: actual, text: actual === '' ? '(sin valor)' : actual + ' (valor actual)' });
    sel.insertBefore(extra, sel.firstChild);
  }
  sel.value = actual;
  return sel;
}

function _campoEdicion(etiqueta, control) {
  return _nodo('label', { style: 'display:block;margin:4px 0' }, [_nodo('span', { style: 'display:block;font-size:12px;color:#555', text: etiqueta }), control]);
}

function _textoEdicion(id, valor, estilo) {
  return _nodo('input', { id: id, type: 'text', className: 'form-control', value: valor === undefined || valor === null ? '' : String(valor), style: estilo || null });
}

function _modalEdicion() {
  let m = _porId('editModal');
  if (m) return m;
  m = _nodo('div', { id: 'editModal', 'data-dialogo': '', style: 'position:fixed;inset:0;background:rgba(10,20,40,.55);display:none;align-items:center;justify-content:center;z-index:1000;overflow:auto' }, [
    _nodo('div', { id: 'editModalCaja', style: 'background:#fff;border-radius:10px;padding:16px;max-width:720px;width:94%;max-height:92vh;overflow:auto' }),
  ]);
  document.body.appendChild(m);
  return m;
}

function _cerrarEdicion() {
  const m = _porId('editModal');
  if (m) m.style.display = 'none';
}

export function editarDoc(idx) {
  const d = _docsCompras()[idx];
  if (!d) return;
  const m = _modalEdicion();
  const caja = _vaciar(_porId('editModalCaja'));
  caja.appendChild(_nodo('div', { style: 'display:flex;justify-content:space-between;align-items:center' }, [
    _nodo('h3', { style: 'margin:0', text: 'Editar documento #' + (idx + 1) }),
    _nodo('button', { className: 'btn btn-sm', text: '×', 'data-cerrar': '', onclick: _cerrarEdicion }),
  ]));
  const fecha = _nodo('input', { id: 'em_fecha', type: 'date', className: 'form-control', value: String(d.fecha || '') });
  const montos = _nodo('fieldset', { style: 'margin:8px 0' }, [_nodo('legend', { text: 'Montos' })]);
  _EM_MONTOS.forEach((a) => {
    const valor = _dinTexto(d[a[2]]);
    const inp = _nodo('input', {
      id: a[0], type: 'number', step: '0.01', className: 'form-control', value: valor, 'data-original': valor,
      style: a[0] === 'em_iva' || a[0] === 'em_total' ? 'background:#fff7d6;font-weight:bold' : null,
    });
    montos.appendChild(_campoEdicion(a[1], inp));
  });
  const codigos = _nodo('fieldset', { style: 'margin:8px 0' }, [_nodo('legend', { text: 'Columnas Q,R,S,T — Clasificación Renta (Anexo)' }),
    _campoEdicion('Q — Tipo Op.', _selectEdicion('em_tipoOp', d.tipoOp)),
    _campoEdicion('R — Clasificación', _selectEdicion('em_clasif', d.clasif)),
    _campoEdicion('S — Sector', _selectEdicion('em_sector', d.sector)),
    _campoEdicion('T — Tipo CG', _selectEdicion('em_tipoCG', d.tipoCG)),
  ]);
  [
    _campoEdicion('Fecha emisión', fecha),
    _campoEdicion('Tipo de documento', _selectEdicion('em_tipo', d.tipoDte)),
    _campoEdicion('Clase doc', _selectEdicion('em_clase', d.claseDoc)),
    _campoEdicion('Código generación', _textoEdicion('em_codigoGen', d.codigoGen || d.numDTE, 'font-family:monospace')),
    _campoEdicion('N° Control', _textoEdicion('em_numControl', d.numControl)),
    _campoEdicion('NIT proveedor', _textoEdicion('em_nit', d.nitProv)),
    _campoEdicion('NRC proveedor', _textoEdicion('em_nrc', d.nrcProv)),
    _campoEdicion('DUI proveedor', _textoEdicion('em_dui', d.duiProv)),
    _campoEdicion('Nombre / Razón social', _textoEdicion('em_nombre', d.proveedor)),
    montos, codigos,
    _nodo('div', { style: 'text-align:right;margin-top:10px' }, [
      _nodo('button', { className: 'btn', text: 'Cancelar', onclick: _cerrarEdicion }), ' ',
      _nodo('button', { className: 'btn btn-primary', id: 'em_guardar', text: 'Guardar cambios', onclick: () => { guardarEdicionDoc(_docsCompras().indexOf(d)); } }),
    ]),
  ].forEach((n) => { caja.appendChild(n); });
  m.style.display = 'flex';
}

export function guardarEdicionDoc(idx) {
  const d = _docsCompras()[idx];
  if (!d) { _cerrarEdicion(); return; }
  const nuevo = {
    fecha: _valorDe('em_fecha'), tipoDte: _valorDe('em_tipo'), claseDoc: _valorDe('em_clase'), codigoGen: _valorDe('em_codigoGen'),
    numControl: _valorDe('em_numControl'), nitProv: _valorDe('em_nit'), nrcProv: _valorDe('em_nrc'), duiProv: _valorDe('em_dui'),
    proveedor: _valorDe('em_nombre'),
    tipoOp: _valorDe('em_tipoOp'), clasif: _valorDe('em_clasif'), sector: _valorDe('em_sector'), tipoCG: _valorDe('em_tipoCG'),
  };
  // An amount the user left as shown keeps its stored value (the field shows two decimals).
  _EM_MONTOS.forEach((a) => {
    const el = _porId(a[0]);
    if (el && el.value === el.getAttribute('data-original') && typeof d[a[2]] === 'number') { nuevo[a[2]] = d[a[2]]; return; }
    const v = parseFloat(el ? el.value : '');
    nuevo[a[2]] = isFinite(v) ? v : 0;
  });
  nuevo.numDTE = nuevo.codigoGen || nuevo.numControl || d.numDTE;
  _fusionarDoc(d, nuevo);
  _cerrarEdicion();
  actualizarMetricasLocal();
  renderEdit();
  renderDocs(bandejaCorreo);
  renderCompras();
}
