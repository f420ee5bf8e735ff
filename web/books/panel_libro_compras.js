// The handlers of the purchases book panel's markup: generate, export, print and clear the view.

import { _enlazarManejadores } from '../shell/nodos.js';
import { dlAnexo3ComprasCSV } from './anexo3.js';
import { dlLibroExcel, genLibro, imprimirLibro } from './libro_compras.js';
import { limpiarVistaLibro } from './compras_registro.js';

const _PANEL_LIBRO_COMPRAS_MANEJADORES = [
  ['btnGenLibro', 'click', () => { genLibro(); }],
  ['btnLibroExcel', 'click', () => { dlLibroExcel(); }],
  ['btnLibroAnexo3CSV', 'click', () => { dlAnexo3ComprasCSV(); }],
  ['btnLibroPDF', 'click', () => { imprimirLibro(); }],
  ['btnLibroLimpiar', 'click', () => { limpiarVistaLibro(); }],
];

_enlazarManejadores(_PANEL_LIBRO_COMPRAS_MANEJADORES);
