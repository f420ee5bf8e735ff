// The page's one element builder: texts stay text, properties and attributes by their keys,
// unset values and children skipped.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina } = require('../pagina');

let pagina;
let nodos;
test.before(async () => {
  pagina = await cargarPagina({ librerias: false });
  nodos = pagina.importar('shell/nodos.js');
});
test.after(() => pagina.window.close());

test('_nodo: text from a document never becomes markup, in the text key or among the children', () => {
  const td = nodos._nodo('td', { text: '<b>ACME & Cía</b>' });
  assert.equal(td.children.length, 0);
  assert.equal(td.textContent, '<b>ACME & Cía</b>');
  const p = nodos._nodo('p', null, ['<i>uno</i>', 7, null, undefined, false, nodos._nodo('span', { text: 'dos' })]);
  assert.deepEqual([...p.childNodes].map((n) => n.nodeName), ['#text', '#text', 'SPAN']);
  assert.equal(p.textContent, '<i>uno</i>7dos');
});

test('_nodo: properties, the style text, dashed attributes, handlers; unset values skipped', () => {
  let pulsado = 0;
  const celda = nodos._nodo('td', {
    className: 'num', colSpan: 3, title: 'Total', style: 'color:red', 'data-i': 4, onclick: () => { pulsado++; },
    id: undefined, value: null,
  });
  assert.equal(celda.className, 'num');
  assert.equal(celda.colSpan, 3);
  assert.equal(celda.title, 'Total');
  assert.equal(celda.style.color, 'red');
  assert.equal(celda.getAttribute('data-i'), '4');
  assert.equal(celda.hasAttribute('id'), false);
  celda.click();
  assert.equal(pulsado, 1);
  // The option chosen by default is an attribute, so it stays chosen in a copy of its list.
  const lista = nodos._nodo('select', null, [nodos._nodo('option', { value: 'a', text: 'A' }),
    nodos._nodo('option', { value: 'b', defaultSelected: true, text: 'B' })]);
  assert.equal(lista.cloneNode(true).value, 'b');
  const caja = nodos._nodo('input', { type: 'checkbox', checked: true });
  assert.equal(caja.checked, true);
});

test('_porId, _celda and _icono', () => {
  const w = pagina.window;
  assert.equal(nodos._porId('panel-compras'), w.document.getElementById('panel-compras'));
  assert.equal(nodos._porId('no-existe'), null);
  const c = nodos._celda('1.00', 'num');
  assert.deepEqual([c.tagName, c.className, c.textContent], ['TD', 'num', '1.00']);
  assert.equal(nodos._celda('x').hasAttribute('class'), false);
  assert.equal(nodos._icono('inbox').className, 'ti ti-inbox');
});
