// A change to a register that took place while the view of its figures failed to draw again: the
// change stands and the user is told that the figures on screen are behind it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { importar } = require('../pagina');
const { cargarLiquidacion, ponerListas, leer } = require('./liquidacion_pagina');

const RETENCION = { fecha: '2025-03-04', tipoDte: '07', proveedor: 'AGENTE S.A.', codigoGen: 'R1', numDTE: 'R1', totalIVAretenido: 1.5 };

function falla() { throw new Error('sin memoria'); }

// Each change, with what the register holds after it.
const CASOS = [
  ['quitar un registro del anexo', (w) => { w._elimDeAnexo(0, 'esta retención', () => 1.5, falla); }, { compras: 0 }],
  ['limpiar el anexo', (w) => { w._limpiarAnexo(() => true, 'retenciones', falla, 'prevRet'); }, { compras: 0 }],
  ['importar del correo', (w) => {
    w._impAnexoAplicar([{ ...RETENCION, codigoGen: 'R2', numDTE: 'R2' }],
      { etiqueta: 'retenciones (tipo 07)', msgId: 'retUploadMsg', preparar: (c) => c, refrescar: falla });
  }, { compras: 2 }],
  ['guardar un registro del anexo', (w) => { importar(w, 'books/anexos_cuadro.js')._anxTrasCambio('retMes', 'retAnio', RETENCION.fecha, falla); }, { compras: 1 }],
  ['elegir otra sucursal', (w) => { w._sucFiltroCambio('', falla); }, { compras: 1 }],
];

test('una vista que no se redibuja tras un cambio hecho avisa con el motivo; el cambio queda', async () => {
  const { window: w } = await cargarLiquidacion();
  const avisos = [];
  importar(w, 'shell/avisos.js')._ponerMostradorAvisos((m, tipo) => { avisos.push([String(m), tipo]); });
  const consola = w.console.error;
  w.console.error = () => {};
  try {
    for (const [caso, cambiar, despues] of CASOS) {
      ponerListas(w, [{ ...RETENCION }], []);
      avisos.length = 0;
      cambiar(w);
      assert.equal(leer(w, 'docs').length, despues.compras, caso);
      assert.deepEqual(avisos.filter(([, tipo]) => tipo === 'err'),
        [['No se pudo actualizar la vista (sin memoria). Los datos quedan como se cambiaron: pulse Generar para verlos.', 'err']], caso);
    }
  } finally {
    w.console.error = consola;
    w.close();
  }
});
