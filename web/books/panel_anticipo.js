// The handlers of the 2% advance panel's markup.

import { _enlazarManejadores } from '../shell/nodos.js';
import { _enlazarFiltrosLibro } from './filtros_libro.js';
import {
  abrirAgregarAnticipo, cargarAnticiposJSON, dlAntCSV, dlAntExcel, genAnt, importarAnticiposDesdeCorreo, limpiarAnticipos,
} from './anticipos.js';
import { validarAnticipoMH } from '../authority/verificacion.js';

const _MANEJO_PANEL_ANTICIPO = [
  ['antFile', 'change', (ev) => cargarAnticiposJSON(ev.currentTarget)],
  ['btnImportarAnticiposCorreo', 'click', () => importarAnticiposDesdeCorreo()],
  ['btnAgregarAnticipo', 'click', () => abrirAgregarAnticipo()],
  ['btnValidarAnticiposMH', 'click', () => validarAnticipoMH()],
  ['btnLimpiarAnticipos', 'click', () => limpiarAnticipos()],
  ['btnGenAnt', 'click', () => genAnt()],
  ['btnAntCSV', 'click', () => dlAntCSV()],
  ['btnAntExcel', 'click', () => dlAntExcel()],
];
_enlazarManejadores(_MANEJO_PANEL_ANTICIPO);

_enlazarFiltrosLibro('tbAnt');
