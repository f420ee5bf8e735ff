// What the three VAT books share for their output: the folio asked when printing (remembered
// per taxpayer and book), the print document with the header repeated and the folio counting
// up sheet by sheet, the print window, the header filters of the printed tables and the cell
// styles of the workbooks.

import { velarixNotify } from '../shell/avisos.js';
import { _capturaAbierta, _entregarEn, dlBRaw } from '../shell/helpers.js';
import { _porId } from '../shell/nodos.js';
import { _tablaVentana } from '../shell/tabla_ventana.js';
import { _ceder, _cederSiToca, _cederYa, _nuevaPorcion, _parteHecha } from '../shell/porciones.js';
import { _folioActual, _perfilActivoKey, ponerFolioActual } from '../shell/estado.js';
import { _alCambiarContribuyente } from '../shell/servicios.js';
import { _xEscribirConFilas } from './hoja_xlsx.js';
// The print document's one script, kept as text: the build hashes this file for the page's policy.
import _GUION_BOTON_IMPRESION from './boton_impresion.txt';

export function _folioKey(libro) {
  const perfil = _perfilActivoKey;
  return 'dte_folio_' + (perfil || 'global') + '_' + (libro || 'gen');
}

export function _folioSiguiente(libro) {
  try {
    const n = parseInt(localStorage.getItem(_folioKey(libro)), 10);
    return n > 0 ? n + 1 : 1;
  } catch (e) {
    return 1;
  }
}

export function _folioRecordar(libro, n) {
  try {
    const v = parseInt(n, 10);
    localStorage.setItem(_folioKey(libro), String(isNaN(v) ? 0 : v));
  } catch (e) { console.error(e); /* the proposal falls back to 1 */ }
}

export async function _conFolio(regenerar, imprimir, libro) {
  libro = libro || 'gen';
  const respuesta = prompt('Número de folio para este libro.\n\n' +
    'Se imprime en la esquina superior derecha.\n' +
    'Puede cambiarlo por el que necesite: el mes siguiente se propondrá\n' +
    'el correlativo a partir del que use ahora.\n\n' +
    'Déjelo vacío si no desea numerarlo.', String(_folioSiguiente(libro)));
  if (respuesta === null || respuesta === undefined) return;
  const texto = String(respuesta).trim();
  if (texto === '') {
    ponerFolioActual('');
  } else {
    const n = parseInt(texto, 10);
    if (isNaN(n) || n < 0) { alert('El folio debe ser un número.'); return; }
    ponerFolioActual(n);
    _folioRecordar(libro, n);
  }
  // The generators work in slices: the print waits for the whole book.
  try { if (typeof regenerar === 'function') await regenerar(); } catch (e) { console.error(e); /* print what is there */ }
  try {
    if (typeof imprimir === 'function') await imprimir();
  } finally {
    ponerFolioActual('');
  }
}

// Each book's generation runs in slices: a newer one of the same book, its clearing or a
// taxpayer change stops an older one still running, so no rows of it reach the page.
const _generacionesLibro = { compras: 0, vcsf: 0, vccf: 0 };

const _CONTENEDOR_LIBRO = { compras: 'libroPrintable', vcsf: 'libVcsfPrintable', vccf: 'libVccfPrintable' };

// Starts a generation of `libro`; the function returned says whether it is still the latest.
export function _libroGeneracion(libro) {
  _libroPararLlenado(libro);
  const n = ++_generacionesLibro[libro];
  return () => _generacionesLibro[libro] === n;
}

export function _libroPararGeneracion(libro) {
  _libroPararLlenado(libro);
  _generacionesLibro[libro]++;
}

// The shown book's texts stop being made as soon as another generation starts; any text still
// missing is made when a filter or the print asks for it.
function _libroPararLlenado(libro) {
  _libroPararEn(_porId(_CONTENEDOR_LIBRO[libro]));
}

// Stops the filling of the texts of the book a container shows, if any.
function _libroPararEn(cont) {
  if (cont && cont._libroActual) cont._libroActual.parado = true;
}

_alCambiarContribuyente(() => { Object.keys(_generacionesLibro).forEach(_libroPararGeneracion); });

// The heading badge of a book while it is generated.
export function _libroGenerando(idTitulo) {
  const tit = _porId(idTitulo);
  if (tit) tit.textContent = 'Generando…';
}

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
  try { w = window.open('', '_blank'); } catch (e) { w = null; }
  if (!w) {
    velarixNotify('No se pudo abrir la ventana de impresión. Si su navegador bloquea las ventanas emergentes, permítalas para este programa e intente de nuevo.', 'err');
    return;
  }
  w.document.open();
  w.document.write(_docImpresion(htmlContent, titulo, false));
  w.document.close();
  setTimeout(() => { try { w.focus(); } catch (e) { console.error(e); /* window already gone */ } }, 300);
}

export function _libroPrintHTML(contId, titulo) {
  const el = document.getElementById(contId);
  if (!el || !el.innerHTML.trim()) return '';
  return _docImpresion(_htmlLibroImpreso(el), titulo, true);
}

// ---- printable books: a window of rows on screen, every row in print ----

const _TEXTO_HTML = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '\u00a0': '&nbsp;' };

// A text as the browser writes it between the tags of an element, so the print text built
// from a book's rows reads byte for byte as the table drawn from them.
function _textoHTML(t) {
  return t === undefined || t === null ? '' : String(t).replace(/[&<>\u00a0]/g, (c) => _TEXTO_HTML[c]);
}

// A book of tens of thousands of rows drawn whole is millions of nodes and a frozen page: its
// table body shows only the rows in view plus a margin (`_tablaVentana`), and the filters and
// the print text work on the rows' texts. `cont` holds the whole printable book as built, the
// body `cuerpo` still empty; `filaTot` is the totals row that ends the body; `textosDe(i)`
// gives the texts of the cells of row i, which fill a clone of the empty row `modelo`.
export function _libroEnVentana(cont, tabla, cuerpo, filaTot, n, textosDe, modelo) {
  // The print text around the rows is the container's own, cut where the rows go.
  const marca = 'filas-' + Math.random().toString(36).slice(2);
  const comentario = document.createComment(marca);
  cuerpo.appendChild(comentario);
  cuerpo.appendChild(filaTot);
  const html = cont.innerHTML;
  const corte = html.lastIndexOf('<!--' + marca + '-->');
  cuerpo.textContent = '';
  const libro = {
    n, textosDe, modelo, filaTot, cuerpo, textos: new Array(n), minusculas: [], visibles: null,
    antes: html.substring(0, corte), despues: html.substring(corte + marca.length + 7),
    plantilla: modelo.outerHTML.split('</td>'),
  };
  tabla._libro = libro;
  _libroPararEn(cont);
  cont._libroActual = libro;
  // A book built apart from the page (the settlement ZIP's) is only printed.
  if (cont.isConnected) {
    _libroDibujar(libro);
    libro.lleno = _libroLlenar(libro);
  }
  return libro;
}

// The rows' texts are made in slices once the book shows, so the first filter and the print do
// not make tens of thousands of them in one go; a newer book in the same container stops it.
async function _libroLlenar(libro) {
  await _ceder();
  const porcion = _nuevaPorcion();
  for (let i = 0; i < libro.n; i++) {
    const turno = _cederSiToca(porcion);
    if (turno) await turno;
    if (libro.parado) return false;
    _libroTextos(libro, i);
  }
  return true;
}

function _libroTextos(libro, i) {
  return libro.textos[i] || (libro.textos[i] = libro.textosDe(i));
}

function _libroFilaNodo(libro, i) {
  if (i < 0) return libro.filaTot;
  const tr = libro.modelo.cloneNode(true);
  const celdas = tr.cells;
  _libroTextos(libro, i).forEach((t, k) => { if (t !== '') celdas[k].textContent = t; });
  return tr;
}

function _libroFilaHTML(libro, i) {
  const p = libro.plantilla;
  const t = _libroTextos(libro, i);
  let s = p[0];
  for (let k = 1; k < p.length; k++) s += _textoHTML(t[k - 1]) + '</td>' + p[k];
  return s;
}

// The rows that pass the filters (all when none is set), then the totals row.
function _libroIndices(libro) {
  const lista = libro.visibles ? libro.visibles.slice() : Array.from({ length: libro.n }, (x, i) => i);
  lista.push(-1);
  return lista;
}

function _libroDibujar(libro) {
  return _tablaVentana(libro.cuerpo, _libroIndices(libro), (i) => _libroFilaNodo(libro, i), libro.modelo.cells.length);
}

// The filters over the rows' texts: a row stays when each filter's value is in the lower-cased
// text of its cell, or is there once the commas of both are removed.
function _libroFiltrar(libro, filtros) {
  if (!filtros.length) {
    libro.visibles = null;
  } else {
    const columnas = filtros.map((f) => {
      if (!libro.minusculas[f.col]) {
        const col = new Array(libro.n);
        for (let i = 0; i < libro.n; i++) {
          const t = _libroTextos(libro, i)[f.col];
          col[i] = t === undefined ? '' : String(t).toLowerCase();
        }
        libro.minusculas[f.col] = col;
      }
      return libro.minusculas[f.col];
    });
    libro.visibles = [];
    for (let i = 0; i < libro.n; i++) {
      if (filtros.every((f, k) => _pasaFiltro(columnas[k][i], f))) libro.visibles.push(i);
    }
  }
  return _libroDibujar(libro);
}

function _pasaFiltro(t, f) {
  return t.indexOf(f.v) >= 0 || t.replace(/,/g, '').indexOf(f.sinComas) >= 0;
}

// The page text of a generated book for the print window, the archive and the ZIP: every row
// that passes the filters, whatever part of the book is drawn on screen. A container without
// a windowed book gives its own markup.
export function _htmlLibroImpreso(cont) {
  const libro = _libroDe(cont);
  if (!libro) return cont ? cont.innerHTML : '';
  const partes = [libro.antes];
  for (const i of _libroIndices(libro)) { if (i >= 0) partes.push(_libroFilaHTML(libro, i)); }
  partes.push(libro.despues);
  return partes.join('');
}

// The same page text built in slices, for the print window, the archive and the ZIP of a book
// of tens of thousands of rows; null when `sigue()` turns false meanwhile.
export async function _htmlLibroImpresoPorPartes(cont, sigue, previa) {
  const libro = _libroDe(cont);
  if (!libro) return cont ? cont.innerHTML : '';
  const filas = await _libroFilasPorPartes(libro, sigue, previa);
  return filas === null ? null : libro.antes + filas + libro.despues;
}

// The windowed book a container shows, or null.
function _libroDe(cont) {
  const tabla = cont && cont.querySelector('table');
  const libro = tabla && tabla._libro;
  return libro && libro.cuerpo.parentNode === tabla ? libro : null;
}

// The markup of the rows that pass the filters. Each slice joins its own rows and the slices
// are put end to end, so no one task copies the whole text of tens of thousands of rows.
async function _libroFilasPorPartes(libro, sigue, previa) {
  let texto = '';
  let filas = [];
  const porcion = _nuevaPorcion(previa);
  for (const i of _libroIndices(libro)) {
    const turno = _cederSiToca(porcion);
    if (turno) {
      texto += filas.join('');
      filas = [];
      await turno;
      if (sigue && !sigue()) return null;
    }
    if (i >= 0) {
      filas.push(_libroFilaHTML(libro, i));
      _parteHecha(_libroFilaHTML, i);
    }
  }
  return texto + filas.join('');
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

// The column filters of a book table filter it as the user types.
export function _enlazarFiltrosLibro(tablaId) {
  document.querySelectorAll('#' + tablaId + ' tr.libro-colf input.colf').forEach((el) => el.addEventListener('input', () => filtrarLibroTabla(tablaId)));
}

export function filtrarLibroTabla(id) {
  _filtrarTablaCols(document.getElementById(id));
}

export function _filtrarTablaCols(tbl) {
  if (!tbl) return;
  const fila = tbl.querySelector('tr.libro-colf');
  if (!fila) return;
  const filtros = [];
  fila.querySelectorAll('input[data-col],select[data-col]').forEach((el) => {
    const v = String(el.value || '').trim().toLowerCase();
    if (v) filtros.push({ col: parseInt(el.getAttribute('data-col'), 10), v: v, sinComas: v.replace(/,/g, '') });
  });
  if (tbl._libro) { _libroFiltrar(tbl._libro, filtros); return; }
  Array.prototype.forEach.call(tbl.tBodies, (cuerpo) => {
    Array.prototype.forEach.call(cuerpo.rows, (tr) => {
      if (tr.classList.contains('libro-keep')) { tr.style.display = ''; return; }
      const visible = filtros.every((f) => {
        const celda = tr.cells[f.col];
        return _pasaFiltro(celda ? String(celda.textContent || '').toLowerCase() : '', f);
      });
      tr.style.display = visible ? '' : 'none';
    });
  });
}

export function _xbd() {
  const linea = { style: 'thin', color: { rgb: '000000' } };
  return { top: linea, bottom: linea, left: linea, right: linea };
}

function _xfuente(sz, negrita) {
  const f = { name: 'Arial', sz: sz };
  if (negrita) f.bold = true;
  return f;
}

function _xrelleno(rgb) {
  return { patternType: 'solid', fgColor: { rgb: rgb } };
}

export const _XSTY = {
  titleB: { font: _xfuente(12, true), alignment: { horizontal: 'center', vertical: 'center' } },
  title: { font: _xfuente(11), alignment: { horizontal: 'center', vertical: 'center' } },
  hdr: { font: _xfuente(9, true), alignment: { horizontal: 'center', vertical: 'center', wrapText: true }, fill: _xrelleno('E7E6E6'), border: _xbd() },
  cellL: { font: _xfuente(9), alignment: { horizontal: 'left', vertical: 'center' }, border: _xbd() },
  cellC: { font: _xfuente(9), alignment: { horizontal: 'center', vertical: 'center' }, border: _xbd() },
  num: { font: _xfuente(9), alignment: { horizontal: 'right', vertical: 'center' }, border: _xbd(), numFmt: '#,##0.00' },
  totL: { font: _xfuente(9, true), alignment: { horizontal: 'center', vertical: 'center' }, fill: _xrelleno('D9E1F2'), border: _xbd() },
  totN: { font: _xfuente(9, true), alignment: { horizontal: 'right', vertical: 'center' }, fill: _xrelleno('D9E1F2'), border: _xbd(), numFmt: '#,##0.00' },
  subL: { font: _xfuente(9, true), alignment: { horizontal: 'left', vertical: 'center' }, fill: _xrelleno('F2F2F2'), border: _xbd() },
  subN: { font: _xfuente(9, true), alignment: { horizontal: 'right', vertical: 'center' }, fill: _xrelleno('F2F2F2'), border: _xbd(), numFmt: '#,##0.00' },
  resL: { font: _xfuente(9), alignment: { horizontal: 'left', vertical: 'center' }, border: _xbd() },
  firma: { font: _xfuente(10), alignment: { horizontal: 'left' } },
};

// The book sheets are dense (a list of rows of cells, as the library's `dense` option makes
// them): a sheet of tens of thousands of rows keyed by cell address cost seconds to fill and to
// style, one address text per cell, and the writer gives the same file from either form.
function _xCeldaNueva(v) {
  return typeof v === 'number' ? { t: 'n', v: v } : { t: 's', v: v === undefined || v === null ? '' : String(v) };
}

export function _xput(ws, r, c, v, st) {
  let celda;
  if (Array.isArray(ws)) {
    const fila = ws[r] || (ws[r] = []);
    celda = fila[c] || (fila[c] = _xCeldaNueva(v));
  } else {
    const ref = XLSX.utils.encode_cell({ r: r, c: c });
    celda = ws[ref] || (ws[ref] = _xCeldaNueva(v));
  }
  if (st) celda.s = st;
  return celda;
}

export function _xstyleRange(ws, r1, c1, r2, c2, st) {
  for (let r = r1; r <= r2; r++) for (let c = c1; c <= c2; c++) _xput(ws, r, c, '', st);
}

// The data rows' styles, with a turn of the browser now and then on a long book.
export async function _xstyleData(ws, r1, c1, r2, c2, txtCols, previa) {
  const texto = txtCols || [];
  const estiloTexto = [];
  for (let c = c1; c <= c2; c++) estiloTexto[c] = texto.indexOf(c) >= 0 ? _XSTY.cellL : _XSTY.cellC;
  const porcion = _nuevaPorcion(previa);
  const denso = Array.isArray(ws);
  for (let r = r1; r <= r2; r++) {
    const turno = _cederSiToca(porcion);
    if (turno) await turno;
    const fila = denso ? ws[r] || (ws[r] = []) : null;
    for (let c = c1; c <= c2; c++) {
      const celda = denso ? fila[c] || (fila[c] = _xCeldaNueva('')) : _xput(ws, r, c, '');
      celda.s = celda.t === 'n' ? _XSTY.num : estiloTexto[c];
    }
  }
}

// A book's sheet from its rows, dense, a few thousand rows at a time with a turn of the browser
// between them: the library adds each group below the ones before, which gives the sheet the
// whole list gives at once.
const _X_FILAS_POR_GRUPO = 2000;

export async function _xHojaDeFilas(aoa, previa) {
  const porcion = _nuevaPorcion(previa);
  let ws = null;
  for (let r = 0; r < aoa.length || !ws; r += _X_FILAS_POR_GRUPO) {
    const turno = _cederSiToca(porcion);
    if (turno) await turno;
    const grupo = aoa.slice(r, r + _X_FILAS_POR_GRUPO);
    if (ws) XLSX.utils.sheet_add_aoa(ws, grupo, { origin: r });
    else ws = XLSX.utils.aoa_to_sheet(grupo, { dense: true });
  }
  return ws;
}

// The bytes of a styled book workbook. xlsx-js-style turns each cell's style into text to find
// its entry in the style table, one JSON text per cell: most of the time of a book of tens of
// thousands of rows. It also takes a cell style given as the entry's number, so each style is
// left as an object on the first cell that uses it, in the order the writer meets the cells
// (sheet by sheet, row by row, column by column), which enters it in the table under the
// number counted here, and later cells get that number: the same file, one text per style.
// The bytes are asked as a buffer: asked as an array, the writer first turns the whole file
// into a text of one character per byte and then back into bytes, which took more than half
// of the writing; the bytes are the same.
// A one-sheet book of plain cells gets its rows written by the page (hoja_xlsx.js). The bytes
// come as a byte array, which the callers hand on without copying (tens of megabytes).
// Workbooks are written one after another, whoever asks: the writer changes the shared style
// objects as it enters them, which the counting of style entries of a workbook being written
// must not see happen halfway.
let _xEscrituraEnCurso = Promise.resolve();

function _xEnTurno(tarea) {
  const turno = _xEscrituraEnCurso.then(tarea);
  _xEscrituraEnCurso = turno.then(() => {}, () => {});
  return turno;
}

const _X_MIME_LIBRO = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

// The file goes into the capture list that was open when it was asked for, however long the
// writing took; asked for outside a capture, it is downloaded even if a capture opened since.
function _xEntregar(destino, bytes, nombre) {
  _entregarEn(destino, () => dlBRaw(bytes, _X_MIME_LIBRO, nombre));
}

function _xMensajeFalla(e) {
  const m = e && e.message ? e.message : String(e);
  return /^El libro de Excel no se pudo escribir/.test(m) ? m : 'El libro de Excel no se pudo escribir: ' + m;
}

// A book's workbook: `armar` builds it from the page as it is at the call (everything before its
// first wait runs at once, so a later click or a change of the selectors does not reach it) and
// answers {wb, nombre}, or null when the book has no rows. The promise answers the bytes
// delivered, or null. Asked with a period (the settlement ZIP) it fails when the file cannot be
// written; asked by a button it shows why with `avisar` and delivers nothing.
export function _xLibroExcel(periodo, avisar, armar) {
  const destino = _capturaAbierta();
  const hecho = armar().then((libro) => {
    if (!libro) return null;
    return _xEnTurno(() => _xEscribirLibroCon(libro.wb)).then((bytes) => {
      _xEntregar(destino, bytes, libro.nombre);
      return bytes;
    });
  });
  if (periodo) return hecho.catch((e) => { throw new Error(_xMensajeFalla(e)); });
  return hecho.catch((e) => {
    console.error(e);
    avisar(_xMensajeFalla(e));
    return null;
  });
}

// The writing starts in a task of its own, after the one that built the workbook, and its steps
// share one slice.
async function _xEscribirLibro(wb) {
  const porcion = _nuevaPorcion();
  await _cederYa(porcion);
  const estilos = await _xCompartirEstilos(wb, porcion);
  const propio = estilos ? await _xEscribirConFilas(wb, estilos.numeros, porcion) : null;
  if (propio) return propio;
  await _cederYa(porcion);
  const bytes = XLSX.write(wb, { bookType: 'xlsx', type: 'buffer', cellStyles: true });
  return bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
}

let _xEscribirLibroCon = _xEscribirLibro;

// Where a test hands in its stand-in for the writing of a book workbook (null: the page's own).
export function _ponerEscritorLibro(f) { _xEscribirLibroCon = f || _xEscribirLibro; }

// The writer's table starts with its two default entries (0 and 1) and the empty style (2),
// which a written cell without a style also takes. The writer changes a style with a fill when it
// enters it (a six-digit colour gets "FF" before it, a missing background colour is added), so
// the next cell with that same style object is seen as another style and gets an entry of its
// own: that is counted too. A cell with a number format of its own (`z`) would change its style
// at writing, so such a workbook is left as it is.
const _X_ESTILOS_DE_SERIE = [
  { font: { name: 'Calibri', sz: '11' }, fill: { patternType: 'none', fgColor: {} }, border: {}, numFmt: 0 },
  { font: { name: 'Calibri', sz: '11' }, fill: { patternType: 'gray125', fgColor: {} }, border: {}, numFmt: 0 },
  {},
];

async function _xCeldasEscritas(wb, porcion) {
  const celdas = [];
  for (const nombre of wb.SheetNames) {
    const ws = wb.Sheets[nombre];
    if (!ws) return null;
    if (!ws['!ref']) continue;
    const rango = XLSX.utils.decode_range(ws['!ref']);
    const denso = Array.isArray(ws);
    const columnas = [];
    for (let c = rango.s.c; c <= rango.e.c; c++) columnas.push(denso ? c : XLSX.utils.encode_col(c));
    for (let r = rango.s.r; r <= rango.e.r; r++) {
      const turno = _cederSiToca(porcion);
      if (turno) await turno;
      const fila = denso ? ws[r] || [] : XLSX.utils.encode_row(r);
      for (const col of columnas) {
        const celda = denso ? fila[col] : ws[col + fila];
        if (!celda) continue;
        if (celda.z !== undefined || (celda.s !== undefined && (celda.s === null || typeof celda.s !== 'object'))) return null;
        if ((celda.v === undefined && typeof celda.f !== 'string') || (celda.t === 'z' && !celda.f)) continue;
        celdas.push(celda);
      }
    }
  }
  return celdas;
}

// The text of a style after the writer has entered it.
function _xTextoTrasAlta(texto) {
  const e = JSON.parse(texto);
  const f = e.fill;
  if (f && f.fgColor) {
    if (f.fgColor.rgb && f.fgColor.rgb.length === 6) f.fgColor.rgb = 'FF' + f.fgColor.rgb;
    if (!f.bgColor) f.bgColor = { indexed: '64' };
  }
  return JSON.stringify(e);
}

// Returns the style entry of every written cell, in the writer's order, or null when the
// workbook is left as it is.
async function _xCompartirEstilos(wb, porcion) {
  const celdas = await _xCeldasEscritas(wb, porcion);
  if (!celdas) return null;
  const porTexto = new Map(_X_ESTILOS_DE_SERIE.map((e, i) => [JSON.stringify(e), i]));
  const textoDe = new Map();
  const sinEstilo = {};
  const numeros = new Int32Array(celdas.length);
  for (let i = 0; i < celdas.length; i++) {
    if ((i & 1023) === 0) {
      const turno = _cederSiToca(porcion);
      if (turno) await turno;
    }
    const celda = celdas[i];
    const estilo = celda.s || sinEstilo;
    let texto = textoDe.get(estilo);
    if (texto === undefined) texto = JSON.stringify(estilo);
    const n = porTexto.get(texto);
    if (n === undefined) {
      numeros[i] = porTexto.size;
      porTexto.set(texto, porTexto.size);
      textoDe.set(estilo, celda.s ? _xTextoTrasAlta(texto) : texto);
    } else {
      numeros[i] = n;
      textoDe.set(estilo, texto);
      if (celda.s) celda.s = n;
    }
  }
  return { numeros };
}
