// Manual sale dialog: output VAT per type, cent rounding, range mode, codes kept.
'use strict';
const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { importar } = require('../pagina');
const { ventasPorArchivo } = require('./ventas_pagina');

let pg;
let w;
ventasPorArchivo((p) => { pg = p; w = p.window; });
beforeEach(() => {
  w.vaciarVentas();
  pg.avisos.length = 0;
  w.document.getElementById('vMes').value = '03';
  w.document.getElementById('vAnio').value = '2025';
});

const $ = (id) => w.document.getElementById(id);
function escribir(id, valor) {
  $(id).value = valor;
  $(id).dispatchEvent(new w.Event('input'));
}
function elegir(id, valor) {
  $(id).value = valor;
  $(id).dispatchEvent(new w.Event('change'));
}

test('automatic output VAT by type', () => {
  const casos = [
    ['01', 450, 51.77], ['01', '113', 13], ['01', 0, 0], ['01', 'abc', 0],
    // A return is the mirror of a sale: its VAT comes out of the negative amount alike.
    ['01', -100, -11.5], ['01', -56.5, -6.5], ['03', -100, -13], ['11', -500, 0],
    ['03', 100, 13], ['05', 50, 6.5], ['06', 0.05, 0.01], ['14', 100, 13], ['11', 500, 0],
    // 1.15 × 0.13 = 0.1495 in binary: cents round the product as computed.
    ['03', 1.15, 0.15], ['01', 1, 0.12],
  ];
  for (const [tipo, g, esperado] of casos) assert.equal(w._vDebitoDe(tipo, g), esperado, tipo + ' ' + g);
});

test('a consumer invoice typed with its VAT inside: 450.00 gives VAT 51.77 and net 398.23', () => {
  w.agregarVentaManual();
  assert.equal(w.ventasDocs.length, 1);
  assert.equal(w.ventasDocs[0].fecha, '2025-03-01');
  assert.equal($('editVentaModal').style.display, 'block');
  assert.equal($('editVentaModal').querySelector('h3').textContent, 'Agregar Venta Manual');
  escribir('ev_totalGravadas', '450.00');
  assert.equal($('ev_debitoFiscal').value, '51.77');
  assert.equal($('ev_totalVenta').value, '450.00');
  assert.match($('ev_notaIVA').textContent, /con el IVA incluido/);
  $('ev_guardar').click();
  const d = w.ventasDocs[0];
  assert.equal(d.totalGravadas.toFixed(2), '398.23');
  assert.equal(d.debitoFiscal, 51.77);
  assert.equal(d.gravadasConIVA, 450);
  assert.equal(d.totalVenta, 450);
  assert.equal(d.esManual, true);
  assert.equal($('editVentaModal').style.display, 'none');

  w.editarVenta(0);
  assert.equal($('ev_totalGravadas').value, '450.00');
  assert.equal($('editVentaModal').querySelector('h3').textContent, 'Editar Venta #1');
  $('ev_guardar').click();
  assert.equal(d.totalGravadas.toFixed(2), '398.23');
});

test('a consumer invoice read from JSON opens with its VAT-inclusive amount', () => {
  w.agregarVenta({ fecha: '2025-03-02', tipoDte: '01', totalGravadas: 100, debitoFiscal: 13, totalExentas: 0, totalNoSuj: 0, totalExport: 0, totalVenta: 113 });
  w.editarVenta(0);
  assert.equal($('ev_totalGravadas').value, '113.00');
  assert.equal($('ev_debitoFiscal').value, '13.00');
  assert.equal($('ev_totalVenta').value, '113.00');
  $('ev_guardar').click();
  assert.equal(w.ventasDocs[0].totalGravadas, 100);
});

test('a CCF adds its VAT on top and respects a corrected VAT', () => {
  w.agregarVentaManual();
  elegir('ev_tipoDte', '03');
  escribir('ev_totalGravadas', '100');
  escribir('ev_totalExentas', '20');
  assert.equal($('ev_debitoFiscal').value, '13.00');
  assert.equal($('ev_totalVenta').value, '133.00');
  assert.match($('ev_notaIVA').textContent, /sin IVA/);
  escribir('ev_debitoFiscal', '12.99');
  assert.equal($('ev_debitoFiscal').value, '12.99');
  assert.equal($('ev_totalVenta').value, '132.99');
  $('ev_guardar').click();
  const d = w.ventasDocs[0];
  assert.deepEqual([d.totalGravadas, d.debitoFiscal, d.totalVenta, d.gravadasConIVA], [100, 12.99, 132.99, 0]);
});

test('an export moves its taxable amount to exports without VAT, and its class is kept', () => {
  w.agregarVentaManual();
  elegir('ev_tipoDte', '11');
  assert.notEqual($('ev_expDestinoWrap').style.display, 'none');
  assert.equal($('ev_noSujProporcWrap').style.display, 'none');
  escribir('ev_totalGravadas', '500');
  assert.equal($('ev_debitoFiscal').value, '0.00');
  assert.equal($('ev_totalVenta').value, '500.00');
  $('ev_expDestino').value = '4';
  $('ev_guardar').click();
  const d = w.ventasDocs[0];
  assert.deepEqual([d.totalExport, d.totalGravadas, d.debitoFiscal, d.totalVenta, d.expDestino], [500, 0, 0, 500, '4']);
  w.editarVenta(0);
  elegir('ev_tipoDte', '01');
  $('ev_guardar').click();
  assert.equal(d.expDestino, '4');
});

test('range mode: only for consumer and export invoices, checked before saving', () => {
  w.agregarVentaManual();
  elegir('ev_modoRango', 'rango');
  assert.equal($('ev_filaRango').style.display, '');
  assert.equal($('ev_lblCodigoGen').textContent, 'Código generación INICIAL');
  $('ev_guardar').click();
  assert.deepEqual(Array.from(pg.avisos), ['En el registro por rango escriba el N° de control o el código de generación de la ÚLTIMA factura del día.']);
  assert.equal($('editVentaModal').style.display, 'block');
  $('ev_codigoGenFin').value = 'FIN-9';
  $('ev_guardar').click();
  const d = w.ventasDocs[0];
  assert.deepEqual([d.esRango, d.codigoGenFin, d.numControlFin], [true, 'FIN-9', '']);

  w.editarVenta(0);
  elegir('ev_tipoDte', '03');
  assert.equal($('ev_modoRango').value, 'ind');
  assert.equal($('ev_filaRango').style.display, 'none');
  assert.equal($('ev_modoRangoWrap').style.display, 'none');
  $('ev_guardar').click();
  assert.deepEqual([d.esRango, d.codigoGenFin, d.numControlFin], [false, '', '']);
});

test('a new sale needs a date; cancelling it removes it', () => {
  w.agregarVentaManual();
  $('ev_fecha').value = '';
  $('ev_guardar').click();
  assert.deepEqual(Array.from(pg.avisos), ['Ingrese la fecha de la venta.']);
  $('ev_cancelar').click();
  assert.equal(w.ventasDocs.length, 0);
  w.agregarVenta({ fecha: '2025-03-02', tipoDte: '03', totalGravadas: 7 });
  w.editarVenta(0);
  escribir('ev_totalGravadas', '9');
  $('ev_cancelar').click();
  assert.equal(w.ventasDocs[0].totalGravadas, 7);
});

test('codes chosen in the register survive the dialog', () => {
  w.agregarVenta({ fecha: '2025-03-02', tipoDte: '01', tipoOp: '01', clasif: '07', sector: '', tipoCG: '2', totalGravadas: 10, debitoFiscal: 1.3, totalVenta: 11.3 });
  w.editarVenta(0);
  assert.equal($('ev_tipoOp').value, '01');
  assert.equal($('ev_clasif').value, '07');
  assert.equal($('ev_tipoCG').value, '2');
  $('ev_guardar').click();
  const d = w.ventasDocs[0];
  assert.deepEqual([d.tipoOp, d.clasif, d.sector, d.tipoCG], ['01', '07', '', '2']);
});

test('non-subject proportionality only on consumer invoices', () => {
  w.agregarVentaManual();
  escribir('ev_totalNoSuj', '25');
  $('ev_noSujProporc').checked = true;
  $('ev_guardar').click();
  assert.equal(w.ventasDocs[0].noSujProporc, true);
  w.editarVenta(0);
  elegir('ev_tipoDte', '03');
  $('ev_guardar').click();
  assert.equal(w.ventasDocs[0].noSujProporc, false);
});

test('the export box names the class detected for the sale', () => {
  w.agregarVenta({ fecha: '2025-03-07', tipoDte: '11', totalExport: 300, totalVenta: 300, expPais: 'US', expServicio: true, expDestino: '2' });
  w.editarVenta(0);
  assert.equal($('ev_expDestino').options[0].textContent, 'Automática — detectada: Exportación de Servicios (país: US) (servicios)');
  assert.equal($('ev_expDestino').value, '2');
  assert.equal($('ev_totalGravadas').value, '0.00');
  $('ev_guardar').click();
  assert.deepEqual([w.ventasDocs[0].totalExport, w.ventasDocs[0].expDestino], [300, '2']);
});

// A consumer return typed in the dialog, beside three invoices of the same day: the book, the
// annex's day line and the settlement all take its VAT out of it, whether the dialog's VAT is
// left as it fills it or typed again.
test('a consumer return typed by hand agrees in the book, the annex and the settlement', async () => {
  for (const debitoTecleado of [null, '-6.50']) {
    w.vaciarVentas();
    for (const monto of ['22.60', '45.20', '113.00', '-56.50']) {
      w.agregarVentaManual();
      $('ev_fecha').value = '2025-03-10';
      escribir('ev_totalGravadas', monto);
      if (monto === '-56.50') {
        assert.equal($('ev_debitoFiscal').value, '-6.50');
        assert.equal($('ev_totalVenta').value, '-56.50');
        if (debitoTecleado) escribir('ev_debitoFiscal', debitoTecleado);
      }
      $('ev_guardar').click();
    }
    const ret = w.ventasDocs[3];
    assert.deepEqual([ret.totalGravadas, ret.debitoFiscal, ret.gravadasConIVA, ret.totalVenta], [-50, -6.5, -56.5, -56.5]);
    // Re-opening shows what was typed.
    w.editarVenta(3);
    assert.equal($('ev_totalGravadas').value, '-56.50');
    $('ev_cancelar').click();

    const periodo = { mes: '03', anio: '2025' };
    const libro = importar(w, 'books/libro_csf.js')._vResumenCsf(w.getVentasCsfRows(periodo).rows);
    assert.deepEqual([libro.tN, libro.tD], [110, 14.3]);
    $('vcsfAgrup').value = 'dia';
    const anexo = await importar(w, 'books/anexo_csf.js')._archivoAnexoCsf(periodo);
    const campos = anexo.texto.split(';');
    assert.deepEqual([campos[13], campos[19]], ['124.30', '124.30']);
    const liq = w._liqCalcular({ docs: [], ventas: w.ventasDocs, mes: '03', anio: '2025', incluirAnt: false, tasa: 1.75 });
    assert.deepEqual([liq.Gc, liq.Dc, liq.D], [110, 14.3, 14.3]);
  }
});
