// The cells of a book workbook's sheets: the books' cell styles, a cell put with its style, the
// styles of ranges and data rows, and a sheet made from its rows.

import { _cederSiToca, _nuevaPorcion } from '../shell/porciones.js';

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
