// The handlers of the retentions annex panel's markup.

import { _enlazarManejadores } from '../shell/nodos.js';
import { _enlazarFiltrosLibro } from './filtros_libro.js';
import {
  abrirAgregarRetencion, cargarRetencionesJSON, dlRetCSV, dlRetExcel, genRet, importarRetencionesDesdeCorreo, limpiarRetenciones,
} from './retenciones.js';
import { validarRetencionesMH } from '../authority/verificacion.js';

const _MANEJO_PANEL_RETENCIONES = [
  ['retFile', 'change', (ev) => cargarRetencionesJSON(ev.currentTarget)],
  ['btnImportarRetencionesCorreo', 'click', () => importarRetencionesDesdeCorreo()],
  ['btnAgregarRetencion', 'click', () => abrirAgregarRetencion()],
  ['btnValidarRetencionesMH', 'click', () => validarRetencionesMH()],
  ['btnLimpiarRetenciones', 'click', () => limpiarRetenciones()],
  ['btnGenRet', 'click', () => genRet()],
  ['btnRetCSV', 'click', () => dlRetCSV()],
  ['btnRetExcel', 'click', () => dlRetExcel()],
];
_enlazarManejadores(_MANEJO_PANEL_RETENCIONES);

_enlazarFiltrosLibro('tbRet');
