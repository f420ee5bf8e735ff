// Manual sale dialog: creates a sale by hand or edits any sale of the register, with the output
// VAT rule of each document type and the one-line-per-day range of consumer or export invoices.

import { _vTieneTexto } from '../shell/helpers.js';
import { _dinIva, _dinPor, _dinSuma, _dinTexto, _montoDe } from '../shell/dinero.js';
import { _nodo, _porId, _vaciar } from '../shell/nodos.js';
import { agregarVenta, quitarVenta, ventasDocs } from '../shell/estado.js';
import { clasificarExport, nombreDestinoExport } from './periodo.js';
import { _vNotificar, _vTextoRico, _vTxt, _vValor } from './ventas_comun.js';
import { _registrarEditorVentas, actualizarSummVentas, renderVentas } from './ventas_registro.js';

// The VAT of a typed amount; a negative amount (a return) gives the negative of a sale's VAT.
export function _vDebitoDe(tipo, gravadas) {
  const g = _montoDe(gravadas);
  if (g === 0) return 0;
  const t = _vTxt(tipo);
  if (t === '11') return 0;
  if (t === '01') return _dinPor(g, 0.13, 1.13);
  return _dinIva(g);
}

function _vCampoNum(id) {
  const e = _porId(id);
  return e ? _montoDe(e.value) : 0;
}

function _vTipoDialogo() {
  return _vValor('ev_tipoDte', '01');
}

export function _vRecalc(respetarDebito) {
  const tipo = _vTipoDialogo();
  const G = _vCampoNum('ev_totalGravadas');
  const E = _vCampoNum('ev_totalExentas');
  const NS = _vCampoNum('ev_totalNoSuj');
  const X = _vCampoNum('ev_totalExport');
  const D = respetarDebito ? _vCampoNum('ev_debitoFiscal') : _vDebitoDe(tipo, G);
  const total = tipo === '01' || tipo === '11' ? _dinSuma(G, E, NS, X) : _dinSuma(G, E, NS, X, D);
  const deb = _porId('ev_debitoFiscal');
  if (!respetarDebito && deb) deb.value = _dinTexto(D);
  const tot = _porId('ev_totalVenta');
  if (tot) tot.value = _dinTexto(total);
  const nota = _porId('ev_notaIVA');
  if (nota) {
    _vaciar(nota);
    const partes = tipo === '01' || tipo === '11'
      ? [['b', 'Factura a consumidor final:'], ['', ' escriba las gravadas '], ['b', 'con el IVA incluido'],
        ['', ', tal como aparece en el documento. El débito fiscal se extrae del monto y el total no le suma nada.']]
      : [['b', 'Crédito fiscal:'], ['', ' escriba las gravadas '], ['b', 'sin IVA'],
        ['', '. El débito se calcula al 13% y se suma al total.']];
    _vTextoRico(nota, partes);
  }
}

export function agregarVentaManual() {
  const hoy = new Date();
  const mes = _vValor('vMes', String(hoy.getMonth() + 1).padStart(2, '0'));
  const anio = _vValor('vAnio', String(hoy.getFullYear()));
  agregarVenta({
    fecha: anio + '-' + mes + '-01', tipoDte: '01', claseDoc: '4', codigoGen: '', numControl: '', selloRecep: '',
    nitRec: '', nrcRec: '', nombreRec: '', totalGravadas: 0, totalExentas: 0, totalNoSuj: 0, totalExport: 0,
    debitoFiscal: 0, totalVenta: 0, noSujProporc: false, expDestino: '', expPais: '', expServicio: false,
    tipoOp: '', clasif: '', sector: '', tipoCG: '', origen: 'manual', esManual: true,
  });
  editarVenta(ventasDocs.length - 1, true);
}

function _vOverlayVenta() {
  let ov = _porId('editVentaModal');
  if (!ov) {
    ov = _nodo('div', {
      id: 'editVentaModal',
      'data-dialogo': '',
      style: 'position:fixed;inset:0;background:rgba(0,0,0,.55);z-index:10000;display:none;' +
        'overflow:auto;padding:24px 8px;box-sizing:border-box',
    });
    document.body.appendChild(ov);
  }
  return ov;
}

function _vCampo(etiqueta, control) {
  const w = _nodo('label', { style: 'display:flex;flex-direction:column;flex:1;min-width:140px;font-size:12px;gap:2px' });
  const l = _nodo('span', { text: etiqueta });
  w.appendChild(l);
  // A control as wide as its field: a select with a long option stays inside the dialog.
  if (control && control.style && (control.tagName === 'SELECT' ||
    (control.tagName === 'INPUT' && control.type !== 'checkbox' && control.type !== 'radio'))) {
    control.style.width = '100%';
    control.style.boxSizing = 'border-box';
    control.style.minWidth = '0';
  }
  w.appendChild(control);
  return w;
}

function _vFila() {
  return _nodo('div', { style: 'display:flex;gap:10px;flex-wrap:wrap;margin-bottom:8px' });
}

function _vInput(id, tipo, valor, estilo) {
  const i = _nodo('input', { id, type: tipo, style: 'padding:4px;' + (estilo || '') });
  if (tipo === 'number') i.step = '0.01';
  i.value = valor === undefined || valor === null ? '' : String(valor);
  return i;
}

function _vSelect(id, opciones, valor) {
  const s = _nodo('select', { id, style: 'padding:4px' });
  for (const [v, t] of opciones) s.appendChild(_nodo('option', { value: v, text: t }));
  const actual = _vTxt(valor);
  if (actual !== '' && !opciones.some(([v]) => v === actual)) {
    // A value the list does not offer (such as a two-digit code chosen in the register) stays
    // visible and selected, so saving does not change what the user did not touch.
    s.appendChild(_nodo('option', { value: actual, text: actual }));
  }
  s.value = actual;
  return s;
}

function _vMontoInicial(v) {
  return _dinTexto(v);
}

function _vGravadasAlAbrir(d) {
  const tipo = _vTxt(d.tipoDte);
  const conIva = _montoDe(d.gravadasConIVA);
  const net = _montoDe(d.totalGravadas);
  if (tipo === '01') {
    if (conIva !== 0) return conIva;
    if (net !== 0) return _dinSuma(net, d.debitoFiscal);
    return net;
  }
  if (tipo === '11') return conIva !== 0 ? conIva : net;
  return net;
}

function _vEtiquetaAutomatica(d) {
  const clase = clasificarExport(Object.assign({}, d, { expDestino: '' }));
  let t = 'Automática — detectada: ' + nombreDestinoExport(clase);
  if (_vTieneTexto(d.expPais)) t += ' (país: ' + d.expPais + ')';
  if (d.expServicio) t += ' (servicios)';
  return t;
}

function _vModoRango() {
  const tipo = _vTipoDialogo();
  return _vValor('ev_modoRango') === 'rango' && (tipo === '01' || tipo === '11');
}

function _vAplicarModo() {
  const tipo = _vTipoDialogo();
  const admite = tipo === '01' || tipo === '11';
  const modo = _porId('ev_modoRango');
  const envoltura = _porId('ev_modoRangoWrap');
  if (!admite && modo) modo.value = 'ind';
  if (envoltura) envoltura.style.display = admite ? '' : 'none';
  const rango = _vModoRango();
  const fila = _porId('ev_filaRango');
  if (fila) fila.style.display = rango ? '' : 'none';
  const nota = _porId('ev_notaRango');
  if (nota) nota.style.display = rango ? '' : 'none';
  const lc = _porId('ev_lblCodigoGen');
  if (lc) lc.textContent = rango ? 'Código generación INICIAL' : 'Código generación';
  const ln = _porId('ev_lblNumControl');
  if (ln) ln.textContent = rango ? 'N° Control INICIAL' : 'N° Control';
  const prop = _porId('ev_noSujProporcWrap');
  if (prop) prop.style.display = tipo === '01' ? '' : 'none';
  const exp = _porId('ev_expDestinoWrap');
  if (exp) exp.style.display = tipo === '11' ? '' : 'none';
}

const _V_OPC_TIPO = [['01', '01 — Factura CF'], ['03', '03 — CCF'], ['05', '05 — NC'], ['06', '06 — ND'],
  ['11', '11 — Factura Exportación'], ['14', '14 — Ret. IVA']];
const _V_OPC_Q_MANUAL = [['', 'Config global'], ['1', '1 — Gravada'], ['2', '2 — No gravada'], ['3', '3 — Excluido'], ['4', '4 — Mixta']];
const _V_OPC_R_MANUAL = [['', 'Config global'], ['1', '1 — Costo'], ['2', '2 — Gasto']];
const _V_OPC_S_MANUAL = [['', 'Config global'], ['1', '1 — Industria'], ['2', '2 — Comercio'], ['3', '3 — Agropecuaria'], ['4', '4 — Servicios']];
const _V_OPC_T_MANUAL = [['', 'Config global'], ['1', '1 — Gto.Venta'], ['2', '2 — Gto.Admin'], ['3', '3 — Gto.Financiero'],
  ['4', '4 — Costo Imp.'], ['5', '5 — Costo Int.'], ['6', '6 — Costo Indir.'], ['7', '7 — Mano obra']];

function _vCampoEtiquetado(idEtiqueta, etiqueta, control) {
  const c = _vCampo(etiqueta, control);
  c.firstChild.id = idEtiqueta;
  return c;
}

function _vConstruirDialogo(caja, d, idx, esNueva) {
  const cab = _nodo('div', { style: 'display:flex;justify-content:space-between;align-items:center;margin-bottom:10px' });
  cab.appendChild(_nodo('h3', { style: 'margin:0', text: esNueva ? 'Agregar Venta Manual' : 'Editar Venta #' + (idx + 1) }));
  cab.appendChild(_nodo('button', { className: 'btn', 'data-cerrar': '', onclick: () => _vCancelarVenta(idx, esNueva), text: '×' }));
  caja.appendChild(cab);

  let f = _vFila();
  f.appendChild(_vCampo('Fecha', _vInput('ev_fecha', 'date', d.fecha)));
  const tipo = _vSelect('ev_tipoDte', _V_OPC_TIPO, _vTieneTexto(d.tipoDte) ? d.tipoDte : '01');
  f.appendChild(_vCampo('Tipo DTE', tipo));
  const modo = _vSelect('ev_modoRango', [['ind', 'Individual (una factura)'], ['rango', 'Por rango (varias facturas del MISMO día)']],
    d.esRango ? 'rango' : 'ind');
  const wrapModo = _vCampo('Registro', modo);
  wrapModo.id = 'ev_modoRangoWrap';
  f.appendChild(wrapModo);
  caja.appendChild(f);

  f = _vFila();
  f.appendChild(_vCampoEtiquetado('ev_lblCodigoGen', 'Código generación', _vInput('ev_codigoGen', 'text', d.codigoGen, 'font-family:monospace')));
  f.appendChild(_vCampoEtiquetado('ev_lblNumControl', 'N° Control', _vInput('ev_numControl', 'text', d.numControl, 'font-family:monospace')));
  caja.appendChild(f);

  f = _vFila();
  f.id = 'ev_filaRango';
  f.appendChild(_vCampo('Código generación FINAL', _vInput('ev_codigoGenFin', 'text', d.codigoGenFin, 'font-family:monospace')));
  f.appendChild(_vCampo('N° Control FINAL', _vInput('ev_numControlFin', 'text', d.numControlFin, 'font-family:monospace')));
  caja.appendChild(f);
  const notaRango = _nodo('div', { id: 'ev_notaRango', style: 'font-size:11px;color:#555;margin-bottom:8px' });
  _vTextoRico(notaRango, [['b', 'Rango:'], ['', ' arriba va el código y N° control de la '], ['b', 'primera'],
    ['', ' factura del día; aquí los de la '], ['b', 'última'], ['', '. En los montos escriba el '], ['b', 'total del día completo'],
    ['', ' (la suma de todas). Si tiene facturas de varios días, registre una línea por día.']]);
  caja.appendChild(notaRango);

  f = _vFila();
  f.appendChild(_vCampo('NIT Receptor', _vInput('ev_nitRec', 'text', d.nitRec)));
  f.appendChild(_vCampo('NRC Receptor', _vInput('ev_nrcRec', 'text', d.nrcRec)));
  caja.appendChild(f);
  f = _vFila();
  f.appendChild(_vCampo('Nombre Cliente', _vInput('ev_nombreRec', 'text', d.nombreRec)));
  caja.appendChild(f);

  const montos = _nodo('fieldset', { style: 'border:1px solid #ccc;padding:8px;margin-bottom:8px' });
  montos.appendChild(_nodo('legend', { text: 'Montos' }));
  f = _vFila();
  const gr = _vInput('ev_totalGravadas', 'number', _vMontoInicial(_vGravadasAlAbrir(d)));
  const ex = _vInput('ev_totalExentas', 'number', _vMontoInicial(d.totalExentas));
  const ns = _vInput('ev_totalNoSuj', 'number', _vMontoInicial(d.totalNoSuj));
  const xp = _vInput('ev_totalExport', 'number', _vMontoInicial(d.totalExport));
  const db = _vInput('ev_debitoFiscal', 'number', _vMontoInicial(d.debitoFiscal), 'color:#155724;font-weight:bold');
  const tt = _vInput('ev_totalVenta', 'number', _vMontoInicial(d.totalVenta), 'font-weight:bold');
  for (const [et, c] of [['Gravadas', gr], ['Exentas', ex], ['No Sujetas', ns], ['Exportaciones', xp], ['Débito Fiscal', db], ['Total', tt]]) {
    f.appendChild(_vCampo(et, c));
  }
  montos.appendChild(f);
  for (const c of [gr, ex, ns, xp]) c.oninput = () => _vRecalc();
  db.oninput = () => _vRecalc(true);
  montos.appendChild(_nodo('div', { id: 'ev_notaIVA', style: 'font-size:11px;color:#555;margin:4px 0' }));

  const prop = _nodo('div', { id: 'ev_noSujProporcWrap', style: 'font-size:12px;margin:6px 0' });
  const chk = _nodo('input', { id: 'ev_noSujProporc', type: 'checkbox' });
  chk.checked = !!d.noSujProporc;
  const lp = _nodo('label');
  lp.appendChild(chk);
  _vTextoRico(lp, [['', ' Marcar si la parte '], ['b', 'No Sujeta'], ['', ' de esta venta es '], ['b', 'No Sujeta a Proporcionalidad'],
    ['', ' (casilla 92). Si se deja sin marcar, va a No Sujetas normal (casilla 86), que es lo habitual.']]);
  prop.appendChild(lp);
  montos.appendChild(prop);

  const expW = _nodo('div', { id: 'ev_expDestinoWrap', style: 'font-size:12px;margin:6px 0' });
  expW.appendChild(_nodo('div', { style: 'font-weight:bold', text: 'Clasificación de la exportación (columna del anexo):' }));
  expW.appendChild(_vSelect('ev_expDestino', [['', _vEtiquetaAutomatica(d)], ['1', 'Dentro del Área Centroamericana'],
    ['2', 'Fuera del Área Centroamericana'], ['3', 'Exportación de Servicios'], ['4', 'Zonas Francas y DPA (tasa cero)']], d.expDestino));
  const notaExp = _nodo('div', { style: 'font-size:11px;color:#555' });
  _vTextoRico(notaExp, [['', 'La automática usa el país del receptor y el tipo de ítem del DTE (Centroamérica: GT, HN, NI, CR). Si esta venta es de '],
    ['b', 'servicios al exterior'], ['', ' o a '], ['b', 'zonas francas'], ['', ', selecciónelo aquí para que viaje a la columna correcta del anexo.']]);
  expW.appendChild(notaExp);
  montos.appendChild(expW);
  caja.appendChild(montos);

  const qrst = _nodo('fieldset', { style: 'border:1px solid #ccc;padding:8px;margin-bottom:8px' });
  qrst.appendChild(_nodo('legend', { text: 'Columnas Q,R,S,T — Clasificación Renta' }));
  f = _vFila();
  f.appendChild(_vCampo('Q — Tipo Op.', _vSelect('ev_tipoOp', _V_OPC_Q_MANUAL, d.tipoOp)));
  f.appendChild(_vCampo('R — Clasificación', _vSelect('ev_clasif', _V_OPC_R_MANUAL, d.clasif)));
  f.appendChild(_vCampo('S — Sector', _vSelect('ev_sector', _V_OPC_S_MANUAL, d.sector)));
  f.appendChild(_vCampo('T — Tipo CG', _vSelect('ev_tipoCG', _V_OPC_T_MANUAL, d.tipoCG)));
  qrst.appendChild(f);
  caja.appendChild(qrst);

  const pie = _nodo('div', { style: 'display:flex;gap:8px;justify-content:flex-end' });
  pie.appendChild(_nodo('button', { id: 'ev_guardar', className: 'btn btn-primary', onclick: () => _vGuardarVenta(idx, esNueva), text: esNueva ? 'Agregar venta' : 'Guardar' }));
  pie.appendChild(_nodo('button', { id: 'ev_cancelar', className: 'btn', onclick: () => _vCancelarVenta(idx, esNueva), text: 'Cancelar' }));
  caja.appendChild(pie);

  tipo.onchange = () => { _vAplicarModo(); _vRecalc(); };
  modo.onchange = () => _vAplicarModo();
}

// The sales register opens its rows in this editor.
_registrarEditorVentas(editarVenta);

export function editarVenta(idx, esNueva) {
  const d = ventasDocs[idx];
  if (!d) return;
  const ov = _vOverlayVenta();
  _vaciar(ov);
  const caja = _nodo('div', { style: 'background:#fff;max-width:680px;margin:0 auto;padding:16px;border-radius:8px;box-sizing:border-box' });
  ov.appendChild(caja);
  _vConstruirDialogo(caja, d, idx, !!esNueva);
  ov.style.display = 'block';
  _vAplicarModo();
  _vRecalc();
}

function _vCerrarDialogoVenta() {
  const ov = _porId('editVentaModal');
  if (ov) ov.style.display = 'none';
}

function _vCancelarVenta(idx, esNueva) {
  if (esNueva && ventasDocs[idx]) {
    quitarVenta(idx);
    renderVentas();
    actualizarSummVentas();
  }
  _vCerrarDialogoVenta();
}

function _vGuardarVenta(idx, esNueva) {
  const d = ventasDocs[idx];
  if (!d) { _vCerrarDialogoVenta(); return; }
  const tipo = _vTipoDialogo();
  const fecha = _vValor('ev_fecha');
  const rango = _vModoRango();
  if (esNueva && !fecha) { _vNotificar('Ingrese la fecha de la venta.'); return; }
  if (rango && !_vValor('ev_codigoGenFin') && !_vValor('ev_numControlFin')) {
    _vNotificar('En el registro por rango escriba el N° de control o el código de generación de la ÚLTIMA factura del día.');
    return;
  }
  d.fecha = fecha;
  d.tipoDte = tipo;
  d.codigoGen = _vValor('ev_codigoGen');
  d.numControl = _vValor('ev_numControl');
  d.esRango = rango;
  d.codigoGenFin = rango ? _vValor('ev_codigoGenFin') : '';
  d.numControlFin = rango ? _vValor('ev_numControlFin') : '';
  d.nitRec = _vValor('ev_nitRec');
  d.nrcRec = _vValor('ev_nrcRec');
  d.nombreRec = _vValor('ev_nombreRec');
  const G = _vCampoNum('ev_totalGravadas');
  const D = _vCampoNum('ev_debitoFiscal');
  const X = _vCampoNum('ev_totalExport');
  if (tipo === '11') {
    d.totalExport = _dinSuma(X, G);
    d.totalGravadas = 0;
    d.gravadasConIVA = 0;
    d.debitoFiscal = 0;
  } else if (tipo === '01' && G !== 0) {
    // A return (a negative amount) is the mirror of a sale: its VAT comes out of it alike.
    d.totalGravadas = _dinSuma(G, -D);
    d.gravadasConIVA = G;
  } else {
    d.totalGravadas = G;
    d.gravadasConIVA = 0;
  }
  d.totalExentas = _vCampoNum('ev_totalExentas');
  d.totalNoSuj = _vCampoNum('ev_totalNoSuj');
  const chk = _porId('ev_noSujProporc');
  d.noSujProporc = tipo === '01' ? !!(chk && chk.checked) : false;
  if (tipo !== '11') {
    d.totalExport = X;
    d.debitoFiscal = D;
  }
  d.totalVenta = _vCampoNum('ev_totalVenta');
  if (tipo === '11') d.expDestino = _vValor('ev_expDestino');
  else if (d.expDestino === undefined || d.expDestino === null) d.expDestino = '';
  d.tipoOp = _vValor('ev_tipoOp');
  d.clasif = _vValor('ev_clasif');
  d.sector = _vValor('ev_sector');
  d.tipoCG = _vValor('ev_tipoCG');
  _vCerrarDialogoVenta();
  renderVentas();
  actualizarSummVentas();
}
