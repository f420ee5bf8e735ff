// The handlers of the VAT settlement dialog's markup.

document.querySelector('#modalLiqIVA [data-cerrar]').addEventListener('click', () => cerrarLiquidacionIVA());
document.getElementById('btnCalcularLiquidacion').addEventListener('click', () => calcularLiquidacion());
document.getElementById('btnDescLibAnx').addEventListener('click', () => descargarLibrosYAnexos());
