// The handlers of the retentions annex panel's markup.

import { filtrarLibroTabla } from './impresion.js';
import { abrirAgregarRetencion, cargarRetencionesJSON, dlRetCSV, dlRetExcel, genRet } from './retenciones.js';
import { importarRetencionesDesdeCorreo, limpiarRetenciones } from './anexos_bandeja.js';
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
for (const [id, evento, manejador] of _MANEJO_PANEL_RETENCIONES) document.getElementById(id).addEventListener(evento, manejador);

document.querySelectorAll('#tbRet tr.libro-colf input.colf').forEach((el) => el.addEventListener('input', () => filtrarLibroTabla('tbRet')));
