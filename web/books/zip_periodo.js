// The settlement-period ZIP: the three books as workbooks, the seven annex files and the
// three books as PDF, collected from the very exporters the panels use (their files go
// into the capture list `_zipCap` instead of downloading), so the ZIP's files equal the
// ones each panel downloads.

import { velarixNotify } from '../shell/avisos.js';
import { _bytesBase64, _dlBlob, _postJson } from '../shell/helpers.js';
import { _icono } from '../shell/nodos.js';
import { _sucFiltroLibro, _zipCap, ponerSucFiltroLibro, ponerZipCap } from '../shell/estado.js';
import { _exportadoresPeriodo, _librosPeriodo } from '../shell/paneles.js';
import { _motivoFalla, _valorDe } from './periodo.js';
import { _docImpresion } from './impresion.js';
import { _fueraNoRevisado, fueraDeCifras, fueraDeCifrasLineas } from './fuera_de_cifras.js';

const _ZIP_LEEME = [
  'No se pudieron generar los libros en PDF automáticamente.',
  '',
  'Motivo: el programa no pudo imprimir los libros a PDF en esta computadora',
  '(la impresión no está disponible o no respondió a tiempo).',
  '',
  'SOLUCIÓN: en esta misma carpeta quedaron los libros en formato .html.',
  'Abra cada archivo (doble clic), presione el botón "Guardar como PDF /',
  'Imprimir" y elija "Guardar como PDF" como destino. El resultado es',
  'idéntico al PDF que genera el programa.',
].map((l) => l + '\r\n').join('');

export function _zipLeeme() {
  return _ZIP_LEEME;
}

function _zipNombre(anio, mes) {
  return 'Liquidacion_' + anio + mes + '_libros_anexos.zip';
}

// The period of one file: the settlement's month, reaching back to earlier months only where
// the book's own box says so (the annexes of the month never do).
function _zipPeriodo(mes, anio, cajaId) {
  const caja = cajaId ? document.getElementById(cajaId) : null;
  return { mes, anio, incluirAnt: !!(caja && caja.checked) };
}

// Runs the exporters of the panels the archive ('archivo') or the ZIP ('zip') takes (the panel
// table, web/shell/paneles.js), with the capture list open, each given the period of its file;
// they deliver through dlB or dlBRaw, which put the file into the capture list `_zipCap` while
// it is open. Answers {archivos: [{carpeta, nombre, content, mime}], fallos: [{carpeta, nombre,
// motivo}]}, once every file has been written: an exporter that fails leaves out all it made and
// is named by the file it would have written and the reason, so that no caller reports a month
// whole that is not. An exporter with nothing for the month is not a failure.
export async function _archivosDelPeriodo(mes, anio, destino) {
  const archivos = [];
  const fallos = [];
  try {
    for (const { funcion, carpeta, caja, prefijo, extension } of _exportadoresPeriodo(destino)) {
      ponerZipCap([]);
      try {
        if (typeof funcion === 'function') await funcion(_zipPeriodo(mes, anio, caja));
      } catch (e) {
        console.error(e);
        fallos.push({ carpeta, nombre: prefijo + anio + mes + extension, motivo: _motivoFalla(e) });
        continue;
      }
      const lista = Array.isArray(_zipCap) ? _zipCap : [];
      for (const c of lista) archivos.push({ carpeta, nombre: c.nombre, content: c.content, mime: c.mime });
    }
  } finally {
    ponerZipCap(null);
  }
  return { archivos, fallos };
}

// The lines that name the files of the month that could not be made, with their reasons.
export function _textoFallosPeriodo(fallos) {
  return ['No se pudieron hacer ' + fallos.length + ' archivo(s):']
    .concat(fallos.map((f) => '· ' + f.carpeta + '/' + f.nombre + ': ' + f.motivo)).join('\n');
}

// Collects every file of the month by handing the period to the exporters: no selector, notice
// or panel of the page changes. The branch filter is set to all branches meanwhile (the ZIP
// covers the whole taxpayer). Returns {capturados: [{carpeta, nombre, content, mime}],
// cola: [{nombre, titulo, html, contenido}], fallos: as _archivosDelPeriodo}, once every
// workbook has been written.
export async function _zipRecolectar(mes, anio) {
  const filtroPrevio = _sucFiltroLibro;
  const cola = [];
  let capturados = [];
  let fallos = [];
  try {
    ponerSucFiltroLibro('');
    ({ archivos: capturados, fallos } = await _archivosDelPeriodo(mes, anio, 'zip'));
    for (const { html, titulo, pdf, caja } of _librosPeriodo('zip')) {
      try {
        const contenido = typeof html === 'function' ? await html(_zipPeriodo(mes, anio, caja)) : '';
        if (contenido) {
          cola.push({ nombre: pdf, titulo, html: _docImpresion(contenido, titulo, true), contenido });
        }
      } catch (e) {
        // The other books print; the notice names this one's PDF among the files left out.
        console.error(e);
        fallos.push({ carpeta: 'PDFs', nombre: pdf, motivo: _motivoFalla(e) });
      }
    }
  } finally {
    ponerZipCap(null);
    ponerSucFiltroLibro(filtroPrevio);
  }
  return { capturados, cola, fallos };
}

// The archive with its three folders and every captured file in its folder.
function _zipArmar(capturados) {
  const zip = new JSZip();
  const carpetas = { Libros: zip.folder('Libros'), Anexos: zip.folder('Anexos'), PDFs: zip.folder('PDFs') };
  for (const c of capturados) {
    const destino = carpetas[c.carpeta] || zip;
    if (typeof c.content === 'string') destino.file(c.nombre, c.content);
    else destino.file(c.nombre, _zipBytes(c.content), { binary: true });
  }
  return zip;
}

// Workbook bytes as dlBRaw received them (ArrayBuffer, typed array or list of bytes),
// copied into this page's own byte array.
function _zipBytes(c) {
  if (ArrayBuffer.isView(c)) return Uint8Array.from(new Uint8Array(c.buffer, c.byteOffset, c.byteLength));
  if (Object.prototype.toString.call(c) === '[object ArrayBuffer]') return Uint8Array.from(new Uint8Array(c));
  if (Array.isArray(c)) return Uint8Array.from(c);
  return c;
}

// The printable page of a book the engine could not print: its own print button lets
// the user save it as PDF from the browser.
function _zipHtmlLibro(libro) {
  const titulo = libro.nombre.replace(/\.pdf$/, '');
  return _docImpresion(libro.contenido || libro.html, titulo, false);
}

// Sends the books to the engine one after the other; always settles.
export async function _addLibrosPDF(zip, cola, estado) {
  const carpeta = zip.folder('PDFs');
  for (const libro of cola) {
    let pdf = null;
    try {
      const r = await _postJson('/api/libro-pdf', { nombre: libro.nombre, html: libro.html });
      if (r.ok) {
        const j = await r.json();
        if (j && j.ok === true && j.pdf) pdf = _bytesBase64(j.pdf);
      }
    } catch (e) {
      pdf = null; // counted below: the book goes as a page to print, and the user is told
    }
    if (pdf) {
      carpeta.file(libro.nombre, pdf, { binary: true });
      estado.pdfs++;
    } else {
      estado.fallidos++;
      carpeta.file(libro.nombre.replace(/\.pdf$/, '.html'), _zipHtmlLibro(libro));
    }
  }
}

function _zipDescargar(bytes, nombre) {
  _dlBlob(new Blob([bytes], { type: 'application/zip' }), nombre, 1500);
}

// The file at the ZIP's root that names what the period holds outside its books and annexes.
const _ZIP_FUERA = 'FUERA_DE_LAS_CIFRAS.txt';

function _zipTextoFuera(lineas) {
  return ['Los libros, los anexos y la liquidación de este ZIP no incluyen:', ''].concat(lineas.map((l) => '- ' + l))
    .map((l) => l + '\r\n').join('');
}

// Writes the closing entries and downloads the ZIP, once. Returns a promise.
export function _finalizarZip(zip, rec, estado, nombre, restaurar) {
  if (estado.hecho) return Promise.resolve();
  estado.hecho = true;
  const fallos = rec.fallos || [];
  if (!rec.capturados.length && !estado.pdfs) {
    restaurar();
    if (fallos.length) velarixNotify('No se hizo el ZIP: ningún archivo de este período se pudo hacer.\n' + _textoFallosPeriodo(fallos), 'err');
    else alert('No hay libros, anexos ni PDFs para este período.');
    return Promise.resolve();
  }
  if (estado.fallidos) zip.folder('PDFs').file('LEEME.txt', _zipLeeme());
  const fuera = estado.fuera && estado.fuera.total ? fueraDeCifrasLineas(estado.fuera) : [];
  if (fuera.length) zip.file(_ZIP_FUERA, _zipTextoFuera(fuera));
  return zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE', compressionOptions: { level: 1 } })
    .then((bytes) => {
      _zipDescargar(bytes, nombre);
      restaurar();
      // The ZIP holds what could be made; the files left out are named, never passed over.
      if (fallos.length) velarixNotify('El ZIP se descargó sin todos sus archivos.\n' + _textoFallosPeriodo(fallos), 'aviso');
      if (fuera.length) {
        velarixNotify('El ZIP se descargó. Sus libros y anexos no incluyen:\n' + fuera.map((l) => '• ' + l).join('\n') +
          '\nLa liquidación tiene un botón para cada uno; el archivo ' + _ZIP_FUERA + ' del ZIP los lista.', 'aviso');
      }
      if (estado.fallidos) {
        velarixNotify('El ZIP se descargó, pero los libros en PDF no se pudieron generar en esta computadora. ' +
          'En la carpeta PDFs quedaron los libros en formato .html: ábralos y use "Guardar como PDF". ' +
          'Vea el archivo LEEME.txt dentro de esa carpeta.', 'err');
      }
    }, (err) => {
      restaurar();
      alert('Error al generar el ZIP: ' + (err && err.message ? err.message : err));
    });
}

function _zipBotonTexto(btn, icono, texto) {
  if (!btn) return;
  btn.replaceChildren(_icono(icono), document.createTextNode(texto));
}

// The button's handler: returns at once; printing and download finish later. The
// returned promise settles when the ZIP has been handed over (or the run stopped).
export async function descargarLibrosYAnexos() {
  if (typeof JSZip === 'undefined') {
    alert('Falta la librería de compresión (JSZip).');
    return Promise.resolve();
  }
  const m = _valorDe('liqMes');
  const a = _valorDe('liqAnio');
  if (!document.getElementById('liqMes') || !document.getElementById('liqAnio') || !m || !a) {
    alert('Seleccione mes y año en la liquidación.');
    return Promise.resolve();
  }
  const btn = document.getElementById('btnDescLibAnx');
  const previo = btn ? Array.from(btn.childNodes) : [];
  if (btn) btn.disabled = true;
  _zipBotonTexto(btn, 'loader-2', ' Generando ZIP…');
  function restaurar() {
    if (!btn) return;
    btn.replaceChildren(...previo);
    btn.disabled = false;
  }
  let rec;
  let zip;
  try {
    rec = await _zipRecolectar(m, a);
    zip = _zipArmar(rec.capturados);
  } catch (e) {
    restaurar();
    alert('Error: ' + (e && e.message ? e.message : e));
    return Promise.resolve();
  }
  const estado = { pdfs: 0, fallidos: 0, hecho: false, fuera: null };
  try { estado.fuera = fueraDeCifras(m, a); } catch (e) { _fueraNoRevisado(e); }
  function fin() { return _finalizarZip(zip, rec, estado, _zipNombre(a, m), restaurar); }
  if (!rec.cola.length) return fin();
  _zipBotonTexto(btn, 'loader-2', ' Generando PDF de libros…');
  return _addLibrosPDF(zip, rec.cola, estado).then(fin, fin);
}
