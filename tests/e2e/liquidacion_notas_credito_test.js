// A month whose credit notes exceed its sales: the settlement's debit is negative, and every
// place that shows a negative amount shows its sign, subtotals and final bands included, so
// the same figure never reads as two different ones.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { motorYNavegadorPorArchivo, paginaDentro } = require('./sesion');
const { captura } = require('./navegador');

let motor;
let navegador;
motorYNavegadorPorArchivo((m, n) => { motor = m; navegador = n; });

const VENTAS = [
  { codigoGen: 'V1', tipoDte: '03', fecha: '2025-03-03', totalGravadas: 100, debitoFiscal: 13, totalVenta: 113 },
  { codigoGen: 'V2', tipoDte: '05', fecha: '2025-03-04', totalGravadas: 939.85, debitoFiscal: 122.18, totalVenta: 1062.03 },
];

test('notas de crédito mayores que las ventas: subtotales con signo en toda la liquidación', { timeout: 60000 }, async () => {
  const { contexto, pagina, errores } = await paginaDentro(navegador, motor, { width: 1280, height: 900 }, 'ventas');
  try {
    await pagina.evaluate((v) => { ponerVentasDocs([...ventasDocs, ...v]); document.getElementById('liqMes').value = '03'; document.getElementById('liqAnio').value = '2025'; }, VENTAS);
    await pagina.evaluate(() => { abrirLiquidacionIVA(); document.getElementById('liqMes').value = '03'; document.getElementById('liqAnio').value = '2025'; calcularLiquidacion(); });
    const filas = await pagina.$$eval('#liqResultado .liq-fila, #liqResultado .liq-subtotal, #liqResultado .liq-banda',
      (els) => els.map((e) => e.textContent));
    for (const esperada of [
      'IVA Débito CCF 13%−$109.18',
      'Total Débito Fiscal−$109.18',
      'Saldo Débito − Crédito−$109.18',
      'Remanente acumulado$109.18',
      'REMANENTE — Siguiente período$109.18',
      'Pago a Cuenta−$14.70',
      'Pago a Cuenta Renta (1.75%)−$14.70',
    ]) assert.ok(filas.includes(esperada), esperada + ' no está en: ' + filas.join(' | '));
    await captura(pagina, 'liquidacion_notas_credito');
    assert.deepEqual(errores, []);
  } finally {
    await contexto.close();
  }
});
