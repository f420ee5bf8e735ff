// The writing of a book workbook: one after another, with the cell styles shared as entries of
// the writer's table, delivered as a download or into the open capture.

import { _capturaAbierta, _entregarEn, dlBRaw } from '../shell/helpers.js';
import { _cederSiToca, _cederYa, _nuevaPorcion } from '../shell/porciones.js';
import { _xEscribirConFilas } from './hoja_xlsx.js';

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
  // A failed writing reaches its caller through `turno`; the next one still waits for it.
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
