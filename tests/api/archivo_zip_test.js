// POST /api/archivo-zip against the real engine: every level as a ZIP with the exact entry
// names, single files, empty levels, and links that lead out of the archive left out.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const JSZip = require('jszip');
const { motorConDatos, post, b64 } = require('./archivo_comun');

async function entradas(zipB64) {
  const z = await JSZip.loadAsync(Buffer.from(zipB64, 'base64'));
  return Object.keys(z.files).sort();
}

// The general purpose flags of each local header, by entry name.
function banderas(zipB64) {
  const b = Buffer.from(zipB64, 'base64');
  const r = {};
  for (let i = b.indexOf('PK\x03\x04'); i >= 0; i = b.indexOf('PK\x03\x04', i + 4)) {
    const largo = b.readUInt16LE(i + 26);
    r[b.subarray(i + 30, i + 30 + largo).toString('utf8')] = b.readUInt16LE(i + 6);
  }
  return r;
}

test('archivo-zip: niveles, archivos sueltos y niveles vacios', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    const zip = (c) => post(m, '/api/archivo-zip', c);
    await post(m, '/api/archivo', { accion: 'guardar', contribuyente: 'Ñandú', anio: 2024, mes: 7, archivos: [
      { carpeta: 'Libros', nombre: 'libro.xlsx', datos: b64('L') },
      { carpeta: 'Documentos Soporte/Compras', nombre: 'DTE-1.json', datos: b64('{"a":1}') },
      { carpeta: 'Anexos', nombre: 'vacío.csv' },
      { carpeta: '_raiz', nombre: '_sesion.json', datos: b64('{}') }] });
    fs.mkdirSync(path.join(a.tmp, 'fuera'));
    fs.writeFileSync(path.join(a.tmp, 'fuera', 'secreto.txt'), 'no');
    fs.symlinkSync(path.join(a.tmp, 'fuera'), path.join(a.raiz, 'Ñandú', '2024', '07 Julio', 'Libros', 'enlace'));
    fs.symlinkSync(path.join(a.tmp, 'fuera', 'secreto.txt'), path.join(a.raiz, 'Ñandú', '2024', '07 Julio', 'Anexos', 'enlace.txt'));

    const todo = (await zip(undefined)).json;
    assert.strictEqual(todo.ok, true);
    assert.deepStrictEqual(await entradas(todo.zip), [
      'Ñandú/2024/07 Julio/Anexos/vacío.csv', 'Ñandú/2024/07 Julio/Documentos Soporte/Compras/DTE-1.json',
      'Ñandú/2024/07 Julio/Libros/libro.xlsx', 'Ñandú/2024/07 Julio/_sesion.json']);
    assert.deepStrictEqual((await zip({})).json, todo);
    const f = banderas(todo.zip);
    assert.strictEqual(f['Ñandú/2024/07 Julio/Libros/libro.xlsx'] & 0x800, 0x800);

    const mes = (await zip({ contribuyente: 'Ñandú', anio: '2024', mes: '07 Julio' })).json;
    assert.deepStrictEqual(await entradas(mes.zip), ['07 Julio/Anexos/vacío.csv',
      '07 Julio/Documentos Soporte/Compras/DTE-1.json', '07 Julio/Libros/libro.xlsx', '07 Julio/_sesion.json']);
    const sub = (await zip({ contribuyente: 'Ñandú', anio: '2024', mes: '07 Julio', sub: 'Documentos Soporte', sub2: 'Compras' })).json;
    assert.deepStrictEqual(await entradas(sub.zip), ['Compras/DTE-1.json']);
    assert.strictEqual(banderas(sub.zip)['Compras/DTE-1.json'] & 0x800, 0);
    // The first unset part ends the level.
    assert.deepStrictEqual(await entradas((await zip({ contribuyente: 'Ñandú', mes: '07 Julio' })).json.zip),
      ['Ñandú/2024/07 Julio/Anexos/vacío.csv', 'Ñandú/2024/07 Julio/Documentos Soporte/Compras/DTE-1.json',
        'Ñandú/2024/07 Julio/Libros/libro.xlsx', 'Ñandú/2024/07 Julio/_sesion.json']);

    assert.deepStrictEqual((await zip({ contribuyente: 'Ñandú', anio: '2024', mes: 7 })).json,
      { ok: false, mensaje: 'No hay nada guardado en ese nivel.' });
    const vacio = (await zip({ contribuyente: 'Ñandú', anio: '2024', mes: '07 Julio', sub: 'Documentos Soporte', sub2: 'Compras', nombre: '' })).json;
    assert.ok(vacio.ok);
    fs.mkdirSync(path.join(a.raiz, 'Vacío'));
    const nada = (await zip({ contribuyente: 'Vacío' })).json;
    assert.deepStrictEqual(Buffer.from(nada.zip, 'base64'), Buffer.concat([Buffer.from('PK\x05\x06'), Buffer.alloc(18)]));

    assert.deepStrictEqual((await zip({ contribuyente: 'Ñandú', anio: '2024', mes: '07 Julio', sub: 'Documentos Soporte', sub2: 'Compras', nombre: 'DTE-1.json' })).json,
      { ok: true, archivo: b64('{"a":1}'), nombre: 'DTE-1.json' });
    assert.deepStrictEqual((await zip({ contribuyente: 'Ñandú', anio: 2024, mes: '07 Julio', nombre: '_sesion.json', sub2: 'x' })).json,
      { ok: true, archivo: b64('{}'), nombre: '_sesion.json' });
    for (const nombre of ['vacío.csv', 'enlace.txt', '../../../../fuera/secreto.txt', 'Libros'])
      assert.deepStrictEqual((await zip({ contribuyente: 'Ñandú', anio: 2024, mes: '07 Julio', sub: 'Anexos', nombre })).json,
        { ok: false, mensaje: 'No se encontró ese archivo.' }, nombre);
    for (const c of ['[]', '"x"']) {
      const r = await zip(c);
      assert.strictEqual(r.status, 200);
      assert.strictEqual(r.json.ok, false);
      assert.ok(r.json.mensaje.length <= 160);
    }
  } finally {
    await a.parar();
  }
});
