import { _bytesBase64, _dlBlob, _vTieneTexto, dlB, dlBRaw, mapT } from '../shell/helpers.js';
import { _icono, _nodo, _vaciar } from '../shell/nodos.js';
import { bandejaCorreo, docs } from '../shell/estado.js';
import { _archTraerDoc } from '../shell/archivo_comun.js';
import { _abrirValContenido } from '../shell/navegacion.js';
import { _idxVigenteEn, _listaServidor, _recibirAccionesFila, _posicionVigente } from './bandeja.js';

/* Document files: single JSON and PDF actions of the purchases table and the inbox, the PDF
   viewer, one document's validation window, and the ZIP builders of JSON and PDF files. */

let _pdfUrlActual = null;

// Characters no file system takes in a name become "_" (the backslash too: it is a folder
// separator for some extractors).
function _nombreArchivoSeguro(s) { return String(s).replace(/[/\\:*?"<>|]/g, '_'); }

function _nombreJSON(d) {
  const n = _nombreArchivoSeguro(d.jsonFile || d.codigoGen || d.numDTE || 'doc');
  return /\.json$/i.test(n) ? n : n + '.json';
}

function _nombrePDF(d) {
  const n = _nombreArchivoSeguro(d.pdfFile || d.codigoGen || d.numDTE || 'doc');
  return /\.pdf$/i.test(n) ? n : n + '.pdf';
}

function _b64DePdfData(src) {
  const s = String(src);
  const c = s.indexOf(',');
  return c >= 0 ? s.slice(c + 1) : s;
}

function _tituloPDF(d) {
  return (d.proveedor || 'Sin nombre') + ' | ' + (d.fecha || '') + (d.numDTE ? ' | ' + String(d.numDTE).slice(0, 22) : '');
}

export function _setPdfFrame(frame, src) {
  if (_pdfUrlActual) { try { URL.revokeObjectURL(_pdfUrlActual); } catch (e) { console.error(e); /* an address already freed */ } _pdfUrlActual = null; }
  if (!frame) return;
  if (String(src).indexOf('data:application/pdf') === 0) {
    try {
      const blob = new Blob([_bytesBase64(_b64DePdfData(src))], { type: 'application/pdf' });
      _pdfUrlActual = URL.createObjectURL(blob);
      frame.src = _pdfUrlActual;
      return;
    } catch (e) { /* shown as the data URL itself */ }
    frame.src = src;
    return;
  }
  // Only the page's own PDFs reach the frame: a damaged stored value such as "javascript:..."
  // would otherwise run inside the page.
  frame.src = /^(\/api\/|blob:)/.test(String(src)) ? src : 'about:blank';
}

function _abrirVisor(titulo) {
  const t = document.getElementById('pdfModalTitle');
  if (t) t.textContent = titulo;
  const m = document.getElementById('pdfModal');
  if (!m) return;
  m.style.display = 'flex';
  m.classList.add('open');
}

export function cerrarPDF() {
  const f = document.getElementById('pdfFrame');
  if (f) f.src = 'about:blank';
  if (_pdfUrlActual) { try { URL.revokeObjectURL(_pdfUrlActual); } catch (e) { console.error(e); /* an address already freed */ } _pdfUrlActual = null; }
  const m = document.getElementById('pdfModal');
  if (m) { m.style.display = 'none'; m.classList.remove('open'); }
}

export async function _traerDelArchivo(d, ext) {
  if (!d._archRef) return null;
  // The callers say the file could not be had from the archive.
  try { return await _archTraerDoc(d, ext); } catch (e) { return null; }
}

// Downloads the JSON the engine holds at position p of its download session; `aviso` is the
// notice when the engine no longer has it.
async function _dlJSONDelMotor(p, nombre, aviso) {
  try {
    const r = await fetch('/api/json/' + p);
    if (r.status !== 200) throw new Error('estado ' + r.status);
    _dlBlob(await r.blob(), nombre);
  } catch (e) {
    alert(aviso);
  }
}

export async function dlJSON(i) {
  const d = docs[i];
  if (!d) return;
  if (!d.jsonData && !d.tieneJSON) {
    alert('Este documento no tiene archivo JSON.\n\nLlegó como PDF y sus datos se validaron contra el Ministerio de Hacienda,\npero el archivo original sigue siendo el PDF. Use el botón de PDF para descargarlo.');
    return;
  }
  const nombre = _nombreJSON(d);
  if (d.jsonData) { dlB(JSON.stringify(d.jsonData, null, 2), 'application/json', nombre); return; }
  const p = await _posicionVigente(d);
  if (p < 0) {
    if (d._archRef) {
      const b64 = await _traerDelArchivo(d, 'json');
      if (b64) dlBRaw(_bytesBase64(b64), 'application/json', nombre);
      else alert('Ese JSON no está guardado en el archivo de este período.');
    } else {
      alert('JSON no disponible: el documento ya no está en la sesión de descarga del correo.\nVuelva a descargar los correos si necesita el archivo.');
    }
    return;
  }
  await _dlJSONDelMotor(p, nombre, 'JSON no disponible para descarga individual.');
}

// Shows a document's PDF in the viewer: its own data, else the engine's copy at its current
// position. `sinPosicion(d, frame)` deals with a document the engine no longer holds and
// resolves to true when it has put something in the frame.
async function _verPDFDoc(d, sinPosicion) {
  if (!d || !d.tienePDF) { alert('No hay PDF.'); return; }
  const frame = document.getElementById('pdfFrame');
  if (d.pdfData && String(d.pdfData).length > 50) {
    _setPdfFrame(frame, d.pdfData);
  } else {
    const p = await _posicionVigente(d);
    if (p < 0) {
      if (!(await sinPosicion(d, frame))) return;
    } else {
      _setPdfFrame(frame, '/api/pdfview/' + p);
    }
  }
  _abrirVisor(_tituloPDF(d));
}

export async function verPDF(i) {
  await _verPDFDoc(docs[i], async (d, frame) => {
    if (d._archRef) {
      const b64 = await _traerDelArchivo(d, 'pdf');
      if (!b64) { alert('Ese PDF no está guardado en el archivo de este período.'); return false; }
      _setPdfFrame(frame, 'data:application/pdf;base64,' + b64);
      return true;
    }
    alert('PDF no disponible: el documento ya no está en la sesión de descarga del correo.\nVuelva a descargar los correos si necesita verlo.');
    return false;
  });
}

export async function verPDFBandeja(i) {
  await _verPDFDoc(bandejaCorreo[i], async () => {
    alert('PDF no disponible.');
    return false;
  });
}

// The name a single JSON download is saved under: characters no file system takes become "_";
// the browser itself deals with a backslash in a download name.
function _nombreJSONBandeja(d) {
  const n = String(d.jsonFile || d.codigoGen || d.numDTE || 'doc').replace(/[/:*?"<>|]/g, '_');
  return /\.json$/i.test(n) ? n : n + '.json';
}

function _nombrePDFBandeja(d) {
  const n = String(d.pdfFile || d.codigoGen || d.numDTE || 'doc');
  return /\.pdf$/i.test(n) ? n : n + '.pdf';
}

export async function dlJSONBandeja(i) {
  const d = bandejaCorreo[i];
  if (!d) return;
  const nombre = _nombreJSONBandeja(d);
  if (d.jsonData) { dlB(JSON.stringify(d.jsonData, null, 2), 'application/json', nombre); return; }
  const p = await _posicionVigente(d);
  if (p < 0) { alert('JSON no disponible.'); return; }
  await _dlJSONDelMotor(p, nombre, 'JSON no disponible para descarga.');
}

// A download through a hidden link, removed once the browser has taken it.
function _dlEnlace(href, nombre) {
  const a = _nodo('a', { href: href, download: nombre, style: 'display:none' });
  document.body.appendChild(a);
  a.click();
  setTimeout(() => { a.remove(); }, 500);
}

export async function dlPDFBandeja(i) {
  const d = bandejaCorreo[i];
  if (!d || !d.tienePDF) { alert('No hay PDF.'); return; }
  const nombre = _nombrePDFBandeja(d);
  if (d.pdfData && String(d.pdfData).length > 50) {
    // The stored data as a blob: a long data URL in a link is slow and some browsers refuse it.
    try {
      _dlBlob(new Blob([_bytesBase64(_b64DePdfData(d.pdfData))], { type: 'application/pdf' }), nombre);
    } catch (e) {
      alert('PDF no disponible.');
    }
    return;
  }
  const p = await _posicionVigente(d);
  if (p < 0) { alert('PDF no disponible.'); return; }
  _dlEnlace('/api/pdf/' + p, nombre);
}

// The tax authority's portal for people (scheme and host).
export const _MH_PORTAL_PERSONAS = 'https://admin.factura.gob.sv';

// The public look-up of the last document shown in the validation window.
export let _lastValUrl = '';

// The validation window of one document: the seal its JSON carries, or its codes to verify at
// the portal.
export function validarMHDoc(d) {
  if (!d) return;
  const codigo = String(d.codigoGen || d.numDTE || '');
  if (codigo.length < 10) { alert('No hay código de generación válido.'); return; }
  const c = _abrirValContenido();
  if (!c) return;
  _lastValUrl = _MH_PORTAL_PERSONAS + '/consultaPublica?ambiente=01&codigoGeneracion=' + encodeURIComponent(codigo);
  const sello = d.selloRecep || '';
  c.appendChild(sello
    ? _nodo('div', { style: 'text-align:center' }, [_nodo('div', { style: 'font-size:40px', text: '✅' }), _nodo('b', { style: 'color:#155724', text: 'PROCESADO' }), _nodo('div', { text: 'Sello verificado desde el JSON del DTE' })])
    : _nodo('div', { style: 'text-align:center' }, [_nodo('div', { style: 'font-size:40px', text: '⚠️' }), _nodo('b', { style: 'color:#856404', text: 'VERIFICAR EN PORTAL MH' }), _nodo('div', { text: 'Copie los datos y verifique en el portal oficial' })]));
  c.appendChild(_nodo('div', { style: 'margin:10px 0' }, [
    d.numControl ? _nodo('div', null, ['N° Control: ', _nodo('span', { style: 'font-family:monospace', text: String(d.numControl) })]) : null,
    _nodo('div', { text: 'Código de generación:' }),
    _nodo('div', { style: 'font-family:monospace;font-size:11px;word-break:break-all', text: codigo }),
    d.fecha ? _nodo('div', { text: 'Fecha de generación: ' + d.fecha }) : null,
    sello ? _nodo('div', { text: 'Sello: ' + sello }) : null,
  ]));
  function copiar(id, valor) {
    return _nodo('button', { className: 'btn', id: id, text: id === 'btnCopCod2' ? 'Copiar código' : 'Copiar fecha', onclick: (ev) => {
      const b = ev.currentTarget;
      try {
        // A refused copy leaves the button as it was: the code stays in view to copy by hand.
        navigator.clipboard.writeText(String(valor)).then(() => { _vaciar(b); b.appendChild(_icono('check')); b.appendChild(document.createTextNode(' Copiado!')); }, () => {});
      } catch (e) { console.error(e); }
    } });
  }
  c.appendChild(_nodo('div', { style: 'display:flex;gap:6px' }, [copiar('btnCopCod2', codigo), d.fecha ? copiar('btnCopFec2', d.fecha) : null]));
  c.appendChild(_nodo('button', { className: 'btn btn-primary', style: 'width:100%;margin-top:6px', text: 'Abrir portal MH', onclick: () => { validarMHUrl(); } }));
}

export function validarMHUrl() {
  if (_lastValUrl) window.open(_lastValUrl, '_blank');
}

let _validarMHDocCon = validarMHDoc;
// Where a test hands in its stand-in for the check of the inbox record a row gives (null restores it).
export function _ponerValidarMHDoc(f) { _validarMHDocCon = f || validarMHDoc; }

export function validarMHBandeja(i) {
  const d = bandejaCorreo[i];
  if (d) _validarMHDocCon(d);
}

_recibirAccionesFila({ verPDF: verPDFBandeja, dlJSON: dlJSONBandeja, dlPDF: dlPDFBandeja, validarMH: validarMHBandeja });

export function _carpetaSegura(s) {
  const t = String(s === undefined || s === null ? '' : s).replace(/[/\\:*?"<>|]/g, '_')
    .replace(/\s+/g, ' ').trim().slice(0, 60);
  return t || 'SIN NOMBRE';
}

// A document's receiver name, trimmed and upper-cased: the inbox's folders and the books'
// receiver check group by it.
export function _recNorm(d) {
  if (!d) return '';
  const v = _vTieneTexto(d.receptor) ? d.receptor : d.nombreRec;
  return v === undefined || v === null ? '' : String(v).trim().toUpperCase();
}

export function _recCarpeta(d) {
  let r = _recNorm(d);
  r = String(r).replace(/[.'’‘"“”´`]/g, '').replace(/[,;:()[\]]/g, ' ').replace(/\s+/g, ' ').trim();
  return r || '(SIN RECEPTOR)';
}

// An entry path no extractor can write outside its folder with.
function _rutaZipSegura(ruta) {
  const partes = String(ruta).replace(/\\/g, '_').split('/').filter((p) => {
    return p !== '' && p !== '.' && p !== '..';
  });
  return partes.length ? partes.join('/') : '_';
}

// The folder mode: true gives receiver / type / file, "tipo" type / file, anything else the
// file alone.
function _rutaEnZip(d, nombre, modo) {
  const tipo = d.tipoDte ? _carpetaSegura(d.tipoDte + ' ' + mapT(d.tipoDte)) : 'Otros';
  let partes;
  if (modo === 'tipo') partes = [tipo, nombre];
  else if (modo === true) partes = [_carpetaSegura(_recCarpeta(d)), tipo, nombre];
  else partes = [nombre];
  return _rutaZipSegura(partes.join('/'));
}

// Paths made unique in list order, ignoring case: the second "a.pdf" becomes "a (2).pdf".
function _rutasUnicas(rutas) {
  const usadas = {};
  return rutas.map((r) => {
    let final = r;
    if (usadas[final.toLowerCase()]) {
      const barra = r.lastIndexOf('/');
      let punto = r.lastIndexOf('.');
      if (punto <= barra + 1) punto = r.length;
      for (let k = 2; usadas[final.toLowerCase()]; k++) final = r.slice(0, punto) + ' (' + k + ')' + r.slice(punto);
    }
    usadas[final.toLowerCase()] = true;
    return final;
  });
}

// Builds and saves a ZIP of the records' files; answers whether one was saved. Every file
// that could not be had is counted in the notice.
async function _zipDocs(registros, nombreZip, modo, pdf) {
  const cands = (registros || []).filter((d) => {
    if (pdf) return d && d.tienePDF;
    return d && d.tieneJSON && !(d.tienePDF && d.origenMH && !d.jsonData);
  });
  if (!cands.length) { alert(pdf ? 'No hay PDFs disponibles.' : 'No hay JSONs disponibles.'); return false; }
  const necesitaMotor = cands.some((d) => pdf ? !(d.pdfData && String(d.pdfData).length > 50) : !d.jsonData);
  const lista = necesitaMotor ? await _listaServidor() : null;
  const contenidos = await Promise.all(cands.map(async (d) => {
    try {
      if (pdf && d.pdfData && String(d.pdfData).length > 50) return _bytesBase64(_b64DePdfData(d.pdfData));
      if (!pdf && d.jsonData) return JSON.stringify(d.jsonData, null, 2);
      const p = _idxVigenteEn(d, lista);
      if (p < 0) return null;
      const r = await fetch((pdf ? '/api/pdf/' : '/api/json/') + p);
      if (r.status !== 200) return null;
      if (pdf) return new Uint8Array(await r.arrayBuffer());
      const t = await r.text();
      return t.charAt(0) === '{' ? t : null;
    } catch (e) {
      // Counted below among the files that could not be included.
      return null;
    }
  }));
  const rutas = [], datos = [];
  cands.forEach((d, k) => {
    if (contenidos[k] === null) return;
    rutas.push(_rutaEnZip(d, pdf ? _nombrePDF(d) : _nombreJSON(d), modo));
    datos.push(contenidos[k]);
  });
  if (!datos.length) {
    alert(pdf
      ? 'No se pudo obtener ningún PDF. Si los documentos venían del correo y la app se reinició, vuelva a descargar los correos.'
      : 'No se pudo obtener ningún JSON. Si los documentos venían del correo y la app se reinició, vuelva a descargar los correos.');
    return false;
  }
  const zip = new JSZip();
  _rutasUnicas(rutas).forEach((r, k) => { zip.file(r, datos[k]); });
  const blob = await zip.generateAsync(pdf
    ? { type: 'blob', compression: 'STORE' }
    : { type: 'blob', compression: 'DEFLATE', compressionOptions: { level: 1 } });
  _dlBlob(blob, nombreZip);
  const fuera = cands.length - datos.length;
  if (fuera > 0) {
    alert('Aviso: ' + fuera + (pdf ? ' PDF(s)' : ' JSON(s)') + ' no se pudieron incluir (ya no están en la sesión del correo).');
  }
  return true;
}

export function _zipDocsJSON(registros, nombreZip, modo) { return _zipDocs(registros, nombreZip, modo, false); }
export function _zipDocsPDF(registros, nombreZip, modo) { return _zipDocs(registros, nombreZip, modo, true); }

async function _dlTodo(btn, pdf) {
  const b = btn || null;
  let antes = [];
  if (b) {
    antes = Array.prototype.slice.call(b.childNodes);
    b.disabled = true;
    b.textContent = '';
    const ic = _nodo('i', { className: 'ti ti-loader' });
    b.appendChild(ic);
    b.appendChild(document.createTextNode(' Generando ZIP...'));
  }
  try {
    if (pdf) await _zipDocsPDF(docs, 'PDFs_DTE.zip', false);
    else await _zipDocsJSON(docs, 'JSONs_DTE.zip', false);
  } catch (e) {
    alert('Error al generar ZIP: ' + (e && e.message ? e.message : e));
  } finally {
    if (b) {
      b.textContent = '';
      antes.forEach((n) => { b.appendChild(n); });
      b.disabled = false;
    }
  }
}

export function dlTodoJSON(btn) { return _dlTodo(btn, false); }
export function dlTodoPDF(btn) { return _dlTodo(btn, true); }
