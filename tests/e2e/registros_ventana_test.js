// End to end: a month of 20,000 purchases and 20,000 sales in the real page, in headless
// Chromium: the registers hold only the rows in view, the scroll bar is that of every row, and
// scrolling to the end shows the last rows with their numbers.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { iniciarMotor } = require('../api/motor');
const { abrirNavegador, captura } = require('./navegador');
const { paginaDentro } = require('./sesion');

const N = 20000;

// Scrolls the register's box to `fraccion` of its height and waits for the rows there.
async function bajar(pagina, idCuerpo, fraccion) {
  return pagina.evaluate(async ([id, f]) => {
    const cuerpo = document.getElementById(id);
    let caja = cuerpo.parentElement;
    while (caja && caja.scrollHeight <= caja.clientHeight + 1) caja = caja.parentElement;
    caja = caja || document.scrollingElement;
    caja.scrollTop = f * (caja.scrollHeight - caja.clientHeight);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const filas = Array.from(cuerpo.rows).filter((tr) => tr.className !== 'fila-espacio');
    const vista = caja.getBoundingClientRect();
    const enVista = filas.filter((tr) => { const r = tr.getBoundingClientRect(); return r.bottom > vista.top + 80 && r.top < vista.bottom; });
    return { dibujadas: filas.length, alto: cuerpo.getBoundingClientRect().height, filaAlto: filas[0].getBoundingClientRect().height,
      numeros: enVista.map((tr) => Number(tr.cells[0].textContent)) };
  }, [idCuerpo, fraccion]);
}

test('registros de un mes grande: filas a la vista, alto de todas y las últimas al final', { timeout: 240000 }, async () => {
  const motor = await iniciarMotor();
  const navegador = await abrirNavegador();
  try {
    const { pagina, errores } = await paginaDentro(navegador, motor, { width: 1400, height: 900 }, 'compras');
    await pagina.evaluate((n) => {
      ponerDocs([]);
      for (let i = 1; i <= n; i++) {
        agregarCompra({ numDTE: 'N' + i, codigoGen: 'COD-' + i, tipoDte: '03', fecha: '2025-03-' + String(1 + (i % 28)).padStart(2, '0'),
          proveedor: 'PROVEEDOR ' + i, nitProv: '06140101011011', nrcProv: '12', comprasIntGravadas: 100, creditoFiscal: 13, totalCompras: 113,
          tieneJSON: true, selloRecep: 'SELLO-' + i });
      }
      renderCompras();
    }, N);
    assert.equal(await pagina.textContent('#cResTotal'), String(N));
    const arriba = await bajar(pagina, 'tbComprasBody', 0);
    assert.ok(arriba.dibujadas < 150, 'filas dibujadas: ' + arriba.dibujadas);
    assert.equal(arriba.numeros[0], 1);
    // The body is as high as every row drawn (within a pixel a row).
    assert.ok(Math.abs(arriba.alto - N * arriba.filaAlto) < N, `alto ${arriba.alto} para ${N} filas de ${arriba.filaAlto}`);
    const medio = await bajar(pagina, 'tbComprasBody', 0.5);
    assert.ok(medio.numeros.length > 5 && Math.abs(medio.numeros[0] - N / 2) < N / 50, medio.numeros.join(','));
    await captura(pagina, 'compras_registro_grande');
    const abajo = await bajar(pagina, 'tbComprasBody', 1);
    assert.equal(abajo.numeros[abajo.numeros.length - 1], N);
    assert.ok(abajo.dibujadas < 150);
    // Deleting the last row reaches its record.
    await pagina.evaluate(() => { window.confirm = () => true; });
    await pagina.evaluate(() => {
      const filas = Array.from(document.getElementById('tbComprasBody').rows).filter((tr) => tr.className !== 'fila-espacio');
      filas[filas.length - 1].querySelector('.btn-danger').click();
    });
    assert.equal(await pagina.evaluate(() => docs.length), N - 1);
    assert.equal(await pagina.evaluate(() => docs.some((d) => d.numDTE === 'N' + 20000)), false);

    await pagina.evaluate((n) => {
      sp('ventas');
      for (const [id, v] of [['vMes', '03'], ['vAnio', '2025']]) document.getElementById(id).value = v;
      ponerVentasDocs([]);
      for (let i = 1; i <= n; i++) {
        agregarVenta({ fecha: '2025-03-' + String(1 + (i % 28)).padStart(2, '0'), tipoDte: '01', numControl: 'NC-' + i, codigoGen: 'CG-' + i,
          nombreRec: 'Cliente ' + i, totalGravadas: 10, debitoFiscal: 1.3, totalVenta: 11.3, tieneJSON: true });
      }
      renderVentas();
    }, N);
    const ventas = await bajar(pagina, 'tbVentasBody', 0.5);
    assert.ok(ventas.dibujadas < 150, 'filas de ventas dibujadas: ' + ventas.dibujadas);
    assert.ok(ventas.numeros.length > 5 && Math.abs(ventas.numeros[0] - N / 2) < N / 50, ventas.numeros.join(','));
    assert.equal(await pagina.evaluate(() => document.querySelector('#tbVentasFoot tr').cells[6].textContent), '226,000.00');
    await captura(pagina, 'ventas_registro_grande');
    assert.deepEqual(errores, []);
  } finally {
    await navegador.close();
    await motor.parar();
  }
});
