// Whose documents are loaded: the receivers of the inbox (or of the purchases) by document type,
// with removal of a receiver or of one type of it, and the issuers of the sales.

import { _vTieneTexto, estaAnulado, ffecha, fmt, mapT } from '../shell/helpers.js';
import { _icono, _nodo, _porId, _vaciar } from '../shell/nodos.js';
import { bandejaCorreo, docs, ponerBandejaCorreo, ponerDocs, quitarVentas, ventasDocs } from '../shell/estado.js';
import { _alRedibujar, _contar, _redibujarAreas } from '../shell/servicios.js';
import { _abrirValContenido, cerrarVal } from '../shell/navegacion.js';
import { actualizarMetricasLocal, renderDocs } from '../documents/bandeja.js';
import { _recNorm } from '../documents/archivos.js';
import { _vNotificar, _vTextoRico, _vTxt } from './ventas_comun.js';
import {
  _claveContribuyente, _idsEmisorVenta, _perfilActivoDir, _sonDeOtroContribuyente, esEmitidoPorContribuyente,
} from '../authority/titular_documento.js';
import { _botonConCuenta, _eleccionApartados, _listaApartados } from '../authority/apartados_compras.js';

// State of the open receiver dialog: the delete buttons name a receiver by its index here.
let _verRecLista = [];
let _verRecEnBandeja = false;

function _emiNorm(d) {
  if (!d) return '';
  const v = _vTieneTexto(d.nombreEmi) ? d.nombreEmi : d.emisor;
  return v === undefined || v === null || typeof v === 'object' ? '' : String(v).trim().toUpperCase();
}

const _VR_TIPOS = {
  '01': ['#1a3a6b', '#f0f5ff', '→ no entra al Libro'],
  '03': ['#1a3a6b', '#f0f5ff', '→ va a Compras'],
  '05': ['#7a5b00', '#f0f5ff', '→ va a Compras'],
  '06': ['#7a5b00', '#f0f5ff', '→ va a Compras'],
  '08': ['#7a5b00', '#f0f5ff', '→ va a Compras'],
  '07': ['#0c447c', '#e8f0ff', '→ va a Retenciones'],
  '09': ['#155724', '#e6f7ec', '→ va a Anticipo 2%'],
  '11': ['#5b2c83', '#f3e8fb', '→ es venta de exportación'],
  '14': ['#a0522d', '#fdf0e6', '→ va a Sujetos Excluidos'],
};

function _vrTipo(d) {
  return _vTieneTexto(d.tipoDte) ? String(d.tipoDte) : '--';
}

// Share of a count over a total, whole percent rounded half up, and its colour.
function _vrParte(n, total) {
  return total > 0 ? Math.floor(n * 100 / total + 0.5) : 0;
}

function _vrColor(parte) {
  return parte > 80 ? '#155724' : parte > 50 ? '#856404' : '#721c24';
}

// Counts per receiver (largest first, ties in order of appearance) and per type.
function _vrContar(lista, clave) {
  const mapa = new Map();
  for (const d of lista || []) {
    const k = clave(d);
    if (!k) continue;
    let e = mapa.get(k);
    if (!e) { e = { nombre: k, n: 0, tipos: new Map(), propios: new Map() }; mapa.set(k, e); }
    e.n++;
    const t = _vrTipo(d);
    e.tipos.set(t, (e.tipos.get(t) || 0) + 1);
    if (esEmitidoPorContribuyente(d)) e.propios.set(t, (e.propios.get(t) || 0) + 1);
  }
  const orden = Array.from(mapa.values());
  return orden.map((e, i) => [e, i]).sort((a, b) => b[0].n - a[0].n || a[1] - b[1]).map((x) => x[0]);
}

function _vrFuente() {
  return _verRecEnBandeja ? bandejaCorreo : docs;
}

export function verificarReceptor() {
  const bandeja = bandejaCorreo;
  _renderVerReceptor(!!(bandeja && bandeja.length > 0));
}

function _vrAlerta(clase, partes) {
  const a = _nodo('div', { className: 'alert ' + clase, style: 'margin:8px 0' });
  const texto = a.appendChild(_nodo('span'));
  for (const p of partes) texto.appendChild(typeof p === 'string' ? document.createTextNode(p) : p);
  return a;
}

// Documents of a type that the taxpayer itself issued: its own sales, whatever the type says.
function _vrPropios(propios, n) {
  const texto = propios === n ? '→ es venta suya (la emitió usted), no va a Compras'
    : '(' + _contar(propios, 'emitido', 'emitidos') + ' por usted: son ventas suyas, no compras)';
  return _nodo('span', { className: 'vrPropios', style: 'color:#a02020;font-weight:bold', text: texto });
}

function _vrBadgeCuenta(n, parte) {
  return _nodo('span', { className: 'badge', style: 'background:#eef;color:#333;margin-left:6px', text: _contar(n, 'doc', 'docs') + ' (' + parte + '%)' });
}

export function _renderVerReceptor(enBandeja) {
  _verRecEnBandeja = !!enBandeja;
  const lista = _vrFuente();
  const grupos = _vrContar(lista, _recNorm);
  _verRecLista = grupos.map((g) => g.nombre);
  const modal = _porId('valModal');
  const cont = _porId('valContent');
  if (!modal) return;
  if (grupos.length === 0) {
    modal.style.display = 'none';
    _vNotificar(enBandeja ? 'La bandeja quedó sin documentos con receptor.' : 'No hay documentos con datos de receptor.');
    return;
  }
  modal.style.display = 'flex';
  if (!cont) return;
  _vaciar(cont);
  const total = grupos.reduce((s, g) => s + g.n, 0);
  const origen = enBandeja ? 'la Bandeja de Entrada' : 'Compras';
  cont.appendChild(_nodo('b', { text: 'Receptores encontrados en ' + _contar(total, 'documento', 'documentos') + ' de ' + origen + ':' }));
  if (grupos.length === 1) {
    cont.appendChild(_vrAlerta('alert-success as', ['Todos los documentos tienen el mismo receptor:', _nodo('br'),
      _nodo('b', { text: grupos[0].nombre }), ' (' + _contar(grupos[0].n, 'documento', 'documentos') + ')']));
  } else {
    cont.appendChild(_vrAlerta('alert-warning', [_nodo('b', { text: grupos.length + ' receptores diferentes encontrados' }),
      ' — verifique que todos correspondan a la empresa que está trabajando.']));
  }
  const nota = _nodo('div', { style: 'font-size:12px;margin:6px 0' });
  _vTextoRico(nota, [['', 'Cada receptor está desglosado '], ['b', 'por tipo de documento'],
    ['', '. Puede eliminar todo un receptor, o solo un tipo suyo (por ejemplo, solo sus comprobantes de retención).']]);
  cont.appendChild(nota);
  const area = _nodo('div', { style: 'max-height:min(38vh,460px);overflow:auto' });
  grupos.forEach((g, ri) => {
    const parte = _vrParte(g.n, total);
    const tarjeta = _nodo('div', { className: 'card', style: 'border:1px solid #ddd;border-radius:6px;padding:6px;margin:6px 0' });
    const cab = _nodo('div', { style: 'display:flex;align-items:center;gap:6px;flex-wrap:wrap' });
    cab.appendChild(_nodo('b', { style: 'color:' + _vrColor(parte), text: g.nombre }));
    cab.appendChild(_vrBadgeCuenta(g.n, parte));
    const btn = _nodo('button', { className: 'btn btn-sm btn-danger', title: 'Eliminar TODOS los documentos de este receptor',
      'data-ri': String(ri), onclick: () => eliminarPorReceptor(ri), text: 'Eliminar todo' });
    cab.appendChild(btn);
    tarjeta.appendChild(cab);
    const tipos = Array.from(g.tipos.keys()).sort();
    for (const t of tipos) {
      const n = g.tipos.get(t);
      const [color, fondo, destino] = _VR_TIPOS[t] || ['#555', '#f0f5ff', ''];
      const propios = g.propios.get(t) || 0;
      const fila = _nodo('div', { style: 'display:flex;align-items:center;gap:6px;margin:3px 0 0 12px;font-size:12px' });
      fila.appendChild(_nodo('span', { className: 'badge', style: 'color:' + color + ';background:' + fondo, text: t + ' ' + mapT(t === '--' ? '' : t) }));
      if (propios < n && destino) fila.appendChild(_nodo('span', { text: destino }));
      if (propios) fila.appendChild(_vrPropios(propios, n));
      fila.appendChild(_nodo('span', { className: 'badge', style: 'background:#eee;color:#333', text: n + (n > 1 ? ' docs' : ' doc') }));
      fila.appendChild(_nodo('button', { className: 'btn btn-sm', title: 'Eliminar solo los documentos tipo ' + t + ' de este receptor',
        'data-ri': String(ri), 'data-tipo': t, onclick: () => eliminarPorReceptorTipo(ri, t), text: 'Eliminar' }));
      tarjeta.appendChild(fila);
    }
    area.appendChild(tarjeta);
  });
  cont.appendChild(area);
}

// Replaces the dialog's source list by `resto` and repaints what shows it.
function _vrQuitar(resto) {
  if (_verRecEnBandeja) {
    ponerBandejaCorreo(resto);
    renderDocs();
  } else {
    ponerDocs(resto);
    _redibujarAreas('compras-cambiadas');
    renderDocs();
  }
  actualizarMetricasLocal();
  _renderVerReceptor(_verRecEnBandeja);
}

export function eliminarPorReceptorTipo(ri, tipo) {
  const nombre = _verRecLista[ri];
  if (nombre === undefined) return;
  const lista = _vrFuente();
  function coincide(d) { return _recNorm(d) === nombre && _vrTipo(d) === tipo; }
  const n = lista.filter(coincide).length;
  if (n === 0) { _renderVerReceptor(_verRecEnBandeja); return; }
  const nota = _verRecEnBandeja ? '\n\n(Se eliminan solo de la Bandeja de Entrada; lo ya importado no se toca.)' : '\n\nEsta acción no se puede deshacer.';
  if (!confirm('¿Eliminar los ' + n + ' documento(s) tipo ' + tipo + ' (' + mapT(tipo === '--' ? '' : tipo) + ') del receptor:\n\n' + nombre + '?' + nota)) return;
  _vrQuitar(lista.filter((d) => !coincide(d)));
}

export function eliminarPorReceptor(ri) {
  const nombre = _verRecLista[ri];
  if (nombre === undefined) return;
  const lista = _vrFuente();
  function coincide(d) { return _recNorm(d) === nombre; }
  const n = lista.filter(coincide).length;
  if (n === 0) { _renderVerReceptor(_verRecEnBandeja); return; }
  const nota = _verRecEnBandeja ? '\n\n(Se eliminan solo de la Bandeja de Entrada; las Compras ya importadas no se tocan.)' : '\n\nEsta acción no se puede deshacer.';
  if (!confirm('¿Eliminar los ' + n + ' documento(s) del receptor:\n\n' + nombre + '?' + nota)) return;
  _vrQuitar(lista.filter((d) => !coincide(d)));
}

export function verificarEmisor() {
  const grupos = _vrContar(ventasDocs, _emiNorm);
  if (grupos.length === 0) { _vNotificar('No hay ventas con datos de emisor. Cargue JSONs de ventas primero.'); return; }
  const modal = _porId('valModal');
  const cont = _porId('valContent');
  if (!modal) return;
  modal.style.display = 'flex';
  if (!cont) return;
  _vaciar(cont);
  const total = ventasDocs.length;
  cont.appendChild(_nodo('b', { text: 'Emisores encontrados en ' + _contar(total, 'venta', 'ventas') + ':' }));
  if (grupos.length === 1) {
    cont.appendChild(_vrAlerta('alert-success as', ['Todas las ventas tienen el mismo emisor (su empresa):', _nodo('br'),
      _nodo('b', { text: grupos[0].nombre }), ' (' + _contar(grupos[0].n, 'documento', 'documentos') + ')']));
    return;
  }
  cont.appendChild(_vrAlerta('alert-warning', [_nodo('b', { text: grupos.length + ' emisores diferentes' }),
    ' — en ventas el emisor debe ser siempre su empresa. Revise si hay documentos que no le corresponden.']));
  const area = _nodo('div', { style: 'max-height:min(33vh,420px);overflow:auto' });
  for (const g of grupos) {
    const parte = _vrParte(g.n, total);
    const fila = _nodo('div', { style: 'margin:4px 0' });
    fila.appendChild(_nodo('b', { style: 'color:' + _vrColor(parte), text: g.nombre }));
    fila.appendChild(_vrBadgeCuenta(g.n, parte));
    area.appendChild(fila);
  }
  cont.appendChild(area);
}

// Sales that another taxpayer issued. Types a customer or a card issuer issues to the taxpayer
// (retention receipts, card liquidations) are not judged by their issuer.
const _VR_TIPOS_EMISOR_CLIENTE = ['07', '09'];

// A sale whose issuer carries a NIT, DUI or NRC none of which is the active taxpayer's, and that
// the user has not chosen to keep under the active profile: it stays out of the sales books,
// their annexes and the settlement.
export function ventaDeOtroEmisor(d) {
  if (!d || estaAnulado(d) || _VR_TIPOS_EMISOR_CLIENTE.indexOf(_vTxt(d.tipoDte)) >= 0) return false;
  if (d.emisorAceptado && d.emisorAceptado === _claveContribuyente()) return false;
  return _sonDeOtroContribuyente(_idsEmisorVenta(d));
}

export function _ventasAjenas() {
  return (ventasDocs || []).filter(ventaDeOtroEmisor);
}

export function _vrTextoAjenas(n) {
  return _contar(n, 'emitido por otro contribuyente', 'emitidos por otro contribuyente');
}

_alRedibujar(['registros', 'contribuyente', 'ventas-cambiadas', 'perfil'], () => { _actualizarBotonVentasAjenas(); });

export function _actualizarBotonVentasAjenas() {
  try { _botonConCuenta('btnVentasAjenas', 'ventasAjenasN', _ventasAjenas().length); } catch (e) { console.error(e); /* optional button */ }
}

// The issuer of a sale as the list shows it: name and number.
function _vrEmisorVisible(d) {
  const nombre = _vTieneTexto(d.nombreEmi) ? _vTxt(d.nombreEmi) : '(sin nombre de emisor)';
  const ids = _idsEmisorVenta(d);
  return ids.length ? nombre + ' · ' + ids[0].k : nombre;
}

// The sales another taxpayer issued, each with its issuer, and the two choices.
export function revisarVentasAjenas() {
  const lista = _ventasAjenas();
  if (!lista.length) { _vNotificar('No hay ventas emitidas por otro contribuyente.'); return; }
  const c = _abrirValContenido();
  if (!c) return;
  const perfil = _perfilActivoDir();
  const filas = _listaApartados(lista, { id: 'ventasAjenasLista' }, '', (d) => [
    _nodo('span', { style: 'font-family:monospace', text: _vTxt(d.numControl || d.codigoGen).slice(0, 34) }),
    _nodo('span', { text: ffecha(d.fecha || '') }),
    _nodo('span', { className: 'ventaAjenaEmisor', text: _vrEmisorVisible(d) }),
    _nodo('b', { style: 'margin-left:auto', text: '$' + fmt(d.totalVenta) }),
  ]);
  [
    _nodo('h3', { style: 'color:#a02020' }, [_icono('building'), ' Ventas emitidas por otro contribuyente']),
    _nodo('p', null, ['En ', _nodo('b', { text: _contar(lista.length, 'documento', 'documentos') }), ' el NIT o NRC del emisor no es el de ',
      _nodo('b', { text: String((perfil && perfil.nombre) || 'el contribuyente activo') }),
      lista.length === 1 ? ': no es una venta suya (suele ser una compra cargada en Ventas). Está fuera de los libros de ventas, de sus anexos y de la liquidación.'
        : ': no son ventas suyas (suelen ser compras cargadas en Ventas). Están fuera de los libros de ventas, de sus anexos y de la liquidación.']),
    filas,
    _eleccionApartados(['btnDejarVentasAjenas', 'Dejarlos en Ventas', _dejarVentasAjenas], ['btnQuitarVentasAjenas', 'Quitarlos de Ventas', _quitarVentasAjenas]),
  ].forEach((n) => c.appendChild(n));
}

// "Dejarlos en Ventas": the user's choice to count these sales for the active taxpayer.
function _dejarVentasAjenas() {
  const clave = _claveContribuyente();
  const lista = _ventasAjenas();
  lista.forEach((d) => { d.emisorAceptado = clave; });
  cerrarVal();
  _redibujarAreas('ventas-cambiadas');
  return lista.length;
}

function _quitarVentasAjenas() {
  const lista = _ventasAjenas();
  if (!lista.length) { cerrarVal(); return; }
  if (!confirm('Se quitarán ' + _contar(lista.length, 'documento', 'documentos') + ' de Ventas.\n\nNo se borra nada de Hacienda: puede volver a cargarlos cuando quiera. ¿Continuar?')) return;
  const fuera = new Set(lista);
  quitarVentas((d) => fuera.has(d));
  cerrarVal();
  _redibujarAreas('ventas-cambiadas');
}
