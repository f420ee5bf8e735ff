// Whose document a purchase-side record is: the receiver's, or the issuer's for an
// excluded-subject invoice (the buyer issues it to the subject who sells). Another client's
// documents are set apart and never offered ticked; an excluded subject stays the supplier of
// its invoice on every path into Anexo 5.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { comprasDe, importar, motorHacienda, ponerLista, ponerPerfil } = require('./compras_entorno');

const B = { nombre: 'CLIENTE B S.A.', nit: '0614-999999-999-9', nrc: '9999', cfg: {} };
const C = { nombre: 'CLIENTE C S.A.', nit: '06140303030303', nrc: '3333' };
const SUJETO = { tipoDocumento: '13', numDocumento: '01234567-8', nombre: 'YADHIRA GISSELLE CRUZ PEREZ' };

function factura14(codigo, emisor, extra) {
  return {
    identificacion: { version: 1, ambiente: '01', tipoDte: '14', numeroControl: 'DTE-14-M001P001-000000000000001', codigoGeneracion: codigo, fecEmi: '2025-03-12' },
    emisor: { nit: emisor.nit, nrc: emisor.nrc, nombre: emisor.nombre },
    sujetoExcluido: { ...SUJETO },
    resumen: { totalCompra: 1320, reteRenta: 132, totalPagar: 1188 },
    ...extra,
  };
}

// An inbox or register record of an excluded-subject invoice as the engine reads it.
function registro14(codigo, emisor) {
  return {
    numDTE: codigo, codigoGen: codigo, tipoDte: '14', fecha: '2025-03-12', proveedor: SUJETO.nombre, nitProv: '012345678',
    receptor: '', totalCompras: 1320, comprasIntGravadas: 1320, esSujetoExcluido: true, tieneJSON: true,
    jsonData: factura14(codigo, emisor), selloRecep: '2025SELLO',
  };
}

function retencion(codigo, receptor) {
  return {
    numDTE: codigo, codigoGen: codigo, tipoDte: '07', fecha: '2025-03-05', proveedor: 'AGENTE S.A.', nitProv: '06140101011011',
    receptor: receptor.nombre, tieneJSON: true, totalIVAretenido: 5,
    jsonData: { identificacion: { tipoDte: '07', codigoGeneracion: codigo }, receptor: { nit: receptor.nit, nrc: receptor.nrc, nombre: receptor.nombre } },
  };
}

test('una compra dirigida al NIT de otra empresa es de otro contribuyente también para un perfil que solo tiene DUI', async () => {
  const { window: w } = await comprasDe(B, motorHacienda({}));
  const dir = importar(w, 'authority/titular_documento.js');
  const ccf = (receptor) => ({ tipoDte: '03', jsonData: { identificacion: { tipoDte: '03' }, receptor } });
  const casos = [
    // perfil, receptor, ¿de otro?
    [{ nit: '01234567-8', nrc: '' }, { nit: C.nit, nrc: C.nrc }, true],
    [{ nit: '01234567-8', nrc: '' }, { numDocumento: '01234567-8' }, false],
    [{ nit: '012345678', nrc: '55' }, { nit: '012345678', nrc: '55' }, false],
    [{ nit: '01234567-8', nrc: '55' }, { nit: C.nit, nrc: '55' }, false],
    [{ nit: '0614-999999-999-9', nrc: '' }, { numDocumento: '01234567-8' }, false],
    [{ nit: '0614-999999-999-9', nrc: '' }, { nit: C.nit }, true],
    [{ nit: '0614-999999-999-9', nrc: '9999' }, { nit: '06149999999999', nrc: C.nrc }, false],
    [{ nit: '', nrc: '9999' }, { nit: C.nit, nrc: C.nrc }, true],
    [{ nit: '', nrc: '9999' }, { nit: C.nit }, false],
    [{ nit: '', nrc: '' }, { nit: C.nit, nrc: C.nrc }, false],
  ];
  for (const [perfil, receptor, ajeno] of casos) {
    ponerPerfil(w, 'p1', { nombre: 'PERSONA', ...perfil, cfg: {} });
    assert.equal(dir.esDeOtroContribuyente(ccf(receptor)), ajeno, JSON.stringify([perfil, receptor]));
  }
});

test('una factura de sujeto excluido es de quien la emite: la de otro cliente queda aparte, fuera de sus cifras y sin marcar', async () => {
  const { window: w, document: d } = await comprasDe(B, motorHacienda({}));
  const dir = importar(w, 'authority/titular_documento.js');
  const propia = registro14('B14', { nit: '06149999999999', nrc: '9999', nombre: B.nombre });
  const ajena = registro14('C14', C);
  assert.deepEqual([dir.esDeOtroContribuyente(propia), dir.esDeOtroContribuyente(ajena)], [false, true]);
  assert.equal(dir.esDeOtroContribuyente({ ...ajena, jsonData: null }), false, 'one typed by hand names no issuer');

  // In B's register C's invoice is set apart: B's box 66 holds B's only.
  ponerLista(w, 'docs', [propia, ajena].map((x) => ({ ...x })));
  d.getElementById('a5Mes').value = '03';
  d.getElementById('a5Anio').value = '2025';
  assert.deepEqual(Array.from(w.getA5Rows().rows, (r) => r.fila[6]), [1320]);

  // Loaded in the panel, C's invoice is named as set apart.
  ponerLista(w, 'docs', []);
  const archivo = (n, o) => new w.File([JSON.stringify(o)], n);
  await w.cargarSujetosJSON({ value: 'x', files: [archivo('b.json', propia.jsonData), archivo('c.json', ajena.jsonData)] });
  assert.match(d.getElementById('a5UploadMsg').textContent, /^2 cargados, 0 duplicados, 0 errores\. 1 emitido por otro contribuyente: queda aparte/);
  assert.deepEqual(Array.from(w.getA5Rows().rows, (r) => r.fila[6]), [1320]);

  // In the inbox, C's invoice is none of B's to take in.
  ponerLista(w, 'docs', []);
  const fuera = importar(w, 'books/fuera_de_cifras.js');
  ponerLista(w, 'bandejaCorreo', [ajena]);
  assert.equal(fuera.fueraDeCifras('03', '2025').total - fuera.fueraDeCifras('03', '2025').sinVerificar.reduce((s, x) => s + x.n, 0), 0);
  ponerLista(w, 'bandejaCorreo', [propia, ajena]);
  assert.deepEqual(Array.from(fuera.fueraDeCifras('03', '2025').bandeja, (x) => [x.nombre, x.n]), [['Sujetos Excluidos', 1]]);

  // The annex imports group by whose document it is and tick only the active taxpayer's.
  const elegir = () => Array.from(d.querySelectorAll('#valContent .impAnxChk'), (c) => [c.parentNode.children[1].textContent, c.checked]);
  const casos = [
    ['importarSujetosDesdeCorreo', [propia, ajena], [[B.nombre, true], [C.nombre + ' — otro contribuyente', false]]],
    ['importarRetencionesDesdeCorreo', [retencion('R-C1', C), retencion('R-C2', C), retencion('R-B', { nit: '06149999999999', nrc: '9999', nombre: B.nombre })],
      [[B.nombre, true], [C.nombre + ' — otro contribuyente', false]]],
  ];
  for (const [accion, bandeja, esperado] of casos) {
    ponerLista(w, 'bandejaCorreo', bandeja);
    w[accion]();
    assert.deepEqual(elegir(), esperado, accion);
    w._impAnexoToggle(true);
    assert.deepEqual(elegir(), esperado, accion + ': "Marcar todos" leaves another taxpayer\'s as it is');
    w.cerrarVal();
  }
});

test('una factura de sujeto excluido de la lista del motor, sin su JSON, es de su emisor: la de otro cliente no se ofrece ni se cuenta', async () => {
  const { window: w, document: d } = await comprasDe(B, motorHacienda({}));
  // As GET /api/docs gives it: the JSON left out, its issuer beside the record.
  const delMotor = (codigo, emisor) => {
    const r = { ...registro14(codigo, emisor), emisorDTE: { nit: emisor.nit, nrc: emisor.nrc, nombre: emisor.nombre } };
    delete r.jsonData;
    return r;
  };
  const dir = importar(w, 'authority/titular_documento.js');
  const deC = [delMotor('C14a', C), delMotor('C14b', C)];
  const deB = delMotor('B14', { nit: '06149999999999', nrc: '9999', nombre: B.nombre });
  assert.deepEqual([dir.esDeOtroContribuyente(deC[0]), dir.esDeOtroContribuyente(deB)], [true, false]);
  assert.equal(dir.titularNorm(deC[0]), C.nombre);
  ponerLista(w, 'docs', []);
  ponerLista(w, 'bandejaCorreo', deC);
  const fuera = importar(w, 'books/fuera_de_cifras.js');
  assert.deepEqual(Array.from(fuera.fueraDeCifras('03', '2025').bandeja, (x) => [x.nombre, x.n]), []);
  w.importarSujetosDesdeCorreo();
  const elegir = () => Array.from(d.querySelectorAll('#valContent .impAnxChk'), (c) => [c.parentNode.children[1].textContent, c.checked]);
  assert.deepEqual(elegir(), [[C.nombre + ' — otro contribuyente', false]]);
  w.cerrarVal();
  ponerLista(w, 'bandejaCorreo', deC.concat([deB]));
  assert.deepEqual(Array.from(fuera.fueraDeCifras('03', '2025').bandeja, (x) => [x.nombre, x.n]), [['Sujetos Excluidos', 1]]);
});

test('una factura de sujeto excluido leída de su PDF y completada en Hacienda conserva su proveedor y llega al Anexo 5', async () => {
  const emisor = { nit: '06149999999999', nrc: '9999', nombre: B.nombre };
  // As the engine gives it: the authority names the subject as the document's receiver.
  const doc = {
    ...registro14('AB14', emisor), tieneJSON: false, origenMH: true, docReceptorMH: '012345678', receptor: SUJETO.nombre, estadoMH: 'PROCESADO',
  };
  const { window: w, document: d } = await comprasDe(B, motorHacienda(doc));
  ponerLista(w, 'docs', []);
  await w.handleFilesCompras({ value: 'x', files: [new w.File(['%PDF-1.4'], 'sujeto.pdf')] });
  const r = Array.from(w.docs);
  assert.deepEqual(r.map((x) => [x.proveedor, x.nitProv]), [[SUJETO.nombre, '012345678']]);
  d.getElementById('a5Mes').value = '03';
  d.getElementById('a5Anio').value = '2025';
  assert.deepEqual(Array.from(w.getA5Rows().rows, (r) => [r.fila[2], r.fila[6]]), [[SUJETO.nombre, 1320]]);
  assert.match(d.getElementById('comprasUploadMsg').textContent, /✓ 1 doc cargado/);
  assert.doesNotMatch(d.getElementById('comprasUploadMsg').textContent, /posible venta/);

  // From the mail: completed in the inbox, then imported in its own panel.
  ponerLista(w, 'docs', []);
  ponerLista(w, 'bandejaCorreo', [{ ...JSON.parse(JSON.stringify(doc)), tienePDF: true }]);
  await w.importarSujetosDesdeCorreo();
  await w._impAnexoConfirmar();
  assert.deepEqual(Array.from(w.getA5Rows().rows, (r) => [r.fila[2], r.fila[6]]), [[SUJETO.nombre, 1320]]);
});

test('un documento que la limpieza aparta como posible venta se nombra en el mensaje de la carga', async () => {
  // A CCF whose supplier number is the receiver's own: its supplier is cleared and it waits apart.
  const doc = {
    numDTE: 'X03', codigoGen: 'X03', tipoDte: '03', fecha: '2025-03-12', proveedor: 'CLIENTE B S.A.', nitProv: '06149999999999', nrcProv: '',
    comprasIntGravadas: 100, creditoFiscal: 13, totalCompras: 113, tieneJSON: false, origenMH: true, docReceptorMH: '06149999999999', receptor: '',
  };
  const { window: w, document: d } = await comprasDe({ ...B, nit: '', nrc: '' }, motorHacienda(doc));
  ponerLista(w, 'docs', []);
  await w.handleFilesCompras({ value: 'x', files: [new w.File(['%PDF-1.4'], 'propio.pdf')] });
  assert.equal(importar(w, 'authority/titular_documento.js')._esPosibleVenta(w.docs[0]), true);
  assert.match(d.getElementById('comprasUploadMsg').textContent, /1 emitido por usted \(posibles ventas, fuera del libro/);
});

test('una factura de sujeto excluido que nombra al sujeto como receptor se lee como la que lo nombra sujetoExcluido', async () => {
  const { window: w } = await comprasDe(B, motorHacienda({}));
  const lector = importar(w, 'documents/lector_dte.js');
  const emisor = { nit: '06149999999999', nrc: '9999', nombre: B.nombre };
  const normal = factura14('API14', emisor);
  const api = factura14('API14', emisor);
  api.receptor = api.sujetoExcluido;
  delete api.sujetoExcluido;
  const sinDatos = (x) => { const r = { ...x }; delete r.jsonData; return JSON.parse(JSON.stringify(r)); };
  const a = sinDatos(lector.parseJSON(normal, 'a.json'));
  const b = sinDatos(lector.parseJSON(api, 'a.json'));
  assert.deepEqual(b, a);
  assert.deepEqual([b.proveedor, b.nitProv, b.receptor, b.totalCompras], [SUJETO.nombre, '01234567-8', '', 1320]);
});
