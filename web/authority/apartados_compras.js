// The purchases set apart for the user's choice: the taxpayer's own documents marked as possible
// sales (and given back when the profile changes), those addressed to another taxpayer, the
// register's buttons that count them and the windows that keep them or take them out.

import { ffecha, fmt } from '../shell/helpers.js';
import { _dinSuma } from '../shell/dinero.js';
import { _icono, _nodo, _porId, _vaciar } from '../shell/nodos.js';
import { quitarCompras } from '../shell/estado.js';
import { _alRedibujar, _contar, _docsCompras, _redibujarAreas } from '../shell/servicios.js';
import { _abrirValContenido, cerrarVal } from '../shell/navegacion.js';
import { actualizarMetricasLocal } from '../documents/bandeja.js';
import {
  _claveContribuyente, _compraAjenaPendiente, _emitidoSegunPerfil, _esPosibleVenta, _idsTitular, _perfilActivoDir,
  esEmitidoPorContribuyente, esSujetoExcluidoDoc, titularNorm,
} from './titular_documento.js';
import { _altoLista } from './directorio.js';

export function _posiblesVentas() {
  return _docsCompras().filter(_esPosibleVenta);
}

export function _comprasAjenas() {
  return _docsCompras().filter(_compraAjenaPendiente);
}

// Purchases that the active taxpayer issued become possible own sales: the issuer's name is
// set aside in `provApartado` (so that "Dejarlos en Compras" can give it back) and the record
// stays out of the book, its annex and the settlement until the user chooses. A record the user
// chose to keep (`provConfirmado`) is left alone. Returns how many records it marked.
export function marcarVentasPropias(lista) {
  let n = 0;
  (lista || []).forEach((d) => {
    if (!d || d.provConfirmado || !esEmitidoPorContribuyente(d)) return;
    const prov = String(d.proveedor || '').trim();
    if (d.provEraReceptor && !prov && d.emisorPropio) return;
    if (prov) d.provApartado = prov;
    if (!String(d.receptor || '').trim() && !d.nombreRec && prov) d.receptor = prov;
    d.proveedor = '';
    d.provPendiente = true;
    d.provDesdePDF = false;
    d.provEraReceptor = true;
    d.emisorPropio = true;
    n++;
  });
  return n;
}

_alRedibujar(['perfil'], () => { remarcarVentasPropias(_docsCompras()); });

// After the active profile's NIT or NRC changed: the loaded purchases that no longer carry the
// taxpayer's numbers get their name back, and those that now carry them are set aside. A
// document the user chose to keep stays kept. Returns {marcados, devueltos}.
function remarcarVentasPropias(lista) {
  let devueltos = 0;
  (lista || []).forEach((d) => {
    if (!d || !d.emisorPropio || _emitidoSegunPerfil(d)) return;
    delete d.emisorPropio;
    if (d.provConfirmado) return;
    const nom = String(d.proveedor || '').trim() || String(d.provApartado || '').trim();
    delete d.provApartado;
    if (nom) {
      d.proveedor = nom;
      d.provPendiente = false;
      d.provEraReceptor = false;
    }
    devueltos++;
  });
  return { marcados: marcarVentasPropias(lista), devueltos };
}

// "Dejarlos en Compras": the taxpayer's own documents whose name was set aside get it back as
// a name the user confirmed, and count in the book again; the others wait for a name in
// "Proveedores", as the dialog says.
function _dejarPosiblesVentas() {
  let n = 0;
  _posiblesVentas().forEach((d) => {
    // The taxpayer's own document without a name set aside is the taxpayer's: its name.
    const perfil = d.emisorPropio ? _perfilActivoDir() : null;
    const nom = String(d.proveedor || '').trim() || String(d.provApartado || '').trim() ||
      String((perfil && perfil.nombre) || '').trim();
    if (!nom) {
      if (d.emisorPropio) d.provConfirmado = true;
      return;
    }
    d.proveedor = nom;
    d.provPendiente = false;
    d.provEraReceptor = false;
    d.provConfirmado = true;
    delete d.provApartado;
    n++;
  });
  cerrarVal();
  if (n) {
    _redibujarAreas('compras-cambiadas');
    actualizarMetricasLocal();
  }
  _actualizarBotonVentas();
  return n;
}

_alRedibujar(['registros', 'perfil'], () => { _actualizarBotonVentas(); });

// A button of the register that shows how many documents wait for a choice, hidden at none.
export function _botonConCuenta(idBoton, idCuenta, n) {
  const b = _porId(idBoton);
  if (!b) return;
  b.style.display = n > 0 ? '' : 'none';
  const c = _porId(idCuenta);
  if (!c) return;
  _vaciar(c);
  if (n > 0) c.appendChild(_nodo('span', { className: 'pill', style: 'background:#a02020;color:#fff;border-radius:9px;padding:0 6px;font-size:11px', text: String(n) }));
}

export function _actualizarBotonVentas() {
  try {
    // One pass over the list for both buttons.
    let ventas = 0, ajenas = 0;
    _docsCompras().forEach((d) => {
      if (_esPosibleVenta(d)) ventas++;
      else if (_compraAjenaPendiente(d)) ajenas++;
    });
    _botonConCuenta('btnPosiblesVentas', 'posiblesVentasN', ventas);
    _botonConCuenta('btnComprasAjenas', 'comprasAjenasN', ajenas);
  } catch (e) { console.error(e); /* only the buttons' counts are stale: the register is drawn all the same */ }
}

// The taxpayer of a document as the list of set-apart purchases shows it: name and number.
function _receptorVisible(d) {
  const nombre = (esSujetoExcluidoDoc(d) ? titularNorm(d) : String(d.receptor || d.nombreRec || '').trim()) || '(sin nombre de receptor)';
  const ids = _idsTitular(d);
  return ids.length ? nombre + ' · ' + ids[0].k : nombre;
}

// The purchases addressed to another taxpayer, each with its receiver, and the two choices.
export function revisarComprasAjenas() {
  const lista = _comprasAjenas();
  if (!lista.length) { alert('No hay documentos dirigidos a otro contribuyente.'); return; }
  const c = _abrirValContenido();
  if (!c) return;
  const suma = _dinSuma(lista.map((d) => d.totalCompras));
  const filas = _listaApartados(lista, { id: 'ajenasLista' }, 'ajenaFila', (d) => [
    _nodo('span', { style: 'font-family:monospace', text: String(d.numControl || d.codigoGen || d.numDTE || '').slice(0, 34) }),
    _nodo('span', { text: ffecha(d.fecha) }),
    _nodo('span', { className: 'ajenaReceptor', text: _receptorVisible(d) }),
    _nodo('b', { style: 'margin-left:auto;color:#155724', text: '$' + fmt(d.totalCompras) }),
  ]);
  const perfil = _perfilActivoDir();
  [
    _nodo('h3', { style: 'color:#a02020' }, [_icono('user-question'), ' Documentos dirigidos a otro contribuyente']),
    _nodo('p', null, ['En ', _nodo('b', { text: _contar(lista.length, 'documento', 'documentos') }), ' el NIT, DUI o NRC del receptor no es el de ',
      _nodo('b', { text: String((perfil && perfil.nombre) || 'el contribuyente activo') }),
      lista.length === 1 ? '. Está fuera del Libro de Compras, de los anexos y de la liquidación.' : '. Están fuera del Libro de Compras, de los anexos y de la liquidación.']),
    _nodo('p', { style: 'color:#666' }, ['Si de verdad son compras suyas (por ejemplo, el emisor escribió mal su NIT), déjelos en Compras.']),
    filas,
    _nodo('p', null, ['Suma: ', _nodo('b', { text: '$' + fmt(suma) })]),
    _eleccionApartados(['btnDejarAjenas', 'Dejarlos en Compras', _dejarComprasAjenas], ['btnQuitarAjenas', 'Quitarlos de Compras', _quitarComprasAjenas]),
  ].forEach((n) => c.appendChild(n));
}

// "Dejarlos en Compras": the purchases addressed to another taxpayer count for the active one.
function _dejarComprasAjenas() {
  const clave = _claveContribuyente();
  const lista = _comprasAjenas();
  lista.forEach((d) => { d.receptorAceptado = clave; });
  cerrarVal();
  if (lista.length) {
    _redibujarAreas('compras-cambiadas');
    actualizarMetricasLocal();
  }
  _actualizarBotonVentas();
  return lista.length;
}

// Takes these documents out of the purchases, closes the window and redraws what counts them.
function _quitarDeCompras(lista) {
  const fuera = new Set(lista);
  quitarCompras((d) => fuera.has(d));
  cerrarVal();
  _redibujarAreas('compras-cambiadas');
  actualizarMetricasLocal();
  _actualizarBotonVentas();
}

function _quitarComprasAjenas() {
  const lista = _comprasAjenas();
  if (!lista.length) { cerrarVal(); return; }
  if (!confirm('Se quitarán ' + _contar(lista.length, 'documento', 'documentos') + ' de Compras.\n\nNo se borra nada de Hacienda ni de su correo: puede volver a cargarlos cuando quiera. ¿Continuar?')) return;
  _quitarDeCompras(lista);
}

// The scrolling list of a window of documents set apart for the user's choice: one row a
// document, its cells from `celdas(d)`; `atributos` are the list's own (its id).
export function _listaApartados(lista, atributos, claseFila, celdas) {
  return _nodo('div', { ...atributos, style: 'max-height:' + _altoLista(0.34, 400) + ';overflow:auto;border:1px solid #e0e4ea;border-radius:6px;margin:8px 0' },
    lista.map((d) => _nodo('div', { className: claseFila || null, style: 'display:flex;gap:10px;padding:4px 8px;border-bottom:1px solid #f0f2f5' }, celdas(d))));
}

// The two choices under such a list: [id, text, action] to keep the documents where they are and
// to take them out.
export function _eleccionApartados([idDejar, textoDejar, dejar], [idQuitar, textoQuitar, quitar]) {
  return _nodo('div', { style: 'text-align:right' }, [
    _nodo('button', { className: 'btn', id: idDejar, text: textoDejar, onclick: () => { dejar(); } }), ' ',
    _nodo('button', { className: 'btn btn-danger', id: idQuitar, onclick: () => { quitar(); } }, [_icono('trash'), ' ' + textoQuitar]),
  ]);
}

export function revisarPosiblesVentas() {
  const lista = _posiblesVentas();
  if (!lista.length) { alert('No hay documentos de este tipo.'); return; }
  const c = _abrirValContenido();
  if (!c) return;
  const suma = _dinSuma(lista.map((d) => d.totalCompras));
  const filas = _listaApartados(lista, null, '', (d) => [
    _nodo('span', { style: 'font-family:monospace', text: String(d.numControl || d.codigoGen || d.numDTE || '').slice(0, 34) }),
    _nodo('span', { text: String(d.fecha || '') }),
    _nodo('b', { style: 'margin-left:auto;color:#155724', text: '$' + fmt(d.totalCompras) }),
  ]);
  [
    _nodo('h3', { style: 'color:#a02020' }, [_icono('arrow-back-up'), ' ¿Estos documentos son ventas suyas?']),
    _nodo('p', null, ['En ', _nodo('b', { text: lista.length + ' documento(s)' }), ' el emisor que aparece en el PDF es ',
      _nodo('b', { text: 'usted mismo' }), ', no un proveedor. Eso normalmente significa que ',
      _nodo('b', { text: 'usted emitió ese documento' }), ': es una venta, y no corresponde al Libro de Compras.']),
    _nodo('p', { style: 'color:#666' }, ['Si en realidad son compras (por ejemplo, un documento que le emitieron a nombre parecido), déjelos y escriba el proveedor en la ventana ',
      _nodo('b', { text: 'Proveedores' }), '.']),
    filas,
    _nodo('p', null, ['Suma de los ', String(lista.length), ' documentos: ', _nodo('b', { text: '$' + fmt(suma) })]),
    _eleccionApartados(['btnDejarVentas', 'Dejarlos en Compras', _dejarPosiblesVentas], ['btnQuitarVentas', 'Quitarlos de Compras', _quitarPosiblesVentas]),
  ].forEach((n) => c.appendChild(n));
}

export function _quitarPosiblesVentas() {
  const lista = _posiblesVentas();
  if (!lista.length) { cerrarVal(); return; }
  if (!confirm('Se quitarán ' + lista.length + ' documento(s) del Libro de Compras.\n\nNo se borra nada de Hacienda ni de su correo: puede volver a cargarlos cuando quiera. ¿Continuar?')) return;
  _quitarDeCompras(lista);
}
