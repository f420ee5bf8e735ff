// The handlers of the VAT settlement dialog's markup.

import { calcularLiquidacion, cerrarLiquidacionIVA } from './liquidacion.js';
import { descargarLibrosYAnexos } from './zip_periodo.js';

document.querySelector('#modalLiqIVA [data-cerrar]').addEventListener('click', () => cerrarLiquidacionIVA());
document.getElementById('btnCalcularLiquidacion').addEventListener('click', () => calcularLiquidacion());
document.getElementById('btnDescLibAnx').addEventListener('click', () => descargarLibrosYAnexos());
