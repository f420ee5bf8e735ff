// POST /api/libro-pdf against the real engine and the machine's Chromium: a book printed and
// read back with pdftotext, the refusals, no working folder left behind, and documents that
// try to run a script or frame a local file or the engine's own routes before their policy.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { iniciarMotor, pedir } = require('./motor');
const { acabarProcesosDe } = require('./procesos');
const { sinSandboxDeImpresion } = require('./sandbox_impresion');

async function pdf(motor, cuerpo) {
  const r = await pedir(motor.puerto, 'POST', '/api/libro-pdf', { cuerpo });
  return { status: r.status, json: JSON.parse(r.cuerpo.toString('utf8')) };
}

const LIBRO = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Libro</title>' +
  '<style>table{border-collapse:collapse}td{border:1px solid #000;padding:2px}</style></head><body>' +
  '<h1>LIBRO DE COMPRAS</h1><p>Contribuyente: Ñandú, S.A. de C.V.</p>' +
  '<table><tr><td>Total compras</td><td>1,234.56</td></tr></table>' +
  '<img src="file:///etc/hostname" alt=""><script>document.body.append("SCRIPT-CORRIO")</script></body></html>';

test('libro-pdf: un libro impreso y leido de vuelta; las negativas', { skip: sinSandboxDeImpresion(), timeout: 240000 }, async () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-libro-'));
  const motor = await iniciarMotor({ env: { TMPDIR: tmp } });
  try {
    for (const cuerpo of [undefined, '{}', '{"html": ""}', '{"html": null, "nombre": "x.pdf"}'])
      assert.deepStrictEqual(await pdf(motor, cuerpo), { status: 200, json: { ok: false, error: 'sin-html' } });
    for (const cuerpo of ['[]', '{"html": 5}', 'no json']) {
      const r = await pdf(motor, cuerpo);
      assert.strictEqual(r.status, 500);
      assert.strictEqual(r.json.ok, false);
      assert.ok(r.json.error.length > 0);
    }
    const r = await pdf(motor, JSON.stringify({ html: LIBRO, nombre: 'Libro Compras.pdf' }));
    assert.strictEqual(r.status, 200);
    assert.strictEqual(r.json.ok, true, JSON.stringify(r.json));
    const bytes = Buffer.from(r.json.pdf, 'base64');
    assert.strictEqual(bytes.subarray(0, 5).toString(), '%PDF-');
    const archivo = path.join(tmp, 'leido.pdf');
    fs.writeFileSync(archivo, bytes);
    const texto = execFileSync('pdftotext', ['-layout', archivo, '-']).toString('utf8');
    assert.match(texto, /LIBRO DE COMPRAS/);
    assert.match(texto, /Ñandú, S\.A\. de C\.V\./);
    assert.match(texto, /Total compras\s+1,234\.56/);
    assert.doesNotMatch(texto, /SCRIPT-CORRIO/);
    fs.unlinkSync(archivo);
    assert.deepStrictEqual(fs.readdirSync(tmp).filter((n) => n.startsWith('velarix_pdf_')), []);
  } finally {
    await motor.parar();
    await acabarProcesosDe(tmp);
    fs.rmSync(tmp, { recursive: true, force: true });
    fs.rmSync(motor.home, { recursive: true, force: true });
  }
});

// Each puts something ahead of the document's head, or hides a "<head" text, and then frames
// a local file and the engine's documents and runs a script; none of it may reach the PDF.
function hostiles(secreto, puerto) {
  const marcos = `<iframe src="file://${secreto}"></iframe><iframe src="http://127.0.0.1:${puerto}/api/docs"></iframe>`;
  const guion = '<script>document.write("SCRIPT-CORRIO")</script>';
  return [
    `${guion}${marcos}<!DOCTYPE html><html><head><title>L</title></head><body><p>LIBRO-VISIBLE-1</p></body></html>`,
    `<!-- <head> --><html><body><p>LIBRO-VISIBLE-2</p>${marcos}${guion}</body></html>`,
    `<!DOCTYPE html><html><title>Libro <head></title>${guion}<body><p>LIBRO-VISIBLE-3</p>${marcos}</body></html>`,
  ];
}

test('libro-pdf: nada antes del head corre ni lee archivos ni rutas', { skip: sinSandboxDeImpresion(), timeout: 300000 }, async () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-libro-'));
  const secreto = path.join(tmp, 'secreto.txt');
  fs.writeFileSync(secreto, 'ARCHIVO-SECRETO-LEIDO\n');
  const docs = path.join(tmp, 'docs.json');
  fs.writeFileSync(docs, JSON.stringify([{ codigoGen: 'DOCMOTORLEIDO', proveedor: 'DOCMOTORLEIDO' }]));
  const motor = await iniciarMotor({ env: { TMPDIR: tmp, VELARIX_PRUEBA_DOCS: docs } });
  try {
    const casos = hostiles(secreto, motor.puerto);
    const fugas = [];
    for (let i = 0; i < casos.length; i++) {
      const r = await pdf(motor, JSON.stringify({ html: casos[i] }));
      assert.strictEqual(r.json.ok, true, JSON.stringify(r.json));
      const archivo = path.join(tmp, `hostil${i}.pdf`);
      fs.writeFileSync(archivo, Buffer.from(r.json.pdf, 'base64'));
      const texto = execFileSync('pdftotext', ['-layout', archivo, '-']).toString('utf8');
      assert.match(texto, new RegExp(`LIBRO-VISIBLE-${i + 1}`));
      for (const marca of ['ARCHIVO-SECRETO-LEIDO', 'DOCMOTORLEIDO', 'SCRIPT-CORRIO'])
        if (texto.includes(marca)) fugas.push(`caso ${i + 1}: ${marca}`);
    }
    assert.deepStrictEqual(fugas, []);
  } finally {
    await motor.parar();
    await acabarProcesosDe(tmp);
    fs.rmSync(tmp, { recursive: true, force: true });
    fs.rmSync(motor.home, { recursive: true, force: true });
  }
});
