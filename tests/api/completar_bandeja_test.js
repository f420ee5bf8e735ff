// What the tax authority's look-up gives an inbox document stays with it in the engine's list:
// a batch item that names the position its PDF was taken from writes the completion into that
// record, which GET /api/docs then gives to any page (after a change of taxpayer, a reload);
// an item whose PDF is not that record's changes nothing. The list also gives the issuer of an
// excluded-subject invoice, which the record does not name and whose JSON it leaves out.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor, pedir } = require('./motor');
const { iniciarPortal, respuestaDocumento } = require('../authority/portal_consulta');
const { pdfDeTexto } = require('../e2e/pdf_texto');

const COD = 'A5000000-0000-4000-8000-000000000005';
const COD_OTRO = 'A6000000-0000-4000-8000-000000000006';

function factura(codigo) {
  return pdfDeTexto([
    'DOCUMENTO TRIBUTARIO ELECTRONICO', 'COMPROBANTE DE CREDITO FISCAL',
    'Codigo de Generacion: ' + codigo.toLowerCase(), 'Numero de Control: DTE-03-M001P001-000000000000005',
    'Fecha de emision: 2025-03-05', 'EMISOR', 'Nombre o razon social: DISTRIBUIDORA ELECTRICA, S.A. DE C.V.',
    'NIT: 0614-010101-101-1', 'NRC: 1234-5', 'RECEPTOR', 'Nombre: CLIENTE A, S.A. DE C.V.', 'NIT: 0614-111111-111-1',
  ]);
}
const PDF = factura(COD);
const PDF_OTRO = factura(COD_OTRO);
const url = (b) => 'data:application/pdf;base64,' + b.toString('base64');

const BANDEJA = [
  { numDTE: 'factura_energia', tipoDte: '03', fecha: '', proveedor: 'Sin nombre', totalCompras: 0, tieneJSON: false, tienePDF: true,
    pdfFile: 'factura_energia.pdf', pdfData: url(PDF), _pdfHash: 'h1', emailMsgId: '<m1@correo>', emailAsunto: 'Su factura' },
  { numDTE: 'otra', tipoDte: '03', fecha: '', proveedor: 'Sin nombre', totalCompras: 0, tieneJSON: false, tienePDF: true,
    pdfFile: 'otra.pdf', pdfData: url(PDF_OTRO), emailMsgId: '<m2@correo>' },
  { numDTE: 'S1', codigoGen: 'S1', tipoDte: '14', fecha: '2025-03-08', proveedor: 'JUANA PEREZ', nitProv: '012345678', totalCompras: 350,
    tieneJSON: true, tienePDF: false, esSujetoExcluido: true, jsonFile: 's1.json',
    jsonData: { dteJson: { identificacion: { tipoDte: '14', codigoGeneracion: 'S1' },
      emisor: { nit: '06143333333333', nrc: '3333', nombre: 'CLIENTE C, S.A. DE C.V.', direccion: { complemento: 'x' } },
      sujetoExcluido: { nombre: 'JUANA PEREZ', numDocumento: '012345678' } } } },
];

let portal, motor, dir;

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-completar-bandeja-'));
  fs.writeFileSync(path.join(dir, 'docs.json'), JSON.stringify(BANDEJA));
  const doc = (c) => [{ status: 200, json: respuestaDocumento(c, { fecha: '2025-03-05', gravada: 274.69, iva: 35.71 }) }];
  portal = await iniciarPortal({ escenario: { [COD]: doc(COD), [COD_OTRO]: doc(COD_OTRO) } });
  motor = await iniciarMotor({ env: { VELARIX_MH_HOST: portal.host, VELARIX_CA_FILE: portal.ca, VELARIX_PRUEBA_DOCS: path.join(dir, 'docs.json') } });
});

after(async () => {
  if (motor) await motor.parar();
  if (portal) { await portal.parar(); fs.rmSync(portal.dir, { recursive: true, force: true }); }
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

async function completar(archivos) {
  const res = await pedir(motor.puerto, 'POST', '/api/completar-mh',
    { cabeceras: { 'Content-Type': 'application/json' }, cuerpo: JSON.stringify({ archivos }) });
  assert.equal(res.status, 200);
  return JSON.parse(res.cuerpo.toString('utf8')).resultados;
}

async function lista() {
  const res = await pedir(motor.puerto, 'GET', '/api/docs');
  return JSON.parse(res.cuerpo.toString('utf8')).docs;
}

test('la consulta de un documento de la bandeja queda en la lista del motor; la de otro PDF no la toca', async () => {
  // Another document's PDF sent for position 0, a position past the list, a position that is
  // not a number: each is completed for the page and the list stays as it was.
  const ajenos = await completar([
    { nombre: 'otra.pdf', datos: url(PDF_OTRO), posicion: 0 },
    { nombre: 'factura_energia.pdf', datos: url(PDF), posicion: 9 },
    { nombre: 'factura_energia.pdf', datos: url(PDF), posicion: '0' },
  ]);
  assert.deepEqual(ajenos.map((r) => r.ok), [true, true, true]);
  let docs = await lista();
  assert.equal(docs[0].origenMH, undefined);
  assert.equal(docs[0].proveedor, 'Sin nombre');

  const [res] = await completar([{ nombre: 'factura_energia.pdf', datos: url(PDF), posicion: 0 }]);
  assert.equal(res.ok, true);
  docs = await lista();
  const d = docs[0];
  assert.equal(d.codigoGen, COD);
  assert.equal(d.fecha, '2025-03-05');
  assert.equal(d.totalCompras, 310.4);
  assert.equal(d.creditoFiscal, 35.71);
  assert.match(d.proveedor, /^DISTRIBUIDORA ELECTRICA/);
  assert.deepEqual([d.origenMH, d.estadoMH, d.anuladoMH], [true, 'PROCESADO', false]);
  // The user still holds only the PDF, from the same mail.
  assert.deepEqual([d.tieneJSON, d.tienePDF, d.pdfFile, d._pdfHash, d.emailMsgId, d.emailAsunto],
    [false, true, 'factura_energia.pdf', 'h1', '<m1@correo>', 'Su factura']);
  assert.equal((await pedir(motor.puerto, 'GET', '/api/json/0')).status, 404, 'no JSON file is made up');
  assert.deepEqual((await pedir(motor.puerto, 'GET', '/api/pdf/0')).cuerpo, PDF);
  assert.equal(docs[1].origenMH, undefined, 'the other PDF-only record is untouched');
});

test('la lista del motor da el emisor de una factura de sujeto excluido, sin su JSON', async () => {
  const docs = await lista();
  assert.equal(docs[2].jsonData, undefined);
  assert.deepEqual(docs[2].emisorDTE, { nit: '06143333333333', nrc: '3333', nombre: 'CLIENTE C, S.A. DE C.V.' });
  assert.equal(docs[0].emisorDTE, undefined, 'only an excluded-subject invoice gets one');
});
