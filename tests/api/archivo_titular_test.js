// Whose a taxpayer folder is, against the real engine and its data folder: two taxpayers whose
// names clean to one folder get one folder each, told apart by the NIT each folder records;
// the listing names the NIT; folders written before they recorded an owner stay where they
// are, readable, listable and reachable by the names the explorer sends.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { motorConDatos, post, b64 } = require('./archivo_comun');

const archivo = (m, c) => post(m, '/api/archivo', c);

const NIT_A = '06140101901011';
const NIT_B = '06140202902022';

const mesDe = (quien) => [
  { carpeta: 'Anexos', nombre: 'Anexo3_F07_202501.csv', datos: b64(quien) },
  { carpeta: '_raiz', nombre: '_sesion.json', datos: b64(JSON.stringify({ version: 1, contribuyente: quien, docs: [{ numDTE: quien }] })) },
];

const largo = 'DISTRIBUIDORA '.repeat(7);
// Pairs of names that clean to one folder name, with the folder each taxpayer gets.
const CHOQUES = [
  { a: 'EMPRESA S.A.', b: 'EMPRESA S.A', carpetaA: 'EMPRESA S.A', carpetaB: 'EMPRESA S.A ' + NIT_B },
  { a: 'COMERCIAL A/B', b: 'COMERCIAL A-B', carpetaA: 'COMERCIAL A-B', carpetaB: 'COMERCIAL A-B ' + NIT_B },
  { a: largo + 'NORTE', b: largo + 'SUR', carpetaA: largo.substring(0, 90).trimEnd(),
    carpetaB: largo.substring(0, 90 - 1 - NIT_B.length).trimEnd() + ' ' + NIT_B },
];

test('archivo: dos contribuyentes de un mismo nombre limpio, una carpeta cada uno, nombrada por su NIT', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    for (const c of CHOQUES) {
      const ga = await archivo(m, { accion: 'guardar', contribuyente: c.a, nit: '0614-010190-101-1', anio: '2025', mes: '01', archivos: mesDe(c.a) });
      assert.strictEqual(ga.json.ok, true, JSON.stringify(ga.json));
      assert.strictEqual(ga.json.carpeta, path.join(a.raiz, c.carpetaA, '2025', '01 Enero'));
      const gb = await archivo(m, { accion: 'guardar', contribuyente: c.b, nit: NIT_B, anio: '2025', mes: '01', archivos: mesDe(c.b) });
      assert.strictEqual(gb.json.ok, true, JSON.stringify(gb.json));
      assert.strictEqual(gb.json.carpeta, path.join(a.raiz, c.carpetaB, '2025', '01 Enero'), c.b);
      assert.ok(c.carpetaB.length <= 90);

      // Each reads its own month; the first one's save was not replaced by the second's.
      for (const [nombre, nit, carpeta] of [[c.a, NIT_A, c.carpetaA], [c.b, NIT_B, c.carpetaB]]) {
        const s = await archivo(m, { accion: 'sesion', contribuyente: nombre, nit, anio: 2025, mes: 1 });
        assert.deepStrictEqual(s.json.sesion.docs, [{ numDTE: nombre }], nombre);
        const e = await archivo(m, { accion: 'existe', contribuyente: nombre, nit, anio: 2025, mes: 1 });
        assert.deepStrictEqual(e.json, { ok: true, existe: true, archivos: 1, carpeta: path.join(a.raiz, carpeta, '2025', '01 Enero') });
        assert.deepStrictEqual(JSON.parse(fs.readFileSync(path.join(a.raiz, carpeta, '_titular.json'), 'utf8')).nit, nit);
        // The explorer names the month by its folder, without a NIT.
        const porCarpeta = await archivo(m, { accion: 'sesion', contribuyente: carpeta, anio: '2025', mes: '01 Enero' });
        assert.deepStrictEqual(porCarpeta.json.sesion.docs, [{ numDTE: nombre }], carpeta);
      }
      const zip = await post(m, '/api/archivo-zip', { contribuyente: c.carpetaB, anio: '2025', mes: '01 Enero', sub: 'Anexos', nombre: 'Anexo3_F07_202501.csv' });
      assert.strictEqual(Buffer.from(zip.json.archivo, 'base64').toString(), c.b);
    }

    const arbol = (await archivo(m, { accion: 'arbol' })).json.arbol;
    const porNombre = Object.fromEntries(arbol.map((t) => [t.contribuyente, t.nit]));
    for (const c of CHOQUES) {
      assert.strictEqual(porNombre[c.carpetaA], NIT_A);
      assert.strictEqual(porNombre[c.carpetaB], NIT_B);
    }
    assert.deepStrictEqual(Object.keys(arbol[0]), ['contribuyente', 'nit', 'anios']);
  } finally {
    await a.parar();
  }
});

test('archivo: una carpeta de antes, sin dueño, sigue donde está, se lee, se lista y la toma el primero que archiva con NIT', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    // Written as before: no NIT in the request, no owner record.
    assert.strictEqual((await archivo(m, { accion: 'guardar', contribuyente: 'ACME S.A.', anio: '2024', mes: '12', archivos: mesDe('antes') })).json.ok, true);
    assert.ok(!fs.existsSync(path.join(a.raiz, 'ACME S.A', '_titular.json')));
    const arbol = (await archivo(m, { accion: 'arbol' })).json.arbol;
    assert.deepStrictEqual(arbol.map((t) => [t.contribuyente, t.nit]), [['ACME S.A', undefined]]);
    for (const pedido of [{ contribuyente: 'ACME S.A.' }, { contribuyente: 'ACME S.A.', nit: NIT_A }, { contribuyente: 'ACME S.A' }]) {
      const s = await archivo(m, { accion: 'sesion', ...pedido, anio: 2024, mes: 12 });
      assert.deepStrictEqual(s.json.sesion.docs, [{ numDTE: 'antes' }], JSON.stringify(pedido));
    }
    // A read never claims a folder.
    assert.ok(!fs.existsSync(path.join(a.raiz, 'ACME S.A', '_titular.json')));

    // The first save with a NIT keeps the old month where it is and records the owner; a
    // taxpayer of another NIT then gets its own folder, and the old month is still there.
    assert.strictEqual((await archivo(m, { accion: 'guardar', contribuyente: 'ACME S.A.', nit: NIT_A, anio: '2025', mes: '01', archivos: mesDe('A') })).json.ok, true);
    assert.strictEqual(JSON.parse(fs.readFileSync(path.join(a.raiz, 'ACME S.A', '_titular.json'), 'utf8')).nit, NIT_A);
    const gb = await archivo(m, { accion: 'guardar', contribuyente: 'ACME S.A', nit: NIT_B, anio: '2024', mes: '12', archivos: mesDe('B') });
    assert.strictEqual(gb.json.carpeta, path.join(a.raiz, 'ACME S.A ' + NIT_B, '2024', '12 Diciembre'));
    const antes = await archivo(m, { accion: 'sesion', contribuyente: 'ACME S.A.', nit: NIT_A, anio: 2024, mes: 12 });
    assert.deepStrictEqual(antes.json.sesion.docs, [{ numDTE: 'antes' }]);
    assert.deepStrictEqual((await archivo(m, { accion: 'borrar', contribuyente: 'ACME S.A', nit: NIT_B, anio: 2024, mes: 12 })).json, { ok: true });
    assert.ok(fs.existsSync(path.join(a.raiz, 'ACME S.A', '2024', '12 Diciembre', '_sesion.json')));

    // A backup carries the owner records and the ownerless folder alike; restored, each month is
    // read back by its taxpayer as before.
    assert.strictEqual((await archivo(m, { accion: 'guardar', contribuyente: 'VIEJA', anio: '2023', mes: '05', archivos: mesDe('vieja') })).json.ok, true);
    const copia = (await post(m, '/api/respaldo', { accion: 'crear', configuracion: {} })).json;
    fs.rmSync(a.raiz, { recursive: true, force: true });
    assert.strictEqual((await post(m, '/api/respaldo', { accion: 'restaurar', zip: copia.zip })).json.ok, true);
    assert.strictEqual(JSON.parse(fs.readFileSync(path.join(a.raiz, 'ACME S.A', '_titular.json'), 'utf8')).nit, NIT_A);
    assert.ok(!fs.existsSync(path.join(a.raiz, 'VIEJA', '_titular.json')));
    for (const [pedido, anio, mes, docs] of [[{ contribuyente: 'ACME S.A.', nit: NIT_A }, 2025, 1, [{ numDTE: 'A' }]],
      [{ contribuyente: 'VIEJA', nit: NIT_B }, 2023, 5, [{ numDTE: 'vieja' }]], [{ contribuyente: 'VIEJA' }, 2023, 5, [{ numDTE: 'vieja' }]]]) {
      assert.deepStrictEqual((await archivo(m, { accion: 'sesion', ...pedido, anio, mes })).json.sesion.docs, docs, JSON.stringify(pedido));
    }
    assert.deepStrictEqual((await archivo(m, { accion: 'arbol' })).json.arbol.map((t) => [t.contribuyente, t.nit]),
      [['ACME S.A', NIT_A], ['VIEJA', undefined]]);
  } finally {
    await a.parar();
  }
});
