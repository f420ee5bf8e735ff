// The handler of the shared PDF viewer's close control.

import { cerrarPDF } from './archivos.js';

document.querySelector('#pdfModal [data-cerrar]').addEventListener('click', () => { cerrarPDF(); });
