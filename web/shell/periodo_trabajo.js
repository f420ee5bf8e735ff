// Whose and which month the work on screen is: the active taxpayer (its NIT's digits, or its
// profile when it has none) and the period the user works in: the one the user chose last in a
// period selector among those the loaded records hold some of, or else the period the loaded
// records belong to (the month most of them are dated in, leaving out the months already
// archived, whose records are settled work); never a selector moved by an intake or by the page
// itself. The unarchived copy is kept under it; anything else that must know whose and which
// month a piece of work is asks here.

import { _perfilActivoKey, _perfiles, docs } from './estado.js';
import { _alRedibujar, _redibujarAreas, _ventasLista } from './servicios.js';
import { _selectoresPeriodo } from './paneles.js';
import { _archNitDigitos } from './archivo_comun.js';
import { _mesArchivado } from './archivo_declarados.js';

// The periods {anio, mes} the user chose (or the page took on the user's behalf: a copy
// recovered, a month reopened), the latest first: a look at a month that holds none of the
// records leaves the work where it was.
const _ELEGIDOS_MAX = 6;
let _elegidos = [];
// Above 0 while the page itself moves the selectors: no change then is the user's choice.
let _moviendo = 0;

function _mesDos(mes) {
  return String(mes).padStart(2, '0');
}

function _valido(anio, mes) {
  return /^\d{4}$/.test(String(anio)) && /^(0?[1-9]|1[0-2])$/.test(String(mes));
}

// Runs `f` as the page moving the period selectors (an intake, a recovery, the archive): the
// change events it raises choose nothing.
export function _periodoMoviendoSelectores(f) {
  _moviendo++;
  try {
    return f();
  } finally {
    _moviendo--;
  }
}

// An intake has ended (it sets the selectors next): the areas that keep the work hear of it.
export function _periodoIngresoTerminado() {
  _redibujarAreas('ingreso-terminado');
}

// The user works in this period from now on (a recovered copy's, a reopened month's).
export function _periodoElegir(anio, mes) {
  if (!_valido(anio, mes)) return;
  const p = { anio: String(anio), mes: _mesDos(mes) };
  _elegidos = [p].concat(_elegidos.filter((x) => x.anio !== p.anio || x.mes !== p.mes)).slice(0, _ELEGIDOS_MAX);
}

// A choice ends: that period's, archived (its work is settled), or every one when none is
// named (another taxpayer).
function _periodoOlvidarEleccion(anio, mes) {
  _elegidos = anio === undefined ? [] : _elegidos.filter((x) => x.anio !== String(anio) || x.mes !== _mesDos(mes));
}

// A change of a period selector made by the user is a choice: the pair's month and year.
function _alCambiarSelector(ev) {
  if (_moviendo) return;
  const id = ev && ev.target && ev.target.id;
  if (!id) return;
  const par = _selectoresPeriodo().find((p) => p[0] === id || p[1] === id);
  if (!par) return;
  const m = document.getElementById(par[0]);
  const a = document.getElementById(par[1]);
  if (m && a && _valido(a.value, m.value)) _periodoElegir(a.value, m.value);
}
if (typeof document !== 'undefined') document.addEventListener('change', _alCambiarSelector, true);

// Another taxpayer's work holds no choice of the last one; an archived month's work is settled;
// a reopened month is the one the user works in (the reopening has set the selectors to it).
_alRedibujar(['contribuyente'], () => { _periodoOlvidarEleccion(); });
_alRedibujar(['periodo-archivado'], (mes, anio) => { _periodoOlvidarEleccion(anio, mes); });
_alRedibujar(['periodo-reabierto'], () => {
  const m = document.getElementById('lMes');
  const a = document.getElementById('lAnio');
  if (m && a) _periodoElegir(a.value, m.value);
});

// Records per "aaaa-mm" of the lists, in first-seen order (records without a date skipped).
export function _mesesDeRegistros(listas) {
  const cuentas = new Map();
  for (const lista of listas) {
    for (const d of Array.isArray(lista) ? lista : []) {
      const f = d && d.fecha;
      if (typeof f !== 'string' || f.length < 7) continue;
      const id = f.slice(0, 7);
      cuentas.set(id, (cuentas.get(id) || 0) + 1);
    }
  }
  return cuentas;
}

// The "aaaa-mm" records counted by month (`cuentas`, a Map) belong to: the most frequent month
// not archived (the first seen wins a tie), else the most frequent of all; null when none is
// dated. `archivado(id)`: whether a month is archived, the active taxpayer's archive unless given.
export function _periodoDeRegistros(cuentas, archivado = _mesArchivado) {
  let mejor = null;
  let mejorLibre = null;
  for (const [id, n] of cuentas) {
    if (!/^\d{4}-\d\d$/.test(id) || !(n > 0)) continue;
    if (mejor === null || n > cuentas.get(mejor)) mejor = id;
    if (!archivado(id) && (mejorLibre === null || n > cuentas.get(mejorLibre))) mejorLibre = id;
  }
  return mejorLibre || mejor;
}

// Whose the work is: {nit (digits, empty without one), perfil (the profile key of a taxpayer
// without NIT), contribuyente (its name)}.
export function _titularDelTrabajo() {
  const p = _perfilActivoKey && _perfiles ? _perfiles[_perfilActivoKey] || null : null;
  const nit = _archNitDigitos(p);
  return { nit, perfil: nit || !p ? '' : String(_perfilActivoKey), contribuyente: p && p.nombre ? String(p.nombre) : '' };
}

// Whose and which month the work is: the taxpayer of `_titularDelTrabajo` with {anio, mes}:
// the latest choice that the records hold some of, else the records' period, else the latest
// choice. `cuentas`: the loaded records by month when the caller has them counted (a Map), else
// they are counted here. Without a choice and without dated records, the purchases book's
// selectors (which no intake moved then) or today.
export function _periodoDelTrabajo(cuentas) {
  const c = cuentas || _mesesDeRegistros([docs, _ventasLista()]);
  const t = _titularDelTrabajo();
  const conRegistros = _elegidos.find((x) => (c.get(x.anio + '-' + x.mes) || 0) > 0);
  if (conRegistros) return { ...t, ...conRegistros };
  const id = _periodoDeRegistros(c);
  if (id) return { ...t, anio: id.slice(0, 4), mes: id.slice(5, 7) };
  if (_elegidos.length) return { ...t, ..._elegidos[0] };
  const hoy = new Date();
  const sel = (k, v) => { const el = document.getElementById(k); return el && el.value ? String(el.value) : v; };
  return { ...t, anio: sel('lAnio', String(hoy.getFullYear())), mes: _mesDos(sel('lMes', String(hoy.getMonth() + 1))) };
}
