// Branches in the purchases register: the branch column, the bar that assigns marked rows, the
// button with its badge, and the assignment dialog.
//
// The column's marks are kept per record, not per row position: a purchase deleted or
// re-imported between marking and "Asignar" must not hand its mark to another record.

var _sucMarcadas = new Set();
var _sucSel = {};
var _sucVerFiltro = '';

function _sucLimpiarMarcas() {
  _sucMarcadas = new Set();
}

function _docsLista() {
  return typeof docs !== 'undefined' && Array.isArray(docs) ? docs : [];
}

// The marked records that are still in the purchases list, in its order.
function _sucMarcadasVigentes() {
  return _docsLista().filter(function (d) { return d && _sucMarcadas.has(d); });
}

// The dialog's tick key of a record: its identity text; a record without one gets a key of its
// own, so that such records are never ticked together.
function _sucClave(d, i) {
  var id = d ? String(d.numDTE || d.codigoGen || '') : '';
  return id ? 'id:' + id : 'pos:' + i;
}

function _sucMarcar(i, marcada) {
  var d = _docsLista()[i];
  if (!d) return;
  if (marcada) _sucMarcadas.add(d); else _sucMarcadas.delete(d);
  _actualizarBotonSucursales();
}

function _sucQuitarFila(i) {
  var d = _docsLista()[i];
  if (!d) return;
  d.sucursal = '';
  _llamar('renderCompras');
  _actualizarBotonSucursales();
}

function _celdaSucursal(d, i) {
  if (!sucursalesActivas().length) return undefined;
  var td = document.createElement('td');
  td.className = 'colSuc';
  if (d && d.sucursal) {
    var nombre = String(d.sucursal);
    var etq = document.createElement('span');
    etq.className = 'suc-etq';
    etq.title = nombre;
    etq.appendChild(document.createTextNode(nombre.substring(0, 16)));
    var x = document.createElement('a');
    x.className = 'suc-quitar';
    x.textContent = '×';
    x.title = 'Quitar la sucursal de esta compra';
    x.href = '#';
    x.addEventListener('click', function (e) { e.preventDefault(); _sucQuitarFila(i); });
    etq.appendChild(x);
    td.appendChild(etq);
  } else {
    var caja = document.createElement('input');
    caja.type = 'checkbox';
    caja.title = 'Marcar para asignarle una sucursal';
    caja.checked = !!d && _sucMarcadas.has(d);
    caja.addEventListener('change', function () { _sucMarcar(i, caja.checked); });
    td.appendChild(caja);
  }
  return td;
}

function _nombresSucursales() {
  return sucursalesActivas().map(function (s) { return String(s.nombre).trim(); });
}

// Rebuilds a select's options when the names differ from those listed, keeping its value when
// it is still listed. The first `fijas` options are [value, text] pairs placed before the names.
function _sucOpciones(sel, nombres, fijas) {
  var listadas = Array.prototype.slice.call(sel.options, fijas.length).map(function (o) { return o.value; });
  if (listadas.length === nombres.length && listadas.every(function (v, k) { return v === nombres[k]; }) &&
      sel.options.length === fijas.length + nombres.length) return;
  var valor = sel.value;
  while (sel.firstChild) sel.removeChild(sel.firstChild);
  fijas.concat(nombres.map(function (n) { return [n, n]; })).forEach(function (par) {
    var op = document.createElement('option');
    op.value = par[0];
    op.textContent = par[1];
    sel.appendChild(op);
  });
  var sigue = Array.prototype.some.call(sel.options, function (o) { return o.value === valor; });
  sel.value = sigue ? valor : (sel.options.length ? sel.options[0].value : '');
}

function _sucRefrescarBarra() {
  var nombres = _nombresSucursales();
  var barra = document.getElementById('barraSucursal');
  var celdas = document.querySelectorAll('thead .colSuc, tr.colfilter .colSuc, thead th.colSuc');
  if (!nombres.length) {
    if (barra) barra.style.display = 'none';
    celdas.forEach(function (c) { c.style.display = 'none'; });
    return;
  }
  if (barra) barra.style.display = '';
  var sel = document.getElementById('sucAsignarSel');
  if (sel) _sucOpciones(sel, nombres, []);
  var n = _sucMarcadasVigentes().length;
  var cuenta = document.getElementById('sucMarcadasN');
  if (cuenta) cuenta.textContent = n ? n + ' marcada' + (n > 1 ? 's' : '') : 'ninguna marcada';
  var filtro = document.getElementById('cFiltSuc');
  if (filtro) _sucOpciones(filtro, nombres, [['', 'Todas'], ['__SIN__', 'Sin asignar']]);
  celdas.forEach(function (c) { c.style.display = ''; });
}

function _actualizarBotonSucursales() {
  try {
    _sucRefrescarBarra();
    var hay = sucursalesActivas().length > 0;
    var btn = document.getElementById('btnAsignarSucursal');
    if (btn) btn.style.display = hay ? '' : 'none';
    var badge = document.getElementById('sucSinAsignarN');
    if (badge) {
      var n = _docsLista().filter(function (d) { return d && !d.sucursal; }).length;
      badge.textContent = n ? n + ' sin asignar' : '';
    }
  } catch (e) { /* the page stays as it was */ }
}

function _sucAsignarMarcadas() {
  var sel = document.getElementById('sucAsignarSel');
  var destino = sel ? sel.value : '';
  if (!destino) { alert('Elija una sucursal.'); return; }
  var asignadas = 0;
  _sucMarcadasVigentes().forEach(function (d) {
    if (d.sucursal) return;
    d.sucursal = destino;
    asignadas++;
  });
  if (!asignadas) { alert('Marque primero las compras que pertenecen a esa sucursal.'); return; }
  _sucLimpiarMarcas();
  _llamar('renderCompras');
  _actualizarBotonSucursales();
}

function abrirAsignarSucursal() {
  if (!sucursalesActivas().length) {
    alert('Este contribuyente no tiene sucursales configuradas.\n\nAgréguelas en Config → Perfiles de Cliente.');
    return;
  }
  var modal = document.getElementById('valModal');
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

function _sucEl(tag, clase, texto) {
  var e = document.createElement(tag);
  if (clase) e.className = clase;
  if (texto !== undefined) e.textContent = texto;
  return e;
}

function _sucBoton(texto, clase, accion) {
  var b = _sucEl('button', 'btn' + (clase ? ' ' + clase : ''), texto);
  b.type = 'button';
  b.addEventListener('click', accion);
  return b;
}

function _sucDibujarDialogo() {
  var cont = document.getElementById('valContent');
  if (!cont) return;
  while (cont.firstChild) cont.removeChild(cont.firstChild);
  var lista = _docsLista();
  var nombres = _nombresSucursales();

  cont.appendChild(_sucEl('div', 'val-titulo', 'Asignar compras a una sucursal'));
  cont.appendChild(_sucEl('div', 'val-texto', 'Marque las compras y elija a qué sucursal pertenecen. Puede reasignar cuantas veces quiera. ' +
    'Las que deje sin asignar aparecen igual en el libro consolidado.'));

  var barra = _sucEl('div', 'row');
  var vista = document.createElement('select');
  vista.id = 'sucVista';
  [['', 'Ver todas (' + lista.length + ')'], ['__SIN__', 'Solo sin asignar']].concat(nombres.map(function (n) { return [n, n]; }))
    .forEach(function (par) {
      var op = _sucEl('option', '', par[1]);
      op.value = par[0];
      vista.appendChild(op);
    });
  vista.value = _sucVerFiltro;
  if (vista.value !== _sucVerFiltro) { _sucVerFiltro = ''; vista.value = ''; }
  vista.addEventListener('change', function () { _sucVerFiltro = vista.value; _sucDibujarDialogo(); });
  var campo = _sucEl('div', 'field');
  campo.style.maxWidth = '280px';
  campo.appendChild(vista);
  barra.appendChild(campo);
  barra.appendChild(_sucBoton('Marcar todas', '', function () { _sucMarcarTodas(true); }));
  barra.appendChild(_sucBoton('Desmarcar todas', '', function () { _sucMarcarTodas(false); }));
  cont.appendChild(barra);

  var caja = _sucEl('div', 'suc-dlg-lista');
  caja.id = 'sucDlgLista';
  var hay = 0;
  lista.forEach(function (d, i) {
    if (!d || !_sucPasaVista(d)) return;
    hay++;
    var clave = _sucClave(d, i);
    var fila = _sucEl('label', 'suc-dlg-fila');
    var tick = document.createElement('input');
    tick.type = 'checkbox';
    tick.dataset.clave = clave;
    tick.checked = !!_sucSel[clave];
    tick.addEventListener('change', function () { _sucSel[clave] = tick.checked; });
    fila.appendChild(tick);
    fila.appendChild(_sucEl('span', '', String(d.fecha || '')));
    fila.appendChild(_sucEl('span', 'suc-dlg-prov', d.proveedor ? String(d.proveedor) : '(sin proveedor)'));
    fila.appendChild(_sucEl('span', 'suc-dlg-monto', '$' + fmt(d.totalCompras)));
    fila.appendChild(_sucEl('span', d.sucursal ? 'badge bi' : 'badge bw', d.sucursal ? String(d.sucursal) : 'sin asignar'));
    caja.appendChild(fila);
  });
  if (!hay) caja.appendChild(_sucEl('div', 'empty', 'Sin documentos en esta vista'));
  cont.appendChild(caja);

  var pie = _sucEl('div', 'row');
  var destino = document.createElement('select');
  destino.id = 'sucDestino';
  nombres.forEach(function (n) { var op = _sucEl('option', '', n); op.value = n; destino.appendChild(op); });
  var campoDestino = _sucEl('div', 'field');
  campoDestino.style.maxWidth = '280px';
  campoDestino.appendChild(destino);
  pie.appendChild(campoDestino);
  pie.appendChild(_sucBoton('Asignar a las marcadas', 'btn-primary', function () { _sucAsignar(false); }));
  pie.appendChild(_sucBoton('Quitar sucursal', '', function () { _sucAsignar(true); }));
  pie.appendChild(_sucBoton('Cerrar', '', function () { cerrarVal(); _actualizarBotonSucursales(); }));
  cont.appendChild(pie);
}

function _sucMarcarTodas(marcar) {
  document.querySelectorAll('#sucDlgLista input[type="checkbox"]').forEach(function (c) {
    c.checked = !!marcar;
    _sucSel[c.dataset.clave] = !!marcar;
  });
}

function _sucAsignar(quitar) {
  var sel = document.getElementById('sucDestino');
  var destino = quitar ? '' : (sel ? sel.value : '');
  var n = 0;
  _docsLista().forEach(function (d, i) {
    if (!d || !_sucSel[_sucClave(d, i)]) return;
    d.sucursal = destino;
    n++;
  });
  if (!n) { alert('No hay compras marcadas.'); return; }
  _sucSel = {};
  _sucDibujarDialogo();
  _llamar('renderCompras');
  _actualizarBotonSucursales();
}
