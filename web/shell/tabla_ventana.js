// Windowed tables: a table body that holds only the rows in view plus a margin, whatever the
// length of its list. A month of tens of thousands of documents drawn whole is millions of
// nodes and minutes of a frozen page; the rows out of view are stood for by two empty rows
// of their height, so the scroll bar, the column widths and the totals stay those of the
// whole list, and scrolling draws the rows that come into view.

import { _nodo } from './nodos.js';

const _VENTANA_MARGEN = 30;        // rows drawn beyond each edge of the view
const _VENTANA_SIN_MEDIDA = 40;    // rows taken as in view while the page has no layout
const _VENTANA_ALTO_INICIAL = 30;  // row height in px until a drawn row is measured

// Draws `lista` into the table body `cuerpo`: `hacerFila(elemento, i)` builds the row of
// `lista[i]` (the only place that knows a row's content) and is called only for the rows that
// come into view. `columnas` is the number of cells of a row. A later call replaces the list
// and draws its rows again, keeping the scroll position; an empty list leaves the body empty.
// `cuerpo._dibujado` settles at once: every row of the list is reachable as soon as this returns.
export function _tablaVentana(cuerpo, lista, hacerFila, columnas) {
  let v = cuerpo._ventana;
  if (!v) {
    v = { alto: _VENTANA_ALTO_INICIAL, cajas: null };
    cuerpo._ventana = v;
    _ventanaEscuchar(cuerpo);
  }
  v.lista = lista;
  v.hacerFila = hacerFila;
  v.columnas = columnas || 1;
  v.a = 0;
  v.b = 0;
  v.filas = new Map();
  v.arriba = null;
  v.abajo = null;
  cuerpo._turnoDibujo = (cuerpo._turnoDibujo || 0) + 1;
  cuerpo.textContent = '';
  cuerpo._dibujado = Promise.resolve(true);
  if (!lista.length) return cuerpo._dibujado;
  _tablaVentanaActualizar(cuerpo);
  return cuerpo._dibujado;
}

// One listener per body for the scrolling of any box around it and of the page, and for a
// change of the window's size; the drawing waits for the next frame, once per frame. The
// listeners hold the body weakly: a body dropped with its table (a book generated again makes
// a new one) is freed with its list, and its listeners go at the next event.
function _ventanaEscuchar(cuerpo) {
  let pedido = false;
  const ref = new WeakRef(cuerpo);
  const pedir = (ev) => {
    const c = ref.deref();
    if (!c) {
      document.removeEventListener('scroll', pedir, { capture: true });
      window.removeEventListener('resize', pedir);
      return;
    }
    if (pedido || !c.isConnected) return;
    const t = ev && ev.target;
    if (t && t !== document && t.contains && !t.contains(c)) return;
    pedido = true;
    const luego = typeof requestAnimationFrame === 'function' ? requestAnimationFrame : (f) => setTimeout(f, 16);
    luego(() => { pedido = false; _tablaVentanaActualizar(ref.deref()); });
  };
  document.addEventListener('scroll', pedir, { capture: true, passive: true });
  window.addEventListener('resize', pedir, { passive: true });
}

// The boxes around the body that clip it (overflow other than visible), nearest first.
function _ventanaCajas(cuerpo) {
  const cajas = [];
  for (let el = cuerpo.parentElement; el && el !== document.body && el !== document.documentElement; el = el.parentElement) {
    const o = getComputedStyle(el).overflowY;
    if (o && o !== 'visible') cajas.push(el);
  }
  return cajas;
}

// The rows [a, b) of the list to draw for the current view.
function _ventanaRango(cuerpo, v) {
  const n = v.lista.length;
  if (!v.cajas) v.cajas = _ventanaCajas(cuerpo);
  const rc = cuerpo.getBoundingClientRect();
  let arriba = 0;
  let abajo = window.innerHeight || 0;
  for (const c of v.cajas) {
    const r = c.getBoundingClientRect();
    arriba = Math.max(arriba, r.top);
    abajo = Math.min(abajo, r.bottom);
  }
  let primero = 0;
  let enVista = _VENTANA_SIN_MEDIDA;
  if (abajo - arriba > 0 && (rc.height > 0 || rc.top !== 0)) {
    primero = Math.floor(Math.max(0, arriba - rc.top) / v.alto);
    enVista = Math.ceil((abajo - arriba) / v.alto) + 1;
  }
  primero = Math.max(0, Math.min(primero, n - enVista));
  return [primero, Math.min(n, primero + enVista)];
}

// Brings the drawn rows in line with the view: rows that left it and its margin are removed,
// rows that came into it are built; nothing changes while the drawn rows still cover the view
// with half a margin to spare.
export function _tablaVentanaActualizar(cuerpo) {
  const v = cuerpo && cuerpo._ventana;
  if (!v || !v.lista || !v.lista.length) return;
  for (let vuelta = 0; vuelta < 2; vuelta++) {
    const n = v.lista.length;
    const [p, u] = _ventanaRango(cuerpo, v);
    const media = _VENTANA_MARGEN >> 1;
    const cubierto = v.b > v.a && v.a <= Math.max(0, p - media) && v.b >= Math.min(n, u + media);
    if (cubierto) return;
    _ventanaPintar(cuerpo, v, Math.max(0, p - _VENTANA_MARGEN), Math.min(n, u + _VENTANA_MARGEN));
    if (!_ventanaMedir(v)) return;
  }
}

function _ventanaEspacio(v) {
  const td = _nodo('td');
  td.colSpan = v.columnas;
  td.style.cssText = 'padding:0;border:0;height:0';
  const tr = _nodo('tr', { className: 'fila-espacio' });
  tr.setAttribute('aria-hidden', 'true');
  tr.appendChild(td);
  return tr;
}

// Draws the rows [a, b), keeping the rows already drawn in that range.
function _ventanaPintar(cuerpo, v, a, b) {
  for (const [i, tr] of v.filas) {
    if (i < a || i >= b) { tr.remove(); v.filas.delete(i); }
  }
  const desde = Math.max(a, v.a);
  const hasta = Math.min(b, v.b);
  const hay = hasta > desde;
  const construir = (i0, i1) => {
    const frag = document.createDocumentFragment();
    for (let i = i0; i < i1; i++) {
      const tr = v.hacerFila(v.lista[i], i);
      v.filas.set(i, tr);
      frag.appendChild(tr);
    }
    return frag;
  };
  if (!v.arriba) v.arriba = _ventanaEspacio(v);
  if (!v.abajo) v.abajo = _ventanaEspacio(v);
  if (v.arriba.parentNode !== cuerpo) cuerpo.insertBefore(v.arriba, cuerpo.firstChild);
  if (v.abajo.parentNode !== cuerpo) cuerpo.appendChild(v.abajo);
  if (hay) {
    cuerpo.insertBefore(construir(a, desde), v.filas.get(desde) || v.abajo);
    cuerpo.insertBefore(construir(hasta, b), v.abajo);
  } else {
    cuerpo.insertBefore(construir(a, b), v.abajo);
  }
  v.a = a;
  v.b = b;
  _ventanaEspacios(cuerpo, v);
}

// The two empty rows stand for the rows above and below the drawn ones; they are left out of
// the body when they stand for none, so a short list is its own rows only.
function _ventanaEspacios(cuerpo, v) {
  const n = v.lista.length;
  const poner = (tr, filas, antes) => {
    if (filas > 0) {
      tr.firstChild.style.height = (filas * v.alto) + 'px';
      if (!tr.parentNode) cuerpo.insertBefore(tr, antes);
    } else if (tr.parentNode) {
      tr.remove();
    }
  };
  poner(v.arriba, v.a, cuerpo.firstChild);
  poner(v.abajo, n - v.b, null);
}

// Takes the drawn rows' mean height as the height of every row; true when it changed enough
// to draw again.
function _ventanaMedir(v) {
  const primera = v.filas.get(v.a);
  const ultima = v.filas.get(v.b - 1);
  if (!primera || !ultima) return false;
  const alto = (ultima.getBoundingClientRect().bottom - primera.getBoundingClientRect().top) / (v.b - v.a);
  if (!(alto > 0) || Math.abs(alto - v.alto) < 0.5) return false;
  v.alto = alto;
  const cuerpo = primera.parentNode;
  if (cuerpo) _ventanaEspacios(cuerpo, v);
  return true;
}
