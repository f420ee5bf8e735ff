// Folio prompt and store, print document and print window of the books.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const { cargarCompras, importar, ponerPerfil } = require('./compras_entorno');

test('folio: propuesta por contribuyente y libro, vacío, cero, inválido y cancelado', async () => {
  const { window: w } = await cargarCompras();
  const alertas = [];
  w.alert = (m) => alertas.push(m);
  const pasos = [];
  const folio = async (respuesta, libro = 'compras') => {
    let propuesta = null;
    w.prompt = (texto, valor) => { propuesta = valor; assert.match(texto, /^Número de folio para este libro\.\n\nSe imprime/); return respuesta; };
    await w._conFolio(() => pasos.push('gen:' + w._folioLibro()), () => pasos.push('imp:' + w._folioLibro()), libro);
    return propuesta;
  };
  assert.equal(await folio('15'), '1');
  assert.deepEqual(pasos.splice(0), ['gen:15', 'imp:15']);
  assert.equal(w._folioLibro(), '');
  assert.equal(await folio(null), '16');
  assert.deepEqual(pasos.splice(0), []);
  assert.equal(await folio('  '), '16');
  assert.deepEqual(pasos.splice(0), ['gen:', 'imp:']);
  assert.equal(await folio('-3'), '16');
  assert.equal(await folio('abc'), '16');
  assert.deepEqual(pasos.splice(0), []);
  assert.deepEqual(alertas, ['El folio debe ser un número.', 'El folio debe ser un número.']);
  assert.equal(await folio('1', 'vcsf'), '1');
  pasos.splice(0);
  assert.equal(await folio('0'), '16');
  assert.deepEqual(pasos.splice(0), ['gen:0', 'imp:0']);
  assert.equal(await folio(null), '1');
  ponerPerfil(w, 'otro', { nombre: 'OTRO' });
  assert.equal(await folio(null), '1');
  assert.equal(w._folioKey('compras'), 'dte_folio_otro_compras');
  assert.equal(w.localStorage.getItem('dte_folio_global_compras'), '0');
  assert.equal(w.localStorage.getItem('dte_folio_global_vcsf'), '1');
});

test('folio: un libro que no se generó entero se imprime como está y se le dice al usuario', async () => {
  const { window: w } = await cargarCompras();
  const avisos = [];
  importar(w, 'shell/avisos.js')._ponerMostradorAvisos((m, t) => avisos.push([m, t]));
  w.prompt = () => '3';
  const pasos = [];
  await w._conFolio(async () => { pasos.push('gen'); throw new Error('falta la hoja de estilos'); }, () => pasos.push('imp:' + w._folioLibro()), 'compras');
  assert.deepEqual(pasos, ['gen', 'imp:3']);
  assert.equal(w._folioLibro(), '');
  assert.equal(avisos.length, 1);
  assert.equal(avisos[0][1], 'err');
  assert.match(avisos[0][0], /^No se pudo generar el libro completo: falta la hoja de estilos\. Lo que se imprime puede estar incompleto/);
});

test('documento de impresión: encabezado repetido, folio por hoja y barra de impresión', async () => {
  const { window: w } = await cargarCompras();
  const contenido = '<style>.x{}</style><div class="libro-encabezado">CAB</div><table><tr><td>1</td></tr></table><div>F:</div>';
  w.ponerFolioActual(15);
  let doc = w._docImpresion(contenido, 'Libro <de> Compras', false);
  assert.match(doc, /<title>Libro &lt;de&gt; Compras<\/title>/);
  assert.match(doc, /<table class="marco-impresion"><thead><tr><td><style>\.x\{\}<\/style><div class="libro-encabezado">CAB<\/div><\/td><\/tr><\/thead><tbody><tr><td><table>/);
  assert.match(doc, /html\{counter-reset:page 14\}/);
  assert.match(doc, /@top-right\{content:counter\(page\)/);
  assert.match(doc, /Guardar como PDF \/ Imprimir/);
  w.ponerFolioActual(0);
  doc = w._docImpresion(contenido, 'T', true);
  assert.doesNotMatch(doc, /counter\(page\)/);
  assert.doesNotMatch(doc, /Guardar como PDF/);
  w.ponerFolioActual('');
  assert.equal(w._docImpresion('<div>sin tabla</div>', 'T', true).includes('<body><div>sin tabla</div></body>'), true);
  assert.equal(w._libroPrintHTML('libroPrintable', 'Libro de Compras'), '');
  assert.equal(w._libroPrintHTML('noExiste', 'X'), '');
});

// The settlement ZIP keeps the print document as a file of its own: its button must print it
// with no script of the page around.
test('documento de impresión: su botón imprime, también abierto como archivo aparte', async () => {
  const { window: w } = await cargarCompras();
  const aparte = new JSDOM(w._docImpresion('<table><tr><td>1</td></tr></table>', 'T', false), { runScripts: 'dangerously' });
  let impresiones = 0;
  aparte.window.print = () => { impresiones++; };
  aparte.window.document.querySelector('.barra-impresion button').click();
  assert.equal(impresiones, 1);
  aparte.window.close();
});

test('ventana de impresión: bloqueada avisa, abierta recibe el documento', async () => {
  const { window: w } = await cargarCompras();
  const avisos = [];
  importar(w, 'shell/avisos.js')._ponerMostradorAvisos((m, t) => avisos.push([m, t]));
  w.open = () => null;
  w._abrirImpresion('<table></table>', 'Libro');
  assert.equal(avisos.length, 1);
  assert.equal(avisos[0][1], 'err');
  assert.match(avisos[0][0], /^No se pudo abrir la ventana de impresión\./);
  let escrito = '';
  w.open = () => ({ document: { open() {}, write(t) { escrito += t; }, close() {} }, focus() {} });
  w._abrirImpresion('<table></table>', 'Libro');
  assert.match(escrito, /^<!DOCTYPE html>/);
  const alertas = [];
  w.alert = (m) => alertas.push(m);
  w.imprimirLibro();
  assert.deepEqual(alertas, ['Genere el libro primero.']);
});
