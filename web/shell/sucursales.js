// Branches of a taxpayer: establishment codes, the branch a document belongs to, and the
// branch rows of the profile editor.

import { _nodo } from './nodos.js';
import { _perfilActivo } from './perfiles.js';

export function _sucNormCodigo(v) {
  if (v === undefined || v === null) return '';
  return String(v).toUpperCase().replace(/[^0-9A-Z]/g, '').substring(0, 12);
}

// The establishment code in the middle block of a control number, or the empty text.
export function _sucCodigoDe(numControl) {
  const m = /^\s*DTE-\d{2}-([A-Za-z0-9]{4,10})-/.exec(numControl === undefined || numControl === null ? '' : String(numControl));
  return m ? _sucNormCodigo(m[1]) : '';
}

export function sucursalesActivas() {
  try {
    const p = _perfilActivo();
    const lista = p && Array.isArray(p.sucursales) ? p.sucursales : [];
    return lista.filter((s) => s && String(s.nombre || '').trim() !== '');
  } catch (e) {
    return []; // a stored profile of another shape has no branches to offer
  }
}

export function sucursalDe(d, esVenta) {
  if (!d) return '';
  if (d.sucursal) return String(d.sucursal);
  if (!esVenta) return '';
  const codigo = _sucCodigoDe(d.numControl);
  if (!codigo) return '';
  const s = sucursalesActivas().find((x) => x.codigo && _sucNormCodigo(x.codigo) === codigo);
  return s ? String(s.nombre) : '';
}

export function _sucRender(lista) {
  const cont = document.getElementById('sucLista');
  if (!cont) return;
  while (cont.firstChild) cont.removeChild(cont.firstChild);
  (Array.isArray(lista) ? lista : []).forEach((s) => { _sucAgregarFila(s); });
}

export function _sucAgregarFila(s) {
  const cont = document.getElementById('sucLista');
  if (!cont) return;
  s = s || {};
  const fila = _nodo('div', { className: 'sucFila' });
  function campo(clase, marca, valor) {
    const i = _nodo('input', { type: 'text' });
    i.className = clase;
    i.placeholder = marca;
    i.value = valor === undefined || valor === null ? '' : String(valor);
    fila.appendChild(i);
  }
  campo('sucNombre', 'Nombre de la sucursal', s.nombre);
  campo('sucCodigo', 'Código (S158P005)', s.codigo);
  campo('sucDireccion', 'Dirección', s.direccion);
  const quitar = _nodo('button', { type: 'button', className: 'btn btn-danger', title: 'Quitar esta sucursal' });
  quitar.setAttribute('aria-label', 'Quitar esta sucursal');
  const icono = _nodo('i', { className: 'ti ti-trash' });
  quitar.appendChild(icono);
  quitar.onclick = () => { fila.remove(); };
  fila.appendChild(quitar);
  cont.appendChild(fila);
}

export function _sucLeer() {
  const out = [];
  document.querySelectorAll('#sucLista .sucFila').forEach((fila) => {
    function v(clase) { const i = fila.querySelector('.' + clase); return i ? String(i.value) : ''; }
    const nombre = v('sucNombre').trim();
    if (!nombre) return;
    out.push({ nombre: nombre, codigo: _sucNormCodigo(v('sucCodigo')), direccion: v('sucDireccion').trim() });
  });
  return out;
}
