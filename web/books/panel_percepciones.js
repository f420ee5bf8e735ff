// The handlers of the perceptions annex panel's markup.

import { filtrarLibroTabla } from './impresion.js';
import { dlPercepCSV, dlPercepExcel, genPercep, limpiarPercepciones } from './percepciones.js';

const _MANEJO_PANEL_PERCEPCIONES = [
  ['btnGenPercep', 'click', () => genPercep()],
  ['btnPercepCSV', 'click', () => dlPercepCSV()],
  ['btnPercepExcel', 'click', () => dlPercepExcel()],
  ['btnLimpiarPercep', 'click', () => limpiarPercepciones()],
];
for (const [id, evento, manejador] of _MANEJO_PANEL_PERCEPCIONES) document.getElementById(id).addEventListener(evento, manejador);

document.querySelectorAll('#tbPercep tr.libro-colf input.colf').forEach((el) => el.addEventListener('input', () => filtrarLibroTabla('tbPercep')));
