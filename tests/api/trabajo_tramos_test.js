// POST /api/trabajo with the copy kept in pieces ("tramo" and "indice") against the real
// engine: pieces of records written once and rewritten alone, an index that makes them the
// copy, the copy written whole by "guardar" still read and replaced, a month larger than one
// request may be kept and read back whole, and bad pieces refused with what was kept intact.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { motorConDatos, post, recorrer } = require('./archivo_comun');
const { iniciarMotor } = require('./motor');

const trabajo = (m, c) => post(m, '/api/trabajo', c);
const NIT = '0614-010190-101-3';
const DIGITOS = '06140101901013';
const CLAVE = { nit: NIT, anio: '2025', mes: '04', contribuyente: 'ACME, S.A.' };

const compra = (n) => ({ codigoGen: 'C-' + n, fecha: '2025-04-03', tipoDte: '03', proveedor: 'PROVEEDOR Ñ ' + n, comprasIntGravadas: 100 + n });
const venta = (n) => ({ codigoGen: 'V-' + n, fecha: '2025-04-11', tipoDte: '01', ventaGravada: 10 + n });
const codigos = (l) => l.map((r) => r.codigoGen);
const rango = (a, b) => Array.from({ length: b - a }, (_, i) => a + i);

const tramo = (m, serie, n, docs, ventas, extra = {}) => trabajo(m, { accion: 'tramo', ...CLAVE, serie, tramo: n, docs, ventas, ...extra }).then((r) => r.json);
const indice = (m, serie, tramos, extra = {}) => trabajo(m, { accion: 'indice', ...CLAVE, serie, tramos, ...extra }).then((r) => r.json);
const leer = (m) => trabajo(m, { accion: 'leer', ...CLAVE }).then((r) => r.json);
const lista = (m) => trabajo(m, { accion: 'lista' }).then((r) => r.json.trabajos.map(({ guardado, ...t }) => {
  assert.match(guardado, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
  return t;
}));
const fila = (compras, ventas) => ({ nit: DIGITOS, perfil: '', anio: '2025', mes: '04', contribuyente: 'ACME, S.A.', compras, ventas, ocupado: false });

test('tramos: las piezas y su índice se leen en orden, una pieza reescrita o vaciada cambia solo sus registros', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    const saldos = { remanente: '12.50' };
    const bandejaMH = [{ codigoGen: 'C-1', estadoMH: 'PROCESADO' }];
    // Pieces written out of order: the index says the order of the copy.
    assert.deepStrictEqual(await tramo(m, 's1', 2, [compra(5)], [venta(3)]), { ok: true });
    assert.deepStrictEqual(await tramo(m, 's1', 0, [compra(1), compra(2)], []), { ok: true });
    assert.deepStrictEqual(await tramo(m, 's1', 1, [compra(3), compra(4)], [venta(1), venta(2)]), { ok: true });
    // Written but named by no index: never part of the copy.
    assert.deepStrictEqual(await tramo(m, 's1', 9, [compra(99)], []), { ok: true });
    assert.deepStrictEqual(await leer(m), { ok: false, mensaje: 'No hay trabajo sin archivar de ese período.' });
    assert.deepStrictEqual(await lista(m), []);

    assert.deepStrictEqual(await indice(m, 's1', [0, 1, 2], { saldos, bandejaMH }), { ok: true, compras: 5, ventas: 3 });
    const leido = await leer(m);
    assert.deepStrictEqual([leido.ok, leido.nit, leido.perfil, leido.anio, leido.mes, leido.contribuyente, leido.compras, leido.ventas],
      [true, DIGITOS, '', '2025', '04', 'ACME, S.A.', 5, 3]);
    assert.deepStrictEqual(leido.trabajo, { version: 1, docs: [1, 2, 3, 4, 5].map(compra), ventas: [1, 2, 3].map(venta), saldos, bandejaMH });
    assert.strictEqual(leido.mensaje, undefined);
    assert.deepStrictEqual(await lista(m), [fila(5, 3)]);
    // The piece left out of the index went with it.
    assert.deepStrictEqual(recorrer(path.join(a.datos, 'Trabajo sin archivar')),
      [DIGITOS + '_2025-04.tramos/', ...[0, 1, 2].map((n) => `${DIGITOS}_2025-04.tramos/s1.${n}.json`), DIGITOS + '_2025-04.tramos/indice.json'].sort());

    // Readable by the user only, as the copy written whole.
    const carpeta = path.join(a.datos, 'Trabajo sin archivar', DIGITOS + '_2025-04.tramos');
    assert.strictEqual(fs.statSync(carpeta).mode & 0o777, 0o700);
    for (const f of fs.readdirSync(carpeta)) assert.strictEqual(fs.statSync(path.join(carpeta, f)).mode & 0o077, 0, f);

    // A named piece rewritten is in the copy at once, no new index needed; emptied, it is gone.
    assert.deepStrictEqual(await tramo(m, 's1', 1, [compra(7)], [venta(8), venta(9), venta(10)]), { ok: true });
    let ahora = await leer(m);
    assert.deepStrictEqual([codigos(ahora.trabajo.docs), codigos(ahora.trabajo.ventas), ahora.compras, ahora.ventas],
      [['C-1', 'C-2', 'C-7', 'C-5'], ['V-8', 'V-9', 'V-10', 'V-3'], 4, 4]);
    assert.deepStrictEqual(await lista(m), [fila(4, 4)]);
    assert.deepStrictEqual(await tramo(m, 's1', 0, [], []), { ok: true });
    ahora = await leer(m);
    assert.deepStrictEqual([codigos(ahora.trabajo.docs), codigos(ahora.trabajo.ventas), ahora.trabajo.saldos],
      [['C-7', 'C-5'], ['V-8', 'V-9', 'V-10', 'V-3'], saldos]);
    assert.deepStrictEqual(await lista(m), [fila(2, 4)]);

    // A piece spoiled on disk is left out and named; the rest is read.
    const dir = carpeta;
    const sano = fs.readFileSync(path.join(dir, 's1.2.json'), 'utf8');
    for (const [caso, texto] of [['cortado', sano.slice(0, -9)], ['lista que no cierra', sano.replace(']\n', '\n')],
      ['cuenta que no es la suya', sano.replace('"compras": 1', '"compras": 2')], ['vacío', '']]) {
      fs.writeFileSync(path.join(dir, 's1.2.json'), texto);
      const r = await leer(m);
      assert.deepStrictEqual([r.ok, codigos(r.trabajo.docs), codigos(r.trabajo.ventas), r.compras, r.ventas],
        [true, ['C-7'], ['V-8', 'V-9', 'V-10'], 1, 3], caso);
      assert.match(r.mensaje, /tramos 2\)/, caso);
    }
    fs.writeFileSync(path.join(dir, 's1.2.json'), sano);

    // What a killed write left inside the folder is taken away by the listing.
    fs.writeFileSync(path.join(dir, '.velarix-x1y2-s1.4.json'), '{"serie"');
    assert.deepStrictEqual(await lista(m), [fila(2, 4)]);
    assert.ok(!fs.readdirSync(dir).some((n) => n.startsWith('.velarix-')));

    assert.deepStrictEqual((await trabajo(m, { accion: 'descartar', ...CLAVE })).json, { ok: true, descartado: true });
    assert.deepStrictEqual(recorrer(path.join(a.datos, 'Trabajo sin archivar')), []);
    assert.deepStrictEqual(await leer(m), { ok: false, mensaje: 'No hay trabajo sin archivar de ese período.' });
  } finally {
    await a.parar();
  }
});

test('tramos: el índice guarda los registros por mes que la página contó, y la lista los da; lo que no es un mes con una cuenta queda fuera', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    assert.deepStrictEqual(await tramo(m, 's1', 0, [compra(1), compra(2)], [venta(1)]), { ok: true });
    // An index without them: the listing says nothing of months.
    assert.deepStrictEqual(await indice(m, 's1', [0]), { ok: true, compras: 2, ventas: 1 });
    assert.deepStrictEqual(await lista(m), [fila(2, 1)]);
    const meses = { '2025-04': 2, '2025-03': 1, '2025-13': 4, 'abril': 1, '2025-05': 0, '2025-06': -2, '2025-07': 1.5, '2025-08': '3', '2025-09': 7 };
    assert.deepStrictEqual(await indice(m, 's1', [0], { meses }), { ok: true, compras: 2, ventas: 1 });
    const conMeses = { ...fila(2, 1), meses: { '2025-04': 2, '2025-03': 1, '2025-09': 7 } };
    assert.deepStrictEqual(await lista(m), [conMeses]);
    // A named piece rewritten keeps the index's months.
    assert.deepStrictEqual(await tramo(m, 's1', 0, [compra(1)], [venta(1)]), { ok: true });
    assert.deepStrictEqual(await lista(m), [{ ...conMeses, compras: 1 }]);
    // Anything but an object is no count.
    assert.deepStrictEqual(await indice(m, 's1', [0], { meses: [['2025-04', 2]] }), { ok: true, compras: 1, ventas: 1 });
    assert.deepStrictEqual(await lista(m), [fila(1, 1)]);
  } finally {
    await a.parar();
  }
});

test('tramos: la copia anterior sigue siendo la copia hasta el primer índice de una serie nueva', async () => {
  const a = await motorConDatos();
  let otro;
  try {
    let m = a.motor;
    const dir = path.join(a.datos, 'Trabajo sin archivar');
    // A copy written whole, as the page before pieces saved it.
    const entera = { docs: [compra(1)], ventas: [venta(1)], saldos: { excedente: '3.00' } };
    assert.deepStrictEqual((await trabajo(m, { accion: 'guardar', ...CLAVE, trabajo: entera })).json, { ok: true, compras: 1, ventas: 1 });
    assert.deepStrictEqual(await tramo(m, 'a', 0, [compra(2), compra(3)], []), { ok: true });
    assert.deepStrictEqual((await leer(m)).trabajo, entera);

    // The engine dies before the index: the next one still reads and lists the whole copy.
    await m.parar();
    otro = await iniciarMotor({ env: { LOCALAPPDATA: path.dirname(path.dirname(a.datos)), APPDATA: '' } });
    m = otro;
    assert.deepStrictEqual((await leer(m)).trabajo, entera);
    assert.deepStrictEqual(await lista(m), [fila(1, 1)]);

    // Its first index makes the pieces the copy and takes the whole file away.
    assert.deepStrictEqual(await indice(m, 'a', [0]), { ok: true, compras: 2, ventas: 0 });
    assert.deepStrictEqual((await leer(m)).trabajo, { version: 1, docs: [compra(2), compra(3)], ventas: [] });
    assert.ok(!fs.existsSync(path.join(dir, DIGITOS + '_2025-04.json')));

    // A second series, half written, leaves the first the copy; its index removes the first.
    assert.deepStrictEqual(await tramo(m, 'b', 0, [compra(4)], []), { ok: true });
    assert.deepStrictEqual(codigos((await leer(m)).trabajo.docs), ['C-2', 'C-3']);
    assert.deepStrictEqual(await tramo(m, 'b', 1, [], [venta(5)]), { ok: true });
    assert.deepStrictEqual(await indice(m, 'b', [1, 0]), { ok: true, compras: 1, ventas: 1 });
    const leido = await leer(m);
    assert.deepStrictEqual([codigos(leido.trabajo.docs), codigos(leido.trabajo.ventas)], [['C-4'], ['V-5']]);
    assert.deepStrictEqual(fs.readdirSync(path.join(dir, DIGITOS + '_2025-04.tramos')).sort(), ['b.0.json', 'b.1.json', 'indice.json']);
    // A piece of a series that is no longer the copy does not change it.
    assert.deepStrictEqual(await tramo(m, 'a', 0, [compra(9)], []), { ok: true });
    assert.deepStrictEqual(codigos((await leer(m)).trabajo.docs), ['C-4']);

    // A whole save replaces the copy in pieces, and nothing of the pieces is left.
    assert.deepStrictEqual((await trabajo(m, { accion: 'guardar', ...CLAVE, trabajo: entera })).json.ok, true);
    assert.deepStrictEqual((await leer(m)).trabajo, entera);
    assert.deepStrictEqual(recorrer(dir), [DIGITOS + '_2025-04.json']);
    assert.deepStrictEqual(await lista(m), [fila(1, 1)]);
  } finally {
    if (otro) await otro.parar();
    await a.parar();
  }
});

test('tramos: piezas, series, números y claves que no sirven se rechazan sin tocar lo guardado; otra ventana no escribe', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    const dir = path.join(a.datos, 'Trabajo sin archivar');
    assert.deepStrictEqual(await tramo(m, 'ok', 0, [compra(1)], [venta(1)], { ventana: 'v1' }), { ok: true });
    assert.deepStrictEqual(await indice(m, 'ok', [0], { ventana: 'v1' }), { ok: true, compras: 1, ventas: 1 });
    const foto = () => recorrer(dir).map((f) => f.endsWith('/') ? f : [f, fs.readFileSync(path.join(dir, f), 'utf8')]);
    const antes = foto();
    const copia = (await leer(m)).trabajo;
    const INCORRECTOS = { ok: false, mensaje: 'Datos del período incorrectos.' };
    const SIN_REGISTROS = { ok: false, mensaje: 'El trabajo del período no trae sus registros.' };
    const p = { accion: 'tramo', ...CLAVE, ventana: 'v1', serie: 'ok', tramo: 0, docs: [compra(2)], ventas: [] };
    const i = { accion: 'indice', ...CLAVE, ventana: 'v1', serie: 'ok', tramos: [0] };
    for (const [caso, pedido, esperado] of [
      ['serie vacía', { ...p, serie: '' }, INCORRECTOS],
      ['serie con una ruta', { ...p, serie: '../x' }, INCORRECTOS],
      ['serie con un punto', { ...p, serie: 'a.b' }, INCORRECTOS],
      ['serie de 65 caracteres', { ...p, serie: 's'.repeat(65) }, INCORRECTOS],
      ['serie que es un número', { ...p, serie: 7 }, INCORRECTOS],
      ['tramo negativo', { ...p, tramo: -1 }, INCORRECTOS],
      ['tramo de más', { ...p, tramo: 1000000 }, INCORRECTOS],
      ['tramo fraccionario', { ...p, tramo: 1.5 }, INCORRECTOS],
      ['tramo en texto', { ...p, tramo: '0' }, INCORRECTOS],
      ['tramo ausente', { ...p, tramo: null }, INCORRECTOS],
      ['mes 13', { ...p, mes: 13 }, INCORRECTOS],
      ['NIT que es una lista', { ...p, nit: ['0614'] }, INCORRECTOS],
      ['docs que no es lista', { ...p, docs: { a: 1 } }, SIN_REGISTROS],
      ['ventas que es un texto', { ...p, ventas: 'x' }, SIN_REGISTROS],
      ['índice sin lista', { ...i, tramos: 0 }, INCORRECTOS],
      ['índice con un número repetido', { ...i, tramos: [0, 0] }, INCORRECTOS],
      ['índice con un número en texto', { ...i, tramos: ['0'] }, INCORRECTOS],
      ['índice de una serie que no sirve', { ...i, serie: 'a/b' }, INCORRECTOS],
      ['saldos que no son objeto', { ...i, saldos: [1] }, SIN_REGISTROS],
      ['bandeja que no es lista', { ...i, bandejaMH: 'x' }, SIN_REGISTROS],
      ['índice que nombra un tramo que no está', { ...i, tramos: [0, 7] },
        { ok: false, mensaje: 'Falta el tramo 7 del trabajo sin archivar; lo guardado antes quedó como estaba.' }],
    ]) {
      const r = await trabajo(m, pedido);
      assert.strictEqual(r.status, 200, caso);
      assert.deepStrictEqual(r.json, esperado, caso);
      assert.deepStrictEqual(foto(), antes, caso);
      assert.deepStrictEqual((await leer(m)).trabajo, copia, caso);
    }

    // Another open window's copy: neither a piece nor an index of it is taken.
    for (const pedido of [{ ...p, ventana: 'v2' }, { ...p, ventana: 'v2', serie: 'otra' }, { ...i, ventana: 'v2' }]) {
      const r = (await trabajo(m, pedido)).json;
      assert.deepStrictEqual([r.ok, r.ocupado], [false, true], JSON.stringify(pedido));
      assert.match(r.mensaje, /^Otra ventana de Velarix abierta está guardando ese trabajo sin archivar/);
      assert.deepStrictEqual(foto(), antes);
    }
    // A link put in the name of another period's folder of pieces is never written through.
    const fuera = path.join(a.tmp, 'fuera');
    fs.mkdirSync(fuera);
    fs.symlinkSync(fuera, path.join(dir, DIGITOS + '_2025-05.tramos'));
    assert.deepStrictEqual((await trabajo(m, { ...p, mes: '05' })).json,
      { ok: false, mensaje: 'No se pudo escribir el trabajo sin archivar en el disco; lo guardado antes quedó como estaba.' });
    assert.deepStrictEqual(fs.readdirSync(fuera), []);
    assert.deepStrictEqual((await trabajo(m, { accion: 'descartar', ...CLAVE, mes: '05', ventana: 'v1' })).json, { ok: true, descartado: false });
    assert.ok(fs.existsSync(fuera) && !fs.existsSync(path.join(dir, DIGITOS + '_2025-05.tramos')));

    // A piece holds the copy for its window as a save does.
    const lista2 = (await trabajo(m, { accion: 'lista', ventana: 'v2' })).json.trabajos;
    assert.deepStrictEqual(lista2.map((t) => t.ocupado), [true]);
  } finally {
    await a.parar();
  }
});

test('tramos: un mes mayor que lo que cabe en una petición se guarda en piezas y se lee entero', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    // 20,000 sales of about 3.5 KB each, as real documents are: some 70 MB in all.
    const relleno = 'x'.repeat(3400);
    const venta35 = (n) => ({ ...venta(n), jsonData: relleno });
    const TOTAL = 20000;
    const POR_TRAMO = 290;
    const numeros = [];
    for (let t = 0; t * POR_TRAMO < TOTAL; t++) {
      const ventas = rango(t * POR_TRAMO, Math.min(TOTAL, (t + 1) * POR_TRAMO)).map(venta35);
      assert.deepStrictEqual(await tramo(m, 'grande', t, t === 0 ? [compra(1)] : [], ventas), { ok: true }, 'tramo ' + t);
      numeros.push(t);
    }
    assert.deepStrictEqual(await indice(m, 'grande', numeros), { ok: true, compras: 1, ventas: TOTAL });
    const r = await leer(m);
    assert.ok(JSON.stringify(r).length > 64 * 1024 * 1024);
    assert.deepStrictEqual([r.ok, r.compras, r.ventas, r.trabajo.docs.length, r.trabajo.ventas.length], [true, 1, TOTAL, 1, TOTAL]);
    assert.ok(r.trabajo.ventas.every((v, k) => v.codigoGen === 'V-' + k && v.jsonData === relleno));
    assert.deepStrictEqual(await lista(m), [fila(1, TOTAL)]);
  } finally {
    await a.parar();
  }
});
