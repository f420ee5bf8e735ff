// The handlers of the taxpayer sales book panel's markup.

import { _enlazarManejadores } from '../shell/nodos.js';
import { _sucFiltroCambio } from './periodo.js';
import { imprimirLibroGen } from './ventas_libros_comun.js';
import { dlLibroVentasCcfExcel, genLibroVentasCcf, limpiarLibroVentasCcf } from './libro_ccf.js';
import { dlAnexoCcfCSV } from './anexo_ccf.js';

const _MANEJO_PANEL_LIBRO_CCF = [
  ['sucSel_vccfAnio', 'change', (ev) => _sucFiltroCambio(ev.currentTarget.value, genLibroVentasCcf)],
  ['btnGenLibroVentasCcf', 'click', () => genLibroVentasCcf()],
  ['btnLibroVentasCcfExcel', 'click', () => dlLibroVentasCcfExcel()],
  ['btnAnexoCcfCSV', 'click', () => dlAnexoCcfCSV()],
  ['btnImprimirLibroVentasCcf', 'click', () => imprimirLibroGen('libVccfPrintable', 'Libro Ventas Contribuyentes')],
  ['btnLimpiarLibroVentasCcf', 'click', () => limpiarLibroVentasCcf()],
];
_enlazarManejadores(_MANEJO_PANEL_LIBRO_CCF);
