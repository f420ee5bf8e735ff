// Branches in the purchases register: the branch column, the bar that assigns marked rows, the
// button with its badge, and the assignment dialog.
//
// The column's marks are kept per record, not per row position: a purchase deleted or
// re-imported between marking and "Asignar" must not hand its mark to another record.

import { _reportarFallo } from './avisos.js';
import { fmt } from './helpers.js';
import { _nodo } from './nodos.js';
import { _alCambiarContribuyente, _alRedibujar, _docsCompras, _redibujarAreas } from './servicios.js';
import { cerrarVal } from './navegacion.js';
import { sucursalesActivas } from './sucursales.js';

export let _sucMarcadas = new Set();
export let _sucSel = {};
export let _sucVerFiltro = '';

function _sucLimpiarMarcas() {
  _sucMarcadas = new Set();
}
_alCambiarContribuyente(_sucLimpiarMarcas);
_alRedibujar(['registros', 'contribuyente'], () => { _actualizarBotonSucursales(); });

// The marked records that are still in the purchases list, in its order.
function _sucMarcadasVigentes() {
  return _docsCompras().filter((d) => d && _sucMarcadas.has(d));
}

// The dialog's tick key of a record: its identity text; a record without one gets a key of its
// own, so that such records are never ticked together.
function _sucClave(d, i) {
  const id = d ? String(d.numDTE || d.codigoGen || '') : '';
  return id ? 'id:' + id : 'pos:' + i;
}

export function _sucMarcar(i, marcada) {
  const d = _docsCompras()[i];
  if (!d) return;
  if (marcada) _sucMarcadas.add(d); else _sucMarcadas.delete(d);
  _actualizarBotonSucursales();
}

export function _sucQuitarFila(i) {
  const d = _docsCompras()[i];
  if (!d) return;
  d.sucursal = '';
  _redibujarAreas('compras');
  _actualizarBotonSucursales();
}

export function _celdaSucursal(d, i) {
  if (!sucursalesActivas().length) return undefined;
  const td = _nodo('td', { className: 'colSuc' });
  if (d && d.sucursal) {
    const nombre = String(d.sucursal);
    const etq = _nodo('span', { className: 'suc-etq' });
    etq.title = nombre;
    etq.appendChild(document.createTextNode(nombre.substring(0, 16)));
    const x = _nodo('a', { className: 'suc-quitar', text: '×', title: 'Quitar la sucursal de esta compra' });
    x.href = '#';
    x.addEventListener('click', (e) => { e.preventDefault(); _sucQuitarFila(i); });
    etq.appendChild(x);
    td.appendChild(etq);
  } else {
    const caja = _nodo('input', { type: 'checkbox', title: 'Marcar para asignarle una sucursal' });
    caja.checked = !!d && _sucMarcadas.has(d);
    caja.addEventListener('change', () => { _sucMarcar(i, caja.checked); });
    td.appendChild(caja);
  }
  return td;
}

function _nombresSucursales() {
  return sucursalesActivas().map((s) => String(s.nombre).trim());
}

// Rebuilds a select's options when the names differ from those listed, keeping its value when
// it is still listed. The first `fijas` options are [value, text] pairs placed before the names.
function _sucOpciones(sel, nombres, fijas) {
  const listadas = Array.prototype.slice.call(sel.options, fijas.length).map((o) => o.value);
  if (listadas.length === nombres.length && listadas.every((v, k) => v === nombres[k]) &&
      sel.options.length === fijas.length + nombres.length) return;
  const valor = sel.value;
  while (sel.firstChild) sel.removeChild(sel.firstChild);
  fijas.concat(nombres.map((n) => [n, n])).forEach((par) => {
    const op = _nodo('option');
    op.value = par[0];
    op.textContent = par[1];
    sel.appendChild(op);
  });
  const sigue = Array.prototype.some.call(sel.options, (o) => o.value === valor);
  sel.value = sigue ? valor : (sel.options.length ? sel.options[0].value : '');
}

function _sucRefrescarBarra() {
  const nombres = _nombresSucursales();
  const barra = document.getElementById('barraSucursal');
  const celdas = document.querySelectorAll('thead .colSuc, tr.colfilter .colSuc, thead th.colSuc');
  if (!nombres.length) {
    if (barra) barra.style.display = 'none';
    celdas.forEach((c) => { c.style.display = 'none'; });
    return;
  }
  if (barra) barra.style.display = '';
  const sel = document.getElementById('sucAsignarSel');
  if (sel) _sucOpciones(sel, nombres, []);
  const n = _sucMarcadasVigentes().length;
  const cuenta = document.getElementById('sucMarcadasN');
  if (cuenta) cuenta.textContent = n ? n + ' marcada' + (n > 1 ? 's' : '') : 'ninguna marcada';
  const filtro = document.getElementById('cFiltSuc');
  if (filtro) _sucOpciones(filtro, nombres, [['', 'Todas'], ['__SIN__', 'Sin asignar']]);
  celdas.forEach((c) => { c.style.display = ''; });
}

export function _actualizarBotonSucursales() {
  try {
    _sucRefrescarBarra();
    const hay = sucursalesActivas().length > 0;
    const btn = document.getElementById('btnAsignarSucursal');
    if (btn) btn.style.display = hay ? '' : 'none';
    const badge = document.getElementById('sucSinAsignarN');
    if (badge) {
      const n = _docsCompras().filter((d) => d && !d.sucursal).length;
      badge.textContent = n ? n + ' sin asignar' : '';
    }
  } catch (e) { _reportarFallo(e); /* the rest of the page stays as it was */ }
}

export function _sucAsignarMarcadas() {
  const sel = document.getElementById('sucAsignarSel');
  const destino = sel ? sel.value : '';
  if (!destino) { alert('Elija una sucursal.'); return; }
  let asignadas = 0;
  _sucMarcadasVigentes().forEach((d) => {
    if (d.sucursal) return;
    d.sucursal = destino;
    asignadas++;
  });
  if (!asignadas) { alert('Marque primero las compras que pertenecen a esa sucursal.'); return; }
  _sucLimpiarMarcas();
  _redibujarAreas('compras');
  _actualizarBotonSucursales();
}

export function abrirAsignarSucursal() {
  if (!sucursalesActivas().length) {
    alert('Este contribuyente no tiene sucursales configuradas.\n\nAgréguelas en Config → Perfiles de Cliente.');
    return;
  }
  const modal = document.getElementById('valModal');
  if (!modal) return;
  _sucSel = {};
  modal.style.display = 'flex';
  _sucDibujarDialogo();
}

function _sucPasaVista(d) {
  if (!_sucVerFiltro) return true;
  if (_sucVerFiltro === '__SIN__') return !d.sucursal;
  return d.sucursal === _sucVerFiltro;
}

function _sucBoton(texto, clase, accion) {
  const b = _nodo('button', { className: 'btn' + (clase ? ' ' + clase : ''), text: texto });
  b.type = 'button';
  b.addEventListener('click', accion);
  return b;
}

function _sucDibujarDialogo() {
  const cont = document.getElementById('valContent');
  if (!cont) return;
  while (cont.firstChild) cont.removeChild(cont.firstChild);
  const lista = _docsCompras();
  const nombres = _nombresSucursales();

  cont.appendChild(_nodo('div', { className: 'val-titulo', text: 'Asignar compras a una sucursal' }));
  cont.appendChild(_nodo('div', { className: 'val-texto', text: 'Marque las compras y elija a qué sucursal pertenecen. Puede reasignar cuantas veces quiera. ' +
    'Las que deje sin asignar aparecen igual en el libro consolidado.' }));

  const barra = _nodo('div', { className: 'row' });
  const vista = _nodo('select', { id: 'sucVista' });
  [['', 'Ver todas (' + lista.length + ')'], ['__SIN__', 'Solo sin asignar']].concat(nombres.map((n) => [n, n]))
    .forEach((par) => {
      const op = _nodo('option', { text: par[1] });
      op.value = par[0];
      vista.appendChild(op);
    });
  vista.value = _sucVerFiltro;
  if (vista.value !== _sucVerFiltro) { _sucVerFiltro = ''; vista.value = ''; }
  vista.addEventListener('change', () => { _sucVerFiltro = vista.value; _sucDibujarDialogo(); });
  const campo = _nodo('div', { className: 'field' });
  campo.style.maxWidth = '280px';
  campo.appendChild(vista);
  barra.appendChild(campo);
  barra.appendChild(_sucBoton('Marcar todas', '', () => { _sucMarcarTodas(true); }));
  barra.appendChild(_sucBoton('Desmarcar todas', '', () => { _sucMarcarTodas(false); }));
  cont.appendChild(barra);

  const caja = _nodo('div', { className: 'suc-dlg-lista' });
  caja.id = 'sucDlgLista';
  let hay = 0;
  lista.forEach((d, i) => {
    if (!d || !_sucPasaVista(d)) return;
    hay++;
    const clave = _sucClave(d, i);
    const fila = _nodo('label', { className: 'suc-dlg-fila' });
    const tick = _nodo('input', { type: 'checkbox' });
    tick.dataset.clave = clave;
    tick.checked = !!_sucSel[clave];
    tick.addEventListener('change', () => { _sucSel[clave] = tick.checked; });
    fila.appendChild(tick);
    fila.appendChild(_nodo('span', { text: String(d.fecha || '') }));
    fila.appendChild(_nodo('span', { className: 'suc-dlg-prov', text: d.proveedor ? String(d.proveedor) : '(sin proveedor)' }));
    fila.appendChild(_nodo('span', { className: 'suc-dlg-monto', text: '$' + fmt(d.totalCompras) }));
    fila.appendChild(_nodo('span', { className: d.sucursal ? 'badge bi' : 'badge bw', text: d.sucursal ? String(d.sucursal) : 'sin asignar' }));
    caja.appendChild(fila);
  });
  if (!hay) caja.appendChild(_nodo('div', { className: 'empty', text: 'Sin documentos en esta vista' }));
  cont.appendChild(caja);

  const pie = _nodo('div', { className: 'row' });
  const destino = _nodo('select', { id: 'sucDestino' });
  nombres.forEach((n) => { const op = _nodo('option', { text: n }); op.value = n; destino.appendChild(op); });
  const campoDestino = _nodo('div', { className: 'field' });
  campoDestino.style.maxWidth = '280px';
  campoDestino.appendChild(destino);
  pie.appendChild(campoDestino);
  pie.appendChild(_sucBoton('Asignar a las marcadas', 'btn-primary', () => { _sucAsignar(false); }));
  pie.appendChild(_sucBoton('Quitar sucursal', '', () => { _sucAsignar(true); }));
  pie.appendChild(_sucBoton('Cerrar', '', () => { cerrarVal(); _actualizarBotonSucursales(); }));
  cont.appendChild(pie);
}

export function _sucMarcarTodas(marcar) {
  document.querySelectorAll('#sucDlgLista input[type="checkbox"]').forEach((c) => {
    c.checked = !!marcar;
    _sucSel[c.dataset.clave] = !!marcar;
  });
}

export function _sucAsignar(quitar) {
  const sel = document.getElementById('sucDestino');
  const destino = quitar ? '' : (sel ? sel.value : '');
  let n = 0;
  _docsCompras().forEach((d, i) => {
    if (!d || !_sucSel[_sucClave(d, i)]) return;
    d.sucursal = destino;
    n++;
  });
  if (!n) { alert('No hay compras marcadas.'); return; }
  _sucSel = {};
  _sucDibujarDialogo();
  _redibujarAreas('compras');
  _actualizarBotonSucursales();
}
