// POST /api/completar-mh in key-only mode against the real engine, on the PDF and image
// fixtures of the PDF reader.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { iniciarMotor, pedir } = require('./motor');

const FIX = path.join(__dirname, '..', 'pdfread', 'fixtures');
const b64 = (nombre) => fs.readFileSync(path.join(FIX, nombre)).toString('base64');

async function completar(motor, objeto) {
  const cuerpo = typeof objeto === 'string' ? objeto : JSON.stringify(objeto);
  const r = await pedir(motor.puerto, 'POST', '/api/completar-mh', {
    cabeceras: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(cuerpo) },
    cuerpo,
  });
  return { status: r.status, json: JSON.parse(r.cuerpo.toString('utf8')) };
}

test('solo llave: PDF con texto, PDF con QR, foto y archivo sin datos', async () => {
  const motor = await iniciarMotor();
  try {
    const r = await completar(motor, {
      soloLlave: true,
      archivos: [
        { nombre: 'factura.pdf', datos: 'data:application/pdf;base64,' + b64('llave_etiquetada.pdf') },
        { nombre: 'qr.pdf', datos: b64('qr_en_pagina.pdf') },
        { nombre: 'foto.JPG', datos: b64('qr_foto.jpg') },
        { nombre: 'DTE-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.pdf' },
        { nombre: 'roto.pdf', datos: 'QUJDQ' },
      ],
    });
    assert.strictEqual(r.status, 200);
    const [texto, qr, foto, sinDatos, roto] = r.json.llaves;
    assert.deepStrictEqual(Object.keys(texto), ['nombre', 'codigoGen', 'numControl', 'fechas', 'via', 'pngPagina']);
    assert.strictEqual(texto.codigoGen, '7037A33B-C3B4-4856-8A4F-60CE67073904');
    assert.strictEqual(texto.numControl, 'DTE-01-M001P001-000000000000123');
    assert.deepStrictEqual(texto.fechas, ['2024-03-05', '2024-05-03', '2000-01-01']);
    assert.strictEqual(texto.via, 'texto');
    const png = Buffer.from(texto.pngPagina.slice('data:image/png;base64,'.length), 'base64');
    assert.strictEqual(png.readUInt32BE(16), 1224);
    assert.strictEqual(png.readUInt32BE(20), 1584);
    assert.strictEqual(png[25], 0, 'gray');

    assert.strictEqual(qr.codigoGen, '5D2E9A10-3B4C-4D5E-9F60-718293A4B5C6');
    assert.strictEqual(qr.via, 'QR');
    assert.deepStrictEqual(qr.fechas, ['2024-03-05']);

    assert.deepStrictEqual(foto, {
      nombre: 'foto.JPG', codigoGen: '5D2E9A10-3B4C-4D5E-9F60-718293A4B5C6', numControl: '',
      fechas: ['2024-03-05'], via: 'QR',
    });
    assert.strictEqual(sinDatos.codigoGen, '0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D');
    assert.strictEqual(sinDatos.via, 'nombre');
    assert.ok(!('pngPagina' in sinDatos));
    assert.deepStrictEqual(roto, { nombre: 'roto.pdf', codigoGen: '', numControl: '', fechas: [], via: '' });
  } finally {
    await motor.parar();
  }
});

test('solo llave: paginas escaneadas, con su QR y sin él', async () => {
  const motor = await iniciarMotor();
  try {
    const r = await completar(motor, {
      soloLlave: true,
      archivos: [
        { nombre: 'escaneo.pdf', datos: b64('escaneo_con_qr.pdf') },
        { nombre: 'escaneo_sin_qr.pdf', datos: b64('escaneo_sin_qr.pdf') },
      ],
    });
    assert.strictEqual(r.status, 200);
    const [conQr, sinQr] = r.json.llaves;
    assert.strictEqual(conQr.codigoGen, '5D2E9A10-3B4C-4D5E-9F60-718293A4B5C6');
    assert.strictEqual(conQr.via, 'QR');
    assert.deepStrictEqual(conQr.fechas, ['2024-03-05']);
    assert.strictEqual(conQr.numControl, '');
    // A key read from the page's own code needs no image of the page for the browser's reader.
    assert.ok(!('pngPagina' in conQr));
    // Nothing to read in a scan without its code; its page goes to the browser's reader.
    assert.strictEqual(sinQr.codigoGen, '');
    assert.strictEqual(sinQr.via, '');
    assert.deepStrictEqual(sinQr.fechas, []);
    const png = Buffer.from(sinQr.pngPagina.slice('data:image/png;base64,'.length), 'base64');
    assert.strictEqual(png.readUInt32BE(16), 1224);
    assert.strictEqual(png.readUInt32BE(20), 1584);
  } finally {
    await motor.parar();
  }
});

test('peticiones que fallan enteras responden 500 con error', async () => {
  const motor = await iniciarMotor();
  try {
    for (const cuerpo of ['no es json', '[]', { soloLlave: true, archivos: 'x' }, { soloLlave: true, archivos: [7] }]) {
      const r = await completar(motor, cuerpo);
      assert.strictEqual(r.status, 500, JSON.stringify(cuerpo));
      assert.strictEqual(typeof r.json.error, 'string');
    }
  } finally {
    await motor.parar();
  }
});

// A batch reads its first 80 files and a key-only request its first 200; what lies past them
// is not read at all, not even checked.
test('topes: 80 archivos por lote y 200 por lectura de llaves, el resto sin leer', async () => {
  const motor = await iniciarMotor();
  try {
    const lista = (n) => Array.from({ length: n }, (_, i) => ({ nombre: 'f' + i + '.pdf' }));
    const lote = await completar(motor, { archivos: [...lista(80), 'no es un archivo', { nombre: 'f81.pdf' }] });
    assert.strictEqual(lote.status, 200);
    assert.strictEqual(lote.json.resultados.length, 80);
    assert.deepStrictEqual(lote.json.resultados.map((r) => r.archivo), lista(80).map((f) => f.nombre));
    assert.ok(lote.json.resultados.every((r) => r.ok === false && r.motivo === 'archivo'));
    const llaves = await completar(motor, { soloLlave: true, archivos: [...lista(200), { nombre: 'f200.pdf' }] });
    assert.strictEqual(llaves.status, 200);
    assert.strictEqual(llaves.json.llaves.length, 200);
    assert.strictEqual(llaves.json.llaves[199].nombre, 'f199.pdf');
  } finally {
    await motor.parar();
  }
});
