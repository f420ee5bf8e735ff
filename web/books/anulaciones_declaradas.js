// Invalidation events whose document an archived month of the taxpayer declared in its figures:
// nothing in the page is annulled by them, but that month's return and annexes hold a document
// that is no longer valid. The load, "Fuera de estas cifras" of the months after it and the
// archive's question name the document and the month until the month is archived again with
// the document annulled.

import { ffecha } from '../shell/helpers.js';
import { _mesQueLoDeclaroVigente, _nombreMesId } from '../shell/archivo_declarados.js';
import { _claveContribuyente, _digitosContribuyente, _nitClave } from '../authority/titular_documento.js';
import { _vCodigo, _vObj, _vTxt } from './ventas_comun.js';

// {titular (the taxpayer it was met for), codigo, esVenta, documento (its name for the user),
// evento (the event's file), mes ("aaaa-mm" that declared it), lote}, for the page's life, so
// that the months after it keep naming it.
const _anulaciones = [];
let _lote = 0;

// A new load starts: what it meets is told apart from what earlier loads met.
export function _anulacionesNuevoLote() {
  _lote++;
}

// The annulled document as the event names it: its control number, else its generation code,
// and its issue date.
function _documentoDelEvento(obj, codigo) {
  const doc = _vObj(obj && obj.documento) || {};
  const fecha = _vTxt(doc.fecEmi);
  return 'el documento ' + (_vTxt(doc.numeroControl) || codigo) + (fecha ? ' del ' + ffecha(fecha) : '');
}

// The event `obj` (file `nombre`) of the issuer whose NIT digits are `nit` annuls the generation
// code `codigo`, which no loaded record bears: when an archived month of the active taxpayer
// declared that document (a sale when the event is the taxpayer's own, else a purchase-side
// one), the annulment is kept and answered; null otherwise.
export function _anotarSiDeclarado(obj, nombre, codigo, nit) {
  const c = _vCodigo(codigo);
  const ids = _digitosContribuyente();
  if (!c || !ids) return null;
  const esVenta = !!_nitClave(nit) && _nitClave(nit) === ids.nit;
  const mes = _mesQueLoDeclaroVigente({ codigoGen: c }, esVenta);
  if (!mes) return null;
  const titular = _claveContribuyente();
  const previa = _anulaciones.find((a) => a.titular === titular && a.codigo === c && a.esVenta === esVenta);
  if (previa) {
    previa.lote = _lote;
    return previa;
  }
  const a = { titular, codigo: c, esVenta, documento: _documentoDelEvento(obj, c), evento: _vTxt(nombre), mes, lote: _lote };
  _anulaciones.push(a);
  return a;
}

// Those of the active taxpayer that an archived month still declares, with that month as it
// stands now: all of them, those met by the current load (`delLote`), or those a month after
// the declaring one shows (`despuesDe`, "aaaa-mm").
export function anulacionesDeclaradas({ delLote, despuesDe } = {}) {
  const titular = _claveContribuyente();
  const r = [];
  for (const a of _anulaciones) {
    if (a.titular !== titular || (delLote && a.lote !== _lote)) continue;
    const mes = _mesQueLoDeclaroVigente({ codigoGen: a.codigo }, a.esVenta);
    if (mes && (!despuesDe || despuesDe > mes)) r.push({ ...a, mes });
  }
  return r;
}

// What the month must do: its return amended, through its books corrected in the archive.
function _comoCorregir(a) {
  const mes = _nombreMesId(a.mes);
  return 'la declaración de ' + mes + ' debe modificarse: reabra ' + mes + ' en Archivos, cargue allí el evento y archívelo de nuevo';
}

// "El evento de invalidación x.json anula el documento DTE-03-… del 15/03/2025, ya declarado en
// Marzo 2025 (archivado) — la declaración de Marzo 2025 debe modificarse: …".
export function _textoAnulacionDeclarada(a) {
  return 'El evento de invalidación ' + (a.evento ? a.evento + ' ' : '') + 'anula ' + a.documento + ', ya declarado en ' +
    _nombreMesId(a.mes) + ' (archivado) — ' + _comoCorregir(a);
}
