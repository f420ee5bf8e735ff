// Small helpers of the sales files: how amounts, codes and texts of a sale are read, and the
// few DOM helpers of the sales panels (text always goes in as text).

import { _valorPuesto, _vTieneTexto } from '../shell/helpers.js';
import { _dinSuma, _montoDe } from '../shell/dinero.js';
import { _nodo, _porId } from '../shell/nodos.js';
import { getCfgEfectiva } from '../shell/perfiles.js';
import { _sucCodigoDe } from '../shell/sucursales.js';

// The value of the first key of `claves` that is present in `o`, else undefined.
export function _vPrimero(o, claves) {
  if (!o || typeof o !== 'object') return undefined;
  for (const k of claves) if (_valorPuesto(o[k])) return o[k];
  return undefined;
}

// The export amount of a sale. What an export invoice sells abroad is its whole operation,
// freight and insurance included: its total less what its other columns hold, so that its
// line adds up; a record without a total, and any other sale, keep their export amount.
export function _vMontoExport(d) {
  const x = _montoDe(d && d.totalExport);
  if (!d || String(d.tipoDte) !== '11') return x;
  const t = _montoDe(d.totalVenta);
  if (t === 0) return x;
  return _dinSuma(t, -_montoDe(d.totalExentas), -_montoDe(d.totalNoSuj), -_montoDe(d.totalGravadas), -_montoDe(d.debitoFiscal));
}

export function _vTxt(v) {
  return v === undefined || v === null ? '' : String(v);
}

export function _vSinGuion(v) {
  return _vTxt(v).replace(/-/g, '');
}

export function _vObj(v) {
  return v && typeof v === 'object' && !Array.isArray(v) ? v : null;
}

// The generation code as sales compare it: upper case, without hyphens.
export function _vCodigo(v) {
  return _vTxt(v).toUpperCase().replace(/-/g, '');
}

export function _vValor(id, porDefecto) {
  const e = _porId(id);
  const v = e ? e.value : '';
  return v === undefined || v === null || v === '' ? (porDefecto === undefined ? '' : porDefecto) : v;
}

// Fills `padre` with text parts, [tag, text] each, a part without a tag as plain text.
export function _vTextoRico(padre, partes) {
  for (const [tag, t] of partes) padre.appendChild(tag ? _nodo(tag, { text: t }) : document.createTextNode(t));
}

export function _vNotificar(msg) {
  if (typeof alert === 'function') alert(msg);
}

export function _vCfgEfectiva() {
  try { return getCfgEfectiva() || {}; } catch (e) { return {}; /* no profile to read: the sale's own codes stand */ }
}

// The reception seal of a sale: the document's, else the one typed or verified by hand.
export function _vSelloVenta(d) {
  return _vTieneTexto(d.sello) ? _vTxt(d.sello) : _vTxt(d.selloRecep);
}

// The time of issue of a sale read from its document ("hh:mm:ss"), empty when it has none.
function _vHoraEmision(d) {
  const j = _vObj(d.jsonData);
  if (!j) return '';
  const raiz = _vObj(j.dteJson) || _vObj(j.dte) || j;
  const id = _vObj(raiz.identificacion) || _vObj(j.identificacion) || {};
  return _vTxt(_vPrimero(id, ['horEmi', 'horaEmision']));
}

// The point of sale of a sale: the establishment and point code of its control number.
export function _vPuntoVenta(d) {
  return _sucCodigoDe(d.numControl);
}

// The sort key of the order of issue: date, time, control number, compared as one text (no
// part holds the separator, which sorts below every character).
function _vClaveEmision(d) {
  return _vTxt(d.fecha) + '\u0000' + _vHoraEmision(d) + '\u0000' + _vTxt(d.numControl);
}

// `lista` in the order of issue of its sales (`doc(x)` the sale of an item, by default the item);
// equal keys keep list order.
export function _vOrdenarEmision(lista, doc) {
  return lista.map((x) => [_vClaveEmision(doc ? doc(x) : x), x])
    .sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0)).map((par) => par[1]);
}
