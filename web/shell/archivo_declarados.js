// What the active taxpayer's archived months declared, as the engine reads it from each month's
// work state: a record declared in one archived month is never taken into another month's
// books, settlement or registers, and a document dated in an archived month that the month
// never declared is named as having arrived after it was archived.

import { _kk, _mesNombre, estaAnulado } from './helpers.js';
import { _perfiles, _perfilActivoKey } from './estado.js';
import { _archApi, _archNitDigitos } from './archivo_comun.js';
import { _alRedibujar, _contar } from './servicios.js';

function _vacio(quien) {
  return { quien, carpeta: '', meses: new Map(), porClave: new Map(), porClaveVentas: new Map(), anulados: new Map() };
}

// {quien: the taxpayer it was read for, carpeta: the archive folder its new months go to, meses:
// "aaaa-mm" → {anio, mes, carpeta, contribuyente: the taxpayer folder that holds it}, porClave
// and porClaveVentas: a purchase's or a sale's key → the "aaaa-mm" of the months that declared
// it, anulados: "aaaa-mm" → the keys of the records the month kept annulled, which it never
// declared}. A taxpayer's months may lie in more than one folder (one renamed by hand, or left
// by the profile's former name).
let _declarados = _vacio(null);
let _pedido = null;

function _quienActivo() {
  const p = _perfilActivoKey && _perfiles ? _perfiles[_perfilActivoKey] : null;
  const nombre = p && p.nombre ? String(p.nombre) : '';
  return { nombre, nit: _archNitDigitos(p), clave: nombre + '|' + _archNitDigitos(p) };
}

// The identity keys of a record: its generation code and its control number, key form.
export function _clavesIdentidad(d) {
  const r = [];
  for (const v of [d && d.codigoGen, d && d.numControl, d && d.numDTE]) {
    const k = _kk(v);
    if (k && r.indexOf(k) < 0) r.push(k);
  }
  return r;
}

// The month `id` declared the key `k` (none when empty).
function _anotarClave(porClave, k, id) {
  if (!k) return;
  const lista = porClave.get(k) || [];
  if (lista.indexOf(id) < 0) lista.push(id);
  porClave.set(k, lista);
}

function _leerRespuesta(quien, j) {
  const r = _vacio(quien.clave);
  if (!j || j.ok !== true || !Array.isArray(j.meses)) return r;
  r.carpeta = String(j.carpeta || '');
  for (const m of j.meses) {
    if (!m || !/^\d{4}$/.test(String(m.anio)) || !/^\d\d$/.test(String(m.mes))) continue;
    const id = m.anio + '-' + m.mes;
    r.meses.set(id, { anio: String(m.anio), mes: String(m.mes), carpeta: String(m.carpeta || ''),
      contribuyente: String(m.contribuyente || r.carpeta) });
    for (const c of Array.isArray(m.claves) ? m.claves : []) _anotarClave(r.porClave, _kk(c), id);
    for (const c of Array.isArray(m.ventas) ? m.ventas : []) _anotarClave(r.porClaveVentas, _kk(c), id);
    r.anulados.set(id, new Set((Array.isArray(m.anulados) ? m.anulados : []).map(_kk).filter(Boolean)));
  }
  return r;
}

// Asks the engine again for the active taxpayer's archived months; resolves when the answer is
// in. A failed question keeps what was known of the same taxpayer.
export function _declaradosCargar() {
  const quien = _quienActivo();
  if (!quien.nombre || quien.nombre === 'CLIENTE') {
    _declarados = _vacio(quien.clave);
    return Promise.resolve();
  }
  const pedido = _archApi({ accion: 'declarados', contribuyente: quien.nombre, ...(quien.nit ? { nit: quien.nit } : {}) })
    .then((j) => {
      if (_pedido === pedido && j && j.ok === true) _declarados = _leerRespuesta(quien, j);
    }, () => {
      if (_pedido === pedido && _declarados.quien !== quien.clave) _declarados = _vacio(quien.clave);
    })
    .finally(() => { if (_pedido === pedido) _pedido = null; });
  _pedido = pedido;
  return pedido;
}

// The question still out, or null. It is asked when the user comes in, when another taxpayer
// becomes active or its profile changes, and after a month is archived, deleted or reopened;
// until an answer for the active taxpayer is in, nothing counts as declared.
export function _declaradosPendiente() {
  return _pedido;
}

// A month just archived declared these purchases and sales; the month's folder is the archive's
// name, in the taxpayer folder that held it already (a save replaces it there), else the first.
export function _declaradosAnotarMes(id, registros, ventas) {
  const a = _actual();
  if (!a || !/^\d{4}-\d\d$/.test(id)) return;
  const antes = a.meses.get(id);
  _declaradosQuitarMes(id);
  const mes = id.slice(5, 7);
  a.meses.set(id, { anio: id.slice(0, 4), mes, carpeta: mes + ' ' + _mesNombre(mes), contribuyente: antes ? antes.contribuyente : a.carpeta });
  const anulados = new Set();
  for (const [lista, mapa] of [[registros, a.porClave], [ventas, a.porClaveVentas]]) {
    for (const d of lista || []) {
      for (const k of _clavesIdentidad(d)) {
        _anotarClave(mapa, k, id);
        if (estaAnulado(d)) anulados.add(k);
      }
    }
  }
  a.anulados.set(id, anulados);
}

// A month deleted from the archive declares nothing.
export function _declaradosQuitarMes(id) {
  const a = _actual();
  if (!a) return;
  a.meses.delete(id);
  a.anulados.delete(id);
  for (const mapa of [a.porClave, a.porClaveVentas]) {
    for (const [k, lista] of mapa) {
      const resto = lista.filter((x) => x !== id);
      if (resto.length) mapa.set(k, resto);
      else mapa.delete(k);
    }
  }
}

_alRedibujar(['dentro', 'contribuyente', 'perfil'], () => { _declaradosCargar(); });

// What is known, only when it is the active taxpayer's.
function _actual() {
  return _declarados.quien === _quienActivo().clave ? _declarados : null;
}

// The months ("aaaa-mm", oldest first) whose archive declared the record: a purchase-side
// record, or a sale when `esVenta`.
export function _mesesQueDeclararon(d, esVenta) {
  const campo = esVenta ? 'porClaveVentas' : 'porClave';
  // Called for every record of a period: an empty answer costs no look at the active profile.
  const a = _declarados[campo].size ? _actual() : null;
  if (!a) return [];
  const r = [];
  for (const k of _clavesIdentidad(d)) for (const id of a[campo].get(k) || []) if (r.indexOf(id) < 0) r.push(id);
  return r.sort();
}

// The archived month ("aaaa-mm") that declared the record (a sale when `esVenta`) when that is
// not the month `propio` ("aaaa-mm") and `propio` did not declare it too; '' otherwise.
export function _declaradoEnOtroMes(d, propio, esVenta) {
  const meses = _mesesQueDeclararon(d, esVenta);
  return meses.length && meses.indexOf(propio) < 0 ? meses[0] : '';
}

// The first archived month ("aaaa-mm") that declared the record (a sale when `esVenta`) in
// its figures, not kept annulled there; '' when none did.
export function _mesQueLoDeclaroVigente(d, esVenta) {
  const a = _actual();
  if (!a) return '';
  const claves = _clavesIdentidad(d);
  return _mesesQueDeclararon(d, esVenta).find((id) => !claves.some((k) => (a.anulados.get(id) || new Set()).has(k))) || '';
}

// The archive of a month ("aaaa-mm"): {anio, mes, carpeta, contribuyente (the taxpayer
// folder that holds it)}, or null when it is not archived.
export function _mesArchivado(id) {
  const a = _actual();
  const m = a ? a.meses.get(id) : null;
  return m ? { ...m } : null;
}

// "Febrero 2025" of "2025-02".
export function _nombreMesId(id) {
  return _mesNombre(String(id).slice(5, 7)) + ' ' + String(id).slice(0, 4);
}

// [{mes: "aaaa-mm", n}] of a list of months, oldest first.
export function _contarPorMes(ids) {
  const n = new Map();
  for (const id of ids) if (id) n.set(id, (n.get(id) || 0) + 1);
  return Array.from(n.keys()).sort().map((mes) => ({ mes, n: n.get(mes) }));
}

// "3 ya declarados en Febrero 2025 (archivado)".
export function _textoYaDeclarados(x) {
  return _contar(x.n, 'ya declarado', 'ya declarados') + ' en ' + _nombreMesId(x.mes) + ' (archivado)';
}

// The same for every month of a count, joined by ", ".
export function _textosYaDeclarados(cuenta) {
  return (cuenta || []).map(_textoYaDeclarados).join(', ');
}
