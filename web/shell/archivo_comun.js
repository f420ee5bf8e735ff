// What the archiving, the archive explorer and the purchases list share: the JSON call to the
// archive routes, base64 of texts and bytes, the kind folder and base name of a source
// document, the explanation shown when the engine no longer answers, and the fetch of a
// reopened record's archived file.

import { _A3_TIPOS, _postJson } from './helpers.js';
import { _montoDe } from './dinero.js';

// The long engine-gone explanation was shown less than 15 seconds ago.
export let _srvAvisado = false;

const _SRV_CAIDO_TEXTO = [
  '⚠ Velarix perdió la conexión con su propio programa.',
  '',
  'Esta pestaña quedó abierta de una sesión anterior: por eso los libros',
  'todavía se ven, pero no se puede archivar ni guardar nada.',
  '',
  'CÓMO SOLUCIONARLO:',
  '  1. Cierre esta pestaña del navegador.',
  '  2. Abra Velarix desde el acceso directo del Escritorio.',
  '  3. Trabaje en la pestaña NUEVA que se abre sola.',
  '',
  'Su información archivada está intacta.',
].join('\n');

// Posts `datos` as JSON and parses the reply whatever its status; a network failure or a body
// that is not JSON rejects.
export async function _archApi(datos, ruta) {
  const r = await _postJson(ruta || '/api/archivo', datos || {});
  return JSON.parse(await r.text());
}

// Standard base64 of a text (as UTF-8) or of bytes (an ArrayBuffer, a typed array or a list).
export function _archB64(contenido) {
  let bytes;
  if (typeof contenido === 'string') bytes = new TextEncoder().encode(contenido);
  else if (ArrayBuffer.isView(contenido)) bytes = new Uint8Array(contenido.buffer, contenido.byteOffset, contenido.byteLength);
  else if (Object.prototype.toString.call(contenido) === '[object ArrayBuffer]') bytes = new Uint8Array(contenido);
  else if (Array.isArray(contenido)) bytes = Uint8Array.from(contenido);
  else bytes = new TextEncoder().encode(contenido === undefined || contenido === null ? '' : String(contenido));
  let bin = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(bin);
}

// The support-document kind of a record: the folder under "Documentos Soporte".
export function _archCarpetaDe(d, esVenta) {
  d = d || {};
  const tipo = d.tipoDte === undefined || d.tipoDte === null ? '' : String(d.tipoDte);
  if (d.esAnticipo === true || _montoDe(d.anticipoAcc) > 0) return 'Anticipo 2%';
  if (tipo === '07') return 'Retenciones';
  if (tipo === '14') return 'Sujetos Excluidos';
  if (_montoDe(d.percepcion) > 0) return 'Percepciones';
  if (esVenta) return tipo === '01' || tipo === '11' ? 'Ventas Consumidor Final' : 'Ventas Contribuyentes';
  return 'Compras';
}

// Every kind whose register counts the record, its own kind first: a purchase with a
// perception is in the purchases book and Anexo 3 as well as in the perceptions annex, so its
// files go under both.
export function _archCarpetasDe(d, esVenta) {
  d = d || {};
  const propia = _archCarpetaDe(d, esVenta);
  if (esVenta) return [propia];
  const carpetas = [propia];
  const tipo = d.tipoDte === undefined || d.tipoDte === null ? '' : String(d.tipoDte);
  if (_montoDe(d.percepcion) > 0 && carpetas.indexOf('Percepciones') < 0) carpetas.push('Percepciones');
  const compra = _A3_TIPOS.indexOf(tipo) >= 0 && !d.esSujetoExcluido;
  if (compra && carpetas.indexOf('Compras') < 0) carpetas.push('Compras');
  return carpetas;
}

// The digits of a taxpayer's NIT, as the archive records a folder's owner.
export function _archNitDigitos(c) {
  return c && c.nit !== undefined && c.nit !== null ? String(c.nit).replace(/\D/g, '') : '';
}

// The base name of a document's archived files.
export function _archBaseNombre(d) {
  d = d || {};
  const v = [d.codigoGen, d.numDTE, d.numControl].find((x) => x !== undefined && x !== null && String(x) !== '');
  return String(v === undefined ? 'doc' : v).replace(/[/:*?"<>|]/g, '_').substring(0, 60);
}

// After a failed call: true when the engine is gone (explained at most once every 15 s),
// false when it still answers (then msgFallback is shown, when given).
export async function _srvCaido(msgFallback) {
  let vivo = false;
  try {
    const r = await fetch('/api/ping', { cache: 'no-store' });
    vivo = !!r.ok;
  } catch (e) {
    vivo = false; // no answer is the engine gone
  }
  if (vivo) {
    if (msgFallback) alert(msgFallback);
    return false;
  }
  if (!_srvAvisado) {
    _srvAvisado = true;
    alert(_SRV_CAIDO_TEXTO);
    setTimeout(() => { _srvAvisado = false; }, 15000);
  }
  return true;
}

// The archived JSON or PDF ("json" or "pdf") of a record reopened from the archive, as base64
// text, or null. Shows nothing: its callers do.
export async function _archTraerDoc(d, ext) {
  if (!d || !d._archRef) return null;
  let carpeta = 'Compras';
  try { carpeta = _archCarpetaDe(d, !!d._archVenta); } catch (e) { carpeta = 'Compras'; /* a record of unknown kind was filed as a purchase */ }
  const ref = d._archRef;
  try {
    const j = await _archApi({
      // The folder the month was reopened from: another taxpayer's may share the cleaned name.
      contribuyente: ref.carpeta || ref.contribuyente, anio: ref.anio, mes: ref.mes,
      sub: 'Documentos Soporte', sub2: carpeta, nombre: _archBaseNombre(d) + '.' + ext,
    }, '/api/archivo-zip');
    return j && j.ok === true && j.archivo ? j.archivo : null;
  } catch (e) {
    return null; // its callers tell the user the archived file could not be read
  }
}
