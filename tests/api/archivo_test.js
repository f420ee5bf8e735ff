// POST /api/archivo against the real engine with its data folder in a temporary folder: a
// month saved, listed, checked, read back and deleted; hostile names stay inside the archive;
// a refused save keeps the month as it was.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { motorConDatos, post, recorrer, b64 } = require('./archivo_comun');
const { abridorDePrueba } = require('./abridor_prueba');

const archivo = (m, c) => post(m, '/api/archivo', c);

const ITEMS = [
  { carpeta: 'Libros', nombre: 'Libro Compras.xlsx', datos: b64('libro') },
  { carpeta: 'Libros', nombre: 'Libro Compras.pdf', datos: 'data:application/pdf;base64,' + b64('%PDF-1') },
  { carpeta: 'Libros/Sucursal Centro', nombre: 'Libro Compras.xlsx', datos: b64('suc') },
  { carpeta: 'Anexos/ignorado', nombre: 'anexo1.csv', datos: b64('a;b') },
  { carpeta: 'Documentos Soporte/Compras', nombre: 'DTE-1.json', datos: b64('{}') },
  { carpeta: 'Documentos Soporte/Inventado', nombre: 'DTE-2.json' },
  { carpeta: 'Libros \\ x', nombre: 'raro:nombre.txt.', datos: b64('r') },
  { carpeta: '_raiz/x', nombre: '_sesion.json', datos: b64('{"version": 1, "docs": []}') },
];

test('archivo: un mes guardado, listado, consultado, leido y borrado', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    const g = await archivo(m, { accion: 'guardar', contribuyente: 'ACME, S.A.', anio: '2024', mes: '7', archivos: ITEMS });
    assert.strictEqual(g.status, 200);
    const carpeta = path.join(a.raiz, 'ACME, S.A', '2024', '07 Julio');
    assert.deepStrictEqual(g.json, {
      ok: true, carpeta,
      escritos: ['Libros/Libro Compras.xlsx', 'Libros/Libro Compras.pdf', 'Libros/Sucursal Centro/Libro Compras.xlsx',
        'Anexos/anexo1.csv', 'Documentos Soporte/Compras/DTE-1.json', 'Documentos Soporte/Otros/DTE-2.json',
        'Libros/raro-nombre.txt', '_sesion.json'],
      fallos: [], omitidos: 0,
    });
    assert.deepStrictEqual(recorrer(a.raiz), [
      'ACME, S.A/', 'ACME, S.A/2024/', 'ACME, S.A/2024/07 Julio/', 'ACME, S.A/2024/07 Julio/Anexos/',
      'ACME, S.A/2024/07 Julio/Anexos/anexo1.csv', 'ACME, S.A/2024/07 Julio/Documentos Soporte/',
      'ACME, S.A/2024/07 Julio/Documentos Soporte/Compras/', 'ACME, S.A/2024/07 Julio/Documentos Soporte/Compras/DTE-1.json',
      'ACME, S.A/2024/07 Julio/Documentos Soporte/Otros/', 'ACME, S.A/2024/07 Julio/Documentos Soporte/Otros/DTE-2.json',
      'ACME, S.A/2024/07 Julio/Libros/', 'ACME, S.A/2024/07 Julio/Libros/Libro Compras.pdf',
      'ACME, S.A/2024/07 Julio/Libros/Libro Compras.xlsx', 'ACME, S.A/2024/07 Julio/Libros/Sucursal Centro/',
      'ACME, S.A/2024/07 Julio/Libros/Sucursal Centro/Libro Compras.xlsx', 'ACME, S.A/2024/07 Julio/Libros/raro-nombre.txt',
      'ACME, S.A/2024/07 Julio/_sesion.json',
    ]);
    assert.strictEqual(fs.readFileSync(path.join(carpeta, 'Libros', 'Libro Compras.pdf'), 'utf8'), '%PDF-1');
    assert.strictEqual(fs.statSync(path.join(carpeta, 'Documentos Soporte', 'Otros', 'DTE-2.json')).size, 0);

    // The question before a replacement counts the files the explorer lists: the branch books and
    // the support documents in their child folders too, and not the work state.
    assert.deepStrictEqual((await archivo(m, { accion: 'existe', contribuyente: 'ACME, S.A.', anio: 2024, mes: '07 Julio' })).json,
      { ok: true, existe: true, archivos: 7, carpeta });
    assert.deepStrictEqual((await archivo(m, { accion: 'sesion', contribuyente: 'ACME, S.A.', anio: 2024, mes: 7 })).json,
      { ok: true, sesion: { version: 1, docs: [] } });

    const arbol = (await archivo(m, { accion: 'arbol' })).json;
    assert.deepStrictEqual(arbol, {
      ok: true, base: a.raiz,
      arbol: [{ contribuyente: 'ACME, S.A', anios: [{ anio: '2024', meses: [{ mes: '07 Julio', subs: [
        { nombre: 'Libros', archivos: [{ nombre: 'Libro Compras.pdf', tam: 6 }, { nombre: 'Libro Compras.xlsx', tam: 5 },
          { nombre: 'raro-nombre.txt', tam: 1 }],
          hijos: [{ nombre: 'Sucursal Centro', archivos: [{ nombre: 'Libro Compras.xlsx', tam: 3 }] }] },
        { nombre: 'Anexos', archivos: [{ nombre: 'anexo1.csv', tam: 3 }], hijos: [] },
        { nombre: 'Documentos Soporte', archivos: [], hijos: [
          { nombre: 'Compras', archivos: [{ nombre: 'DTE-1.json', tam: 2 }] },
          { nombre: 'Otros', archivos: [{ nombre: 'DTE-2.json', tam: 0 }] }] },
      ], total: 7, peso: 20 }] }] }],
    });

    // A folder that merely shares the month's digits is never the month.
    assert.deepStrictEqual((await archivo(m, { accion: 'borrar', contribuyente: 'ACME, S.A.', anio: 2024, mes: '07 Agosto' })).json,
      { ok: false, mensaje: 'No se encontró esa carpeta.' });
    assert.deepStrictEqual((await archivo(m, { accion: 'borrar', contribuyente: 'ACME, S.A.', anio: 2024, mes: '07 Julio' })).json, { ok: true });
    assert.deepStrictEqual(recorrer(a.raiz), ['ACME, S.A/', 'ACME, S.A/2024/']);
    assert.deepStrictEqual((await archivo(m, { accion: 'borrar', contribuyente: 'ACME, S.A.', anio: 2024, mes: 7 })).json,
      { ok: false, mensaje: 'No se encontró esa carpeta.' });
    assert.deepStrictEqual((await archivo(m, { accion: 'sesion', contribuyente: 'ACME, S.A.', anio: 2024, mes: 7 })).json,
      { ok: false, mensaje: 'Ese período se archivó con una versión anterior y no guarda el estado de trabajo.' });
    assert.deepStrictEqual((await archivo(m, { accion: 'existe', contribuyente: 'ACME', anio: 2024, mes: 'Julio' })).json,
      { ok: true, existe: false, archivos: 0, carpeta: '' });

    // A folder listed under a name of its own is reached by that name.
    fs.mkdirSync(path.join(a.raiz, 'ACME, S.A', '2024', 'Notas', 'Anexos'), { recursive: true });
    fs.writeFileSync(path.join(a.raiz, 'ACME, S.A', '2024', 'Notas', 'Anexos', 'n.txt'), 'n');
    assert.deepStrictEqual((await archivo(m, { accion: 'existe', contribuyente: 'ACME, S.A', anio: '2024', mes: 'Notas' })).json,
      { ok: true, existe: true, archivos: 1, carpeta: path.join(a.raiz, 'ACME, S.A', '2024', 'Notas') });
    assert.deepStrictEqual((await archivo(m, { accion: 'borrar', contribuyente: 'ACME, S.A', anio: '2024', mes: 'Notas' })).json, { ok: true });
  } finally {
    await a.parar();
  }
});

test('archivo: nombres hostiles no dejan nada fuera de la raiz', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    fs.mkdirSync(path.join(a.tmp, 'fuera'));
    const antes = recorrer(a.tmp).filter((p) => !p.startsWith('local/'));
    const hostiles = [
      { carpeta: '../../..', nombre: '../../x', datos: b64('1') },
      { carpeta: '/etc', nombre: '/etc/passwd', datos: b64('2') },
      { carpeta: 'Documentos Soporte/../../..', nombre: 'a\u0000b', datos: b64('3') },
      { carpeta: '_raiz', nombre: '..', datos: b64('4') },
      { carpeta: 'Libros/' + path.join(a.tmp, 'fuera'), nombre: '.', datos: b64('5') },
    ];
    const g = await archivo(m, { accion: 'guardar', contribuyente: '..', anio: '2024', mes: '01', archivos: hostiles });
    assert.strictEqual(g.json.ok, true);
    assert.deepStrictEqual(g.json.escritos, ['Libros/Sin nombre/-..-x', 'Libros/etc/-etc-passwd', 'Documentos Soporte/Otros/a-b',
      'Sin nombre', 'Libros/Sin nombre/Sin nombre']);
    assert.deepStrictEqual(recorrer(a.tmp).filter((p) => !p.startsWith('local/')), antes);
    for (const p of recorrer(a.tmp).filter((p) => p.startsWith('local/'))) {
      assert.ok(p.startsWith('local/Velarix/Datos/Archivo/Sin nombre/2024/01 Enero/') || /^local\/(Velarix\/(Datos\/(Archivo\/(Sin nombre\/(2024\/)?)?)?)?)?$/.test(p), p);
    }
    // A link inside the archive that leads outside is never written through.
    fs.symlinkSync(path.join(a.tmp, 'fuera'), path.join(a.raiz, 'Enlace'));
    const e = await archivo(m, { accion: 'guardar', contribuyente: 'Enlace', anio: '2024', mes: '2', archivos: [{ nombre: 'x', datos: b64('x') }] });
    assert.deepStrictEqual(e.json, { ok: false, mensaje: 'Datos del período incorrectos.' });
    assert.deepStrictEqual(fs.readdirSync(path.join(a.tmp, 'fuera')), []);
    assert.deepStrictEqual((await archivo(m, { accion: 'borrar', contribuyente: 'Enlace', anio: '2024', mes: '2' })).json.ok, false);
  } finally {
    await a.parar();
  }
});

test('archivo: un guardado rechazado deja el mes como estaba; el tope cuenta lo que deja fuera', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    const base = { accion: 'guardar', contribuyente: 'ACME', anio: 2024, mes: 3 };
    await archivo(m, { ...base, archivos: [{ nombre: 'previo.xlsx', datos: b64('antes') }] });
    const antes = recorrer(a.raiz);
    const r = await archivo(m, { ...base, archivos: [
      { nombre: 'nuevo.xlsx', datos: b64('nuevo') }, { nombre: 'roto.pdf', datos: '%%%no es base64' },
      { carpeta: '_raiz', nombre: '_sesion.json', datos: 12 }] });
    assert.strictEqual(r.json.ok, false);
    assert.match(r.json.mensaje, /roto\.pdf, _sesion\.json/);
    assert.deepStrictEqual(r.json.fallos, ['nuevo.xlsx', 'roto.pdf', '_sesion.json']);
    assert.deepStrictEqual(r.json.escritos, []);
    assert.deepStrictEqual(recorrer(a.raiz), antes);
    assert.strictEqual(fs.readFileSync(path.join(a.raiz, 'ACME', '2024', '03 Marzo', 'Libros', 'previo.xlsx'), 'utf8'), 'antes');

    const muchos = Array.from({ length: 1201 }, (_, i) => ({ carpeta: 'Anexos', nombre: `a${i}.csv` }));
    const t = await archivo(m, { ...base, archivos: muchos });
    assert.strictEqual(t.json.ok, true);
    assert.strictEqual(t.json.escritos.length, 1200);
    assert.strictEqual(t.json.omitidos, 1);
    assert.ok(!fs.existsSync(path.join(a.raiz, 'ACME', '2024', '03 Marzo', 'Anexos', 'a1200.csv')));

    const vacio = await archivo(m, { ...base });
    assert.deepStrictEqual(vacio.json.escritos, []);
    assert.deepStrictEqual(recorrer(path.join(a.raiz, 'ACME', '2024', '03 Marzo')), ['Anexos/', 'Documentos Soporte/', 'Libros/']);
    assert.deepStrictEqual(recorrer(a.raiz).filter((p) => p.includes('.velarix-')), []);
  } finally {
    await a.parar();
  }
});

test('archivo: acciones desconocidas, cuerpos que no son objetos, abrir fuera de la raiz', async () => {
  const ab = abridorDePrueba();
  const a = await motorConDatos({ VELARIX_ABRIDOR: ab.programa });
  try {
    const m = a.motor;
    for (const c of [undefined, { accion: 'GUARDAR' }, { accion: '' }, {}])
      assert.deepStrictEqual((await archivo(m, c)).json, { ok: false, mensaje: 'Acción no reconocida.' });
    for (const c of ['[]', 'no json', '"texto"']) {
      const r = await archivo(m, c);
      assert.strictEqual(r.status, 200);
      assert.strictEqual(r.json.ok, false);
      assert.ok(r.json.mensaje.length > 0 && r.json.mensaje.length <= 160);
    }
    assert.deepStrictEqual((await archivo(m, { accion: 'guardar', contribuyente: 'X', anio: 'dos mil', mes: 7 })).json,
      { ok: false, mensaje: 'Datos del período incorrectos.' });

    // "abrir": a folder outside the archive, a file and no folder at all each open the root;
    // a folder inside opens itself. Each run gets the folder as its one argument.
    const mes = path.join(a.raiz, 'ACME', '2024', '03 Marzo');
    fs.mkdirSync(mes, { recursive: true });
    fs.writeFileSync(path.join(mes, 'nota.txt'), 'x');
    const casos = [
      [{ accion: 'abrir', ruta: path.dirname(a.raiz) }, a.raiz],
      [{ accion: 'abrir', ruta: path.join(a.raiz, '..', '..') }, a.raiz],
      [{ accion: 'abrir', ruta: '/etc' }, a.raiz],
      [{ accion: 'abrir', ruta: path.join(mes, 'nota.txt') }, a.raiz],
      [{ accion: 'abrir' }, a.raiz],
      [{ accion: 'abrir', ruta: mes }, mes],
    ];
    for (const [pedido, carpeta] of casos)
      assert.deepStrictEqual((await archivo(m, pedido)).json, { ok: true, carpeta }, JSON.stringify(pedido));
    // Each opener runs on its own, so their lines may come in any order.
    assert.deepStrictEqual((await ab.esperar(casos.length)).sort(), casos.map(([, c]) => c).sort());
  } finally {
    await a.parar();
    ab.borrar();
  }
});

test('abrir sin el programa que muestra carpetas: un fallo con su mensaje, no un éxito', async () => {
  const a = await motorConDatos({ VELARIX_ABRIDOR: '/no/existe/abridor' });
  try {
    for (const [ruta, c] of [['/api/archivo', { accion: 'abrir' }], ['/api/respaldo', { accion: 'abrir' }]]) {
      const r = (await post(a.motor, ruta, c)).json;
      assert.strictEqual(r.ok, false, ruta);
      assert.strictEqual(r.mensaje, 'No se encontró el programa /no/existe/abridor para mostrar la carpeta.');
    }
  } finally {
    await a.parar();
  }
});

test('respaldo: abrir muestra la carpeta de las copias', async () => {
  const ab = abridorDePrueba();
  const a = await motorConDatos({ VELARIX_ABRIDOR: ab.programa });
  try {
    const copias = path.join(a.datos, 'Respaldos');
    assert.deepStrictEqual((await post(a.motor, '/api/respaldo', { accion: 'abrir' })).json, { ok: true, carpeta: copias });
    assert.ok(fs.statSync(copias).isDirectory());
    assert.deepStrictEqual(await ab.esperar(1), [copias]);
  } finally {
    await a.parar();
    ab.borrar();
  }
});
