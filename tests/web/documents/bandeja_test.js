// The inbox table in jsdom: rows and badges, filters, the reason window, deleting and
// emptying, filling from the engine, the stale-position check and both ZIP builders.
'use strict';
const { test, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina, importar } = require('../pagina');
const { respuesta } = require('./bandeja_entorno');

const G = 'AAAAAAAA-1111-2222-3333-444444444444';
let w, d, pedidos, alertas, motorDocs, respuestas, blobs, revocadas;

const responder = (status, cuerpo) => respuesta(status, cuerpo, w.Blob);

async function fetchFalso(url, op) {
  pedidos.push((op && op.method ? op.method + ' ' : '') + url);
  if (url.startsWith('/api/docs')) return responder(200, { docs: motorDocs, total: motorDocs.length, json_count: 2, pdf_count: 1, ret_count: 0 });
  // An answer is [status, body], or a function of the request's body that gives one.
  const r = respuestas[url];
  if (r) return responder(...(typeof r === 'function' ? r(JSON.parse(op.body)) : r));
  return responder(404, { error: 'no' });
}

const reg = (extra) => ({
  numDTE: G, codigoGen: G, numControl: 'DTE-03-00000000-000000000000001', tipoDte: '03', fecha: '2024-05-10',
  proveedor: 'PROVEEDOR DE PRUEBA S.A. DE C.V.', receptor: 'MI EMPRESA, S.A.', nitProv: '0614-010101-101-1', nrcProv: '123-4',
  comprasIntGravadas: 1234.56, comprasIntExentas: 0, creditoFiscal: 160.49, totalCompras: 1395.05, retencion: 0,
  tieneJSON: true, tienePDF: false, selloRecep: '2024ABCDEF0123456789', jsonFile: 'a.json', ...extra,
});

beforeEach(async () => {
  pedidos = []; alertas = []; motorDocs = []; respuestas = {}; blobs = []; revocadas = [];
  ({ window: w, document: d } = await cargarPagina({ fetch: fetchFalso, antes(win) {
    // JSZip schedules its work with setImmediate where a page has no MessageChannel (jsdom).
    win.setImmediate = setImmediate;
    win.URL.createObjectURL = (b) => { blobs.push(b); return 'blob:prueba/' + blobs.length; };
    win.URL.revokeObjectURL = (u) => { revocadas.push(u); };
  } }));
  w.alert = (m) => alertas.push(String(m));
  w.confirm = () => true;
});
afterEach(() => w.close());

const filas = () => [...d.querySelectorAll('#tbDocs tr')];
const celdas = (tr) => [...tr.children].map((c) => c.textContent.trim());
const poner = (lista) => { importar(w, 'shell/estado.js').llenarBandeja(lista); w.renderDocs(); };
const filtrar = (id, valor) => { d.getElementById(id).value = valor; w.buscarDocs(); return filas().filter((tr) => !tr.querySelector('td[colspan]')).length; };
const espera = () => new Promise((r) => setTimeout(r, 20));

test('bandeja vacía y fila completa', () => {
  w.renderDocs();
  assert.equal(d.getElementById('docCount').textContent, '0 en bandeja');
  assert.equal(filas().length, 1);
  assert.equal(filas()[0].firstChild.getAttribute('colspan'), '15');
  assert.match(filas()[0].textContent, /Bandeja vacía — descargue del correo primero/);
  poner([reg({ emailMsgId: '<m1>', emailAsunto: 'Factura electrónica de mayo 2024 <b>x</b>', tienePDF: true })]);
  const c = celdas(filas()[0]);
  assert.equal(c.length, 15);
  assert.deepEqual(c.slice(0, 12), ['1', '2024-05-10', 'CCF', G, '0614-010101-101-1', '123-4', 'PROVEEDOR DE PRUEBA',
    'MI EMPRESA, S.A.', '$1,234.56', '$0.00', '$160.49', '$1,395.05']);
  assert.equal(c[13], 'Factura electró');
  assert.equal(filas()[0].children[13].title, 'Factura electrónica de mayo 2024 <b>x</b>');
  assert.equal(d.querySelectorAll('#tbDocs b').length, 0, 'el asunto entra como texto');
  assert.deepEqual([...filas()[0].children[14].querySelectorAll('button')].map((b) => b.title), ['Ver PDF', 'JSON', 'PDF', 'Validar MH', 'Eliminar']);
  assert.equal(d.getElementById('docCount').textContent, '1 en bandeja');
});

test('insignias de estado en su orden', () => {
  poner([
    reg(), reg({ codigoGen: G.toLowerCase() }), reg({ fecha: '' }),
    reg({ codigoGen: 'B', numDTE: 'solo', fecha: '', tieneJSON: false, tienePDF: true, emailAsunto: 'Asunto del PDF suelto', jsonFile: null }),
    reg({ codigoGen: 'C', tipoDte: '07', origenMH: true, anuladoMH: true }),
    reg({ codigoGen: 'D', tipoDte: '07', selloRecep: '' }),
    reg({ codigoGen: 'E', selloRecep: '', selloRecibido: '123' }),
    reg({ codigoGen: 'F', tipoDte: '01' }),
  ]);
  const estados = filas().map((tr) => [...tr.children[12].querySelectorAll('.badge')].map((b) => b.textContent.trim()));
  assert.deepEqual(estados, [['JSON'], ['JSON', 'DUPLIC.'], ['JSON', 'DUPLIC.'], ['PDF', 'SOLO PDF'],
    ['JSON', '⚠ ANULADO EN MH'], ['JSON', '→ Retenciones'], ['JSON', 'SIN SELLO'], ['JSON', 'No-Libro']]);
  assert.equal(filas()[1].children[12].lastChild.title, 'Duplicado del correo #1 en la bandeja');
  assert.equal(filas()[7].children[12].querySelectorAll('.badge')[1].title, 'Tipo 01 no entra al Libro de Compras');
  filas()[3].children[12].querySelectorAll('.badge')[1].click();
  const caja = d.getElementById('valContent').textContent;
  assert.match(caja, /Este documento no pasa al Libro de Compras/);
  assert.match(caja, /Documento: Asunto del PDF suelto/);
  assert.match(caja, /QUÉ HACER/);
  assert.equal(d.getElementById('valModal').style.display, 'flex');
  [...d.querySelectorAll('#valContent button')].find((b) => b.textContent === 'Entendido').click();
  assert.equal(d.getElementById('valModal').style.display, 'none');
});

test('filtros', () => {
  poner([reg(), reg({ codigoGen: G }), reg({ codigoGen: 'X1', tipoDte: '01', fecha: '2024-06-01', nitProv: '06140101011011', tienePDF: true }),
    reg({ codigoGen: 'X2', fecha: '', proveedor: 'otro', totalCompras: 5, comprasIntGravadas: 10 })]);
  assert.equal(filtrar('dFTot', '1,395'), 3);
  assert.equal(filtrar('dFTot', '1395.0'), 3);
  filtrar('dFTot', '');
  assert.equal(filtrar('dFGr', '1234.5'), 3);
  assert.equal(filtrar('dFGr', '   '), 4, 'solo blancos: toda la bandeja');
  assert.equal(filtrar('dFNIT', '06140101011011'), 4);
  assert.equal(filtrar('dFNIT', '0614-0101'), 4);
  filtrar('dFNIT', '');
  assert.equal(filtrar('dFOrigen', 'duplicado'), 1);
  assert.equal(filtrar('dFOrigen', 'nolibro'), 2, 'un 01 con fecha y un 03 sin fecha');
  assert.equal(filtrar('dFOrigen', 'pdf'), 1);
  filtrar('dFOrigen', '');
  assert.equal(filtrar('dFFecha', '2024-06'), 1);
  filtrar('dFFecha', '');
  assert.equal(filtrar('dFProv', 'OTRO'), 1);
  assert.equal(filtrar('dFProv', 'ZZZ'), 0);
  assert.match(filas()[0].textContent, /Ningún documento coincide con el filtro/);
  w.limpiarFiltrosDocs();
  assert.equal(filas().length, 4);
  assert.equal(filtrar('dFDTE', 'x2'), 1);
  assert.equal(filtrar('dFTipo', '01'), 0);
});

test('se llena desde el motor con sus posiciones; eliminar y vaciar', async () => {
  motorDocs = [reg({ codigoGen: 'M0', numDTE: 'M0', jsonData: undefined }), reg({ codigoGen: 'M1', numDTE: 'M1', tienePDF: true })];
  w.agregarCompra({ numDTE: 'viejo', _idxServidor: 7 });
  assert.equal(await w._cargarBandejaServidor(), 2);
  const bandeja = w.bandejaCorreo;
  assert.deepEqual(Array.from(bandeja, (x) => x._idxServidor), [0, 1]);
  assert.equal(w.docs[0]._idxServidor, undefined, 'una lista nueva borra las posiciones viejas');
  assert.equal(d.getElementById('mTotal').textContent, '2');
  assert.equal(d.getElementById('mJson').textContent, '2');
  assert.equal(d.getElementById('mRet').textContent, '0');
  w.delDoc(0);
  assert.equal(filas().length, 1);
  respuestas['/api/json/1'] = [200, '{"k": 1}'];
  filas()[0].querySelector('button[title="JSON"]').click();
  await espera();
  assert.ok(pedidos.includes('/api/json/1'), 'la fila que queda pide su propio archivo');
  w.agregarCompra({ numDTE: 'M1', _idxServidor: 1 });
  w.limpiarDocs();
  assert.equal(w.bandejaCorreo.length, 0);
  assert.ok(pedidos.includes('POST /api/limpiar'));
  assert.equal(w.docs[1]._idxServidor, undefined);
  w.limpiarDocs();
  assert.deepEqual(alertas.slice(-1), ['La bandeja ya está vacía.']);
});

test('una posición vieja que ya nombra otro documento no se usa', async () => {
  motorDocs = [reg({ codigoGen: 'OTRO-0' }), reg({ codigoGen: 'OTRO-1' })];
  respuestas['/api/json/1'] = [200, '{"otro": true}'];
  poner([reg({ codigoGen: 'MIO', _idxServidor: 1, tienePDF: true })]);
  await w.dlJSONBandeja(0);
  await w.verPDFBandeja(0);
  assert.ok(!pedidos.includes('/api/json/1'));
  assert.deepEqual(alertas, ['JSON no disponible.', 'PDF no disponible.']);
  motorDocs[1].codigoGen = 'mio';
  await w.verPDFBandeja(0);
  assert.equal(d.getElementById('pdfFrame').getAttribute('src'), '/api/pdfview/1');
  assert.equal(d.getElementById('pdfModal').style.display, 'flex');
  w.cerrarPDF();
  assert.equal(d.getElementById('pdfFrame').getAttribute('src'), 'about:blank');
});

test('visor: cada PDF nuevo libera el anterior', async () => {
  const pdf = 'data:application/pdf;base64,' + Buffer.from('%PDF-1.4 ' + 'x'.repeat(60)).toString('base64');
  poner([reg({ tienePDF: true, pdfData: pdf }), reg({ codigoGen: 'B', tienePDF: true, pdfData: pdf })]);
  await w.verPDFBandeja(0);
  await w.verPDFBandeja(1);
  assert.deepEqual(revocadas, ['blob:prueba/1']);
  assert.equal(d.getElementById('pdfFrame').getAttribute('src'), 'blob:prueba/2');
  assert.equal(d.getElementById('pdfModalTitle').textContent, 'PROVEEDOR DE PRUEBA S.A. DE C.V. | 2024-05-10 | ' + G.slice(0, 22));
});

test('visor: solo muestra PDF de la página o del motor', () => {
  const f = d.getElementById('pdfFrame');
  for (const [src, esperado] of [
    ['/api/pdfview/3', '/api/pdfview/3'],
    ['javascript:alert(1)', 'about:blank'],
    ['data:text/html,<script>alert(1)</script>', 'about:blank'],
    ['http://otro.sitio/x.pdf', 'about:blank'],
  ]) {
    w._setPdfFrame(f, src);
    assert.equal(f.getAttribute('src'), esperado, src);
  }
});

async function zipGuardado() {
  const b = blobs[blobs.length - 1];
  const zip = await w.JSZip.loadAsync(b);
  const out = {};
  for (const n of Object.keys(zip.files)) if (!zip.files[n].dir) out[n] = await zip.files[n].async('string');
  return out;
}

test('ZIP de JSON: nombres únicos, carpetas seguras y aviso con cada archivo que falta', async () => {
  motorDocs = [reg({ codigoGen: 'E0' }), reg({ codigoGen: 'E1' }), reg({ codigoGen: 'E2' })];
  respuestas['/api/json/0'] = [200, '{"e": 0}'];
  respuestas['/api/json/1'] = [200, 'no es json'];
  const lista = [
    reg({ jsonData: { a: 1 }, jsonFile: 'f.json' }),
    reg({ jsonData: { a: 2 }, jsonFile: 'f.json', receptor: 'Mi Empresa S.A.' }),
    reg({ jsonData: { a: 3 }, jsonFile: '..\\..\\x.json', receptor: '..' }),
    reg({ codigoGen: 'E0', jsonFile: 'e0.json', _idxServidor: 0 }),
    reg({ codigoGen: 'E1', jsonFile: 'e1.json', _idxServidor: 1 }),
    reg({ codigoGen: 'VIEJO', jsonFile: 'e2.json', _idxServidor: 2 }),
    reg({ tienePDF: true, origenMH: true, jsonFile: 'mh.json' }),
  ];
  assert.equal(await w._zipDocsJSON(lista, 'JSONs_Bandeja.zip', true), true);
  const z = await zipGuardado();
  assert.deepEqual(Object.keys(z).sort(), [
    '(SIN RECEPTOR)/03 CCF/.._.._x.json', 'MI EMPRESA SA/03 CCF/e0.json', 'MI EMPRESA SA/03 CCF/f (2).json',
    'MI EMPRESA SA/03 CCF/f.json']);
  assert.equal(z['MI EMPRESA SA/03 CCF/f (2).json'], '{\n  "a": 2\n}');
  assert.deepEqual(alertas, ['Aviso: 2 JSON(s) no se pudieron incluir (ya no están en la sesión del correo).']);
  assert.ok(!pedidos.includes('/api/json/2'), 'la posición vieja no se pide');
  alertas.length = 0;
  assert.equal(await w._zipDocsJSON([reg({ tieneJSON: false })], 'x.zip', false), false);
  assert.deepEqual(alertas, ['No hay JSONs disponibles.']);
});

test('ZIP de PDF por tipo, guardado sin compresión', async () => {
  const pdf = (t) => 'data:application/pdf;base64,' + Buffer.from('%PDF-1.4 ' + t + ' '.repeat(60)).toString('base64');
  motorDocs = [reg({ codigoGen: 'P0' })];
  respuestas['/api/pdf/0'] = [200, '%PDF motor'];
  const lista = [reg({ tienePDF: true, pdfData: pdf('a'), pdfFile: 'a.pdf' }), reg({ tienePDF: true, pdfData: pdf('b'), pdfFile: 'A.PDF' }),
    reg({ codigoGen: 'P0', tienePDF: true, _idxServidor: 0, pdfFile: null, tipoDte: '' }), reg({ tienePDF: false })];
  assert.equal(await w._zipDocsPDF(lista, 'PDFs_Bandeja.zip', 'tipo'), true);
  const z = await zipGuardado();
  assert.deepEqual(Object.keys(z).sort(), ['03 CCF/A (2).PDF', '03 CCF/a.pdf', 'Otros/P0.pdf']);
  assert.equal(z['Otros/P0.pdf'], '%PDF motor');
  assert.deepEqual(alertas, []);
});

test('compras: JSON y PDF de un documento desde el registro, el motor o el archivo', async () => {
  w.ponerDocs([...w.docs, reg({ jsonData: { a: 1 }, jsonFile: 'c:\\x?.JSON' }), reg({ tieneJSON: false, jsonData: null }),
    reg({ codigoGen: 'SIN-SESION' }), reg({ codigoGen: 'ARCH', _archRef: { contribuyente: 'X', anio: 2024, mes: 5 }, tienePDF: true }),
    reg({ codigoGen: 'M0', tienePDF: true })]);
  await w.dlJSON(0);
  assert.equal(blobs.length, 1);
  assert.equal(await new Promise((r) => { const f = new w.FileReader(); f.onload = () => r(f.result); f.readAsText(blobs[0]); }), '{\n  "a": 1\n}');
  await w.dlJSON(1);
  await w.dlJSON(2);
  assert.match(alertas[0], /^Este documento no tiene archivo JSON\.\n\nLlegó como PDF/);
  assert.equal(alertas[1], 'JSON no disponible: el documento ya no está en la sesión de descarga del correo.\nVuelva a descargar los correos si necesita el archivo.');
  // The archive holds the reopened month's JSON, not its PDF.
  respuestas['/api/archivo-zip'] = (c) => (c.nombre.endsWith('.json') ? [200, { ok: true, archivo: Buffer.from('{"arch": 1}').toString('base64') }] : [404, { ok: false }]);
  await w.dlJSON(3);
  assert.equal(blobs.length, 2);
  await w.verPDF(3);
  assert.equal(alertas[2], 'Ese PDF no está guardado en el archivo de este período.');
  motorDocs = [reg({ codigoGen: 'M0' })];
  w.ponerServerDocsIndex({ M0: 0 });
  await w.verPDF(4);
  assert.equal(d.getElementById('pdfFrame').getAttribute('src'), '/api/pdfview/0');
  await w.verPDF(1);
  assert.equal(alertas[3], 'No hay PDF.');
});

test('el programa que no vacía su bandeja, o no la devuelve tras un cambio de contribuyente, se dice al usuario', async () => {
  const avisos = [];
  importar(w, 'shell/avisos.js')._ponerMostradorAvisos((m, t) => { avisos.push([String(m), t]); });
  const vaciar = async () => { poner([reg()]); w.limpiarDocs(); await espera(); };
  const cambiar = async () => { importar(w, 'shell/servicios.js')._reiniciarAreas(); await espera(); };
  const casos = [
    // name, set-up, action, what the notice says (null: none)
    ['vaciada también en el programa', () => { respuestas['/api/limpiar'] = [200, { ok: true }]; }, vaciar, null],
    ['el programa no la vacía', () => { respuestas['/api/limpiar'] = [500, { error: 'ocupado' }]; }, vaciar, /no vació la suya/],
    ['la lista del programa vuelve', () => { motorDocs = [reg()]; }, cambiar, null],
    ['la lista del programa no se lee', () => { motorDocs = null; }, cambiar, /No se pudo leer la bandeja del programa/],
  ];
  for (const [nombre, preparar, hacer, aviso] of casos) {
    avisos.length = 0;
    preparar();
    await hacer();
    const errores = avisos.filter(([, t]) => t === 'err').map(([m]) => m);
    if (aviso === null) assert.deepEqual(errores, [], nombre);
    else assert.ok(errores.length === 1 && aviso.test(errores[0]), nombre + ': ' + JSON.stringify(errores));
  }
});
