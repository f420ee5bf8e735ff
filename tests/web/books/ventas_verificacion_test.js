// Receiver check (inbox or purchases) and issuer check (sales).
'use strict';
const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { ventasPorArchivo } = require('./ventas_pagina');

let pg;
let w;
ventasPorArchivo((p) => { pg = p; w = p.window; });
beforeEach(() => {
  pg.avisos.length = 0;
  w.ponerBandejaCorreo([]);
  w.ponerDocs([]);
  w.vaciarVentas();
});

const contenido = () => w.document.getElementById('valContent');
const modal = () => w.document.getElementById('valModal');

test('normalised receiver name', () => {
  const casos = [[{ receptor: '  Empresa sa ' }, 'EMPRESA SA'], [{ nombreRec: 'otra' }, 'OTRA'], [{ receptor: '', nombreRec: 'x' }, 'X'], [{}, ''], [null, '']];
  for (const [d, esperado] of casos) assert.equal(w._recNorm(d), esperado);
});

test('one receiver written in several ways is one receiver', () => {
  const lista = [];
  for (let i = 0; i < 8; i++) lista.push({ receptor: 'Mi Empresa, S.A.', tipoDte: '03' });
  lista.push({ receptor: 'mi empresa, s.a. ', tipoDte: '07' }, { receptor: 'MI EMPRESA, S.A.', tipoDte: '03' });
  w.ponerBandejaCorreo(lista);
  w.verificarReceptor();
  assert.equal(modal().style.display, 'flex');
  assert.match(contenido().textContent, /Receptores encontrados en 10 documentos de la Bandeja de Entrada:/);
  assert.match(contenido().textContent, /Todos los documentos tienen el mismo receptor:MI EMPRESA, S\.A\. \(10 documentos\)/);
  assert.match(contenido().textContent, /03 CCF→ va a Compras9 docs/);
  assert.match(contenido().textContent, /07 Ret→ va a Retenciones1 doc(?!s)/);
});

test('shares and their colours; removing one type from the inbox leaves the rest and the purchases', () => {
  const lista = [];
  for (let i = 0; i < 9; i++) lista.push({ receptor: 'A <b>', tipoDte: i < 2 ? '07' : '03' });
  lista.push({ receptor: 'B', tipoDte: '14' });
  w.ponerBandejaCorreo(lista);
  w.ponerDocs([{ receptor: 'A <b>', tipoDte: '07' }]);
  w.verificarReceptor();
  const nombres = Array.from(contenido().querySelectorAll('.card > div > b'));
  assert.deepEqual(nombres.map((b) => [b.textContent, b.style.color]), [['A <B>', 'rgb(21, 87, 36)'], ['B', 'rgb(114, 28, 36)']]);
  assert.match(contenido().textContent, /9 docs \(90%\)/);
  assert.match(contenido().textContent, /2 receptores diferentes encontrados/);
  w.eliminarPorReceptorTipo(0, '07');
  assert.match(pg.avisos[0], /^¿Eliminar los 2 documento\(s\) tipo 07 \(Ret\) del receptor:\n\nA <B>\?\n\n\(Se eliminan solo de la Bandeja de Entrada; lo ya importado no se toca\.\)$/);
  assert.equal(w.bandejaCorreo.length, 8);
  assert.equal(w.docs.length, 1);
});

test('removing the last receiver closes the dialog with its notice', () => {
  w.ponerBandejaCorreo([{ receptor: 'X', tipoDte: '03' }]);
  w.verificarReceptor();
  w.eliminarPorReceptor(0);
  assert.equal(w.bandejaCorreo.length, 0);
  assert.equal(modal().style.display, 'none');
  assert.equal(pg.avisos[pg.avisos.length - 1], 'La bandeja quedó sin documentos con receptor.');
});

test('an empty inbox makes the check work on the purchases; a refusal removes nothing', async () => {
  w.ponerDocs([{ receptor: 'C', tipoDte: '03' }, { receptor: 'D' }]);
  w.verificarReceptor();
  assert.match(contenido().textContent, /documentos de Compras:/);
  assert.match(contenido().textContent, /-- --/);
  w.confirm = () => false;
  w.eliminarPorReceptor(0);
  assert.equal(w.docs.length, 2);
  w.confirm = () => true;
  w.eliminarPorReceptorTipo(1, '--');
  assert.equal(w.docs.length, 1);
  w.ponerDocs([]);
  w.ponerBandejaCorreo([]);
  w.verificarReceptor();
  assert.equal(pg.avisos[pg.avisos.length - 1], 'No hay documentos con datos de receptor.');
});

test('issuer check: shares over every sale, nothing removed', () => {
  w.ponerVentasDocs([...w.ventasDocs, { nombreEmi: 'Mi Empresa' }, { nombreEmi: 'mi empresa ' }, { nombreEmi: 'Otra' }, { tipoDte: '01' }]);
  w.verificarEmisor();
  assert.match(contenido().textContent, /Emisores encontrados en 4 ventas:/);
  assert.match(contenido().textContent, /2 emisores diferentes/);
  assert.match(contenido().textContent, /MI EMPRESA2 docs \(50%\)/);
  assert.match(contenido().textContent, /OTRA1 doc \(25%\)/);
  assert.equal(w.ventasDocs.length, 4);
  w.vaciarVentas();
  w.verificarEmisor();
  assert.equal(pg.avisos[pg.avisos.length - 1], 'No hay ventas con datos de emisor. Cargue JSONs de ventas primero.');
});
