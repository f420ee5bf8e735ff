// Small helpers of the sales files: how amounts, codes and texts of a sale are read, and the
// few DOM helpers of the sales panels (text always goes in as text).
'use strict';

// Two-decimal rounding of the exact double, halves away from zero, read back as a number.
function _vR2(x) {
  return Number(_montoDe(x).toFixed(2));
}

// An amount written for a file: two decimals, point, no thousands separator. A value that
// rounds to zero (such as the float residue of a day whose return cancels its sales) is
// "0.00", never "-0.00".
function _v2d(x) {
  const t = _montoDe(x).toFixed(2);
  return t === '-0.00' ? '0.00' : t;
}

// The value of the first key of `claves` that is present in `o`, else undefined.
function _vPrimero(o, claves) {
  if (!o || typeof o !== 'object') return undefined;
  for (const k of claves) if (_valorPuesto(o[k])) return o[k];
  return undefined;
}

function _vTxt(v) {
  return v === undefined || v === null ? '' : String(v);
}

function _vSinGuion(v) {
  return _vTxt(v).replace(/-/g, '');
}

function _vObj(v) {
  return v && typeof v === 'object' && !Array.isArray(v) ? v : null;
}

// The generation code as sales compare it: upper case, without hyphens.
function _vCodigo(v) {
  return _vTxt(v).toUpperCase().replace(/-/g, '');
}

function _vValor(id, porDefecto) {
  const e = _porId(id);
  const v = e ? e.value : '';
  return v === undefined || v === null || v === '' ? (porDefecto === undefined ? '' : porDefecto) : v;
}

function _vNotificar(msg) {
  if (typeof alert === 'function') alert(msg);
}

function _vTieneTexto(v) {
  return v !== undefined && v !== null && v !== false && String(v).trim() !== '';
}

function _vCfgEfectiva() {
  try { return typeof getCfgEfectiva === 'function' ? (getCfgEfectiva() || {}) : {}; } catch (e) { return {}; }
}
