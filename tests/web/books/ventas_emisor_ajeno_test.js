// A supplier's tax-credit voucher loaded through Ventas by mistake: it is not a sale of the
// active taxpayer, so it is named, kept out of the sales books and the settlement, and counts
// only when the user keeps it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarVentas } = require('./ventas_pagina');
const { importar } = require('../pagina');

const PERFIL = { nombre: 'MI EMPRESA, S.A. DE C.V.', nit: '0614-010101-101-1', nrc: '100-1', cfg: {} };
const cod = (c) => `${c.repeat(8)}-${c.repeat(4)}-${c.repeat(4)}-${c.repeat(4)}-${c.repeat(12)}`;

function ccf(letra, emisor, gravada) {
  return {
    identificacion: { version: 3, tipoDte: '03', numeroControl: 'DTE-03-M001P001-00000000000000' + letra.charCodeAt(0) % 10, codigoGeneracion: cod(letra), fecEmi: '2025-03-12' },
    emisor,
    receptor: { nit: '06141234567890', nrc: '1234', nombre: 'CLIENTE S.A.' },
    cuerpoDocumento: [{ numItem: 1, tipoItem: 1 }],
    resumen: { totalGravada: gravada, tributos: [{ codigo: '20', valor: gravada * 0.13 }], totalPagar: gravada * 1.13 },
    selloRecibido: '2025SELLO' + letra,
  };
}

const PROPIA = ccf('1', { nit: '0614-010101-101-1', nrc: '100-1', nombre: PERFIL.nombre }, 1000);
// Issued by a supplier to the taxpayer itself.
const DEL_PROVEEDOR = ccf('2', { nit: '06140505050505', nrc: '5555', nombre: 'FERRETERIA EL SOL S.A.' }, 1000);

async function pagina() {
  const pg = await cargarVentas();
  const w = pg.window;
  w.ponerPerfil('p1', PERFIL);
  w.ponerPerfilActivoKey('p1');
  w.vaciarVentas();
  return pg;
}

// The output VAT the settlement and the taxpayer sales book take for March 2025.
function debitos(w) {
  const cent = (v) => Math.round(v * 100) / 100;
  const v = w._liqVentas(w.ventasDocs, ['2025-03']);
  const libro = importar(w, 'books/ventas_registro.js').ventasDelPeriodo(w.ventasDocs, { mes: '03', anio: '2025' });
  return { liquidacion: cent(v.Dt), gravado: cent(v.Gt), libro: JSON.parse(JSON.stringify(libro.map((d) => d.codigoGen.slice(0, 1)))) };
}

test('un CCF emitido por un proveedor cargado en Ventas se nombra y queda fuera hasta que el usuario lo deja', async () => {
  const { window: w, document: d } = await pagina();
  const archivos = [['propia.json', PROPIA], ['proveedor.json', DEL_PROVEEDOR]].map(([n, o]) => new w.File([JSON.stringify(o)], n));
  await w.cargarVentasJSON({ files: archivos, value: 'x' });
  assert.equal(w.ventasDocs.length, 2, 'both are listed');
  const msg = d.getElementById('ventasUploadMsg');
  assert.match(msg.textContent, /1 emitido por otro contribuyente/);
  assert.doesNotMatch(msg.querySelector('.alert').className, /alert-success/);
  assert.deepEqual(debitos(w), { liquidacion: 130, gravado: 1000, libro: ['1'] });
  assert.equal(d.getElementById('btnVentasAjenas').style.display, '');
  assert.equal(d.getElementById('ventasAjenasN').textContent, '1');
  // The register marks it.
  d.getElementById('vMes').value = '03';
  d.getElementById('vAnio').value = '2025';
  w.renderVentas();
  assert.match(d.getElementById('tbVentas').textContent, /emitido por otro contribuyente/);
  // Listed with its issuer; closing the list keeps it out.
  d.getElementById('btnRevisarVentasAjenas').click();
  assert.match(d.querySelector('#ventasAjenasLista .ventaAjenaEmisor').textContent, /FERRETERIA EL SOL S\.A\. · 06140505050505/);
  w.cerrarVal();
  assert.deepEqual(debitos(w).liquidacion, 130);
  // Only the explicit choice keeps it.
  importar(w, 'books/verificacion_receptor.js').revisarVentasAjenas();
  d.getElementById('btnDejarVentasAjenas').click();
  assert.deepEqual(debitos(w), { liquidacion: 260, gravado: 2000, libro: ['1', '2'] });
  assert.equal(d.getElementById('btnVentasAjenas').style.display, 'none');
});

test('"Quitarlos de Ventas" los saca de la lista; sin perfil o con el emisor propio nada queda aparte', async () => {
  const { window: w, document: d } = await pagina();
  await w.cargarVentasJSON({ files: [new w.File([JSON.stringify(DEL_PROVEEDOR)], 'p.json')], value: 'x' });
  importar(w, 'books/verificacion_receptor.js').revisarVentasAjenas();
  d.getElementById('btnQuitarVentasAjenas').click();
  assert.equal(w.ventasDocs.length, 0);
  // The taxpayer's NRC alone, written with a hyphen, makes it its own.
  await w.cargarVentasJSON({ files: [new w.File([JSON.stringify(ccf('3', { nrc: '1001', nombre: 'MI EMPRESA' }, 100))], 'n.json')], value: 'x' });
  assert.equal(importar(w, 'books/verificacion_receptor.js')._ventasAjenas().length, 0);
  assert.doesNotMatch(d.getElementById('ventasUploadMsg').textContent, /otro contribuyente/);
  // Without an active profile there is nothing to compare with.
  w.ponerPerfilActivoKey('');
  await w.cargarVentasJSON({ files: [new w.File([JSON.stringify(DEL_PROVEEDOR)], 'p.json')], value: 'x' });
  assert.equal(importar(w, 'books/verificacion_receptor.js')._ventasAjenas().length, 0);
});
