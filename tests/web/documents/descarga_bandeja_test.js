// The inbox's bulk download dialog: receivers grouped and ordered, ticking, the two ZIP
// layouts, its notices, and receiver names shown as text.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { abrirBandeja, reg, pdfData } = require('./bandeja_entorno');
const { hasta } = require('../../espera');

const caja = (e) => e.d.getElementById('valContent');
const abierto = (e) => e.d.getElementById('valModal').style.display !== 'none';
const boton = (e, texto) => [...caja(e).querySelectorAll('button')].find((b) => b.textContent.trim() === texto);
const marcas = (e) => [...caja(e).querySelectorAll('input.dlbChk')];
// Waits, a bounded number of turns, for the page's asynchronous work to reach a state.
const filasReceptor = (e) => marcas(e).map((c) => {
  const fila = c.closest('label');
  return [fila.children[1].textContent, fila.children[2].textContent];
});

function treintaYCinco() {
  const l = [];
  // B shows up first, but A has more documents; the ones without receiver come last in size.
  for (let i = 0; i < 35; i++) {
    const receptor = i < 2 ? 'Receptor B, S.A. de C.V.' : i < 22 ? (i % 2 ? 'RECEPTOR A' : 'Receptor A.') : i < 30 ? 'RECEPTOR B SA DE CV' : '';
    l.push(reg({ codigoGen: 'C' + i, tienePDF: true, pdfData: pdfData(String(i)), pdfFile: 'f' + i + '.pdf', receptor }));
  }
  return l;
}

test('diálogo: receptores agrupados, del más grande al más chico, todos marcados', async () => {
  const e = await abrirBandeja();
  e.poner(treintaYCinco());
  e.d.getElementById('btnBandejaPDF').click();
  assert.ok(abierto(e));
  const lineas = [...caja(e).children].map((n) => n.textContent);
  assert.equal(lineas[0], 'Descargar PDFs de la Bandeja');
  assert.equal(lineas[1], '35 documentos disponibles en 3 receptores.');
  assert.deepEqual(filasReceptor(e), [['RECEPTOR A', '20 docs'], ['RECEPTOR B SA DE CV', '10 docs'], ['(SIN RECEPTOR)', '5 docs']]);
  assert.ok(marcas(e).every((c) => c.checked));
  const modos = [...caja(e).querySelectorAll('input[name="dlbModo"]')];
  assert.deepEqual(modos.map((r) => [r.value, r.checked]), [['carpetas', true], ['unica', false]]);
  assert.match(caja(e).textContent, /¿CÓMO ORGANIZAR EL ARCHIVO ZIP\?/);
  assert.equal(e.w._dlbTipo, 'pdf');
  assert.equal(e.w._dlbGrupos['RECEPTOR A'].length, 20);

  // Equal counts keep the order of first appearance; JSON counts only records with their JSON.
  e.poner([reg({ receptor: 'D' }), reg({ receptor: 'C' }), reg({ receptor: 'E' }), reg({ receptor: 'C' }), reg({ receptor: 'D' }),
    reg({ receptor: 'E' }), reg({ receptor: 'E' }), reg({ receptor: 'F', tieneJSON: false, tienePDF: true })]);
  e.w.dlTodoJSONBandeja();
  assert.deepEqual(filasReceptor(e).map((f) => f[0]), ['E', 'D', 'C']);
  assert.equal(caja(e).children[0].textContent, 'Descargar JSONs de la Bandeja');
  assert.equal(caja(e).children[1].textContent, '7 documentos disponibles en 3 receptores.');
});

test('diálogo: sin receptor marcado no descarga y queda abierto; marcar y desmarcar todos', async () => {
  const e = await abrirBandeja();
  e.poner(treintaYCinco());
  e.w.dlTodoPDFBandeja();
  boton(e, 'Desmarcar todos').click();
  assert.ok(marcas(e).every((c) => !c.checked));
  boton(e, 'Descargar ZIP').click();
  assert.deepEqual(e.avisos, ['Marque al menos un receptor para descargar.']);
  assert.ok(abierto(e));
  assert.equal(marcas(e).length, 3);
  boton(e, 'Marcar todos').click();
  assert.ok(marcas(e).every((c) => c.checked));
  boton(e, 'Cancelar').click();
  assert.ok(!abierto(e));
  assert.equal(e.blobs.length, 0);
});

test('diálogo: separado por carpetas, solo los receptores marcados', async () => {
  const e = await abrirBandeja();
  e.motor = [reg({ codigoGen: 'MOTOR' })];
  e.respuestas['/api/pdf/0'] = [200, '%PDF del motor'];
  const lista = treintaYCinco();
  lista.push(reg({ codigoGen: 'MOTOR', tienePDF: true, receptor: '', pdfFile: 'motor.pdf', tipoDte: '05', _idxServidor: 0 }));
  e.poner(lista);
  e.w.dlTodoPDFBandeja();
  marcas(e)[0].checked = false;
  boton(e, 'Descargar ZIP').click();
  await hasta(() => e.enlaces.length > 0);
  assert.ok(!abierto(e));
  assert.equal(caja(e).textContent, '');
  assert.equal(e.enlaces[0].download, 'PDFs_Bandeja.zip');
  const z = await e.zip();
  const rutas = Object.keys(z).sort();
  assert.equal(rutas.length, 16);
  assert.deepEqual([...new Set(rutas.map((r) => r.split('/').slice(0, 2).join('/')))],
    ['(SIN RECEPTOR)/03 CCF', '(SIN RECEPTOR)/05 NC', 'RECEPTOR B SA DE CV/03 CCF']);
  assert.equal(z['(SIN RECEPTOR)/05 NC/motor.pdf'], '%PDF del motor');
  assert.match(z['RECEPTOR B SA DE CV/03 CCF/f0.pdf'], /^%PDF-1\.4 0 /);
  assert.deepEqual(e.avisos, []);
});

test('diálogo: todo en una sola carpeta para JSON de tipos 03 y 05', async () => {
  const e = await abrirBandeja();
  e.poner([
    reg({ codigoGen: 'J1', jsonFile: 'j1.json', jsonData: { t: '03' }, receptor: 'UNO' }),
    reg({ codigoGen: 'J2', jsonFile: 'j2.json', jsonData: { t: '05' }, tipoDte: '05', receptor: 'DOS' }),
    reg({ codigoGen: 'J3', jsonFile: 'j3.json', jsonData: { t: '03' }, receptor: 'DOS' }),
  ]);
  e.d.getElementById('btnBandejaJSON').click();
  caja(e).querySelector('input[name="dlbModo"][value="unica"]').checked = true;
  await e.w._dlbConfirmar();
  assert.equal(e.enlaces[0].download, 'JSONs_Bandeja.zip');
  const z = await e.zip();
  assert.deepEqual(Object.keys(z).sort(), ['03 CCF/j1.json', '03 CCF/j3.json', '05 NC/j2.json']);
  const carpetas = Object.keys((await e.zipCrudo()).files).filter((n) => n.endsWith('/')).sort();
  assert.deepEqual(carpetas, ['03 CCF/', '05 NC/']);
  assert.equal(JSON.parse(z['05 NC/j2.json']).t, '05');
});

test('diálogo: sin candidatos avisa y no se abre', async () => {
  const e = await abrirBandeja();
  e.w.dlTodoJSONBandeja();
  e.poner([reg({ tieneJSON: false, tienePDF: false })]);
  e.w.dlTodoPDFBandeja();
  e.w.dlTodoJSONBandeja();
  assert.deepEqual(e.avisos, ['No hay JSONs en la bandeja.', 'No hay PDFs en la bandeja.', 'No hay JSONs en la bandeja.']);
  assert.ok(!abierto(e));
});

test('diálogo y tabla: un receptor, proveedor o archivo con marcas se muestra tal cual', async () => {
  const e = await abrirBandeja();
  const hostil = '<img src=x onerror="window.__x=1"><b>ACME</b>';
  e.poner([reg({ receptor: hostil, proveedor: hostil, jsonFile: hostil + '.json', emailMsgId: '<m>', emailAsunto: hostil })]);
  e.w.dlTodoJSONBandeja();
  assert.equal(filasReceptor(e)[0][0], '<IMG SRC=X ONERROR=WINDOW__X=1><B>ACME</B>');
  assert.equal(marcas(e)[0].closest('label').children[1].children.length, 0);
  assert.equal(caja(e).querySelectorAll('img').length, 0);
  assert.equal(e.d.querySelectorAll('#tbDocs img, #tbDocs b').length, 0);
  assert.equal(e.d.querySelector('#tbDocs tr').children[7].title, hostil);
  assert.equal(e.w.__x, undefined);
});

test('cada botón de la bandeja llama a una función de la página', async () => {
  const e = await abrirBandeja();
  const panel = e.d.getElementById('panel-bandeja');
  const llamadas = e.manejadores.filter(([el]) => el instanceof e.w.Node && panel.contains(el)).map(([, , fn]) => String(fn))
    .flatMap((codigo) => [...codigo.matchAll(/([A-Za-z_$][\w$]*)\(/g)].map((m) => m[1]));
  assert.ok(llamadas.length >= 20);
  const faltan = [...new Set(llamadas)].filter((n) => typeof e.w[n] !== 'function');
  assert.deepEqual(faltan, []);
  assert.equal(e.d.getElementById('docCount').textContent, '0 docs');
});
