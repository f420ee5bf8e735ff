// The common laptop widths, 1280 to 1440 px: every navigation entry, the last column of the
// purchases and sales tables (files and actions) and the whole settlement dialog lie inside
// the window without sideways scrolling. Element boxes are checked, not pixels; the
// screenshots stay in tests/artefactos/ for a person to look at.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { motorYNavegadorPorArchivo, paginaDentro } = require('./sesion');
const { captura } = require('./navegador');

let motor;
let navegador;
motorYNavegadorPorArchivo((m, n) => { motor = m; navegador = n; });

// A month with long names and codes, as real documents carry them.
const LLENAR = () => {
  for (let i = 0; i < 12; i++) {
    const c = ('0000000' + i).slice(-8) + '-ABCD-4EF0-8123-4567890ABCDE';
    agregarCompra({ numDTE: c, codigoGen: c, numControl: 'DTE-03-M001P001-00000000000' + (1000 + i), tipoDte: i % 4 === 3 ? '05' : '03',
      claseDoc: '4', fecha: '2025-03-' + String(10 + i), proveedor: 'DISTRIBUIDORA CENTROAMERICANA DE PRODUCTOS, S.A. DE C.V.',
      nitProv: '0614-250190-101-' + i, nrcProv: '123456-' + i, receptor: 'EMPRESA RECEPTORA DEL MES, S.A. DE C.V.',
      comprasIntGravadas: 12345.67, comprasIntExentas: 1234.5, creditoFiscal: 1604.94, totalCompras: 15185.11,
      tieneJSON: true, tienePDF: true, fromCorreo: i % 2 === 0 });
    agregarVenta({ codigoGen: c, numControl: 'DTE-01-M001P001-00000000000' + (2000 + i), tipoDte: i % 3 ? '01' : '03',
      fecha: '2025-03-' + String(10 + i), nitRec: '06142501901011', nombreRec: 'CLIENTE CON NOMBRE MUY LARGO, S.A. DE C.V.',
      totalGravadas: 12345.67, totalExentas: 1234.5, totalNoSuj: 100, totalExport: 0, debitoFiscal: 1604.94,
      totalVenta: 15285.11, tieneJSON: true });
  }
  for (const id of ['vMes', 'lMes', 'liqMes']) document.getElementById(id).value = '03';
  for (const id of ['vAnio', 'lAnio', 'liqAnio']) document.getElementById(id).value = '2025';
};

// Boxes of what must be seen: the window, the last navigation entry and the nav bar, the
// table's scroll box, its last header cell and the last cell of its first row.
function cajas(pagina, tabla) {
  return pagina.evaluate((t) => {
    const r = (el) => (el ? el.getBoundingClientRect().toJSON() : null);
    const nbs = Array.from(document.querySelectorAll('.nav .nb')).filter((b) => b.getClientRects().length > 0);
    const tb = t ? document.getElementById(t) : null;
    const envoltura = tb ? tb.closest('.table-wrap') || tb.parentElement : null;
    const ths = tb ? tb.tHead.rows[0].cells : [];
    const fila = tb && tb.tBodies[0] ? tb.tBodies[0].rows[0] : null;
    return {
      ancho: document.documentElement.clientWidth,
      anchoDoc: document.documentElement.scrollWidth,
      nav: r(document.querySelector('.nav')),
      ultimaEntrada: r(nbs[nbs.length - 1]),
      textoEntrada: nbs.length ? nbs[nbs.length - 1].textContent.trim() : '',
      envoltura: r(envoltura),
      ultimaColumna: r(ths[ths.length - 1]),
      ultimaCelda: fila ? r(fila.cells[fila.cells.length - 1]) : null,
    };
  }, tabla);
}

function dentro(caja, limite, que) {
  assert.ok(caja, que + ': no está');
  assert.ok(caja.right <= limite + 0.5, `${que}: termina en ${caja.right.toFixed(1)} px, el límite es ${limite.toFixed(1)}`);
}

for (const ancho of [1280, 1440]) {
  test(`a ${ancho} px se ven la navegación, la última columna y la liquidación`, { timeout: 90000 }, async () => {
    const { contexto, pagina, errores } = await paginaDentro(navegador, motor, { width: ancho, height: 800 }, 'compras');
    try {
      await pagina.evaluate(`(${LLENAR.toString()})()`);
      for (const [panel, tabla, refrescar] of [['compras', 'tbCompras', 'renderCompras()'], ['ventas', 'tbVentas', 'renderVentas()']]) {
        await pagina.evaluate(`sp('${panel}', document.querySelector('.nav .nb[data-panel="${panel}"]')); ${refrescar}`);
        await pagina.waitForTimeout(120);
        const c = await cajas(pagina, tabla);
        assert.equal(c.textoEntrada, 'Liquidación IVA');
        assert.ok(c.anchoDoc <= c.ancho, `${panel}: la página se desplaza de lado (${c.anchoDoc} > ${c.ancho})`);
        dentro(c.ultimaEntrada, Math.min(c.ancho, c.nav.right), `${panel}: la entrada "Liquidación IVA"`);
        const limite = Math.min(c.ancho, c.envoltura.right);
        dentro(c.ultimaColumna, limite, `${panel}: la última columna`);
        dentro(c.ultimaCelda, limite, `${panel}: las acciones de la primera fila`);
        await captura(pagina, `ancho_${ancho}_${panel}`);
      }

      await pagina.evaluate(() => { abrirLiquidacionIVA(); });
      await pagina.waitForSelector('#modalLiqIVA', { state: 'visible' });
      const liq = await pagina.evaluate(() => {
        const caja = document.getElementById('btnDescLibAnx').getBoundingClientRect().toJSON();
        const cab = Array.from(document.querySelectorAll('#modalLiqIVA button')).find((b) => b.textContent.trim() === '×');
        return { ancho: document.documentElement.clientWidth, boton: caja, x: cab ? cab.getBoundingClientRect().toJSON() : null };
      });
      dentro(liq.boton, liq.ancho, 'liquidación: el botón del ZIP');
      dentro(liq.x, liq.ancho, 'liquidación: su ×');
      assert.ok(liq.x.top >= 0);
      await captura(pagina, `ancho_${ancho}_liquidacion`);
      await pagina.keyboard.press('Escape');

      // The manual sale dialog keeps every control inside its box.
      await pagina.evaluate(() => agregarVentaManual());
      const fuera = await pagina.evaluate(() => {
        const caja = document.getElementById('editVentaModal').firstElementChild.getBoundingClientRect();
        return Array.from(document.querySelectorAll('#editVentaModal input, #editVentaModal select'))
          .filter((e) => e.getClientRects().length > 0 && e.getBoundingClientRect().right > caja.right + 0.5)
          .map((e) => e.id || e.name || e.tagName);
      });
      assert.deepEqual(fuera, []);
      await captura(pagina, `ancho_${ancho}_venta_manual`);
      await pagina.keyboard.press('Escape');
      assert.deepEqual(errores, []);
    } finally {
      await contexto.close();
    }
  });
}
