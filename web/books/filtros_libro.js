// The column filters in the heading of a book table, over a windowed book's rows or the rows
// drawn in the page.

import { _libroFiltrar, _pasaFiltro } from './libro_ventana.js';

// The column filters of a book table filter it as the user types.
export function _enlazarFiltrosLibro(tablaId) {
  document.querySelectorAll('#' + tablaId + ' tr.libro-colf input.colf').forEach((el) => el.addEventListener('input', () => filtrarLibroTabla(tablaId)));
}

export function filtrarLibroTabla(id) {
  _filtrarTablaCols(document.getElementById(id));
}

export function _filtrarTablaCols(tbl) {
  if (!tbl) return;
  const fila = tbl.querySelector('tr.libro-colf');
  if (!fila) return;
  const filtros = [];
  fila.querySelectorAll('input[data-col],select[data-col]').forEach((el) => {
    const v = String(el.value || '').trim().toLowerCase();
    if (v) filtros.push({ col: parseInt(el.getAttribute('data-col'), 10), v: v, sinComas: v.replace(/,/g, '') });
  });
  if (tbl._libro) { _libroFiltrar(tbl._libro, filtros); return; }
  Array.prototype.forEach.call(tbl.tBodies, (cuerpo) => {
    Array.prototype.forEach.call(cuerpo.rows, (tr) => {
      if (tr.classList.contains('libro-keep')) { tr.style.display = ''; return; }
      const visible = filtros.every((f) => {
        const celda = tr.cells[f.col];
        return _pasaFiltro(celda ? String(celda.textContent || '').toLowerCase() : '', f);
      });
      tr.style.display = visible ? '' : 'none';
    });
  });
}
