// The handlers of the final-consumer sales book panel's markup.

import { _enlazarManejadores } from '../shell/nodos.js';
import { _sucFiltroCambio } from './periodo.js';
import { imprimirLibroGen } from './ventas_libros_comun.js';
import { _vcsfCambioAgrup, dlLibroVentasCsfExcel, genLibroVentasCsf, limpiarLibroVentasCsf } from './libro_csf.js';
import { dlAnexoCsfCSV } from './anexo_csf.js';

const _MANEJO_PANEL_LIBRO_CSF = [
  ['sucSel_vcsfAnio', 'change', (ev) => _sucFiltroCambio(ev.currentTarget.value, genLibroVentasCsf)],
  ['vcsfAgrup', 'change', () => _vcsfCambioAgrup()],
  ['btnGenLibroVentasCsf', 'click', () => genLibroVentasCsf()],
  ['btnLibroVentasCsfExcel', 'click', () => dlLibroVentasCsfExcel()],
  ['btnAnexoCsfCSV', 'click', () => dlAnexoCsfCSV()],
  ['btnImprimirLibroVentasCsf', 'click', () => imprimirLibroGen('libVcsfPrintable', 'Libro Ventas Consumidor Final')],
  ['btnLimpiarLibroVentasCsf', 'click', () => limpiarLibroVentasCsf()],
];
_enlazarManejadores(_MANEJO_PANEL_LIBRO_CSF);
