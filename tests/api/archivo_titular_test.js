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
// Pairs of names that clean to one folder name, each taxpayer with a NIT of its own (one NIT is
// one taxpayer, whatever its name), with the folder each taxpayer gets.
const CHOQUES = [
  { a: 'EMPRESA S.A.', b: 'EMPRESA S.A', carpetaA: 'EMPRESA S.A', carpetaB: 'EMPRESA S.A ' + NIT_B },
  { a: 'COMERCIAL A/B', b: 'COMERCIAL A-B', carpetaA: 'COMERCIAL A-B', carpetaB: 'COMERCIAL A-B ' + NIT_B },
  { a: largo + 'NORTE', b: largo + 'SUR', carpetaA: largo.substring(0, 90).trimEnd(),
    carpetaB: largo.substring(0, 90 - 1 - NIT_B.length).trimEnd() + ' ' + NIT_B },
].map((c, i) => ({ ...c, nitA: NIT_A.slice(0, -1) + (1 + i), nitB: NIT_B.slice(0, -1) + (2 + i),
  carpetaB: c.carpetaB.replace(NIT_B, NIT_B.slice(0, -1) + (2 + i)) }));

test('archivo: dos contribuyentes de un mismo nombre limpio, una carpeta cada uno, nombrada por su NIT', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    for (const c of CHOQUES) {
      const conGuiones = c.nitA.replace(/^(\d{4})(\d{6})(\d{3})(\d)$/, '$1-$2-$3-$4');
      const ga = await archivo(m, { accion: 'guardar', contribuyente: c.a, nit: conGuiones, anio: '2025', mes: '01', archivos: mesDe(c.a) });
      assert.strictEqual(ga.json.ok, true, JSON.stringify(ga.json));
      assert.strictEqual(ga.json.carpeta, path.join(a.raiz, c.carpetaA, '2025', '01 Enero'));
      const gb = await archivo(m, { accion: 'guardar', contribuyente: c.b, nit: c.nitB, anio: '2025', mes: '01', archivos: mesDe(c.b) });
      assert.strictEqual(gb.json.ok, true, JSON.stringify(gb.json));
      assert.strictEqual(gb.json.carpeta, path.join(a.raiz, c.carpetaB, '2025', '01 Enero'), c.b);
      assert.ok(c.carpetaB.length <= 90);

      // Each reads its own month; the first one's save was not replaced by the second's.
      for (const [nombre, nit, carpeta] of [[c.a, c.nitA, c.carpetaA], [c.b, c.nitB, c.carpetaB]]) {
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
      assert.strictEqual(porNombre[c.carpetaA], c.nitA);
      assert.strictEqual(porNombre[c.carpetaB], c.nitB);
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

// A taxpayer folder written by hand the way an older engine left it: months with their saved
// state, no owner record.
function carpetaDeAntes(raiz, carpeta, meses) {
  for (const [anio, mes, sesion] of meses) {
    const dir = path.join(raiz, carpeta, anio, mes);
    fs.mkdirSync(path.join(dir, 'Anexos'), { recursive: true });
    fs.writeFileSync(path.join(dir, 'Anexos', 'Anexo3_F07.csv'), 'antes');
    fs.writeFileSync(path.join(dir, '_sesion.json'), JSON.stringify(sesion));
  }
}

const NIT_C = '06140303903033';

// A month saved, and read back, through the archive route of one engine.
function meses(a) {
  const guardar = async (contribuyente, nit, quien) => (await archivo(a.motor, {
    accion: 'guardar', contribuyente, ...(nit ? { nit } : {}), anio: '2025', mes: '01', archivos: mesDe(quien) })).json;
  const docs = async (contribuyente, nit) => (await archivo(a.motor, {
    accion: 'sesion', contribuyente, ...(nit ? { nit } : {}), anio: 2025, mes: 1 })).json.sesion.docs;
  const dueno = (carpeta) => JSON.parse(fs.readFileSync(path.join(a.raiz, carpeta, '_titular.json'), 'utf8')).nit;
  return { guardar, docs, dueno };
}

test('archivo: la carpeta "nombre NIT" también se mira: si es de otro NIT, el contribuyente tiene una propia', async () => {
  const a = await motorConDatos();
  try {
    const { guardar, docs, dueno } = meses(a);
    // A's folder is named after its own name, which holds B's NIT; the folder of B's name is C's.
    // B is then sent to "name NIT", A's folder: it gets one of its own instead.
    assert.strictEqual((await guardar('ACME ' + NIT_B, NIT_A, 'A')).ok, true);
    assert.strictEqual((await guardar('ACME', NIT_C, 'C')).ok, true);
    const b = await guardar('ACME', NIT_B, 'B');
    assert.strictEqual(b.ok, true, JSON.stringify(b));
    assert.strictEqual(b.carpeta, path.join(a.raiz, 'ACME ' + NIT_B + ' (2)', '2025', '01 Enero'));
    assert.deepStrictEqual([dueno('ACME ' + NIT_B), dueno('ACME'), dueno('ACME ' + NIT_B + ' (2)')], [NIT_A, NIT_C, NIT_B]);
    for (const [nombre, nit, quien] of [['ACME ' + NIT_B, NIT_A, 'A'], ['ACME', NIT_C, 'C'], ['ACME', NIT_B, 'B']])
      assert.deepStrictEqual(await docs(nombre, nit), [{ numDTE: quien }], quien);
    // Its next save finds the same folder.
    assert.strictEqual((await guardar('ACME', NIT_B, 'B2')).carpeta, b.carpeta);
  } finally {
    await a.parar();
  }
});

test('archivo: una carpeta de antes sin registro la toma solo un NIT que sus meses nombran, o cualquiera si no nombran ninguno', async () => {
  const a = await motorConDatos();
  try {
    const { guardar, docs, dueno } = meses(a);
    carpetaDeAntes(a.raiz, 'VIEJA', [['2025', '01 Enero', { version: 1, nit: NIT_A, docs: [{ numDTE: 'vieja de A' }] }],
      ['2024', '12 Diciembre', { version: 1, docs: [] }]]);
    carpetaDeAntes(a.raiz, 'SIN NIT', [['2025', '01 Enero', { version: 1, contribuyente: 'SIN NIT', docs: [{ numDTE: 'sin nit' }] }]]);
    const otra = await guardar('VIEJA', NIT_B, 'B en vieja');
    assert.strictEqual(otra.carpeta, path.join(a.raiz, 'VIEJA ' + NIT_B, '2025', '01 Enero'));
    assert.ok(!fs.existsSync(path.join(a.raiz, 'VIEJA', '_titular.json')));
    assert.deepStrictEqual(await docs('VIEJA', NIT_A), [{ numDTE: 'vieja de A' }]);
    assert.deepStrictEqual(await docs('VIEJA', NIT_B), [{ numDTE: 'B en vieja' }]);
    assert.strictEqual((await guardar('VIEJA', NIT_A, 'A en vieja')).carpeta, path.join(a.raiz, 'VIEJA', '2025', '01 Enero'));
    assert.strictEqual(dueno('VIEJA'), NIT_A);
    assert.strictEqual((await guardar('SIN NIT', NIT_C, 'C en sin nit')).carpeta, path.join(a.raiz, 'SIN NIT', '2025', '01 Enero'));
    assert.strictEqual(dueno('SIN NIT'), NIT_C);
  } finally {
    await a.parar();
  }
});

test('archivo: un guardado sin NIT nunca escribe en la carpeta de un NIT, por su registro o por sus meses', async () => {
  const a = await motorConDatos();
  try {
    const { guardar, docs } = meses(a);
    assert.strictEqual((await guardar('EMPRESA S.A.', NIT_C, 'C')).ok, true);
    carpetaDeAntes(a.raiz, 'DE B', [['2025', '01 Enero', { version: 1, nit: NIT_B, docs: [{ numDTE: 'de B' }] }]]);
    for (const [nombre, carpeta, nit, quien] of [['EMPRESA S.A', 'EMPRESA S.A', NIT_C, 'C'], ['DE B', 'DE B', NIT_B, 'de B']]) {
      const r = await guardar(nombre, '', 'sin NIT');
      assert.strictEqual(r.ok, false, nombre);
      assert.strictEqual(r.mensaje, `La carpeta «${carpeta}» del archivo es del contribuyente de NIT ${nit}: sin el NIT del perfil ` +
        'no se archiva en ella. Escriba el NIT en el perfil y archive de nuevo. El archivo quedó como estaba.');
      assert.deepStrictEqual(r.escritos, []);
      assert.deepStrictEqual(await docs(nombre, nit), [{ numDTE: quien }], nombre);
    }
    // One that names nobody still takes it, and gives it no owner.
    carpetaDeAntes(a.raiz, 'LIBRE', [['2025', '01 Enero', { version: 1, docs: [] }]]);
    assert.strictEqual((await guardar('LIBRE', '', 'libre')).ok, true);
    assert.ok(!fs.existsSync(path.join(a.raiz, 'LIBRE', '_titular.json')));
  } finally {
    await a.parar();
  }
});

// A month whose work state declares the records `claves`.
const mesCon = (nit, claves) => [{ carpeta: '_raiz', nombre: '_sesion.json',
  datos: b64(JSON.stringify({ version: 1, nit, docs: claves.map((codigoGen) => ({ codigoGen })) })) }];

test('archivo: la carpeta de un NIT se halla por su registro, renombrada a mano o con el perfil renombrado, y dos carpetas suyas son una', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    const guardar = async (contribuyente, mes, claves) =>
      (await archivo(m, { accion: 'guardar', contribuyente, nit: NIT_A, anio: '2025', mes, archivos: mesCon(NIT_A, claves) })).json;
    const declarados = async (contribuyente) => (await archivo(m, { accion: 'declarados', contribuyente, nit: NIT_A })).json;
    assert.strictEqual((await guardar('FERRETERIA UNO', '01', ['ENE-1', 'ENE-2'])).ok, true);
    // The folder renamed by hand, its owner record inside; a namesake of another NIT since.
    fs.renameSync(path.join(a.raiz, 'FERRETERIA UNO'), path.join(a.raiz, 'Ferretería Uno (2025)'));
    assert.strictEqual((await archivo(m, { accion: 'guardar', contribuyente: 'FERRETERIA UNO', nit: NIT_B, anio: '2025', mes: '01', archivos: mesCon(NIT_B, ['AJENO']) })).json.ok, true);
    const renombrada = path.join(a.raiz, 'Ferretería Uno (2025)');

    for (const nombre of ['FERRETERIA UNO', 'FERRETERIA UNO, S.A. DE C.V.']) {
      const s = await archivo(m, { accion: 'sesion', contribuyente: nombre, nit: NIT_A, anio: 2025, mes: 1 });
      assert.deepStrictEqual(s.json.sesion.docs, [{ codigoGen: 'ENE-1' }, { codigoGen: 'ENE-2' }], nombre);
      const e = await archivo(m, { accion: 'existe', contribuyente: nombre, nit: NIT_A, anio: 2025, mes: 1 });
      assert.strictEqual(e.json.carpeta, path.join(renombrada, '2025', '01 Enero'), nombre);
      assert.deepStrictEqual(await declarados(nombre), { ok: true, carpeta: 'Ferretería Uno (2025)', meses: [
        { anio: '2025', mes: '01', carpeta: '01 Enero', contribuyente: 'Ferretería Uno (2025)', claves: ['ENE-1', 'ENE-2'], ventas: [], anulados: [] }] }, nombre);
    }
    // February under the old name and March under the renamed profile go to the same folder.
    assert.strictEqual((await guardar('FERRETERIA UNO', '02', ['FEB-1'])).carpeta, path.join(renombrada, '2025', '02 Febrero'));
    assert.strictEqual((await guardar('FERRETERIA UNO, S.A. DE C.V.', '03', ['MAR-1'])).carpeta, path.join(renombrada, '2025', '03 Marzo'));
    assert.deepStrictEqual(fs.readdirSync(a.raiz).sort(), ['FERRETERIA UNO', 'Ferretería Uno (2025)']);
    assert.strictEqual(JSON.parse(fs.readFileSync(path.join(a.raiz, 'FERRETERIA UNO', '_titular.json'), 'utf8')).nit, NIT_B);

    // A second folder of the same NIT (a copy put back by hand): its months are the taxpayer's
    // too, read and deleted where they lie, and its own name still reaches it from the explorer.
    const copia = path.join(a.raiz, 'COPIA');
    fs.mkdirSync(path.join(copia, '2024', '12 Diciembre'), { recursive: true });
    fs.copyFileSync(path.join(renombrada, '_titular.json'), path.join(copia, '_titular.json'));
    fs.writeFileSync(path.join(copia, '2024', '12 Diciembre', '_sesion.json'), JSON.stringify({ version: 1, nit: NIT_A, docs: [{ codigoGen: 'DIC-1' }] }));
    const d = await declarados('FERRETERIA UNO, S.A. DE C.V.');
    assert.strictEqual(d.carpeta, 'Ferretería Uno (2025)');
    assert.deepStrictEqual(d.meses.map((x) => [x.anio + '-' + x.mes, x.contribuyente, x.claves]), [
      ['2025-03', 'Ferretería Uno (2025)', ['MAR-1']], ['2025-02', 'Ferretería Uno (2025)', ['FEB-1']],
      ['2025-01', 'Ferretería Uno (2025)', ['ENE-1', 'ENE-2']], ['2024-12', 'COPIA', ['DIC-1']]]);
    const dic = await archivo(m, { accion: 'sesion', contribuyente: 'FERRETERIA UNO', nit: NIT_A, anio: 2024, mes: 12 });
    assert.deepStrictEqual(dic.json.sesion.docs, [{ codigoGen: 'DIC-1' }]);
    assert.deepStrictEqual((await archivo(m, { accion: 'sesion', contribuyente: 'COPIA', anio: 2024, mes: 12 })).json.sesion.docs, [{ codigoGen: 'DIC-1' }]);
    assert.deepStrictEqual((await archivo(m, { accion: 'borrar', contribuyente: 'FERRETERIA UNO', nit: NIT_A, anio: 2024, mes: 12 })).json, { ok: true });
    assert.ok(!fs.existsSync(path.join(copia, '2024', '12 Diciembre')));
    // The namesake of the other NIT sees only its own month.
    assert.deepStrictEqual((await archivo(m, { accion: 'declarados', contribuyente: 'FERRETERIA UNO', nit: NIT_B })).json.meses.map((x) => x.claves), [['AJENO']]);
  } finally {
    await a.parar();
  }
});

test('archivo: un NIT de más de 20 dígitos no es un NIT y se rechaza entero, sin cortarlo', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    const MENSAJE = 'El NIT del perfil no es un NIT: lleva más de 20 dígitos, o no es un texto. Corríjalo en ' +
      'Config → Perfiles de Cliente (14 dígitos, o 9 si es un DUI). El archivo quedó como estaba.';
    // Two numbers that share their first 20 digits would have been one taxpayer.
    for (const nit of ['1'.repeat(20) + '5', '1'.repeat(20) + '7', '0614-010190-101-1-0614-010190', true, { n: NIT_A }]) {
      for (const accion of ['guardar', 'existe', 'sesion', 'borrar', 'declarados']) {
        const r = await archivo(m, { accion, contribuyente: 'LARGO', nit, anio: '2025', mes: '01', archivos: mesDe('largo') });
        assert.deepStrictEqual(r.json, { ok: false, mensaje: MENSAJE }, accion + ' ' + JSON.stringify(nit));
      }
    }
    assert.deepStrictEqual(fs.existsSync(a.raiz) ? fs.readdirSync(a.raiz) : [], []);
    // Twenty digits are still a NIT; the listing takes no NIT at all.
    assert.strictEqual((await archivo(m, { accion: 'guardar', contribuyente: 'LARGO', nit: '1'.repeat(20), anio: '2025', mes: '01', archivos: mesDe('largo') })).json.ok, true);
    assert.strictEqual((await archivo(m, { accion: 'arbol', nit: '1'.repeat(30) })).json.ok, true);
  } finally {
    await a.parar();
  }
});
