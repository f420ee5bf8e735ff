// The header's quick selector of the active taxpayer.

import { _nodo } from './nodos.js';
import { _perfilActivoKey, _perfiles } from './estado.js';
import { sp } from './navegacion.js';
import { _alElegirContribuyente, _perfilActivo, seleccionarContribuyente } from './perfiles.js';

function _menuAbierto() {
  const m = document.getElementById('menuContribuyente');
  return !!(m && m.style.display !== 'none');
}

export function toggleMenuContribuyente(event) {
  if (event && event.stopPropagation) event.stopPropagation();
  if (_menuAbierto()) { cerrarMenuContribuyente(); return; }
  const m = document.getElementById('menuContribuyente');
  if (!m) return;
  _renderMenuContribuyente();
  m.style.display = 'flex';
  setTimeout(() => {
    const b = document.getElementById('mcBuscar');
    if (b) b.focus();
  }, 50);
}

export function cerrarMenuContribuyente() {
  const m = document.getElementById('menuContribuyente');
  if (m) m.style.display = 'none';
}

_alElegirContribuyente({ cerrarMenu: cerrarMenuContribuyente });

// Name, NIT and accountant in upper case without double quotes: what the search box looks in.
function _textoBusquedaPerfil(p) {
  return [p.nombre || '', p.nit || '', p.contador || ''].join(' ').toUpperCase().replace(/"/g, '');
}

export function _renderMenuContribuyente() {
  const m = document.getElementById('menuContribuyente');
  if (!m) return;
  while (m.firstChild) m.removeChild(m.firstChild);
  const claves = Object.keys(_perfiles);
  const activa = _perfilActivo() ? _perfilActivoKey : '';

  m.appendChild(_nodo('div', { className: 'mc-cabeza', text: 'Seleccionar contribuyente' + (claves.length > 1 ? ' (' + claves.length + ')' : '') }));
  if (claves.length > 6) {
    const caja = _nodo('div', { className: 'mc-buscar' });
    const input = _nodo('input', { type: 'text', id: 'mcBuscar' });
    input.placeholder = 'Buscar por nombre o NIT...';
    input.addEventListener('input', _filtrarContribuyentes);
    input.addEventListener('click', (e) => { e.stopPropagation(); });
    caja.appendChild(input);
    m.appendChild(caja);
  }

  const lista = _nodo('div', { className: 'mc-lista' });
  lista.id = 'mcLista';
  if (!claves.length) {
    const vacio = _nodo('div', { className: 'mc-vacio' });
    vacio.appendChild(_nodo('div', { text: 'No hay perfiles creados.' }));
    vacio.appendChild(_nodo('div', { text: 'Cree uno en Config → Perfiles de Cliente.' }));
    lista.appendChild(vacio);
  }
  claves.forEach((k) => {
    const p = _perfiles[k] || {};
    const item = _nodo('button', { className: 'mc-item' + (k === activa ? ' activo' : '') });
    item.type = 'button';
    item.dataset.busqueda = _textoBusquedaPerfil(p);
    const nombre = _nodo('div', { className: 'mc-nombre' });
    if (k === activa) nombre.appendChild(_nodo('i', { className: 'ti ti-check' }));
    nombre.appendChild(_nodo('span', { text: p.nombre ? String(p.nombre) : '(sin nombre)' }));
    item.appendChild(nombre);
    const partes = [];
    if (p.contador) partes.push('Contador: ' + p.contador);
    if (p.nit) partes.push('NIT: ' + p.nit);
    if (partes.length) item.appendChild(_nodo('div', { className: 'mc-detalle', text: partes.join(' · ') }));
    item.addEventListener('click', (e) => { e.stopPropagation(); seleccionarContribuyente(k); });
    lista.appendChild(item);
  });
  const ninguno = _nodo('div', { className: 'mc-vacio', text: 'Ningún contribuyente coincide con la búsqueda.' });
  ninguno.id = 'mcNinguno';
  ninguno.style.display = 'none';
  lista.appendChild(ninguno);
  m.appendChild(lista);

  const pie = _nodo('div', { className: 'mc-pie' });
  if (activa) {
    const sin = _nodo('button', { className: 'btn' });
    sin.type = 'button';
    sin.appendChild(_nodo('i', { className: 'ti ti-user-off' }));
    sin.appendChild(document.createTextNode('Sin perfil'));
    sin.addEventListener('click', (e) => { e.stopPropagation(); seleccionarContribuyente(''); });
    pie.appendChild(sin);
  }
  const gestionar = _nodo('button', { className: 'btn' });
  gestionar.type = 'button';
  gestionar.appendChild(_nodo('i', { className: 'ti ti-settings' }));
  gestionar.appendChild(document.createTextNode('Gestionar en Config'));
  gestionar.addEventListener('click', (e) => { e.stopPropagation(); sp('config', null); cerrarMenuContribuyente(); });
  pie.appendChild(gestionar);
  m.appendChild(pie);
}

export function _filtrarContribuyentes() {
  const b = document.getElementById('mcBuscar');
  const q = b ? b.value.trim().toUpperCase() : '';
  let visibles = 0;
  document.querySelectorAll('#mcLista .mc-item').forEach((item) => {
    const ve = (item.dataset.busqueda || '').indexOf(q) >= 0;
    item.style.display = ve ? '' : 'none';
    if (ve) visibles++;
  });
  const ninguno = document.getElementById('mcNinguno');
  if (ninguno) ninguno.style.display = visibles ? 'none' : 'block';
}

// A click anywhere outside the drop-down and its button closes it.
document.addEventListener('click', (e) => {
  if (!_menuAbierto()) return;
  const m = document.getElementById('menuContribuyente');
  const btn = document.getElementById('headerContribBtn');
  if ((m && m.contains(e.target)) || (btn && btn.contains(e.target))) return;
  cerrarMenuContribuyente();
});
