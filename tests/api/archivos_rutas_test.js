// The document file routes on the real binary, with documents given by VELARIX_PRUEBA_DOCS:
// index rule, download names, headers, tolerant base64 and the contents of both ZIPs.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const JSZip = require('jszip');
const { iniciarMotor, pedir } = require('./motor');

const PDF = Buffer.from('%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n', 'latin1');
const B64 = PDF.toString('base64');
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-archivos-'));
let motor, motorVacio;

// Written by hand so that the number literals (10.50, 1E2) stay as a mail attachment has them.
const DOCS = `[
 {"numDTE": "G0", "codigoGen": "G0", "tieneJSON": true, "tienePDF": true,
  "jsonData": {"b": 10.50, "a": "é\\"", "n": 1E2, "l": [], "o": {"x": null}}, "jsonFile": "Factura — 5 €.json",
  "pdfData": "data:application/pdf;base64,${B64}", "pdfFile": "Factura Nº 12.pdf"},
 {"numDTE": "solo", "tieneJSON": false, "tienePDF": true, "jsonData": null, "jsonFile": null,
  "pdfData": "${B64.replace(/(.{16})/g, '$1\\n')}", "pdfFile": "factura.pdf"},
 {"numDTE": "G2", "codigoGen": "G2", "tieneJSON": true, "tienePDF": true, "jsonData": {"k": 2}, "jsonFile": "a:b?.json",
  "pdfData": "data:application/pdf;base64,${B64}", "pdfFile": "factura.pdf"},
 {"numDTE": "G3", "codigoGen": "G3", "tieneJSON": true, "tienePDF": true, "jsonData": {"k": 3}, "jsonFile": "X",
  "pdfData": "QUJ", "pdfFile": "roto.pdf"},
 {"numDTE": "G4", "codigoGen": "G4", "tieneJSON": true, "tienePDF": true, "jsonData": {"k": 4}, "jsonFile": "..\\\\..\\\\evil",
  "pdfData": "${B64}", "pdfFile": null}
]`;

const get = (m, ruta) => pedir(m.puerto, 'GET', ruta);
const cab = (r, n) => (r.cabeceras.find(([k]) => k.toLowerCase() === n.toLowerCase()) || [])[1];
const propias = (r) => r.cabeceras.filter(([k]) => !['server', 'date'].includes(k.toLowerCase()));
const json = (r) => JSON.parse(r.cuerpo.toString('utf8'));

async function miembros(buf) {
  const z = await JSZip.loadAsync(buf);
  const out = [];
  for (const nombre of Object.keys(z.files)) out.push([nombre, await z.files[nombre].async('nodebuffer')]);
  return out;
}

before(async () => {
  fs.writeFileSync(path.join(dir, 'docs.json'), DOCS);
  JSON.parse(DOCS);
  fs.writeFileSync(path.join(dir, 'vacio.json'), JSON.stringify([
    { numDTE: 'x', tieneJSON: false, tienePDF: true, pdfData: 'QUJ', jsonData: { a: 1 } },
    { numDTE: 'y', tieneJSON: true, tienePDF: false, jsonData: {} },
  ]));
  motor = await iniciarMotor({ env: { VELARIX_PRUEBA_DOCS: path.join(dir, 'docs.json') } });
  motorVacio = await iniciarMotor({ env: { VELARIX_PRUEBA_DOCS: path.join(dir, 'vacio.json') } });
});

after(async () => {
  if (motor) await motor.parar();
  if (motorVacio) await motorVacio.parar();
  fs.rmSync(dir, { recursive: true, force: true });
});

test('JSON de un documento: texto indentado, cabeceras y nombre que nunca falla', async () => {
  const r = await get(motor, '/api/json/0');
  assert.equal(r.status, 200);
  assert.equal(r.cuerpo.toString('utf8'),
    '{\n  "b": 10.5,\n  "a": "é\\"",\n  "n": 100.0,\n  "l": [],\n  "o": {\n    "x": null\n  }\n}');
  assert.deepEqual(propias(r), [
    ['Content-Type', 'application/json; charset=utf-8'],
    ['Content-Disposition', 'attachment; filename="Factura _ 5 _.json"; filename*=UTF-8\'\'Factura%20%E2%80%94%205%20%E2%82%AC.json'],
    ['Content-Length', String(r.cuerpo.length)],
    ['Cache-Control', 'no-cache'],
  ]);
  assert.equal(cab(await get(motor, '/api/json/+2'), 'Content-Disposition'), 'attachment; filename="a_b_.json"');
  assert.equal(cab(await get(motor, '/api/json/02'), 'Content-Disposition'), 'attachment; filename="a_b_.json"');
});

test('regla del índice', async () => {
  for (const ruta of ['/api/json/abc', '/api/json/', '/api/pdf/3/', '/api/pdfview/x', '/api/json/1.0']) {
    const r = await get(motor, ruta);
    assert.equal(r.status, 500, ruta);
    assert.ok(json(r).error, ruta);
  }
  for (const ruta of ['/api/json/5', '/api/json/-1', '/api/json/1']) {
    const r = await get(motor, ruta);
    assert.equal(r.status, 404, ruta);
    assert.deepEqual(json(r), { error: 'JSON no disponible' });
  }
  for (const ruta of ['/api/pdf/5', '/api/pdf/-1', '/api/pdfview/5', '/api/pdfview/-1']) {
    assert.equal((await get(motor, ruta)).status, 500, ruta);
  }
});

test('PDF: base64 tolerante, ver y descargar', async () => {
  const ver = await get(motor, '/api/pdfview/1');
  assert.equal(ver.status, 200);
  assert.ok(ver.cuerpo.equals(PDF), 'base64 con saltos de línea');
  assert.ok((await get(motor, '/api/pdfview/0')).cuerpo.equals(PDF), 'data URL');
  assert.deepEqual(propias(ver), [['Content-Type', 'application/pdf'], ['Content-Disposition', 'inline'],
    ['Content-Length', String(PDF.length)], ['Cache-Control', 'no-cache']]);
  const d = await get(motor, '/api/pdf/0?x=1');
  assert.ok(d.cuerpo.equals(PDF));
  assert.deepEqual(propias(d), [['Content-Type', 'application/pdf'],
    ['Content-Disposition', 'attachment; filename="Factura_N__12.pdf"'], ['Content-Length', String(PDF.length)]]);
  assert.equal(cab(await get(motor, '/api/pdf/4'), 'Content-Disposition'), 'attachment; filename="G4.pdf"');
  assert.equal((await get(motor, '/api/pdfview/3')).status, 500, 'base64 que no decodifica');
});

test('ZIP de PDF: nombres únicos en orden, sin salir de la carpeta, sin compresión', async () => {
  const r = await get(motor, '/api/pdf/todos');
  assert.equal(r.status, 200);
  assert.deepEqual(propias(r), [['Content-Type', 'application/zip'],
    ['Content-Disposition', 'attachment; filename="PDFs_DTE.zip"'], ['Content-Length', String(r.cuerpo.length)],
    ['Cache-Control', 'no-cache']]);
  const m = await miembros(r.cuerpo);
  assert.deepEqual(m.map(([n]) => n), ['Factura Nº 12.pdf', 'factura.pdf', 'factura (2).pdf', 'G4.pdf']);
  for (const [, datos] of m) assert.ok(datos.equals(PDF));
  assert.equal(r.cuerpo.readUInt16LE(8), 0, 'miembros guardados sin comprimir');
  assert.equal(r.cuerpo.readUInt16LE(6) & 0x800, 0x800, 'nombre UTF-8 marcado');
});

test('ZIP de JSON: extensión, nombres saneados, Deflate', async () => {
  const r = await get(motor, '/api/json/todos');
  assert.equal(r.status, 200);
  assert.equal(cab(r, 'Content-Disposition'), 'attachment; filename="JSONs_DTE.zip"');
  const m = await miembros(r.cuerpo);
  assert.deepEqual(m.map(([n]) => n), ['Factura — 5 €.json', 'a_b_.json', 'X.json', '.._.._evil.json']);
  assert.equal(m[1][1].toString(), '{\n  "k": 2\n}');
  assert.equal(r.cuerpo.readUInt16LE(8), 8, 'miembros con Deflate');
});

test('ZIP sin miembros y sin candidatos', async () => {
  const p = await get(motorVacio, '/api/pdf/todos');
  assert.equal(p.status, 200);
  assert.deepEqual(p.cuerpo, Buffer.concat([Buffer.from('PK\x05\x06', 'latin1'), Buffer.alloc(18)]));
  const j = await get(motorVacio, '/api/json/todos');
  assert.equal(j.status, 404);
  assert.deepEqual(json(j), { error: 'No hay JSONs disponibles' });
});
