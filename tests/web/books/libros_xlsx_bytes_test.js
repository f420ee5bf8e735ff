// The book workbooks written with shared style entries are, byte for byte, the files the
// writer gives when it is handed every cell's style object: the first workbook of a page
// (whose styles the writer has not yet touched) and the ones after it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarCompras, ponerLista, ponerPeriodo, ponerPerfil } = require('./compras_entorno');
const { mes } = require('./compras_mes_fixture');
const { mesDeVentas, retencionMarzo } = require('./ventas_fixtures');
const { capturar, poner } = require('./ventas_pagina');

// A page with a month of purchases and one of sales; `sinCompartir` writes every workbook the
// way the writer is used plainly.
async function paginaDelMes(sinCompartir) {
  const { window: w } = await cargarCompras();
  w.alert = () => {};
  if (sinCompartir) w._xCompartirEstilos = () => {};
  ponerPerfil(w, 'p', { nombre: 'ACME', direccion: 'CALLE 1', nit: '0614-010101-101-1', nrc: '12', contador: 'LIC. ANA' });
  // Many rows, so that every style is met again and again after its first cell.
  const compras = [];
  for (let k = 0; k < 40; k++) {
    for (const d of mes()) compras.push({ ...d, codigoGen: d.codigoGen ? k + d.codigoGen.slice(String(k).length) : '', numDTE: d.numDTE ? d.numDTE + '-' + k : '' });
  }
  ponerLista(w, 'docs', compras);
  ponerPeriodo(w, 'lMes', 'lAnio', '03', '2025');
  const { archivos, manuales } = mesDeVentas();
  await w.cargarVentasJSON({ files: archivos.map(([n, c]) => new w.File([JSON.stringify(c)], n)), value: '' });
  for (const m of manuales) w.ventasDocs.push(JSON.parse(JSON.stringify(m)));
  w.docs.push(retencionMarzo());
  for (const [id, v] of [['vcsfMes', '03'], ['vcsfAnio', '2025'], ['vccfMes', '03'], ['vccfAnio', '2025'], ['vcsfAgrup', 'doc'],
    ['vcsfIncluirAnt', false], ['vccfIncluirAnt', false]]) poner(w, id, v);
  return w;
}

const LIBROS = ['dlLibroExcel', 'dlLibroVentasCsfExcel', 'dlLibroVentasCcfExcel'];

test('libros en Excel: los mismos bytes con estilos compartidos, en la primera escritura y en las siguientes', async () => {
  const compartido = await paginaDelMes(false);
  const simple = await paginaDelMes(true);
  for (const vuelta of [1, 2]) {
    for (const libro of LIBROS) {
      const [a] = capturar(compartido, libro);
      const [b] = capturar(simple, libro);
      assert.ok(a && b, libro);
      assert.equal(a.nombre, b.nombre);
      assert.ok(Buffer.from(a.content).equals(Buffer.from(b.content)), `${libro}, escritura ${vuelta}: los bytes difieren`);
    }
  }
});
