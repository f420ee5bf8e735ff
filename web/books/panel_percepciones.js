// The handlers of the perceptions annex panel's markup.

import { _enlazarManejadores } from '../shell/nodos.js';
import { _enlazarFiltrosLibro } from './filtros_libro.js';
import { dlPercepCSV, dlPercepExcel, genPercep, limpiarPercepciones } from './percepciones.js';

const _MANEJO_PANEL_PERCEPCIONES = [
  ['btnGenPercep', 'click', () => genPercep()],
  ['btnPercepCSV', 'click', () => dlPercepCSV()],
  ['btnPercepExcel', 'click', () => dlPercepExcel()],
  ['btnLimpiarPercep', 'click', () => limpiarPercepciones()],
];
_enlazarManejadores(_MANEJO_PANEL_PERCEPCIONES);

_enlazarFiltrosLibro('tbPercep');
