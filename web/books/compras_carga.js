// The records a file load makes: each JSON text read into a purchase, an annex's record or an
// event, found by its key among those loaded, merged or added, and counted for the load's
// message.

import { _esVentaParaCompras, _fusionarDoc, _kk, ffecha } from '../shell/helpers.js';
import { agregarCompra } from '../shell/estado.js';
import { _docsCompras } from '../shell/servicios.js';
import { _jsonDTETolerante, esDocumentoDTE, esEventoContingencia, parseJSON } from '../documents/lector_dte.js';
import { _retDesdeJSON } from './retenciones.js';
import { _anticipoDesdeJSON } from './anticipos.js';
import { _parseSujetoExcluidoJSON } from './sujetos_excluidos.js';
import { _compraAjenaPendiente } from '../authority/titular_documento.js';
import { marcarVentasPropias } from '../authority/apartados_compras.js';
import { _clavesIdentidad, _mesesQueDeclararon } from '../shell/archivo_declarados.js';
import { _anularOAnotar, _aplicarInvalidacion, _esEventoInvalidacionCompras, _hexCodigo } from './compras_invalidacion.js';

// File name without its last extension, lower case, only a-z and 0-9.
export function _stem(nombre) {
  let n = String(nombre || '');
  const p = n.lastIndexOf('.');
  if (p > 0) n = n.substring(0, p);
  return n.toLowerCase().replace(/[^a-z0-9]/g, '');
}

// The keys of the records the register holds: one of them is the register's, whatever month
// declared it.
export function _clavesCargadas() {
  const r = new Set();
  for (const d of _docsCompras()) for (const k of _clavesIdentidad(d)) r.add(k);
  return r;
}

export function _nuevaCarga() {
  return {
    stems: new Set(), llaves: new Set(), agregados: 0, ventasOmitidas: 0, fallidos: [], rescatados: 0,
    ilegibles: [], eventos: 0, contingencias: 0, omitidos: [], pdfOmitidos: 0, cola: [], sinConsulta: [],
    noDTE: [], duplicados: 0, reemplazados: 0, completados: 0, otroPeriodo: [], destinos: new Map(), propios: 0,
    propiosDocs: new Set(), ajenos: new Set(), declarados: [], anulaDeclarados: [],
  };
}

// An event file the engine's rescue read: an invalidation annuls what it names as one read
// here does, from the code and issuer the engine found in it; a contingency event is none of
// the documents it names and is only counted.
export function _eventoRescatado(carga, nombre, res) {
  if (res.evento === 'invalidacion') {
    _anularOAnotar(carga, nombre, null, _hexCodigo(res.codigoInvalidado), String(res.nitEmisor || ''));
    carga.eventos++;
  } else {
    carga.contingencias++;
  }
  _recordarClaves(carga, nombre, null);
}

export function _recordarClaves(carga, nombre, d) {
  carga.stems.add(_stem(nombre));
  [d && d.codigoGen, d && d.numControl].forEach((k) => { const c = _kk(k); if (c) carga.llaves.add(c); });
}

function _clavesIdentificacion(obj) {
  const id = (obj && (obj.identificacion || (obj.dteJson && obj.dteJson.identificacion))) || {};
  return { codigoGen: id.codigoGeneracion, numControl: id.numeroControl };
}

// The generation code of a record as the rescue compares it: hexadecimal digits only.
export function _codigoHexDe(d) {
  return _hexCodigo(d.codigoGen);
}

// Merges a rescued record into the one of `docs` with its generation code, or appends it.
export function _guardarCompraRescatada(carga, doc) {
  const cod = _codigoHexDe(doc);
  const ex = cod ? _compraPorClave(carga, 'indiceHex', _codigoHexDe, cod) : null;
  if (ex) _fusionarCompra(carga, ex, doc);
  else _anotarCompra(carga, 'indiceHex', _codigoHexDe, doc);
  return ex || doc;
}

// A stored purchase that the taxpayer itself issued is set aside as a possible own sale; one
// addressed to another taxpayer is counted for the load's message. Each counts a document once,
// however many of its files the load brought.
export function _apartarSiPropia(carga, d) {
  if (marcarVentasPropias([d]) && !carga.propiosDocs.has(d)) {
    carga.propiosDocs.add(d);
    carga.propios++;
  }
  if (_compraAjenaPendiente(d)) carga.ajenos.add(d);
}

// The first record of `docs` whose key (`claveDe`) is `k`, through an index of the load kept
// under `nombre` and checked against the list, which other actions may change between two
// files: one pass over the list per load, not one per file.
export function _compraPorClave(carga, nombre, claveDe, k) {
  const lista = _docsCompras();
  let ix = carga[nombre];
  if (!ix || ix.largo !== lista.length || ix.lista !== lista) {
    ix = { mapa: new Map(), lista: lista, largo: lista.length };
    lista.forEach((d) => { const c = claveDe(d); if (c && !ix.mapa.has(c)) ix.mapa.set(c, d); });
    carga[nombre] = ix;
  }
  const d = ix.mapa.get(k);
  return d && claveDe(d) === k && lista.indexOf(d) >= 0 ? d : null;
}

// Appends a record to `docs`, counted as added, and to the load's index `nombre`.
function _anotarCompra(carga, nombre, claveDe, doc) {
  const lista = _docsCompras();
  agregarCompra(doc);
  carga.agregados++;
  const ix = carga[nombre];
  if (!ix || ix.lista !== lista || ix.largo !== lista.length - 1) return;
  const c = claveDe(doc);
  if (c && !ix.mapa.has(c)) ix.mapa.set(c, doc);
  ix.largo = lista.length;
}

function _numeroDe(d) {
  return String(d.numDTE || '');
}

// Documents of the annex panels are read by those panels' own readers, so that one file gives
// one record whichever panel loads it; the load then says where they went.
const _DESTINOS_ANEXO = {
  '14': ['Sujetos Excluidos', (obj, nombre) => _parseSujetoExcluidoJSON(obj, nombre)],
  '07': ['Retenciones', (obj, nombre) => _retDesdeJSON(obj, nombre)],
  '09': ['Anticipo 2%', (obj, nombre) => _anticipoDesdeJSON(obj, nombre)],
};

function _registroCompra(obj, nombre, doc, carga) {
  const destino = _DESTINOS_ANEXO[String(doc.tipoDte)];
  if (!destino) return doc;
  let propio = null;
  // A document its annex's reader cannot take stays the purchase record read, shown in the register.
  try { propio = destino[1](obj, nombre); } catch (e) { propio = null; }
  if (!propio) return doc;
  carga.destinos.set(destino[0], (carga.destinos.get(destino[0]) || 0) + 1);
  return propio;
}

// What a reading changes of the record it merges into; the merge rule itself stays.
const _CLAVES_COPIA = ['fecha', 'tipoDte', 'numControl', 'proveedor', 'nitProv', 'nrcProv', 'selloRecep', 'comprasIntGravadas',
  'comprasIntExentas', 'comprasIntNoSuj', 'creditoFiscal', 'totalCompras', 'percepcion', 'retencion'];

// A field of a stored purchase as its file gave it: an own sale keeps its issuer's name aside.
function _valorLeido(ex, k) {
  if (k === 'proveedor' && ex.emisorPropio && ex.provApartado !== undefined) return ex.provApartado;
  return ex[k] === undefined ? '' : ex[k];
}

function _fusionarCompra(carga, ex, doc) {
  if (!ex.tieneJSON) carga.completados++;
  else if (_CLAVES_COPIA.every((k) => String(_valorLeido(ex, k)) === String(doc[k] === undefined ? '' : doc[k]))) {
    carga.duplicados++;
  } else {
    carga.reemplazados++;
    const antes = String(ex.fecha || '').slice(0, 7);
    const despues = String(doc.fecha || '').slice(0, 7);
    if (antes && despues && antes !== despues) {
      carga.otroPeriodo.push(String(doc.codigoGen || doc.numDTE || '') + ': ' + ffecha(ex.fecha) + ' → ' + ffecha(doc.fecha));
    }
  }
  _fusionarDoc(ex, doc);
}

export function _leerJSONCompra(carga, nombre, texto) {
  const obj = _jsonDTETolerante(texto);
  if (obj === null || obj === undefined) throw new Error('estructura no reconocida');
  if (_esEventoInvalidacionCompras(obj, nombre)) {
    _aplicarInvalidacion(obj, nombre, carga);
    carga.eventos++;
    _recordarClaves(carga, nombre, _clavesIdentificacion(obj));
    return;
  }
  // A contingency event names the documents an issuer sent late, and is none of them.
  if (esEventoContingencia(obj)) {
    carga.contingencias++;
    _recordarClaves(carga, nombre, _clavesIdentificacion(obj));
    return;
  }
  // A JSON that parses but holds no DTE is refused; the engine's rescue could not read it either.
  if (!esDocumentoDTE(obj)) {
    carga.noDTE.push(nombre);
    return;
  }
  let doc = parseJSON(obj, nombre);
  if (!doc) throw new Error('estructura no reconocida');
  if (_esVentaParaCompras(doc)) {
    carga.ventasOmitidas++;
    _recordarClaves(carga, nombre, doc);
    return;
  }
  doc = _registroCompra(obj, nombre, doc, carga);
  const n = _numeroDe(doc);
  const ex = n ? _compraPorClave(carga, 'indice', _numeroDe, n) : null;
  if (!ex && _noSeTomaDeNuevo(carga, nombre, doc)) return;
  if (ex) _fusionarCompra(carga, ex, doc);
  else _anotarCompra(carga, 'indice', _numeroDe, doc);
  _apartarSiPropia(carga, ex || doc);
  _recordarClaves(carga, nombre, doc);
}

// A record an archived month declared and the register does not hold is not loaded again:
// counted by that month, its keys kept so that its PDF is not looked up.
export function _noSeTomaDeNuevo(carga, nombre, doc) {
  const meses = _mesesQueDeclararon(doc);
  if (!meses.length) return false;
  const lista = _docsCompras();
  if (!carga.cargadas || carga.cargadas.lista !== lista || carga.cargadas.largo !== lista.length) {
    carga.cargadas = { lista, largo: lista.length, claves: _clavesCargadas() };
  }
  if (_clavesIdentidad(doc).some((k) => carga.cargadas.claves.has(k))) return false;
  carga.declarados.push(meses[0]);
  _recordarClaves(carga, nombre, doc);
  return true;
}
