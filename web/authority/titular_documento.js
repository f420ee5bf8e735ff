// Whose a purchase-side document is: the active taxpayer's profile and identification digits,
// the documents the taxpayer issued (own sales, never purchases) and those addressed to another
// taxpayer, which wait outside every figure for the user's choice.

import { estaAnulado } from '../shell/helpers.js';
import { _perfilActivoKey, _perfiles } from '../shell/estado.js';
import { _dteSobre } from '../documents/lector_dte.js';
import { _recNorm } from '../documents/archivos.js';

export function _perfilActivoDir() {
  try {
    const p = _perfiles && _perfilActivoKey ? _perfiles[_perfilActivoKey] : null;
    return p && typeof p === 'object' ? p : null;
  } catch (e) {
    // A profile that cannot be read is no profile.
    return null;
  }
}

export function _nitClave(v) {
  return String(v === undefined || v === null ? '' : v).replace(/\D/g, '');
}

// A document the taxpayer issued that the user has not chosen to keep in Compras.
export function _ventaPropiaPendiente(d) {
  return !!d && !!d.emisorPropio && !d.provConfirmado;
}

// An own sale stays one whatever fills its supplier name, until "Dejarlos en Compras"; a
// document whose name was only found to be the receiver's is one while it has no name.
export function _esPosibleVenta(d) {
  return _ventaPropiaPendiente(d) || (!!d && !!d.provEraReceptor && !String(d.proveedor || '').trim());
}

// The active taxpayer's numbers as the rules below compare them, worked out again only when the
// active profile's NIT or NRC, as written, is another: {nit, nrc (digits), propios (the
// numbers {k, c} a document can name the taxpayer by), clave (the choices' key)}; null without a
// profile.
let _contribuyenteVisto = null;

function _contribuyente() {
  const p = _perfilActivoDir();
  if (!p) return null;
  const v = _contribuyenteVisto;
  if (v && v.nitTexto === p.nit && v.nrcTexto === p.nrc) return v;
  const nit = _nitClave(p.nit);
  const nrc = _nitClave(p.nrc);
  const propios = [];
  const claseNit = _claseIdentificacion(nit);
  if (claseNit === 'nit' || claseNit === 'dui') propios.push({ k: nit, c: claseNit });
  if (nrc.length >= 2) propios.push({ k: nrc, c: 'nrc' });
  _contribuyenteVisto = { nitTexto: p.nit, nrcTexto: p.nrc, nit, nrc, propios, clave: nit + '/' + nrc };
  return _contribuyenteVisto;
}

// The active taxpayer's NIT and NRC as digits; null without a profile.
export function _digitosContribuyente() {
  const c = _contribuyente();
  return c ? { nit: c.nit, nrc: c.nrc } : null;
}

// Types the buyer, or a third party, issues to the taxpayer as a matter of course: the
// excluded-subject invoice is the taxpayer's own by nature, the retention receipt and the card
// liquidation come from whoever withholds.
const _TIPOS_EMISOR_AJENO = ['07', '09', '14'];

// Whether the active taxpayer issued the document: the issuer's NIT, or its NRC, has the
// taxpayer's digits. Such a document is a sale of the taxpayer's, never a purchase.
export function esEmitidoPorContribuyente(d) {
  if (!d) return false;
  return !!d.emisorPropio || _emitidoSegunPerfil(d);
}

// The issuer test against the profile as it stands now, whatever the record was marked.
export function _emitidoSegunPerfil(d) {
  if (d.esSujetoExcluido || d.esAnticipo || _TIPOS_EMISOR_AJENO.indexOf(String(d.tipoDte || '')) >= 0) return false;
  const ids = _contribuyente();
  if (!ids) return false;
  const e = _emisorVisto(d);
  return (ids.nit.length >= 8 && e.nit === ids.nit) || (ids.nrc.length >= 2 && e.nrc === ids.nrc);
}

// The kind of an identification number by its digits: 14 a NIT, 9 a DUI (which natural
// persons also use as NIT), shorter an NRC.
function _claseIdentificacion(digitos) {
  return digitos.length === 14 ? 'nit' : digitos.length === 9 ? 'dui' : digitos.length >= 2 && digitos.length <= 8 ? 'nrc' : '';
}

// Whether a purchase-side record is an excluded-subject invoice: the buyer issues it, so it is
// the issuer's document and its other party is the subject who sells.
export function esSujetoExcluidoDoc(d) {
  return !!d && (!!d.esSujetoExcluido || String(d.tipoDte || '') === '14');
}

// The node `parte` ("emisor", "receptor") of a record's own JSON; null without one. A record of
// the engine's list comes without its JSON: the issuer of an excluded-subject invoice comes
// beside it (`emisorDTE`), as the record does not name it.
function _parteDelJSON(d, parte) {
  try {
    const j = d.jsonData && typeof d.jsonData === 'object' ? d.jsonData : null;
    const w = j && (j.identificacion ? j : _dteSobre(j));
    if (!w && parte === 'emisor' && d.emisorDTE && typeof d.emisorDTE === 'object') return d.emisorDTE;
    return w && w[parte] && typeof w[parte] === 'object' ? w[parte] : null;
  } catch (e) {
    // A JSON that cannot be read names no party.
    return null;
  }
}

// Identification numbers as digits with their kind, taken from a party of a DTE and from loose
// numbers.
function _idsDeParte(nodo, sueltos) {
  const ids = [];
  function poner(v, clase) {
    const k = _nitClave(v);
    const c = clase || _claseIdentificacion(k);
    if (k && c) ids.push({ k, c });
  }
  if (nodo) {
    poner(nodo.nit);
    poner(nodo.numDocumento);
    poner(nodo.nrc, 'nrc');
  }
  (sueltos || []).forEach((v) => { poner(v); });
  return ids;
}

// The numbers of the taxpayer a purchase-side document belongs to: its receiver's, those of its
// own JSON and the receiver number that the download or the tax authority reported; for an
// excluded-subject invoice its issuer's, as the receiver there is the subject.
export function _idsTitular(d) {
  return _titularVisto(d).ids;
}

// Each record's owner and issuer numbers as last worked out, beside the very values they were
// worked out from: a record edited in place, or given another JSON, is worked out again the next
// time it is asked about, and a record dropped from every list takes its entry with it.
const _vistos = new WeakMap();

function _vistoDe(d) {
  let v = _vistos.get(d);
  if (!v) { v = { titular: null, emisor: null, venta: null }; _vistos.set(d, v); }
  return v;
}

// The numbers of the taxpayer a record belongs to, worked out once for the values they come from.
function _titularVisto(d) {
  const sujeto = esSujetoExcluidoDoc(d);
  const nodo = _parteDelJSON(d, sujeto ? 'emisor' : 'receptor');
  const v = _vistoDe(d);
  const t = v.titular;
  if (t && t.sujeto === sujeto && t.nodo === nodo && t.a === d.docReceptorMH && t.b === d.nitReceptor && t.c === d.nitRec &&
    (!nodo || (t.nit === nodo.nit && t.numDocumento === nodo.numDocumento && t.nrc === nodo.nrc))) return t;
  v.titular = {
    sujeto, nodo, a: d.docReceptorMH, b: d.nitReceptor, c: d.nitRec,
    nit: nodo ? nodo.nit : undefined, numDocumento: nodo ? nodo.numDocumento : undefined, nrc: nodo ? nodo.nrc : undefined,
    ids: sujeto ? _idsDeParte(nodo) : _idsDeParte(nodo, [d.docReceptorMH, d.nitReceptor, d.nitRec]),
  };
  return v.titular;
}

// The issuer's NIT and NRC digits of a record, worked out once for the values they come from.
function _emisorVisto(d) {
  const v = _vistoDe(d);
  const e = v.emisor;
  if (e && e.nitTexto === d.nitProv && e.nrcTexto === d.nrcProv) return e;
  v.emisor = { nitTexto: d.nitProv, nrcTexto: d.nrcProv, nit: _nitClave(d.nitProv), nrc: _nitClave(d.nrcProv) };
  return v.emisor;
}

// The name of the taxpayer a purchase-side document belongs to, trimmed and in upper case: the
// receiver's, or the issuer's of an excluded-subject invoice; empty when it names none.
export function titularNorm(d) {
  if (!d) return '';
  if (!esSujetoExcluidoDoc(d)) return _recNorm(d);
  const em = _parteDelJSON(d, 'emisor');
  const v = em ? (em.nombre || em.nombreComercial || '') : '';
  return typeof v === 'string' ? v.trim().toUpperCase() : '';
}

// Whether a purchase-side document belongs to another taxpayer: its owner (the receiver, or
// the issuer of an excluded-subject invoice) carries a NIT, DUI or NRC that can be compared
// with the active profile's and it is not the profile's.
export function esDeOtroContribuyente(d) {
  if (!d) return false;
  return _sonDeOtroContribuyente(_idsTitular(d));
}

// Whether identification numbers {k, c} name someone other than the active taxpayer: one of them
// can be compared with the profile's and none of them is the profile's. A profile under a DUI is
// a natural person whose NIT is that DUI, so a 14-digit NIT is someone else's; a profile under a
// 14-digit NIT may be a person's older NIT, and a DUI proves nothing against it.
export function _sonDeOtroContribuyente(ids) {
  const c = _contribuyente();
  const propios = c ? c.propios : [];
  if (!propios.length) return false;
  if (ids.some((r) => propios.some((x) => x.k === r.k))) return false;
  const comparables = (x, r) => x.c === r.c || (x.c === 'dui' && r.c === 'nit');
  return ids.some((r) => propios.some((x) => comparables(x, r)));
}

// The issuer's identification numbers of a sale, as digits with their kind, worked out once for
// the NIT and NRC the sale carries.
export function _idsEmisorVenta(v) {
  const visto = _vistoDe(v);
  const e = visto.venta;
  if (e && e.nitTexto === v.nitEmi && e.nrcTexto === v.nrcEmi) return e.ids;
  const ids = [];
  const nit = _nitClave(v.nitEmi);
  if (_claseIdentificacion(nit)) ids.push({ k: nit, c: _claseIdentificacion(nit) });
  const nrc = _nitClave(v.nrcEmi);
  if (nrc.length >= 2) ids.push({ k: nrc, c: 'nrc' });
  visto.venta = { nitTexto: v.nitEmi, nrcTexto: v.nrcEmi, ids };
  return ids;
}

// The active taxpayer as a choice about another taxpayer's document is kept for: its NIT and
// NRC digits. A choice made under one profile does not hold under another.
export function _claveContribuyente() {
  const c = _contribuyente();
  return c ? c.clave : '';
}

// A purchase addressed to another taxpayer that the user has not chosen to keep under the
// active profile: it stays out of the book, its annexes and the settlement, as an own sale does.
// The taxpayer's own documents are addressed to its customers and are judged as own sales.
export function _compraAjenaPendiente(d) {
  if (!d || d.emisorPropio || estaAnulado(d)) return false;
  if (d.receptorAceptado && d.receptorAceptado === _claveContribuyente()) return false;
  return esDeOtroContribuyente(d) && !_emitidoSegunPerfil(d);
}

// Whether a purchase-side document waits outside every figure for the user's choice.
export function _apartadoDeCompras(d) {
  return _esPosibleVenta(d) || _compraAjenaPendiente(d);
}
