// The leave prompt: leaving or reloading the page while a register holds records asks first;
// with both registers empty the page goes without a question.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina } = require('../pagina');

test('salir o recargar pregunta mientras Compras o Ventas tienen registros', async (t) => {
  const { window: w } = await cargarPagina({ librerias: false });
  t.after(() => w.close());
  const salir = () => {
    const ev = new w.Event('beforeunload', { cancelable: true });
    w.dispatchEvent(ev);
    return ev.defaultPrevented;
  };
  const casos = [
    { nombre: 'todo vacío', docs: 0, ventas: 0, bandeja: 1, pregunta: false },
    { nombre: 'una compra', docs: 1, ventas: 0, bandeja: 0, pregunta: true },
    { nombre: 'una venta', docs: 0, ventas: 1, bandeja: 0, pregunta: true },
  ];
  for (const c of casos) {
    w.ponerDocs(Array.from({ length: c.docs }, () => ({ codigoGen: 'C' })));
    w.ponerVentasDocs(Array.from({ length: c.ventas }, () => ({ codigoGen: 'V' })));
    w.ponerBandejaCorreo(Array.from({ length: c.bandeja }, () => ({ codigoGen: 'B' })));
    assert.equal(salir(), c.pregunta, c.nombre);
  }
});
