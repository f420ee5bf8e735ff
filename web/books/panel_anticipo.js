// The handlers of the 2% advance panel's markup.

import { filtrarLibroTabla } from './impresion.js';
import { abrirAgregarAnticipo, cargarAnticiposJSON, dlAntCSV, dlAntExcel, genAnt } from './anticipos.js';
import { importarAnticiposDesdeCorreo, limpiarAnticipos } from './anexos_bandeja.js';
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
for (const [id, evento, manejador] of _MANEJO_PANEL_ANTICIPO) document.getElementById(id).addEventListener(evento, manejador);

document.querySelectorAll('#tbAnt tr.libro-colf input.colf').forEach((el) => el.addEventListener('input', () => filtrarLibroTabla('tbAnt')));
