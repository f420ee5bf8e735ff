// Small helpers every panel uses on document records: amount and date texts, month names,
// type labels and tests, taxed sums, downloads (or collection into _zipCap) and the merge
// of a re-read document into the one already loaded.

import { _dinPor, _dinR2, _dinSuma, _dinTexto, _montoDe } from './dinero.js';
import { _nodo } from './nodos.js';
import { _perfilActivoKey, _perfiles, _zipCap, capturarArchivo, ponerZipCap } from './estado.js';

// Month names by number (1 to 12).
export const MESES = ['', 'Enero', 'Febrero', 'Marzo', 'Abril', 'Mayo', 'Junio', 'Julio', 'Agosto',
  'Septiembre', 'Octubre', 'Noviembre', 'Diciembre'];

// The name of month "01" to "12" (or 1 to 12); '' for anything else.
export function _mesNombre(m) {
  const n = parseInt(m, 10);
  if (!/^\d{1,2}$/.test(String(m)) || n < 1 || n > 12) return '';
  return MESES[n];
}

// While the page's _zipCap (web/shell/estado.js) is a list, dlB and dlBRaw collect files into it
// instead of downloading them; the period ZIP sets it around each exporter.

// Missing, null, false, 0, NaN and '' are unset; '0', [] and {} are set.
export function _valorPuesto(v) {
  return !(v === undefined || v === null || v === false || v === '' ||
    (typeof v === 'number' && (v === 0 || isNaN(v))));
}

// A value that holds some text: neither unset nor false nor blank.
export function _vTieneTexto(v) {
  return v !== undefined && v !== null && v !== false && String(v).trim() !== '';
}

export function fmt(n) {
  const t = _dinTexto(n);
  const neg = t[0] === '-';
  const partes = (neg ? t.slice(1) : t).split('.');
  const entero = partes[0].replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return (neg ? '-' : '') + entero + '.' + partes[1];
}

export function ffecha(f) {
  if (f === undefined || f === null || f === '') return '';
  return String(f).split('-').reverse().join('/');
}

const _ETIQUETAS_TIPO = {
  '01': 'Fact.CF', '03': 'CCF', '05': 'NC', '06': 'ND', '07': 'Ret', '08': 'Liq',
  '09': 'Liq.TC', '11': 'F.Exp', '14': 'SE',
};

export function mapT(c) {
  if (c === undefined || c === null || c === '') return '--';
  const k = String(c);
  return Object.prototype.hasOwnProperty.call(_ETIQUETAS_TIPO, k) ? _ETIQUETAS_TIPO[k] : 'T' + k;
}

export function _impGravVal(d) {
  d = d || {};
  const ig = _dinSuma(d.importacionesGravadas, d.comprasIntGravadas, d.internacionesGravadas, d.importacionesServicios);
  if (ig > 0) return _dinR2(ig);
  const iva = _montoDe(d.creditoFiscal);
  if (iva > 0) return _dinPor(iva, 1, 0.13);
  const resto = _montoDe(d.totalCompras) - iva - _montoDe(d.comprasIntExentas) - _montoDe(d.comprasIntNoSuj);
  return _dinR2(Math.max(0, resto));
}

export function _gravT(d) {
  d = d || {};
  if (d.tipoDte === '12' || d.tipoDte === '13') return _impGravVal(d);
  return _dinSuma(d.comprasIntGravadas, d.internacionesGravadas, d.importacionesGravadas, d.importacionesServicios);
}

const _TIPOS_LIBRO = ['03', '05', '06', '07', '08', '11', '12', '13'];
const _TIPOS_COMPRAS = ['03', '05', '06', '08', '12', '13'];
// The types the authority's Anexo 3 takes; a liquidation (08) stays in the book only.
export const _A3_TIPOS = ['03', '05', '06', '11', '12', '13'];

export function esParaLibro(t) {
  return typeof t === 'string' && _TIPOS_LIBRO.indexOf(t) >= 0;
}

export function esParaCompras(t) {
  if (t === '11') return _recibeExportaciones();
  return typeof t === 'string' && _TIPOS_COMPRAS.indexOf(t) >= 0;
}

export function estaAnulado(d) {
  if (!d) return false;
  if (_valorPuesto(d.anuladoMH)) return true;
  const e = String(d.estadoMH === undefined || d.estadoMH === null ? '' : d.estadoMH).toUpperCase();
  return e.indexOf('INVALID') >= 0 || e.indexOf('ANULAD') >= 0;
}

export function docIncompleto(d) {
  if (!d) return false;
  if (_valorPuesto(d.esAnticipo)) return false;
  const p = d.proveedor === undefined || d.proveedor === null ? '' : String(d.proveedor);
  return p.trim() === '';
}

export function _recibeExportaciones() {
  try {
    const perfiles = _perfiles || {};
    const clave = _perfilActivoKey;
    let p = clave ? perfiles[clave] : null;
    if (!p) {
      const sel = document.getElementById('perfilSelect');
      const v = sel ? sel.value : '';
      if (v && Object.prototype.hasOwnProperty.call(perfiles, v)) p = perfiles[v];
    }
    return !!(p && _valorPuesto(p.recibeExport));
  } catch (e) {
    return false; // a profile of another shape does not receive exports
  }
}

// Documents that are sales, never purchases, whoever they are addressed to: invoices (01), and
// export invoices (11) unless the taxpayer receives exports.
export function _esVentaParaCompras(doc) {
  const t = String(doc.tipoDte || '');
  let recibe = false;
  try { recibe = !!_recibeExportaciones(); } catch (e) { recibe = false; /* no readable profile: exports stay sales */ }
  return t === '01' || (t === '11' && !recibe);
}

// Key form for comparisons: upper case, only A-Z and 0-9, at least 10 characters.
export function _kk(v) {
  const k = String(v || '').toUpperCase().replace(/[^A-Z0-9]/g, '');
  return k.length >= 10 ? k : '';
}

export function _ayudaZonaFranca() {
  let activo = '(ninguno activo)';
  try {
    const clave = _perfilActivoKey;
    const p = clave && _perfiles ? _perfiles[clave] : null;
    if (p) activo = p.nombre || '';
  } catch (e) { console.error(e); /* keep "(ninguno activo)" */ }
  alert([
    'Las Facturas de Exportación (tipo 11) se tratan como VENTAS, por eso se omiten aquí.',
    '',
    'Excepción: si el contribuyente opera en ZONA FRANCA o DPA, sus proveedores del territorio',
    'nacional le documentan la venta con Factura de Exportación, y entonces sí es una compra suya.',
    '',
    'Para activarlo:',
    '  1. Vaya a Config → Perfiles de Cliente',
    '  2. Elija el contribuyente y presione Editar',
    '  3. Marque «Recibe Facturas de Exportación como compras»',
    '  4. Marque también el perfil como ACTIVO y guarde',
    '  5. Vuelva a cargar el documento',
    '',
    'Contribuyente activo ahora: ' + activo,
  ].join('\n'));
}

// The bytes of a base64 text (blanks in it are ignored; a missing value is no bytes). Throws
// on a text that is not base64.
export function _bytesBase64(b64) {
  const bin = atob(String(b64 || ''));
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
  return bytes;
}

// Hands a Blob to the browser as a download named `fname`; the link and its object URL are
// released after `espera` ms (1000 when not given), once the browser has taken the file.
export function _dlBlob(blob, fname, espera) {
  const url = URL.createObjectURL(blob);
  const a = _nodo('a');
  a.href = url;
  a.download = fname;
  a.style.display = 'none';
  document.body.appendChild(a);
  a.click();
  setTimeout(() => {
    a.remove();
    URL.revokeObjectURL(url);
  }, espera || 1000);
}

function _descargarArchivo(contenido, tipo, nombre) {
  _dlBlob(new Blob([contenido], { type: tipo }), nombre);
}

export function dlB(c, mime, nombre) {
  if (Array.isArray(_zipCap)) {
    capturarArchivo({ nombre: nombre, content: c, mime: mime });
    return;
  }
  _descargarArchivo(c, mime + ';charset=utf-8', nombre);
}

// The capture list open when a file was asked for (null: none), and the delivery of a file made
// later into that same list, or as a download when there was none; a capture opened meanwhile
// does not take it.
export function _capturaAbierta() {
  return Array.isArray(_zipCap) ? _zipCap : null;
}

export function _entregarEn(destino, entregar) {
  const abierta = _zipCap;
  ponerZipCap(destino);
  try { entregar(); } finally { ponerZipCap(abierta); }
}

export function dlBRaw(c, mime, nombre) {
  if (Array.isArray(_zipCap)) {
    capturarArchivo({ nombre: nombre, content: c, mime: mime });
    return;
  }
  _descargarArchivo(c, mime, nombre);
}

export function _fusionarDoc(ex, doc) {
  const guardado = {
    tieneJSON: _valorPuesto(ex.tieneJSON) || _valorPuesto(doc.tieneJSON),
    tienePDF: _valorPuesto(ex.tienePDF) || _valorPuesto(doc.tienePDF),
    jsonData: _valorPuesto(doc.jsonData) ? doc.jsonData : ex.jsonData,
    jsonFile: _valorPuesto(doc.jsonFile) ? doc.jsonFile : ex.jsonFile,
    pdfData: _valorPuesto(doc.pdfData) && String(doc.pdfData).length > 50 ? doc.pdfData : ex.pdfData,
    pdfFile: _valorPuesto(doc.pdfFile) ? doc.pdfFile : ex.pdfFile,
  };
  const propios = {};
  ['_archRef', '_archVenta', '_idxServidor'].forEach((k) => {
    if (ex[k] !== undefined && ex[k] !== null) propios[k] = ex[k];
  });
  Object.keys(doc).forEach((k) => { ex[k] = doc[k]; });
  Object.keys(guardado).forEach((k) => { ex[k] = guardado[k]; });
  Object.keys(propios).forEach((k) => { ex[k] = propios[k]; });
  return ex;
}

// POSTs `cuerpo` as JSON to an engine route and gives the fetch reply as it came: each caller
// reads its status, text or JSON as its route's answer needs. Without a body only the bare POST
// goes.
export function _postJson(ruta, cuerpo) {
  const init = { method: 'POST' };
  if (cuerpo !== undefined) {
    init.headers = { 'Content-Type': 'application/json' };
    init.body = JSON.stringify(cuerpo);
  }
  return fetch(ruta, init);
}
