// Printable books: a window of rows on screen, every row in print. The rows' texts, made in
// slices, feed the table drawn, its filters and the page text of the whole book.

import { _tablaVentana } from '../shell/tabla_ventana.js';
import { _ceder, _cederSiToca, _nuevaPorcion, _parteHecha } from '../shell/porciones.js';

// Stops the filling of the texts of the book a container shows, if any.
export function _libroPararEn(cont) {
  if (cont && cont._libroActual) cont._libroActual.parado = true;
}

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
export function _libroFiltrar(libro, filtros) {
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

export function _pasaFiltro(t, f) {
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
export function _libroDe(cont) {
  const tabla = cont && cont.querySelector('table');
  const libro = tabla && tabla._libro;
  return libro && libro.cuerpo.parentNode === tabla ? libro : null;
}

// The markup of the rows that pass the filters. Each slice joins its own rows and the slices
// are put end to end, so no one task copies the whole text of tens of thousands of rows.
export async function _libroFilasPorPartes(libro, sigue, previa) {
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
