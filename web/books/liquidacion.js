// F-07 VAT settlement: an estimate of the return's figures in the return's own order,
// recomputed from `docs`, `ventasDocs` and four editable boxes each time it is shown.
// Nothing is stored.

import { _impGravVal, _mesNombre, _recibeExportaciones, estaAnulado, fmt } from '../shell/helpers.js';
import { SumaEnCentavos, _dinIva, _dinPor, _dinR2, _dinSuma, _montoDe } from '../shell/dinero.js';
import { _icono, _nodo } from '../shell/nodos.js';
import { docs, ventasDocs } from '../shell/estado.js';
import { _paneles } from '../shell/paneles.js';
import { _mesesPeriodo, _valorDe, getClienteActivo } from './periodo.js';
import { _vMontoExport } from './ventas_comun.js';
import { _vDeclaracionDe } from './ventas_registro.js';
import { _anxMarcado } from './anexos_cuadro.js';
import { ANEXO_PERCEPCIONES } from './percepciones.js';
import { ANEXO_RETENCIONES } from './retenciones.js';
import { ANEXO_ANTICIPOS } from './anticipos.js';
import { _fueraNoRevisado, fueraDeCifras, fueraDeCifrasCaja } from './fuera_de_cifras.js';
import { _titularSaldos as _titularSaldosLiq, ponerSaldos, saldosDe } from './saldos_liquidacion.js';
import { _apartadoDeCompras } from '../authority/titular_documento.js';
import { _declaradoEnOtroMes, _declaradosPendiente } from '../shell/archivo_declarados.js';

const _LIQ_TIPOS_COMPRA = ['03', '05', '06', '07', '08', '11', '12', '13', '14'];

function _liqEnMeses(d, meses) {
  const f = d && d.fecha ? String(d.fecha) : '';
  return !!f && meses.some((p) => f.startsWith(p));
}

// Purchase side over the months given (the declared month first): taxed base G, credit C and
// the informative excluded-subject total SE. Retention receipts and advances carry no base; a
// record another archived month declared is not taken again.
export function _liqCompras(lista, meses, recibeExport) {
  const n = _montoDe;
  const t = { G: new SumaEnCentavos(), C: new SumaEnCentavos(), SE: new SumaEnCentavos() };
  for (const d of lista || []) {
    if (!d || !_liqEnMeses(d, meses) || estaAnulado(d) || _declaradoEnOtroMes(d, meses[0])) continue;
    // A possible own sale, or another taxpayer's purchase, waits for the user's choice outside
    // the book, and so outside here.
    if (_apartadoDeCompras(d)) continue;
    const tipo = String(d.tipoDte == null ? '' : d.tipoDte);
    if (!_LIQ_TIPOS_COMPRA.includes(tipo) || tipo === '07') continue;
    if (tipo === '14' || d.esSujetoExcluido) {
      t.SE.sumar(d.totalCompras);
    } else {
      let g;
      let c;
      let s = 1;
      if (tipo === '12' || tipo === '13') {
        g = _impGravVal(d);
        c = n(d.creditoFiscal);
      } else if (tipo === '11' ||
        (tipo === '03' && n(d.comprasIntGravadas) > 0 && n(d.creditoFiscal) === 0 && recibeExport)) {
        g = 0;
        c = 0;
      } else {
        s = tipo === '05' ? -1 : 1;
        g = n(d.comprasIntGravadas) * s;
        c = _dinIva(Math.abs(g)) * (g < 0 ? -1 : 1);
      }
      t.G.sumar(g);
      t.C.sumar(c);
    }
  }
  return { G: t.G.valor(), C: t.C.valor(), SE: t.SE.valor() };
}

// Boxes 163 (perceptions PE), 162 (retentions R) and 161 (2% advance A) are the sums of the
// very lines of their annex files for the declared month, so that the return and the files
// beside it in its ZIP never disagree. The perceptions annex states credit notes positive and
// the portal subtracts them by their type; so does the box.
function _liqCasillasAnexos(lista, mes, anio) {
  const p = { mes: String(mes), anio: String(anio) };
  function suma(anexo, columna, signo) {
    return anexo.filas(lista || [], p, null).reduce((s, f) => s.sumar(signo(f.campos) * _montoDe(f.campos[columna])), new SumaEnCentavos()).valor();
  }
  return {
    PE: _liqPercepcionesMes(lista, mes, anio),
    R: suma(ANEXO_RETENCIONES, 6, () => 1),
    A: suma(ANEXO_ANTICIPOS, 5, () => 1),
  };
}

// Box 163 of a month: its perceptions annex's amounts, credit notes subtracted.
function _liqPercepcionesMes(lista, mes, anio) {
  return ANEXO_PERCEPCIONES.filas(lista || [], { mes: String(mes), anio: String(anio) }, null)
    .reduce((s, f) => s.sumar((f.campos[2] === '05' ? -1 : 1) * _montoDe(f.campos[6])), new SumaEnCentavos()).valor();
}

// The perceptions of the earlier months that "Incluir meses anteriores" brings into the credit:
// they belong to the boxes 163 of their own months, so the settlement names them beside it.
function _liqPercepcionesAnteriores(lista, meses) {
  return _dinSuma(meses.slice(1).map((am) => _liqPercepcionesMes(lista, am.slice(5, 7), am.slice(0, 4))));
}

// Sales side: consumer (Gc, Dc, Ec), taxpayer (Gt, Dt, Et, credit notes subtracted) and exports X.
export function _liqVentas(lista, meses) {
  const n = _montoDe;
  const v = {};
  for (const k of ['Gc', 'Dc', 'Ec', 'Gt', 'Dt', 'Et', 'X']) v[k] = new SumaEnCentavos();
  for (const d of lista || []) {
    // A sale another taxpayer issued waits for the user's choice outside the sales books, and
    // one another archived month declared is not declared again.
    if (_vDeclaracionDe(d, meses) !== '') continue;
    const tipo = String(d.tipoDte == null ? '' : d.tipoDte);
    if (tipo === '01') {
      v.Gc.sumar(d.totalGravadas);
      v.Dc.sumar(d.debitoFiscal);
      v.Ec.sumar(d.totalExentas).sumar(d.totalNoSuj);
      v.X.sumar(d.totalExport);
    } else if (tipo === '03' || tipo === '06' || tipo === '05') {
      const s = tipo === '05' ? -1 : 1;
      v.Gt.sumar(s * n(d.totalGravadas));
      v.Dt.sumar(s * n(d.debitoFiscal));
      v.Et.sumar(s * n(d.totalExentas)).sumar(s * n(d.totalNoSuj));
      v.X.sumar(s * n(d.totalExport));
    } else if (tipo === '11') {
      v.X.sumar(_vMontoExport(d));
    }
  }
  const r = {};
  for (const k of Object.keys(v)) r[k] = v[k].valor();
  return r;
}

// The return's cascade, every step added in whole cents, so that no remainder like 1e-14
// shows as a "$0.00" remanente instead of "Equilibrado".
function _liqCascada(e) {
  const r = _dinSuma;
  const saldo = r(e.D, -e.C, e.adj);
  const pos = Math.max(0, saldo);
  const remGen = Math.max(0, -saldo);
  const desp = r(pos, -e.rem);
  const P2 = Math.max(0, desp);
  const remAcum = pos > 0 ? Math.max(0, -desp) : r(remGen, e.rem);
  const CA = r(e.PE, e.R, e.IR, e.A);
  const despCA = P2 > 0 ? r(P2, -CA) : -CA;
  const aunPorPagar = Math.max(0, despCA);
  const excGenerado = Math.max(0, -despCA);
  let aPagar = 0;
  let remanente = 0;
  let excedente = 0;
  if (P2 > 0) {
    const d = r(P2, -CA, -e.exc);
    if (d > 0) aPagar = d;
    else excedente = Math.abs(d);
  } else {
    remanente = remAcum;
    excedente = r(CA, e.exc);
  }
  return { saldo, pos, remGen, desp, P2, remAcum, CA, despCA, aunPorPagar, excGenerado, aPagar, remanente, excedente };
}

// The whole settlement from its inputs: {docs, ventas, mes, anio, incluirAnt, recibeExport,
// adj, rem, exc, ir, tasa}. "Incluir meses anteriores" widens only the purchases' base and
// credit: earlier purchase credits may be claimed later, but earlier sales were declared
// already, and boxes 161 to 163 hold what their annex files of the month declare.
export function _liqCalcular(e) {
  const mesesCompras = _mesesPeriodo(e.anio, e.mes, !!e.incluirAnt);
  const mesesVentas = _mesesPeriodo(e.anio, e.mes, false);
  const c = Object.assign(_liqCompras(e.docs, mesesCompras, !!e.recibeExport), _liqCasillasAnexos(e.docs, e.mes, e.anio));
  const v = _liqVentas(e.ventas, mesesVentas);
  const D = _dinSuma(v.Dc, v.Dt);
  const B = _dinSuma(v.Gc, v.Gt, v.Ec, v.Et, v.X);
  const tasa = _montoDe(e.tasa) || 1.75;
  const PC = _dinPor(B, tasa, 100);
  const IR = _montoDe(e.ir);
  const cas = _liqCascada({
    D, C: c.C, adj: _montoDe(e.adj), rem: _montoDe(e.rem), exc: _montoDe(e.exc),
    PE: c.PE, R: c.R, IR, A: c.A,
  });
  const PEant = _liqPercepcionesAnteriores(e.docs, mesesCompras);
  return Object.assign({ D, B, tasa, PC, IR, PEant, incluirAnt: !!e.incluirAnt }, c, v, cas);
}

export function abrirLiquidacionIVA() {
  const modal = document.getElementById('modalLiqIVA');
  if (!modal) return;
  function visible(el) { return !!(el && (el.offsetWidth || el.offsetHeight || el.getClientRects().length)); }
  function copiar(destino, ids) {
    const el = ids.map((id) => document.getElementById(id)).find(visible);
    const dst = document.getElementById(destino);
    if (el && dst) dst.value = el.value;
  }
  // The period of the first printed book whose panel is in view.
  const libros = _paneles('libro');
  copiar('liqMes', libros.map((p) => p.mes));
  copiar('liqAnio', libros.map((p) => p.anio));
  modal.style.display = 'flex';
  calcularLiquidacion();
}

export function cerrarLiquidacionIVA() {
  const modal = document.getElementById('modalLiqIVA');
  if (modal) modal.style.display = 'none';
}

// Shown at once, and again when what the archived months declared comes in.
export function calcularLiquidacion() {
  _liqCore(_valorDe('liqMes'), _valorDe('liqAnio'), 'liqResultado', 'liq');
  const pendiente = _declaradosPendiente();
  if (pendiente) {
    return pendiente.then(() => {
      const modal = document.getElementById('modalLiqIVA');
      if (modal && modal.style.display !== 'none') _liqRecalc('liqResultado', 'liq', _valorDe('liqMes'), _valorDe('liqAnio'));
    });
  }
  return undefined;
}

// The number in a box; 0 when the box is missing, empty or not a number.
function _liqNumCaja(id) {
  const el = document.getElementById(id);
  if (!el) return 0;
  const v = parseFloat(el.value);
  return isFinite(v) ? v : 0;
}

export function _liqCore(mes, anio, resultadoId, inputPrefix) {
  const px = inputPrefix || 'liq';
  const res = document.getElementById(resultadoId);
  if (!res) return;
  function caja(sufijo) { return _liqNumCaja(px + sufijo) || 0; }
  const adj = caja('Proporc');
  // The carry-over boxes on screen are those of the period drawn last: typed there, they are that
  // period's; for another period (or taxpayer) its own are taken, or none.
  const numero = (v) => { const n = parseFloat(v); return isFinite(n) ? n : 0; };
  const texto = (sufijo) => { const el = document.getElementById(px + sufijo); return el ? el.value : ''; };
  const periodo = JSON.stringify([_titularSaldosLiq(), anio, mes]);
  if (res.dataset.saldosDe === periodo) ponerSaldos(anio, mes, { remanente: texto('Remanente'), excedente: texto('Excedente') });
  const saldos = saldosDe(anio, mes) || {};
  res.dataset.saldosDe = periodo;
  const rem = numero(saldos.remanente);
  const exc = numero(saldos.excedente);
  const r = _liqCalcular({
    docs,
    ventas: ventasDocs,
    mes, anio,
    incluirAnt: _anxMarcado('lIncluirAnt'),
    recibeExport: _recibeExportaciones(),
    adj, rem, exc,
    ir: caja('IVARet'),
    tasa: caja('TasaPC'),
  });
  function alCambiar() { return _liqRecalc(resultadoId, px, mes, anio); }
  res.replaceChildren(_liqVista(r, { px, mes, anio, adj, rem, exc, alCambiar }));
  // What the month holds that these figures leave out, with the buttons that take it in.
  let fuera = null;
  try { fuera = fueraDeCifrasCaja(fueraDeCifras(mes, anio), cerrarLiquidacionIVA); } catch (e) { _fueraNoRevisado(e); }
  if (fuera) res.insertBefore(fuera, res.firstChild.nextSibling);
}

export function _liqRecalc(resId, px, mes, anio) {
  const ids = ['Remanente', 'Excedente', 'IVARet', 'TasaPC'].map((s) => px + s);
  const guardados = {};
  for (const id of ids) {
    const el = document.getElementById(id);
    if (el) guardados[id] = el.value;
  }
  _liqCore(mes, anio, resId, px);
  for (const id of Object.keys(guardados)) {
    const el = document.getElementById(id);
    if (el) el.value = guardados[id];
  }
}

// "$" and the absolute amount, with "−" before a negative one: detail rows, subtotals and
// bands alike, so one amount reads the same wherever it appears.
function _liqMonto(x) {
  return (_dinR2(x) < 0 ? '−' : '') + '$' + fmt(Math.abs(x));
}

function _liqSeccion(raiz, titulo, color) {
  const sec = _nodo('div', { style: 'margin-top:10px;border:1px solid #e3e8f0;border-radius:8px;overflow:hidden' });
  sec.appendChild(_nodo('div', {
    style: 'font-size:10px;font-weight:700;text-transform:uppercase;letter-spacing:.06em;color:#fff;background:' +
      color + ';padding:5px 10px', text: titulo,
  }));
  const cuerpo = _nodo('div', { style: 'padding:6px 10px' });
  sec.appendChild(cuerpo);
  raiz.appendChild(sec);
  return cuerpo;
}

function _liqFila(sec, etiqueta, valor, opciones) {
  const o = opciones || {};
  const fila = _nodo('div', {
    className: 'liq-fila',
    style: 'display:flex;justify-content:space-between;gap:10px;padding:3px 0;font-size:12px;' +
      (o.negrita ? 'font-weight:700;' : '') + (o.gris ? 'color:#aaa;' : ''),
  });
  fila.appendChild(_nodo('span', { text: etiqueta }));
  fila.appendChild(_nodo('span', { className: 'liq-valor', style: 'white-space:nowrap', text: _liqMonto(valor) }));
  sec.appendChild(fila);
  return fila;
}

// A label and its amount on one line, appended to `raiz`.
function _liqParMonto(raiz, clase, estilo, etiqueta, valor) {
  const fila = _nodo('div', { className: clase, style: estilo });
  fila.appendChild(_nodo('span', { text: etiqueta }));
  fila.appendChild(_nodo('span', { className: 'liq-valor', text: _liqMonto(valor) }));
  raiz.appendChild(fila);
  return fila;
}

function _liqSubtotal(sec, etiqueta, valor, color) {
  return _liqParMonto(sec, 'liq-subtotal',
    'display:flex;justify-content:space-between;padding:5px 0 2px;margin-top:4px;border-top:1px solid #e3e8f0;' +
      'font-size:13px;font-weight:700;color:' + color, etiqueta, valor);
}

function _liqCaja(sec, etiqueta, id, valor, placeholder, alCambiar) {
  const campo = _nodo('div', { className: 'field', style: 'margin:4px 0' });
  const lab = _nodo('label', { text: etiqueta });
  lab.htmlFor = id;
  campo.appendChild(lab);
  const inp = _nodo('input', { type: 'number' });
  inp.step = '0.01';
  inp.id = id;
  if (placeholder) inp.placeholder = placeholder;
  inp.value = valor ? String(valor) : '';
  inp.addEventListener('change', alCambiar);
  campo.appendChild(inp);
  sec.appendChild(campo);
  return inp;
}

function _liqBanda(raiz, etiqueta, valor, fondo) {
  return _liqParMonto(raiz, 'liq-banda',
    'display:flex;justify-content:space-between;align-items:center;padding:10px 14px;margin-top:6px;' +
      'border-radius:8px;color:#fff;font-weight:800;font-size:15px;background:' + fondo, etiqueta, valor);
}

// Whose F-07 this is: the window covers the page's header, which names the active taxpayer.
function _liqTitular() {
  const c = getClienteActivo();
  if (!c.nombre || c.nombre === 'CLIENTE') return 'Sin contribuyente activo: elíjalo en Config → Perfiles de Cliente.';
  return c.nombre + ' — NIT ' + (String(c.nit).trim() || 'sin NIT');
}

function _liqVista(r, o) {
  const raiz = document.createDocumentFragment();
  raiz.appendChild(_nodo('div', {
    className: 'liq-titular', style: 'font-weight:700;color:#0B3D78;text-align:center;margin:4px 0 6px', text: _liqTitular(),
  }));
  raiz.appendChild(_nodo('div', {
    className: 'liq-titulo',
    style: 'background:#0B3D78;color:#fff;font-weight:700;padding:7px 12px;border-radius:8px;text-align:center', text: _mesNombre(o.mes).toUpperCase() + ' ' + o.anio + (r.incluirAnt ? ' + meses anteriores' : ''),
  }));

  let sec = _liqSeccion(raiz, 'Pago a Cuenta Renta', '#5b2c83');
  _liqFila(sec, 'Base pago a cuenta (ingresos brutos sin IVA: gravadas + exentas + no sujetas + export.)', r.B);
  _liqCaja(sec, 'Tasa % (1.75=comercio)', o.px + 'TasaPC', r.tasa, '', o.alCambiar);
  _liqFila(sec, 'Pago a Cuenta', r.PC, { negrita: true });

  sec = _liqSeccion(raiz, 'Débito Fiscal — Ventas', '#c0392b');
  _liqFila(sec, 'Ventas Gravadas CF (base neta)', r.Gc);
  _liqFila(sec, 'IVA Débito CF 13%', r.Dc, { negrita: true });
  if (r.Ec !== 0) _liqFila(sec, 'Ventas Exentas/No Sujetas CF (sin IVA)', r.Ec);
  if (r.Gt !== 0 || r.Dt !== 0) {
    _liqFila(sec, 'Ventas Gravadas CCF netas', r.Gt);
    _liqFila(sec, 'IVA Débito CCF 13%', r.Dt, { negrita: true });
  }
  if (r.Et !== 0) _liqFila(sec, 'Ventas Exentas/No Sujetas CCF (sin IVA)', r.Et);
  if (r.X !== 0) _liqFila(sec, 'Exportaciones (exentas de IVA)', r.X);
  _liqSubtotal(sec, 'Total Débito Fiscal', r.D, '#c0392b');

  sec = _liqSeccion(raiz, 'Crédito Fiscal — Compras', '#1a6b3a');
  _liqFila(sec, 'Compras Gravadas (base)', r.G);
  _liqFila(sec, 'Crédito Fiscal 13%', r.C, { negrita: true });
  _liqFila(sec, 'Sujetos Excluidos Cas.66 (informativo, no resta IVA)', r.SE, { gris: r.SE === 0 });
  const nota = _nodo('div', { style: 'border:1px dashed #b9c4d6;border-radius:7px;padding:6px 8px;margin-top:6px;font-size:11px' });
  nota.appendChild(document.createTextNode('✏ '));
  nota.appendChild(_nodo('b', { text: 'Ajuste por proporcionalidad (Art. 66)' }));
  nota.appendChild(document.createTextNode(' — cálculo manual del contador. '));
  nota.appendChild(_nodo('b', { text: 'Positivo' }));
  nota.appendChild(document.createTextNode(' = crédito no deducible (resta crédito, paga más). '));
  nota.appendChild(_nodo('b', { text: 'Negativo' }));
  nota.appendChild(document.createTextNode(' = recálculo anual a favor (suma crédito).'));
  _liqCaja(nota, 'Monto del ajuste (+ resta crédito / − suma crédito)', o.px + 'Proporc', o.adj, '0.00', o.alCambiar);
  sec.appendChild(nota);
  _liqSubtotal(sec, 'Saldo Débito − Crédito', r.saldo, r.saldo >= 0 ? '#c0392b' : '#1a6b3a');

  sec = _liqSeccion(raiz, 'Remanente Período Anterior', '#0c447c');
  _liqCaja(sec, '✏ Remanente de períodos anteriores (editable)', o.px + 'Remanente', o.rem, '0.00', o.alCambiar);
  if (r.P2 > 0) _liqSubtotal(sec, 'IVA por pagar provisional', r.P2, '#c0392b');
  else if (r.remAcum > 0) _liqSubtotal(sec, 'Remanente acumulado', r.remAcum, '#1a6b3a');
  else _liqSubtotal(sec, 'Equilibrado', 0, '#1a6b3a');

  sec = _liqSeccion(raiz, 'Percepciones · Retenciones · Anticipo (automáticos)', '#0f6e6e');
  _liqFila(sec, '(−) Percepciones 1% Cas.163', -r.PE);
  if (r.PEant) {
    sec.appendChild(_nodo('div', {
      className: 'liq-nota', id: o.px + 'NotaPercepAnt', style: 'font-size:11px;color:#856404;background:#fff8e1;padding:3px 6px;border-radius:4px',
      text: '⚠ No incluye $' + fmt(Math.abs(r.PEant)) + ' de percepciones de meses anteriores: el anexo de la casilla 163 lleva solo ' +
        'el mes declarado; esas van en la liquidación de su propio mes.',
    }));
  }
  _liqFila(sec, '(−) Retenciones IVA 1% Cas.162', -r.R);
  _liqFila(sec, '(−) IVA Retenido ventas 1%', -r.IR);
  _liqFila(sec, '(−) Anticipo 2% Cas.161', -r.A);
  if (r.aunPorPagar > 0) _liqSubtotal(sec, 'IVA por pagar aún', r.aunPorPagar, '#c0392b');
  else if (r.excGenerado > 0) _liqSubtotal(sec, 'Excedente generado', r.excGenerado, '#1a6b3a');
  else _liqSubtotal(sec, 'Equilibrado', 0, '#1a6b3a');

  sec = _liqSeccion(raiz, 'Excedente Período Anterior', '#117a65');
  _liqCaja(sec, '✏ Excedente de períodos anteriores (editable)', o.px + 'Excedente', o.exc, '0.00', o.alCambiar);

  const fin = _nodo('div', { className: 'liq-final', style: 'margin-top:12px;border:2px solid #0B3D78;border-radius:10px;padding:10px' });
  fin.appendChild(_nodo('div', { style: 'font-weight:800;color:#0B3D78;text-align:center', text: 'Resultado Final del Período' }));
  if (r.aPagar > 0) {
    _liqBanda(fin, 'IVA A PAGAR', r.aPagar, '#c0392b');
  } else {
    if (r.remanente > 0) _liqBanda(fin, 'REMANENTE — Siguiente período', r.remanente, '#1a6b3a');
    if (r.excedente > 0) _liqBanda(fin, 'EXCEDENTE — A favor', r.excedente, '#117a65');
    if (r.remanente === 0 && r.excedente === 0) _liqBanda(fin, 'EQUILIBRADO — Sin saldo', 0, '#7f8c8d');
  }
  raiz.appendChild(fin);

  _liqBanda(raiz, 'Pago a Cuenta Renta (' + String(r.tasa) + '%)', r.PC, '#5b2c83').classList.add('liq-pago-cuenta');
  const pie = _nodo('div', { style: 'font-size:11px;color:#666;margin-top:8px' });
  pie.appendChild(_icono('info-circle'));
  pie.appendChild(document.createTextNode(' Estimación sin multas ni intereses. Verifique en portal MH.'));
  raiz.appendChild(pie);
  return raiz;
}
