// How records reach the three annexes with records of their own: the JSON loaders, the
// add/edit dialogs, the intake from the mail inbox, and removal one by one or all at once.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarLiquidacion, ponerListas, ponerBandeja, leer, periodo, capturar } = require('./liquidacion_pagina');

let pagina;
test.before(async () => { pagina = await cargarLiquidacion(); });
test.after(() => pagina.window.close());

const PARES = [['pMes', 'pAnio'], ['retMes', 'retAnio'], ['antMes', 'antAnio'], ['a5Mes', 'a5Anio']];

function entrada(window, archivos) {
  return { files: archivos.map(([nombre, obj]) => new window.File([typeof obj === 'string' ? obj : JSON.stringify(obj)], nombre)), value: 'x' };
}

function escribir(document, id, valor) {
  const el = document.getElementById(id);
  el.value = valor;
  el.dispatchEvent(new document.defaultView.Event('input'));
}

function guardarDialogo(document, id) {
  const botones = document.querySelectorAll('#' + id + ' .btn-primary');
  botones[botones.length - 1].click();
}

const dte09 = (codigo, cuerpo, resumen) => ({
  identificacion: { version: 1, ambiente: '01', tipoDte: '09', numeroControl: 'DTE-09-M001P001-' + codigo, codigoGeneracion: codigo, fecEmi: '2025-03-05' },
  emisor: { nit: '06140101011011', nrc: '1', nombre: 'BANCO EJEMPLO' },
  receptor: { nit: '06149999999999', nombre: 'MI EMPRESA' },
  cuerpoDocumento: cuerpo,
  resumen: resumen || {},
  selloRecibido: 'SELLO' + codigo,
});

test('anticipos desde JSON: cuerpo de tipo 09, resumen con ivaPerci1, sin anticipo, y repetido', async () => {
  const { window, document } = pagina;
  ponerListas(window, []);
  periodo(document, PARES, '03', '2025');
  const cod1 = '11111111-2222-3333-4444-555555555555';
  const cod2 = '66666666-2222-3333-4444-555555555555';
  await window.cargarAnticiposJSON(entrada(window, [
    ['a.json', dte09(cod1, { ivaPercibido: 20, montoSujetoPercepcion: 1000 })],
    ['b.json', dte09(cod2, [], { ivaPerci1: 5 })],
    ['c.json', dte09('77777777-2222-3333-4444-555555555555', {}, {})],
    ['d.json', '{ no es json'],
  ]));
  const lineas = capturar(window, 'dlAntCSV')[0].content.split('\n');
  assert.equal(lineas.length, 2);
  assert.match(lineas[0], /;1000\.00;20\.00;;6$/);
  assert.match(lineas[1], /;250\.00;5\.00;;6$/);
  assert.match(document.getElementById('antUploadMsg').textContent, /^2 cargados, 0 duplicados, 2 errores\. Sin anticipo: 2 /);
  await window.cargarAnticiposJSON(entrada(window, [['a.json', dte09(cod1, { ivaPercibido: 20, montoSujetoPercepcion: 1000 })]]));
  assert.equal(leer(window, 'docs').length, 2);
  assert.match(document.getElementById('antUploadMsg').textContent, /^0 cargados, 1 duplicado, 0 errores/);
});

test('editar un anticipo abre la base declarada y guardarla no la reemplaza por anticipo / 2%', () => {
  const { window, document } = pagina;
  const jsonData = { original: true };
  ponerListas(window, [
    { fecha: '2025-03-05', tipoDte: '09', proveedor: 'BANCO', codigoGen: 'X1', numDTE: 'X1', anticipoAcc: 20, montoSujetoAnticipo: 1200, esAnticipo: true, tieneJSON: true, jsonData },
    { fecha: '2025-03-06', tipoDte: '09', proveedor: 'BANCO', codigoGen: 'X2', numDTE: 'X2', anticipoAcc: 20, esAnticipo: true },
    { fecha: '2025-03-07', tipoDte: '03', proveedor: 'PROV', codigoGen: 'X3', numDTE: 'X3', comprasIntGravadas: 500, creditoFiscal: 65, totalCompras: 567, anticipoAcc: 10, esAnticipo: true },
  ]);
  periodo(document, PARES, '03', '2025');
  window.abrirAgregarAnticipo(0);
  assert.equal(document.getElementById('aa_montoSujeto').value, '1200.00');
  assert.equal(document.getElementById('aa_anticipoAcc').value, '20.00');
  guardarDialogo(document, 'modalAddAnt');
  const lista = leer(window, 'docs');
  assert.equal(lista[0].montoSujetoAnticipo, 1200);
  assert.equal(lista[0].jsonData, jsonData);
  assert.equal(lista[0].tieneJSON, true);

  window.abrirAgregarAnticipo(1);
  assert.equal(document.getElementById('aa_montoSujeto').value, '1000.00');

  // A purchase that carries an advance keeps its type and amounts when its advance is edited.
  window.abrirAgregarAnticipo(2);
  escribir(document, 'aa_montoSujeto', '600');
  assert.equal(document.getElementById('aa_anticipoAcc').value, '12.00');
  guardarDialogo(document, 'modalAddAnt');
  const p = leer(window, 'docs')[2];
  assert.deepEqual([p.tipoDte, p.comprasIntGravadas, p.creditoFiscal, p.totalCompras, p.anticipoAcc, p.montoSujetoAnticipo],
    ['03', 500, 65, 567, 12, 600]);
  assert.equal(document.getElementById('modalAddAnt').style.display, 'none');
});

test('retención manual: el 1% se propone, se agrega con tipo 07 y su período', () => {
  const { window, document } = pagina;
  ponerListas(window, []);
  periodo(document, PARES, '01', '2024');
  window.abrirAgregarRetencion();
  escribir(document, 'ar_fecha', '2025-03-09');
  escribir(document, 'ar_codigoGen', 'RET-CODE');
  escribir(document, 'ar_nitProv', '0614');
  escribir(document, 'ar_totalSujetoRetencion', '1000');
  assert.equal(document.getElementById('ar_totalIVAretenido').value, '10.00');
  guardarDialogo(document, 'modalAddRet');
  const r = leer(window, 'docs')[0];
  assert.deepEqual([r.tipoDte, r.numDTE, r.totalIVAretenido, r.totalSujetoRetencion, r.proveedor, r.totalCompras],
    ['07', 'RET-CODE', 10, 1000, 'Sin nombre', 10]);
  assert.equal(document.getElementById('retMes').value, '03');
  assert.equal(document.getElementById('retAnio').value, '2025');
  assert.equal(capturar(window, 'dlRetCSV')[0].content, '0614;09/03/2025;07;;RETCODE;1000.00;10.00;;7');

  // A receipt read from JSON whose subject amount is its taxed base keeps its line and its
  // JSON when edited.
  const jsonData = { leido: true };
  ponerListas(window, [{ fecha: '2025-03-04', tipoDte: '07', proveedor: 'AG', nitProv: '1', codigoGen: 'J1', numDTE: 'J1',
    retencion: 4, comprasIntGravadas: 380, tieneJSON: true, jsonData }]);
  window.abrirAgregarRetencion(0);
  assert.equal(document.getElementById('ar_totalSujetoRetencion').value, '380.00');
  assert.equal(document.getElementById('ar_totalIVAretenido').value, '4.00');
  guardarDialogo(document, 'modalAddRet');
  assert.equal(capturar(window, 'dlRetCSV')[0].content, '1;04/03/2025;07;;J1;380.00;4.00;;7');
  assert.equal(leer(window, 'docs')[0].jsonData, jsonData);
});

test('sujeto excluido: el 10% de renta se propone y el JSON tipo 14 se lee', async () => {
  const { window, document } = pagina;
  ponerListas(window, []);
  window.abrirAgregarSujeto();
  escribir(document, 'as_totalCompras', '200');
  assert.equal(document.getElementById('as_retencion').value, '20.00');

  await window.cargarSujetosJSON(entrada(window, [
    ['se.json', {
      identificacion: { tipoDte: '14', codigoGeneracion: 'abcd-ef01', numeroControl: 'DTE-14-1', fecEmi: '2025-03-05' },
      emisor: { nombre: 'MI EMPRESA' }, sujetoExcluido: { nombre: 'María', numDocumento: '01234567-8' },
      resumen: { totalCompra: 150, reteRenta: 15 }, responseMH: { selloRecibido: 'SELLO14' },
    }],
    ['no14.json', { identificacion: { tipoDte: '03', codigoGeneracion: 'x' } }],
  ]));
  const d = leer(window, 'docs')[0];
  assert.deepEqual([d.codigoGen, d.duiProv, d.nitProv, d.selloRecep, d.totalCompras, d.retencion, d.esSujetoExcluido],
    ['ABCDEF01', '012345678', '', 'SELLO14', 150, 15, true]);
  assert.match(document.getElementById('a5UploadMsg').textContent, /^1 cargado, 0 duplicados, 1 error\.$/);
});

test('importar desde la bandeja: elegir receptores, completar montos, no duplicar', async () => {
  const { window, document } = pagina;
  const rec = (cod, receptor, extra) => ({ codigoGen: cod, numDTE: cod, receptor, tieneJSON: true, proveedor: 'AGENTE', fecha: '2025-03-03', ...extra });
  const bandeja = [
    rec('R1', 'Empresa Uno', { tipoDte: '07', totalIVAretenido: 3 }),
    rec('R2', 'OTRA SA', { tipoDte: '07', retencion: 2 }),
    rec('R3', 'empresa uno ', { tipoDte: '07', retencion: 4, comprasIntGravadas: 380 }),
    rec('R4', 'OTRA SA', { tipoDte: '07' }),
    rec('R5', '', { tipoDte: '07', retencion: 1 }),
    rec('R6', 'EMPRESA UNO', { tipoDte: '07', retencion: 1, tieneJSON: false }),
    rec('A1', 'EMPRESA UNO', { tipoDte: '09', percepcion: 5 }),
    rec('S1', 'EMPRESA UNO', { tipoDte: '14', comprasIntExentas: 70 }),
  ];
  ponerBandeja(window, bandeja);
  ponerListas(window, []);
  periodo(document, PARES, '03', '2025');
  window.importarRetencionesDesdeCorreo();
  const nombres = Array.from(document.querySelectorAll('#valContent .impAnxChk')).map((c) => c.parentNode.children[1].textContent);
  assert.deepEqual(nombres, ['EMPRESA UNO', 'OTRA SA', '(SIN NOMBRE DE RECEPTOR)']);
  const casillas = document.querySelectorAll('#valContent .impAnxChk');
  casillas[1].checked = false;
  window._impAnexoConfirmar();
  let lista = leer(window, 'docs');
  assert.deepEqual(lista.map((d) => d.codigoGen), ['R1', 'R3', 'R5']);
  assert.deepEqual(lista.map((d) => d.totalSujetoRetencion), [300, 380, 100]);
  assert.ok(lista.every((d) => d.fromCorreo));
  assert.equal(bandeja[0].fromCorreo, undefined);

  window.importarRetencionesDesdeCorreo();
  window._impAnexoConfirmar();
  lista = leer(window, 'docs');
  assert.deepEqual(lista.map((d) => d.codigoGen), ['R1', 'R3', 'R5', 'R2']);
  assert.equal(document.getElementById('retUploadMsg').textContent,
    '1 retenciones (tipo 07) importada(s) desde el correo · 3 ya estaban cargadas · 1 sin monto válido (omitidas)');

  window.importarAnticiposDesdeCorreo();
  window._impAnexoConfirmar();
  const a = leer(window, 'docs').find((d) => d.codigoGen === 'A1');
  assert.deepEqual([a.anticipoAcc, a.montoSujetoAnticipo, a.esAnticipo], [5, 250, true]);

  // An excluded-subject invoice is read from its own JSON; without it, it is left out and named.
  await window.importarSujetosDesdeCorreo();
  await window._impAnexoConfirmar();
  assert.equal(leer(window, 'docs').find((d) => d.codigoGen === 'S1'), undefined);
  assert.match(document.getElementById('a5UploadMsg').textContent, /· 1 sin su JSON \(no se importaron/);

  pagina.avisos.length = 0;
  ponerBandeja(window, []);
  window.importarRetencionesDesdeCorreo();
  assert.deepEqual(pagina.avisos, ['La bandeja está vacía. Descargue primero los correos en la pestaña Correo.']);
});

test('quitar una retención y limpiar todas las de cualquier mes', () => {
  const { window, document } = pagina;
  ponerListas(window, [
    { fecha: '2025-03-01', tipoDte: '07', proveedor: 'A', totalIVAretenido: 1 },
    { fecha: '2025-01-01', tipoDte: '07', proveedor: 'B', totalIVAretenido: 2 },
    { fecha: '2025-03-02', tipoDte: '03', proveedor: 'C', comprasIntGravadas: 10 },
  ]);
  periodo(document, PARES, '03', '2025');
  window.eliminarRetencion(0);
  assert.deepEqual(leer(window, 'docs').map((d) => d.proveedor), ['B', 'C']);
  window.limpiarRetenciones();
  assert.deepEqual(leer(window, 'docs').map((d) => d.proveedor), ['C']);
  pagina.avisos.length = 0;
  window.limpiarRetenciones();
  assert.deepEqual(pagina.avisos, ['No hay retenciones cargados.']);
});

// Receipts of both versions, one inside an answer envelope: the retained VAT and its base
// reach the box 162 annex.
test('retenciones desde JSON: versión 2 (totalIvaRetenido), versión 1 y dentro de un sobre de respuesta', async () => {
  const { window, document } = pagina;
  ponerListas(window, []);
  periodo(document, PARES, '03', '2025');
  const r07 = (version, codigo, resumen) => ({
    identificacion: { version, ambiente: '01', tipoDte: '07', numeroControl: 'DTE-07-M001P001-' + codigo.slice(0, 15), codigoGeneracion: codigo, fecEmi: '2025-03-12' },
    emisor: { nit: '06140101011011', nrc: '1', nombre: 'AGENTE RETENEDOR, S.A. DE C.V.' },
    receptor: { tipoDocumento: '36', numDocumento: '06149999999999', nrc: '55', nombre: 'MI EMPRESA' },
    cuerpoDocumento: [{ numItem: 1, tipoDte: '03', tipoDoc: 2, numDocumento: 'A1B2', fechaEmision: '2025-03-10', montoSujetoGrav: resumen.totalSujetoRetencion, codigoRetencionMH: '22', ivaRetenido: 2.26, descripcion: 'Venta' }],
    resumen,
  });
  const v2 = r07(2, 'AAAAAAAA-0000-4000-8000-000000000001', { totalSujetoRetencion: 226.5, totalIvaRetenido: 2.26, totalIvaRetenidoLetras: 'DOS 26/100 DÓLARES' });
  const v1 = r07(1, 'BBBBBBBB-0000-4000-8000-000000000002', { totalSujetoRetencion: 1000, totalIVAretenido: 10, totalIVAretenidoLetras: 'DIEZ' });
  const sobre = { success: true, data: r07(2, 'CCCCCCCC-0000-4000-8000-000000000003', { totalSujetoRetencion: 300, totalIvaRetenido: 3 }),
    respuestaHacienda: { estado: 'PROCESADO', selloRecibido: '2025SELLO0000000000000000000000000003' } };
  // A receipt ending in a member without value is read too; one that cannot be read is named.
  const sinValor = JSON.stringify(r07(2, 'DDDDDDDD-0000-4000-8000-000000000004', { totalSujetoRetencion: 50, totalIvaRetenido: 0.5 }))
    .replace(/\}\}$/, ', "observaciones": }}');
  await window.cargarRetencionesJSON(entrada(window, [['v2.json', v2], ['v1.json', v1], ['sobre.json', sobre],
    ['sinvalor.json', sinValor], ['roto.json', '{"identificacion": {"tipoDte": "07"} "resumen": {}}']]));
  assert.match(document.getElementById('retUploadMsg').textContent,
    /^4 cargados, 0 duplicados, 1 error\. No se pudo leer: roto\.json \(no es JSON válido\)\.$/);
  const lineas = capturar(window, 'dlRetCSV')[0].content.split('\n');
  assert.deepEqual(lineas.map((l) => l.split(';').slice(4, 7).join(';')), [
    'AAAAAAAA000040008000000000000001;226.50;2.26',
    'BBBBBBBB000040008000000000000002;1000.00;10.00',
    'CCCCCCCC000040008000000000000003;300.00;3.00',
    'DDDDDDDD000040008000000000000004;50.00;0.50',
  ]);
  assert.match(lineas[2], /;2025SELLO0000000000000000000000000003;/);
});
