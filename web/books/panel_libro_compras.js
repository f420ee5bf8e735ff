// The handlers of the purchases book panel's markup: generate, export, print and clear the view.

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

for (const [id, tipo, manejador] of _PANEL_LIBRO_COMPRAS_MANEJADORES) document.getElementById(id).addEventListener(tipo, manejador);
