// The manual-entry panel's boxes as the user works them: the amounts recompute the form's VAT and
// total as they are typed, a VAT typed by hand is kept until an amount changes again, and the
// list's select-all box selects or clears what the list shows.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarCompras, ponerLista } = require('./compras_entorno');

test('formulario manual: cada monto recalcula al escribir, el IVA escrito se respeta; la casilla de la lista marca y desmarca', async () => {
  const { window: w, document: d } = await cargarCompras();
  const escribir = (id, valor) => {
    const el = d.getElementById(id);
    el.value = valor;
    el.dispatchEvent(new w.Event('input'));
  };
  const casos = [
    ['m_gravadas', '100.00', ['13.00', '113.00']],
    ['m_iva', '12.99', ['12.99', '112.99']],
    ['m_exentas', '10.00', ['13.00', '123.00']],
    ['m_intGravadas', '100.00', ['26.00', '236.00']],
    ['m_iva', '25.00', ['25.00', '235.00']],
    ['m_impServ', '0', ['26.00', '236.00']],
  ];
  for (const [id, valor, esperado] of casos) {
    escribir(id, valor);
    assert.deepEqual(['m_iva', 'm_total'].map((c) => d.getElementById(c).value), esperado, `${id}=${valor}`);
  }

  ponerLista(w, 'docs', [1, 2].map((n) => ({ numDTE: 'N' + n, codigoGen: 'COD-' + n, tipoDte: '03', fecha: '2025-03-0' + n,
    proveedor: 'PROV ' + n, comprasIntGravadas: 100, creditoFiscal: 13, totalCompras: 113 })));
  w.renderEdit();
  const todos = d.getElementById('chkTodos');
  const marcadas = () => [...d.querySelectorAll('#tbEdit input[type=checkbox]')].map((c) => c.checked);
  todos.checked = true;
  todos.dispatchEvent(new w.Event('change'));
  assert.deepEqual(marcadas(), [true, true]);
  todos.checked = false;
  todos.dispatchEvent(new w.Event('change'));
  assert.deepEqual(marcadas(), [false, false]);
});
