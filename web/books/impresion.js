// The print document of a book, with the header repeated and the folio counting up sheet by
// sheet, the print window, and the print text of a book for the archive.

import { velarixNotify } from '../shell/avisos.js';
import { _folioActual } from '../shell/estado.js';
import { _htmlLibroImpreso, _libroDe, _libroFilasPorPartes } from './libro_ventana.js';
// The print document's one script, kept as text: the build hashes this file for the page's policy.
import _GUION_BOTON_IMPRESION from './boton_impresion.txt';

function _escaparHTML(t) {
  return String(t == null ? '' : t).replace(/&/g, '&amp;').replace(/</g, '&lt;')
    .replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

// Style of the print document. Chromium repeats a table head on every sheet but paints the
// same counter value in each repetition, so the sheet number is written by the page margin
// box at the top right, whose page counter starts at folio - 1.
function _estiloImpresion(folio) {
  const css = [
    '@page{size:landscape;margin:8mm}',
    'body{font-family:Arial,Helvetica,sans-serif;margin:0;padding:8px}',
    'table{border-collapse:collapse;width:100%;font-size:8px}',
    'th,td{border:1px solid #333;padding:2px 3px}',
    'th{background:#e8e8e8;text-align:center}',
    'td.num{text-align:right;white-space:nowrap}',
    '.libro-colf{display:none!important}',
    '.folioCorrido{display:none}',
    'table.marco-impresion,table.marco-impresion>thead>tr>td,table.marco-impresion>tbody>tr>td{border:none;padding:0}',
    '@media print{',
    'body{padding:0}',
    '.soloPantalla{display:none}',
    'button,.barra-impresion{display:none!important}',
    'thead{display:table-header-group}',
    'tfoot{display:table-footer-group}',
    'tr,td,th{break-inside:avoid;page-break-inside:avoid}',
    '.resumen-libro{break-inside:avoid;page-break-inside:avoid}',
    'table.marco-impresion>tbody>tr,table.marco-impresion>tbody>tr>td{break-inside:auto;page-break-inside:auto}',
    '}',
  ];
  if (folio > 0) {
    css.push('html{counter-reset:page ' + (folio - 1) + '}');
    css.push('@page{@top-right{content:counter(page);font-family:Arial,Helvetica,sans-serif;font-size:12px;font-weight:bold;vertical-align:bottom}}');
  }
  return css.join('\n');
}

export function _docImpresion(htmlContent, titulo, forPdf) {
  let folio = parseInt(_folioActual, 10);
  if (!(folio > 0)) folio = 0;
  let contenido = String(htmlContent == null ? '' : htmlContent);
  const corte = contenido.indexOf('<table');
  if (corte > 0) {
    contenido = '<table class="marco-impresion"><thead><tr><td>' + contenido.substring(0, corte) +
      '</td></tr></thead><tbody><tr><td>' + contenido.substring(corte) + '</td></tr></tbody></table>';
  }
  const barra = forPdf ? '' :
    '<div class="barra-impresion" style="text-align:center;margin:10px 0">' +
    '<button id="btnImprimir" style="font-size:14px;padding:8px 18px">📄 Guardar como PDF / Imprimir</button>' +
    '<div style="font-size:11px;color:#555;margin-top:4px">En el diálogo de impresión elija "Guardar como PDF" como destino</div></div>' +
    // The document binds its own button: it is also saved apart, as the settlement ZIP's
    // printable book, where no script of this page reaches it; the page's policy lets the
    // script run in the print window by its hash (the end tag is split because the page
    // itself is served with its scripts inline).
    '<script>' + _GUION_BOTON_IMPRESION + '<' + '/script>';
  return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>' + _escaparHTML(titulo) + '</title>' +
    '<style>' + _estiloImpresion(folio) + '</style></head><body>' + barra + contenido + '</body></html>';
}

export function _abrirImpresion(htmlContent, titulo) {
  let w = null;
  // A window the browser refuses to open is told below, as a blocked one is.
  try { w = window.open('', '_blank'); } catch (e) { w = null; }
  if (!w) {
    velarixNotify('No se pudo abrir la ventana de impresión. Si su navegador bloquea las ventanas emergentes, permítalas para este programa e intente de nuevo.', 'err');
    return;
  }
  w.document.open();
  w.document.write(_docImpresion(htmlContent, titulo, false));
  w.document.close();
  setTimeout(() => { try { w.focus(); } catch (e) { /* the user closed it already: nothing to bring forward */ } }, 300);
}

export function _libroPrintHTML(contId, titulo) {
  const el = document.getElementById(contId);
  if (!el || !el.innerHTML.trim()) return '';
  return _docImpresion(_htmlLibroImpreso(el), titulo, true);
}

export async function _libroPrintHTMLPorPartes(contId, titulo) {
  const el = document.getElementById(contId);
  if (!el || !el.innerHTML.trim()) return '';
  const libro = _libroDe(el);
  if (!libro) return _docImpresion(el.innerHTML, titulo, true);
  const filas = await _libroFilasPorPartes(libro);
  // The print document is made around a mark where the rows go, so its making does not read
  // the rows' text again.
  const marca = '<!--filas-' + Math.random().toString(36).slice(2) + '-->';
  const doc = _docImpresion(libro.antes + marca + libro.despues, titulo, true);
  const corte = doc.indexOf(marca);
  return doc.substring(0, corte) + filas + doc.substring(corte + marca.length);
}
