// POST /api/trabajo against the real engine with its data folder in a temporary folder: the
// registers of a period saved as they change, listed and read back by the next engine that
// starts on the same data folder, kept apart from the archive, and discarded on request; bad
// keys and oversized bodies are refused and leave what was saved as it was.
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

const compra = (n, extra = {}) => ({ codigoGen: 'C-' + n, fecha: '2025-04-0' + n, tipoDte: '03', proveedor: 'PROVEEDOR ' + n,
  comprasIntGravadas: 100 * n, creditoFiscal: 13 * n, ...extra });
const venta = (n) => ({ codigoGen: 'V-' + n, fecha: '2025-04-1' + n, tipoDte: '01', ventaGravada: 10 * n });

test('trabajo: se guarda, lo lee el siguiente motor, no cuenta como mes archivado y se descarta', async () => {
  const a = await motorConDatos();
  let otro;
  try {
    const m = a.motor;
    const lista0 = (await trabajo(m, { accion: 'lista' })).json;
    assert.deepStrictEqual(lista0, { ok: true, trabajos: [] });

    const primero = { docs: [compra(1)], ventas: [] };
    assert.deepStrictEqual((await trabajo(m, { accion: 'guardar', nit: NIT, anio: '2025', mes: '4', contribuyente: 'ACME, S.A.',
      trabajo: primero })).json, { ok: true, compras: 1, ventas: 0 });
    // A later save of the same taxpayer and period replaces it: codes, branches, manual records.
    const segundo = {
      docs: [compra(1, { tipoOp: '2', clasif: '1', sector: '3', tipoCG: '2', sucursal: 'Centro' }),
        compra(2, { esManual: true, proveedor: 'FERRETERÍA ÑANDÚ' }), { tipoDte: '07', codigoGen: 'R-1', retencion: 1.5, fecha: '2025-04-03' }],
      ventas: [venta(1), venta(2)],
    };
    assert.deepStrictEqual((await trabajo(m, { accion: 'guardar', nit: NIT, anio: 2025, mes: '04', contribuyente: 'ACME, S.A.',
      trabajo: segundo })).json, { ok: true, compras: 3, ventas: 2 });
    // Another taxpayer's work of the same month is its own.
    assert.strictEqual((await trabajo(m, { accion: 'guardar', nit: '1234-567890-123-4', anio: '2025', mes: '04',
      contribuyente: 'ACME, S.A.', trabajo: { docs: [compra(3)], ventas: [] } })).json.ok, true);

    // It lies in the data folder beside the archive, not in it: the archive lists no month.
    assert.deepStrictEqual(recorrer(path.join(a.datos, 'Trabajo sin archivar')),
      ['06140101901013_2025-04.json', '12345678901234_2025-04.json']);
    const arbol = (await post(m, '/api/archivo', { accion: 'arbol' })).json;
    assert.deepStrictEqual(arbol.arbol, []);
    assert.strictEqual((fs.statSync(path.join(a.datos, 'Trabajo sin archivar')).mode & 0o777), 0o700);

    // What a killed save leaves (its temporary file) and a link put there in a key's name.
    const dir = path.join(a.datos, 'Trabajo sin archivar');
    fs.writeFileSync(path.join(dir, '.velarix-x1y2-' + DIGITOS + '_2025-04.json'), '{"version": 1');
    const fuera = path.join(a.tmp, 'fuera.json');
    fs.writeFileSync(fuera, '{"nit": "99999999999999"}\n{"docs": []}\n');
    fs.symlinkSync(fuera, path.join(dir, '99999999999999_2025-05.json'));

    // The next start: a new engine on the same data folder offers and reads it back whole.
    await m.parar();
    otro = await iniciarMotor({ env: { LOCALAPPDATA: path.dirname(path.dirname(a.datos)), APPDATA: '' } });
    const lista = (await trabajo(otro, { accion: 'lista' })).json;
    assert.strictEqual(lista.ok, true);
    assert.deepStrictEqual(lista.trabajos.map(({ guardado, ...t }) => {
      assert.match(guardado, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
      return t;
    }), [
      { nit: DIGITOS, perfil: '', anio: '2025', mes: '04', contribuyente: 'ACME, S.A.', compras: 3, ventas: 2, ocupado: false },
      { nit: '12345678901234', perfil: '', anio: '2025', mes: '04', contribuyente: 'ACME, S.A.', compras: 1, ventas: 0, ocupado: false },
    ]);
    // The listing took the leftover away and never followed the link.
    assert.deepStrictEqual(recorrer(dir), ['06140101901013_2025-04.json', '12345678901234_2025-04.json', '99999999999999_2025-05.json']);
    assert.deepStrictEqual((await trabajo(otro, { accion: 'leer', nit: '99999999999999', anio: '2025', mes: 5 })).json,
      { ok: false, mensaje: 'No hay trabajo sin archivar de ese período.' });
    const leido = (await trabajo(otro, { accion: 'leer', nit: DIGITOS, anio: '2025', mes: 4 })).json;
    assert.strictEqual(leido.ok, true);
    assert.deepStrictEqual([leido.nit, leido.anio, leido.mes, leido.contribuyente, leido.compras, leido.ventas],
      [DIGITOS, '2025', '04', 'ACME, S.A.', 3, 2]);
    assert.deepStrictEqual(leido.trabajo, segundo);

    // Discarded, it is gone, and the other taxpayer's stays.
    assert.deepStrictEqual((await trabajo(otro, { accion: 'descartar', nit: NIT, anio: '2025', mes: '04' })).json,
      { ok: true, descartado: true });
    assert.deepStrictEqual((await trabajo(otro, { accion: 'descartar', nit: NIT, anio: '2025', mes: '04' })).json,
      { ok: true, descartado: false });
    assert.deepStrictEqual((await trabajo(otro, { accion: 'leer', nit: NIT, anio: '2025', mes: '04' })).json,
      { ok: false, mensaje: 'No hay trabajo sin archivar de ese período.' });
    assert.deepStrictEqual((await trabajo(otro, { accion: 'lista' })).json.trabajos.map((t) => t.nit), ['12345678901234']);
  } finally {
    if (otro) await otro.parar();
    await a.parar();
  }
});

test('trabajo: claves inválidas y cuerpos de más se rechazan sin tocar lo guardado', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    const base = { accion: 'guardar', nit: NIT, anio: '2025', mes: '04', contribuyente: 'ACME', trabajo: { docs: [compra(1)], ventas: [] } };
    assert.strictEqual((await trabajo(m, base)).json.ok, true);
    const archivo = path.join(a.datos, 'Trabajo sin archivar', DIGITOS + '_2025-04.json');
    const antes = fs.readFileSync(archivo);
    const INCORRECTOS = { ok: false, mensaje: 'Datos del período incorrectos.' };
    for (const [caso, cambio, esperado] of [
      ['mes 13', { mes: '13' }, INCORRECTOS],
      ['mes 0', { mes: 0 }, INCORRECTOS],
      ['mes en palabras', { mes: 'Abril' }, INCORRECTOS],
      ['mes fraccionario', { mes: 4.5 }, INCORRECTOS],
      ['año que no es número', { anio: 'dos mil' }, INCORRECTOS],
      ['año ausente', { anio: null }, INCORRECTOS],
      ['NIT de más de 20 cifras', { nit: '1'.repeat(21) }, INCORRECTOS],
      ['NIT que es una lista', { nit: ['0614'] }, INCORRECTOS],
      ['ruta en el NIT', { nit: '../../Archivo/x' }, null],
      ['perfil de más de 64 caracteres', { nit: '', perfil: 'p'.repeat(65) }, INCORRECTOS],
      ['perfil con un salto de línea', { nit: '', perfil: 'a\nb' }, INCORRECTOS],
      ['perfil que es un número', { nit: '', perfil: 7 }, INCORRECTOS],
      ['trabajo que no es objeto', { trabajo: [1, 2] }, { ok: false, mensaje: 'El trabajo del período no trae sus registros.' }],
    ]) {
      const r = await trabajo(m, { ...base, ...cambio, trabajo: cambio.trabajo || { docs: [], ventas: [] } });
      assert.strictEqual(r.status, 200, caso);
      if (esperado) assert.deepStrictEqual(r.json, esperado, caso);
      assert.deepStrictEqual(fs.readFileSync(archivo), antes, caso);
    }
    // A NIT's non-digits never reach the file name: only its digits name the file.
    assert.deepStrictEqual(recorrer(path.join(a.datos, 'Trabajo sin archivar')), [DIGITOS + '_2025-04.json', 'sin-nit_2025-04.json']);
    assert.deepStrictEqual(recorrer(a.raiz), []);

    // A body past the limit is refused unread; what was saved stays.
    const grande = JSON.stringify({ ...base, trabajo: { docs: [{ jsonData: 'x'.repeat(64 * 1024 * 1024) }], ventas: [] } });
    const r = await trabajo(m, grande);
    assert.deepStrictEqual(r.json, { ok: false,
      mensaje: 'El trabajo de este período ocupa más de 64 MB y no se guardó en el disco: archive el período para conservarlo.' });
    assert.deepStrictEqual(fs.readFileSync(archivo), antes);
    // A body of any shape is parsed within a bound of its size: 4 MB of empty lists is refused
    // (each would cost the parsed value tens of bytes), the same size of records is kept.
    const relleno = 4 * 1024 * 1024;
    const vacias = JSON.stringify({ ...base, trabajo: { docs: [], ventas: [] } }).replace('"docs":[]', '"docs":[' + '[],'.repeat(relleno / 3) + '[]]');
    assert.deepStrictEqual((await trabajo(m, vacias)).json, { ok: false,
      mensaje: 'El trabajo de este período no se guardó en el disco: su contenido no es el que la página envía.' });
    assert.deepStrictEqual(fs.readFileSync(archivo), antes);
    const muchas = Array.from({ length: Math.ceil(relleno / JSON.stringify(compra(1)).length) }, (_, i) => compra(1, { codigoGen: 'C-' + i }));
    const registros = (await trabajo(m, { ...base, trabajo: { docs: muchas, ventas: [] } })).json;
    assert.deepStrictEqual(registros, { ok: true, compras: muchas.length, ventas: 0 });
    assert.deepStrictEqual((await trabajo(m, { accion: 'otra' })).json, { ok: false, mensaje: 'Acción no reconocida.' });
    assert.strictEqual((await trabajo(m, '{no es json')).json.ok, false);
  } finally {
    await a.parar();
  }
});

test('trabajo: cada perfil sin NIT tiene su copia; la copia que otra ventana tiene no se descarta ni se guarda encima', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    const sinNit = (perfil, extra) => ({ nit: '', perfil, anio: '2025', mes: '04', ...extra });
    for (const [perfil, n] of [['perfil_1700000000001', 1], ['perfil_1700000000002', 2], ['otro/../x', 3]]) {
      assert.strictEqual((await trabajo(m, { accion: 'guardar', ...sinNit(perfil), contribuyente: 'SIN NIT',
        trabajo: { docs: [compra(n)], ventas: [] } })).json.ok, true, perfil);
    }
    const lista = (await trabajo(m, { accion: 'lista' })).json.trabajos;
    assert.deepStrictEqual(lista.map((t) => [t.nit, t.perfil, t.compras]),
      [['', 'otro/../x', 1], ['', 'perfil_1700000000001', 1], ['', 'perfil_1700000000002', 1]]);
    for (const [perfil, n] of [['perfil_1700000000001', 1], ['perfil_1700000000002', 2]]) {
      const leido = (await trabajo(m, { accion: 'leer', ...sinNit(perfil) })).json;
      assert.deepStrictEqual([leido.perfil, leido.trabajo.docs.map((d) => d.codigoGen)], [perfil, ['C-' + n]]);
    }
    assert.ok(recorrer(path.join(a.datos, 'Trabajo sin archivar')).every((f) => /^(\d+|sin-nit(-[0-9a-f]+)?)_\d{4}-\d\d\.json$/.test(f)));

    // Window 1 keeps ACME's April; window 2 sees it held, cannot discard it or save over it.
    const base = { nit: NIT, anio: '2025', mes: '04' };
    assert.strictEqual((await trabajo(m, { accion: 'guardar', ...base, ventana: 'v1', contribuyente: 'ACME',
      trabajo: { docs: [compra(1)], ventas: [] } })).json.ok, true);
    const ocupada = (v) => trabajo(m, { accion: 'lista', ventana: v }).then((r) => r.json.trabajos.find((t) => t.nit === DIGITOS).ocupado);
    assert.deepStrictEqual([await ocupada('v1'), await ocupada('v2')], [false, true]);
    for (const pedido of [{ accion: 'descartar', ...base, ventana: 'v2' },
      { accion: 'guardar', ...base, ventana: 'v2', trabajo: { docs: [], ventas: [] } },
      { accion: 'latido', ...base, ventana: 'v2' }]) {
      const r = (await trabajo(m, pedido)).json;
      assert.deepStrictEqual([r.ok, r.ocupado], [false, true], pedido.accion);
      assert.match(r.mensaje, /^Otra ventana de Velarix abierta está guardando ese trabajo sin archivar/);
    }
    assert.deepStrictEqual((await trabajo(m, { accion: 'leer', ...base })).json.compras, 1);
    // Window 1 closes: its hold goes at once, and window 2 may take the copy.
    assert.deepStrictEqual((await trabajo(m, { accion: 'latido', ventana: 'v1' })).json, { ok: true });
    assert.strictEqual(await ocupada('v2'), false);
    assert.deepStrictEqual((await trabajo(m, { accion: 'descartar', ...base, ventana: 'v2' })).json, { ok: true, descartado: true });
  } finally {
    await a.parar();
  }
});
