// What an archived month declared: the records of each register dated in it (or in the earlier
// months its boxes "Incluir meses anteriores" take in), and the work state kept with it,
// from which a reopening gives the same records back.

import { _porId } from '../shell/nodos.js';
import { _docsCompras, _ventasLista } from '../shell/servicios.js';
import { _declaradoEnOtroMes } from '../shell/archivo_declarados.js';
import { _archBaseNombre } from '../shell/archivo_comun.js';
import { _mesesPeriodo } from '../books/periodo.js';
import { saldosDe } from '../books/saldos_liquidacion.js';
import { ventaDeOtroEmisor } from '../books/verificacion_receptor.js';
import { _compraAjenaPendiente } from '../authority/titular_documento.js';

// The period prefix of record dates: "aaaa-mm".
export function _archPrefijo(mes, anio) {
  return String(anio) + '-' + String(mes).padStart(2, '0');
}

function _archEnPeriodo(d, prefijo) {
  return !!d && d.fecha !== undefined && d.fecha !== null && String(d.fecha).substring(0, 7) === prefijo;
}

// The boxes "Incluir meses anteriores" that widen what the month declares: the purchases
// book's widens the purchases book, Anexo 3 and the settlement's purchases; each
// sales book's widens that book.
const _ARCH_CAJAS_COMPRAS = ['lIncluirAnt'];
const _ARCH_CAJAS_VENTAS = ['vcsfIncluirAnt', 'vccfIncluirAnt'];

function _archCajas() {
  const r = {};
  for (const id of new Set(_ARCH_CAJAS_COMPRAS.concat(_ARCH_CAJAS_VENTAS))) {
    const c = _porId(id);
    if (c) r[id] = !!c.checked;
  }
  return r;
}

// The months whose records the books and annexes of the period declared: the month, and the
// three before it on a side whose box was ticked.
function _archMesesDeclarados(mes, anio, cajas) {
  const mm = String(mes).padStart(2, '0');
  const ancho = (ids) => ids.some((id) => !!cajas[id]);
  return {
    compras: _mesesPeriodo(String(anio), mm, ancho(_ARCH_CAJAS_COMPRAS)),
    ventas: _mesesPeriodo(String(anio), mm, ancho(_ARCH_CAJAS_VENTAS)),
  };
}

function _archEnMeses(d, meses) {
  return !!d && d.fecha !== undefined && d.fecha !== null && meses.indexOf(String(d.fecha).substring(0, 7)) >= 0;
}

// The records of each register the month declared, in list order: {compras, ventas}. A
// document set apart as another taxpayer's (a purchase addressed to it, a sale it issued) is
// none of this taxpayer's and is not archived with its month; a purchase or a sale another
// archived month declared is that month's.
export function _archDeclarados(mes, anio, cajas) {
  const meses = _archMesesDeclarados(mes, anio, cajas || _archCajas());
  const propio = _archPrefijo(mes, anio);
  return {
    compras: _docsCompras().filter(
      (d) => _archEnMeses(d, meses.compras) && !_compraAjenaPendiente(d) && !_declaradoEnOtroMes(d, propio),
    ),
    ventas: _ventasLista().filter((d) => _archEnMeses(d, meses.ventas) && !ventaDeOtroEmisor(d) && !_declaradoEnOtroMes(d, propio, true)),
  };
}

// A record as the work state keeps it: every key but the PDF data and the engine index; a
// record of an earlier month that the month declared says so in `_mesAnterior`.
function _archCopiaRegistro(d, prefijo) {
  const r = {};
  for (const k of Object.keys(d)) if (k !== 'pdfData' && k !== '_idxServidor' && k !== '_mesAnterior') r[k] = d[k];
  if (prefijo && !_archEnPeriodo(d, prefijo)) r._mesAnterior = true;
  return r;
}

// The work state of the month (SesionPeriodo), with the boxes that widened it, so that a
// reopening declares the same records again.
export function _archSesion(contrib, mes, anio, nit) {
  const prefijo = _archPrefijo(mes, anio);
  const cajas = _archCajas();
  const declarados = _archDeclarados(mes, anio, cajas);
  return {
    version: 1,
    guardado: new Date().toISOString(),
    contribuyente: contrib,
    nit,
    anio: String(anio),
    mes: String(mes),
    docs: declarados.compras.map((d) => _archCopiaRegistro(d, prefijo)),
    ventas: declarados.ventas.map((d) => _archCopiaRegistro(d, prefijo)),
    incluirAnteriores: cajas,
    ...(saldosDe(anio, mes) ? { saldos: saldosDe(anio, mes) } : {}),
  };
}

// The records the archivings of this page wrote, by taxpayer, side and base name: each as its
// work state kept it, so that a loaded record still equal to it is known to be in the archive.
const _archGuardados = new Map();

function _archClaveGuardado(nit, d, esVenta) {
  return String(nit || '') + '|' + (esVenta ? 'v|' : 'c|') + _archBaseNombre(d);
}

// The record as the work state compares it: what it keeps, without the earlier-month mark.
function _archTextoGuardado(d) {
  const r = {};
  for (const k of Object.keys(d)) if (k !== 'pdfData' && k !== '_idxServidor' && k !== '_mesAnterior') r[k] = d[k];
  return JSON.stringify(r);
}

// A month was archived with this work state.
export function _archAnotarGuardados(sesion) {
  for (const [lista, esVenta] of [[sesion.docs, false], [sesion.ventas, true]]) {
    for (const d of Array.isArray(lista) ? lista : []) _archGuardados.set(_archClaveGuardado(sesion.nit, d, esVenta), _archTextoGuardado(d));
  }
}

// Whether the record, as it is now, is what an archiving of this page wrote for the taxpayer.
export function _archEstaGuardado(d, esVenta, nit) {
  if (!d || typeof d !== 'object') return false;
  const t = _archGuardados.get(_archClaveGuardado(nit, d, esVenta));
  return t !== undefined && t === _archTextoGuardado(d);
}
