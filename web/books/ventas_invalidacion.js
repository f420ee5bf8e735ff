// Invalidation events of the taxpayer's own sales: telling an event file from a document, the
// code it annuls, and marking the sales it names, now or when they arrive later.

import { _valorPuesto, _vTieneTexto } from '../shell/helpers.js';
import {
  _eventosInval, _invalAplicados, _invalSinEfecto, anotarInvalidacionSinEfecto, ponerInvalidaciones, ventasDocs,
} from '../shell/estado.js';
import { getClienteActivo } from './periodo.js';
import { _vCodigo, _vObj, _vPrimero, _vTxt } from './ventas_comun.js';
import { _nitClave } from '../authority/titular_documento.js';
import { _anotarSiDeclarado } from './anulaciones_declaradas.js';

// The batch's counts of events and annulled sales are the page's state (web/shell/estado.js);
// the pending annulments ({codigo, nit}) live as long as the page, so a sale that arrives after
// the event that annuls it is marked on arrival.
export const _invalPendientes = [];

// The digits of the NIT of the issuer an invalidation event speaks for: its emisor's, else its
// documento's emisor; '' when it names none.
export function _nitEmisorEvento(obj) {
  try {
    const o = _vObj(obj);
    if (!o) return '';
    const em = _vObj(o.emisor);
    const doc = _vObj(o.documento);
    const emDoc = doc ? _vObj(doc.emisor) : null;
    return _nitClave(em && em.nit) || _nitClave(emDoc && emDoc.nit);
  } catch (e) {
    // An event of another shape names no issuer; it is then listed as having annulled nothing.
    return '';
  }
}

// The NIT digits of a record's issuer: a purchase's supplier; a sale's nitEmi, and for a sale
// typed by hand, which names no issuer, the active taxpayer, whose own sale it is.
function _nitEmisorDe(d, esVenta) {
  if (!d) return '';
  if (!esVenta) return _nitClave(d.nitProv || d.nitEmi);
  return _nitClave(d.nitEmi) || _nitClave(getClienteActivo().nit);
}

// Whether an event of the issuer whose NIT digits are `nit` may annul the record `d` (a sale when
// `esVenta`): anyone can send a file that names a code, so only a document of that same issuer
// is annulled. An event without an issuer annuls nothing.
export function _eventoDelEmisor(nit, d, esVenta) {
  const n = _nitClave(nit);
  return n !== '' && !!d && _nitEmisorDe(d, esVenta) === n;
}

// Content shaped like an invalidation event (every rule but the file name's).
function _vContenidoEvento(obj) {
  if (!_vObj(obj)) return false;
  if (_vTieneTexto(obj.codigoDteInvalidado) || _vTieneTexto(obj.codigoGeneracionInvalidado)) return true;
  const mot = _vObj(obj.motivo);
  if (mot && ('tipoAnulacion' in mot || 'motivoAnulacion' in mot)) return true;
  const ident = _vObj(obj.identificacion);
  if (ident && (_vTieneTexto(ident.tipoEvento) || _vTieneTexto(ident.codigoGeneracionEvento))) return true;
  const doc = _vObj(obj.documento);
  const sinCuerpo = !('cuerpoDocumento' in obj) && !('resumen' in obj);
  if (doc && _vTieneTexto(doc.codigoGeneracion) && sinCuerpo) return true;
  if ('emisor' in obj && 'documento' in obj && sinCuerpo) return true;
  return false;
}

// A document of its own: an identification with a type and a summary or a body, in the file or in
// its envelope. A file named "anulacion" that holds one is that document, not an event.
function _vDocumentoRegular(obj) {
  const o = _vObj(obj);
  if (!o) return false;
  const raiz = _vObj(o.dteJson) || _vObj(o.dte) || (_vObj(o.documento) && _vObj(o.documento.identificacion) ? o.documento : null) || o;
  const ident = _vObj(raiz.identificacion);
  if (!ident || !_vTieneTexto(ident.tipoDte)) return false;
  if (!_vObj(raiz.resumen) && !Array.isArray(raiz.cuerpoDocumento)) return false;
  return !_vContenidoEvento(o) && !_vContenidoEvento(raiz);
}

export function esEventoInvalidacion(obj, nombre) {
  try {
    const n = _vTxt(nombre).toLowerCase();
    if (/invalidaci[oó]n|anulaci[oó]n/.test(n) && !_vDocumentoRegular(obj)) return true;
    return _vContenidoEvento(obj);
  } catch (e) {
    // A file of another shape is no event: it is read as a document, and reported if it is none.
    return false;
  }
}

export function _codigoInvalidadoDe(obj) {
  try {
    if (!_vObj(obj)) return '';
    const c = _vPrimero(obj, ['codigoGeneracionInvalidado', 'codigoDteInvalidado']);
    if (c !== undefined) return String(c);
    const doc = _vObj(obj.documento);
    if (doc && _valorPuesto(doc.codigoGeneracion)) return String(doc.codigoGeneracion);
    return '';
  } catch (e) {
    // An event of another shape names no document; it is listed as having annulled nothing.
    return '';
  }
}

function _vMarcarInvalidadas(codigo, nit) {
  let n = 0;
  for (const v of ventasDocs) {
    if (v && _vCodigo(v.codigoGen) === codigo && _eventoDelEmisor(nit, v, true)) {
      v.anuladoMH = true;
      v.estadoMH = 'Invalidado';
      n++;
    }
  }
  return n;
}

// Counts an event of the batch (file `nombre`) and marks the sales it annuls; its code stays
// pending for the sales still to come. An event that annuls nothing is kept with the reason.
export function _vAplicarEvento(obj, nombre) {
  ponerInvalidaciones(_eventosInval + 1, _invalAplicados, _invalSinEfecto);
  const c = _vCodigo(_codigoInvalidadoDe(obj));
  const nit = _nitEmisorEvento(obj);
  let motivo = '';
  if (!c) motivo = 'no indica el código del documento que anula';
  else if (!nit) motivo = 'no indica el NIT de su emisor';
  else {
    const n = _vMarcarInvalidadas(c, nit);
    ponerInvalidaciones(_eventosInval, _invalAplicados + n, _invalSinEfecto);
    _vPendienteInvalidacion(c, nit);
    // A document an archived month declared is named with that month, which must be amended,
    // whether or not its record is loaded here.
    const declarado = _anotarSiDeclarado(obj, nombre, c, nit);
    if (n === 0) {
      const ajena = ventasDocs.find((v) => v && _vCodigo(v.codigoGen) === c);
      if (ajena) motivo = 'su documento es de otro emisor (NIT ' + (_nitEmisorDe(ajena, true) || 'desconocido') + ', el evento es del NIT ' + nit + ')';
      else if (!declarado) motivo = 'su documento no está en esta lista';
    }
  }
  if (motivo) anotarInvalidacionSinEfecto({ nombre: _vTxt(nombre), motivo });
}

// A code annulled by an event of the issuer `nit` met elsewhere (the mail download): sales of
// that issuer still to come are marked.
export function _vPendienteInvalidacion(codigo, nit) {
  const c = _vCodigo(codigo);
  const n = _nitClave(nit);
  if (c && n && !_invalPendientes.some((p) => p.codigo === c && p.nit === n)) _invalPendientes.push({ codigo: c, nit: n });
}

// A sale read after the event that annuls it is marked on arrival.
export function _vMarcarSiPendiente(rec) {
  if (rec.codigoGen && _invalPendientes.some((p) => p.codigo === rec.codigoGen && _eventoDelEmisor(p.nit, rec, true))) {
    rec.anuladoMH = true;
    rec.estadoMH = 'Invalidado';
  }
}
