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

// Event files of the authority, glued to their seal as issuers send them: no record comes back.
const ANULACION = JSON.stringify({
  identificacion: { version: 2, codigoGeneracion: 'C138571B-31C7-BF73-8F5A-F0BCFA910383', fecAnula: '2025-04-05' },
  emisor: { nit: '06142903851130', nombre: 'EMISOR' },
  documento: { tipoDte: '03', codigoGeneracion: 'DDF8237D-3C4E-44AB-1DDC-AD3604A07BE9', fecEmi: '2025-04-05', montoIva: 910 },
  motivo: { tipoAnulacion: 2, motivoAnulacion: 'No se realizó la venta' },
}) + ',{"selloRecibido":"2025SELLODELEVENTO01"}';
const CONTINGENCIA = JSON.stringify({
  identificacion: { version: 3, codigoGeneracion: '45FE8BE0-1A8F-5402-BD9C-898A59482AE7', fTransmision: '2025-03-24' },
  emisor: { nit: '05012301211011', nombre: 'EMISOR' },
  detalleDTE: [{ noItem: 1, codigoGeneracion: 'FFD62293-045B-A161-B6DD-334054C16862', tipoDoc: '03' }],
  motivo: { tipoContingencia: 1, motivoContingencia: 'Sin conexión' },
}) + ',{"selloRecibido":"2025SELLODELEVENTO02"}';

test('rescate: un evento no es un documento', async () => {
  const motor = await iniciarMotor();
  try {
    const r = await rescatar(motor, JSON.stringify({
      archivos: [{ nombre: 'anulacion.json', texto: ANULACION }, { nombre: 'contingencia.json', texto: CONTINGENCIA }],
    }));
    assert.deepStrictEqual(JSON.parse(r.texto).resultados, [
      { ok: true, archivo: 'anulacion.json', evento: 'invalidacion', codigoInvalidado: 'DDF8237D-3C4E-44AB-1DDC-AD3604A07BE9', nitEmisor: '06142903851130' },
      { ok: true, archivo: 'contingencia.json', evento: 'contingencia' },
    ]);
  } finally {
    await motor.parar();
  }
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
