// POST /api/proteger-secreto against the real engine: a protected text comes back, bad bodies
// get "Falta el secreto.", the secret shows nowhere, and the key file is the user's alone.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { iniciarMotor, pedir } = require('./motor');

async function proteger(motor, cuerpo) {
  const r = await pedir(motor.puerto, 'POST', '/api/proteger-secreto', { cuerpo });
  return { status: r.status, json: JSON.parse(r.cuerpo.toString('utf8')) };
}

test('proteger-secreto: respuestas, ningun rastro del secreto, clave 0600', async () => {
  const motor = await iniciarMotor();
  try {
    const secreto = ' clave ñandú €1 ';
    const a = await proteger(motor, JSON.stringify({ secreto }));
    const b = await proteger(motor, JSON.stringify({ secreto }));
    assert.strictEqual(a.status, 200);
    assert.deepStrictEqual(Object.keys(a.json), ['ok', 'protegido']);
    assert.strictEqual(a.json.ok, true);
    assert.match(a.json.protegido, /^prot1:[A-Za-z0-9+/]+=*$/);
    assert.notStrictEqual(a.json.protegido, b.json.protegido);

    const falta = { ok: false, mensaje: 'Falta el secreto.' };
    for (const cuerpo of [undefined, '', 'no json', '[]', '"texto"', '{}', '{"secreto": ""}',
      '{"secreto": 5}', '{"secreto": null}', '{"otro": "x"}']) {
      const r = await proteger(motor, cuerpo);
      assert.strictEqual(r.status, 200, String(cuerpo));
      assert.deepStrictEqual(r.json, falta, String(cuerpo));
    }

    const estado = await pedir(motor.puerto, 'GET', '/api/status');
    assert.ok(!estado.cuerpo.toString('utf8').includes('ñandú'));
    assert.ok(!motor.salida().includes('ñandú'));

    const clave = path.join(motor.home, '.velarix', 'Velarix', 'Claves', 'secretos.clave');
    assert.strictEqual(fs.statSync(clave).mode & 0o777, 0o600);
    assert.strictEqual(fs.statSync(path.dirname(clave)).mode & 0o777, 0o700);
    assert.ok(!fs.readFileSync(clave).toString('latin1').includes('ñandú'));
  } finally {
    await motor.parar();
  }
});

test('proteger-secreto: sin clave posible responde que no se pudo proteger', async () => {
  const motor = await iniciarMotor();
  try {
    // The key folder's place is taken by a file: no key can be made.
    fs.mkdirSync(path.join(motor.home, '.velarix', 'Velarix'), { recursive: true, mode: 0o700 });
    fs.writeFileSync(path.join(motor.home, '.velarix', 'Velarix', 'Claves'), 'x');
    const r = await proteger(motor, JSON.stringify({ secreto: 'x' }));
    assert.deepStrictEqual(r, { status: 200, json: { ok: false, mensaje: 'No se pudo proteger el secreto.' } });
  } finally {
    await motor.parar();
  }
});
