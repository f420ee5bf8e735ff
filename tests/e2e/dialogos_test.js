// Every dialog of the page lets the user out without a reload: its "×", the Escape key and,
// where nothing typed would be lost, a click on the dim area around it. A reload locks the
// page and drops every loaded document, so a dialog without a way out costs the month's work.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { motorYNavegadorPorArchivo, paginaDentro } = require('./sesion');

let motor;
let navegador;
motorYNavegadorPorArchivo((m, n) => { motor = m; navegador = n; });

// Purchases with two receivers, sales with two issuers, an excluded subject and a PDF: enough
// for every dialog to open with content.
const PREPARAR = () => {
  ponerDocs([...docs,
    { numDTE: 'A1', codigoGen: 'A1', tipoDte: '03', claseDoc: '4', fecha: '2025-03-05', proveedor: 'PROVEEDOR UNO',
      nitProv: '06140000000001', nrcProv: '1', receptor: 'EMPRESA UNO', comprasIntGravadas: 100, creditoFiscal: 13,
      totalCompras: 113, tieneJSON: true, tienePDF: true, pdfData: 'data:application/pdf;base64,' + 'JVBERi0xLjQK'.repeat(8) },
    { numDTE: 'A2', codigoGen: 'A2', tipoDte: '03', claseDoc: '4', fecha: '2025-03-06', proveedor: 'PROVEEDOR DOS',
      nitProv: '06140000000002', nrcProv: '2', receptor: 'EMPRESA DOS', comprasIntGravadas: 50, creditoFiscal: 6.5, totalCompras: 56.5 },
    { numDTE: 'S1', codigoGen: 'S1', tipoDte: '14', claseDoc: '4', fecha: '2025-03-07', proveedor: 'JUAN PEREZ',
      duiProv: '012345678', totalCompras: 300, esSujetoExcluido: true }]);
  ponerVentasDocs([...ventasDocs,
    { codigoGen: 'V1', tipoDte: '01', fecha: '2025-03-07', nombreEmi: 'EMPRESA UNO', totalGravadas: 100, debitoFiscal: 13, totalVenta: 113 },
    { codigoGen: 'V2', tipoDte: '01', fecha: '2025-03-08', nombreEmi: 'OTRA EMPRESA', totalGravadas: 10, debitoFiscal: 1.3, totalVenta: 11.3 }]);
  ponerBandejaCorreo([...bandejaCorreo, { numDTE: 'B1', codigoGen: 'B1', tipoDte: '01', fecha: '2025-03-09', proveedor: 'TIENDA', receptor: 'EMPRESA UNO' }]);
  for (const [m, a] of [['a5Mes', 'a5Anio'], ['lMes', 'lAnio']]) {
    document.getElementById(m).value = '03';
    document.getElementById(a).value = '2025';
  }
};

// What opens each dialog, and the overlay it shows. `fuera`: a click outside closes it.
const DIALOGOS = [
  { nombre: 'Verificar Receptor', abrir: () => verificarReceptor(), capa: 'valModal', fuera: true },
  { nombre: 'Verificar Emisor', abrir: () => verificarEmisor(), capa: 'valModal', fuera: true },
  { nombre: 'motivo de la bandeja', abrir: () => verMotivoNoPasa(0), capa: 'valModal', fuera: true },
  { nombre: 'Contáctenos', abrir: () => abrirContacto(), capa: 'contactoOverlay', fuera: true },
  { nombre: 'visor PDF', abrir: () => verPDF(0), capa: 'pdfModal', fuera: true },
  { nombre: 'Liquidación IVA', abrir: () => abrirLiquidacionIVA(), capa: 'modalLiqIVA', fuera: false },
  { nombre: 'editar compra', abrir: () => editarDoc(0), capa: 'editModal', fuera: false },
  { nombre: 'venta manual', abrir: () => agregarVentaManual(), capa: 'editVentaModal', fuera: false },
  { nombre: 'agregar retención', abrir: () => abrirAgregarRetencion(), capa: 'modalAddRet', fuera: false },
  { nombre: 'agregar anticipo', abrir: () => abrirAgregarAnticipo(), capa: 'modalAddAnt', fuera: false },
  { nombre: 'agregar sujeto excluido', abrir: () => abrirAgregarSujeto(), capa: 'modalAddSujeto', fuera: false },
  { nombre: 'códigos del sujeto excluido', abrir: () => { genA5(); editarSEQrst(0); }, capa: 'seQrstModal', fuera: false },
  { nombre: 'reemplazar o agregar a la descarga', abrir: () => confirmarModo(() => {}), capa: 'modalModo', fuera: true },
  { nombre: 'explorador de archivos', abrir: () => abrirExplorador(), capa: 'expModal', fuera: true, listo: '#expLista' },
  { nombre: 'contraseña de una cuenta', abrir: () => { pedirContrasena('Nueva contraseña de aplicación para:', 'a@b.test'); }, capa: 'pedirPassModal', fuera: false },
];

function visible(pagina, id) {
  return pagina.evaluate((i) => {
    const el = document.getElementById(i);
    return !!el && getComputedStyle(el).display !== 'none' && el.getClientRects().length > 0;
  }, id);
}

async function abrir(pagina, d) {
  await pagina.evaluate(`(${d.abrir.toString()})()`);
  await pagina.waitForFunction((i) => {
    const el = document.getElementById(i);
    return !!el && getComputedStyle(el).display !== 'none';
  }, d.capa, { timeout: 5000 });
  if (d.listo) await pagina.waitForSelector(d.listo, { timeout: 5000 });
}

test('cada diálogo se cierra con Escape, con su × y, si no se pierde nada escrito, con un clic fuera', { timeout: 120000 }, async () => {
  const { contexto, pagina, errores } = await paginaDentro(navegador, motor, { width: 1280, height: 800 }, 'compras');
  try {
    pagina.on('dialog', (d) => d.dismiss());
    await pagina.evaluate(`(${PREPARAR.toString()})()`);
    const ventasAntes = await pagina.evaluate(() => ventasDocs.length);
    for (const d of DIALOGOS) {
      await abrir(pagina, d);
      await pagina.keyboard.press('Escape');
      assert.equal(await visible(pagina, d.capa), false, d.nombre + ': Escape no lo cerró');

      await abrir(pagina, d);
      const x = await pagina.evaluateHandle((i) => {
        const capa = document.getElementById(i);
        return Array.from(capa.querySelectorAll('button')).find((b) => b.textContent.trim() === '×' && b.getClientRects().length > 0) || null;
      }, d.capa);
      assert.ok(x.asElement(), d.nombre + ': no tiene ×');
      await x.asElement().click();
      assert.equal(await visible(pagina, d.capa), false, d.nombre + ': la × no lo cerró');

      await abrir(pagina, d);
      await pagina.mouse.click(4, 790);
      assert.equal(await visible(pagina, d.capa), !d.fuera, d.nombre + (d.fuera ? ': un clic fuera no lo cerró' : ': un clic fuera lo cerró'));
      if (!d.fuera) {
        await pagina.keyboard.press('Escape');
        assert.equal(await visible(pagina, d.capa), false, d.nombre);
      }
    }
    // Leaving a new manual sale by any road is its "Cancelar": the blank sale is not kept.
    assert.equal(await pagina.evaluate(() => ventasDocs.length), ventasAntes);
    // Escape over two dialogs closes the upper one only.
    await abrir(pagina, DIALOGOS[5]);
    await pagina.evaluate(() => abrirContacto());
    await pagina.keyboard.press('Escape');
    assert.equal(await visible(pagina, 'contactoOverlay'), false);
    assert.equal(await visible(pagina, 'modalLiqIVA'), true);
    await pagina.keyboard.press('Escape');
    assert.equal(await visible(pagina, 'modalLiqIVA'), false);
    assert.deepEqual(errores, []);
  } finally {
    await contexto.close();
  }
});
