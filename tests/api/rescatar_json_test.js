// POST /api/rescatar-json against the real engine: glued files are rescued, unreadable ones get
// the failure item, a broken request gets the empty list with its error.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { iniciarMotor, pedir } = require('./motor');

async function rescatar(motor, cuerpo) {
  const r = await pedir(motor.puerto, 'POST', '/api/rescatar-json', { cuerpo });
  return { status: r.status, texto: r.cuerpo.toString('utf8') };
}

const DTE = JSON.stringify({
  identificacion: { tipoDte: '03', codigoGeneracion: 'ABCDEF01-2345-6789-ABCD-EF0123456789', fecEmi: '2024-06-30' },
  emisor: { nombre: 'Distribuidora Ñ, S.A. de C.V.' },
  resumen: { totalGravada: 100, totalIva: 13, totalPagar: 113 },
});

test('rescate: pegado, ilegible, cuerpo vacio y cuerpo roto', async () => {
  const motor = await iniciarMotor();
  try {
    const r = await rescatar(motor, JSON.stringify({
      archivos: [
        { nombre: 'pegado.json', texto: DTE + ',{"status":"OK"},{"selloRecibido":"2024SELLOPEGADO0001"}' },
        { nombre: 'roto.json', texto: DTE.slice(0, 40) },
      ],
    }));
    assert.strictEqual(r.status, 200);
    const { resultados } = JSON.parse(r.texto);
    assert.strictEqual(resultados.length, 2);
    assert.deepStrictEqual(Object.keys(resultados[0]), ['ok', 'archivo', 'doc']);
    const doc = resultados[0].doc;
    assert.strictEqual(Object.keys(doc).length, 41);
    assert.strictEqual(Object.keys(doc)[0], 'numDTE');
    assert.strictEqual(doc.selloRecep, '2024SELLOPEGADO0001');
    assert.strictEqual(doc.proveedor, 'Distribuidora Ñ, S.A. de C.V.');
    assert.strictEqual(doc.jsonFile, 'pegado.json');
    assert.match(r.texto, /"comprasIntGravadas": 100\.0, /);
    const { motivo, ...fallo } = resultados[1];
    assert.deepStrictEqual(fallo, {
      ok: false, archivo: 'roto.json', mensaje: 'El archivo no tiene una estructura DTE reconocible.',
    });
    assert.match(motivo, /^no es JSON válido: la lectura se detuvo en la línea 1, columna \d+$/);

    assert.deepStrictEqual(JSON.parse((await rescatar(motor, undefined)).texto), { resultados: [] });
    const roto = await rescatar(motor, '{"archivos": [1]}');
    assert.strictEqual(roto.status, 200);
    const cuerpo = JSON.parse(roto.texto);
    assert.deepStrictEqual(cuerpo.resultados, []);
    assert.ok(cuerpo.error.length > 0 && cuerpo.error.length <= 200);
  } finally {
    await motor.parar();
  }
});
