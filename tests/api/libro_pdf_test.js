// POST /api/libro-pdf against the real engine and the machine's Chromium: a book printed and
// read back with pdftotext, the refusals, and no working folder left behind.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { iniciarMotor, pedir } = require('./motor');

async function pdf(motor, cuerpo) {
  const r = await pedir(motor.puerto, 'POST', '/api/libro-pdf', { cuerpo });
  return { status: r.status, json: JSON.parse(r.cuerpo.toString('utf8')) };
}

const LIBRO = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Libro</title>' +
  '<style>table{border-collapse:collapse}td{border:1px solid #000;padding:2px}</style></head><body>' +
  '<h1>LIBRO DE COMPRAS</h1><p>Contribuyente: Ñandú, S.A. de C.V.</p>' +
  '<table><tr><td>Total compras</td><td>1,234.56</td></tr></table>' +
  '<img src="file:///etc/hostname" alt=""><script>document.body.append("SCRIPT-CORRIO")</script></body></html>';

test('libro-pdf: un libro impreso y leido de vuelta; las negativas', { timeout: 240000 }, async () => {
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
    fs.rmSync(tmp, { recursive: true, force: true });
    fs.rmSync(motor.home, { recursive: true, force: true });
  }
});
