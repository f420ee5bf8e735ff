// The records each archived month of one taxpayer declared, against the real engine and its
// data folder: the keys of every month's work state, newest month first, only that taxpayer's
// (a namesake with another NIT has its own), and nothing from what is not an archived month
// or a readable work state.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { motorConDatos, post, b64 } = require('./archivo_comun');

const archivo = (m, c) => post(m, '/api/archivo', c);

const sesion = (docs, ventas = [{ codigoGen: 'VENTA-1' }]) =>
  ({ carpeta: '_raiz', nombre: '_sesion.json', datos: b64(JSON.stringify({ version: 1, docs, ventas })) });

test('archivo: las claves que declaró cada mes archivado de un contribuyente', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    const quien = { contribuyente: 'FERRETERIA DOS MESES, S.A.', nit: '0614-010190-101-1' };
    const meses = [
      ['2025', '2', [{ codigoGen: 'AAAA-1', numControl: 'DTE-03-1' }, { numControl: 'DTE-03-2' }, { codigoGen: 'AAAA-1' }, { codigoGen: '' }, null, 'x',
        { codigoGen: 'ANUL-C', anuladoMH: true }, { codigoGen: 'NO-ANUL', anuladoMH: false, estadoMH: 'PROCESADO' }],
      // Sales with their keys, one annulled by its state, one by its mark; a sale and a
      // purchase of one key are each in their own list.
      [{ codigoGen: 'VENTA-2', numControl: 'DTE-01-2' }, { codigoGen: 'ANUL-V', estadoMH: 'Invalidado' }, { numControl: 'DTE-03-9', anuladoMH: 1 },
        { codigoGen: 'AAAA-1' }, 7]],
      ['2025', '1', [{ codigoGen: 'BBBB-1', numDTE: 'solo-num' }]],
      ['2024', '12', []],
    ];
    for (const [anio, mes, docs, ventas] of meses) {
      const g = await archivo(m, { accion: 'guardar', ...quien, anio, mes, archivos: [sesion(docs, ventas)] });
      assert.strictEqual(g.json.ok, true, JSON.stringify(g.json));
    }
    // Archived without a work state, a work state that is not JSON, folders the archive does
    // not write, and a namesake of another NIT: none of them is a month of this taxpayer.
    await archivo(m, { accion: 'guardar', ...quien, anio: '2025', mes: '3', archivos: [{ carpeta: 'Libros', nombre: 'l.xlsx', datos: b64('x') }] });
    await archivo(m, { accion: 'guardar', ...quien, anio: '2025', mes: '4', archivos: [{ carpeta: '_raiz', nombre: '_sesion.json', datos: b64('{roto') }] });
    const dir = path.join(a.raiz, 'FERRETERIA DOS MESES, S.A');
    fs.mkdirSync(path.join(dir, '2025', 'Notas'), { recursive: true });
    fs.writeFileSync(path.join(dir, '2025', 'Notas', '_sesion.json'), JSON.stringify({ docs: [{ codigoGen: 'NOTA' }] }));
    fs.mkdirSync(path.join(dir, 'viejo', '05 Mayo'), { recursive: true });
    fs.writeFileSync(path.join(dir, 'viejo', '05 Mayo', '_sesion.json'), JSON.stringify({ docs: [{ codigoGen: 'VIEJO' }] }));
    const otro = { contribuyente: 'FERRETERIA DOS MESES, S.A', nit: '06140202902022' };
    await archivo(m, { accion: 'guardar', ...otro, anio: '2025', mes: '2', archivos: [sesion([{ codigoGen: 'OTRO' }])] });

    const r = await archivo(m, { accion: 'declarados', ...quien });
    assert.strictEqual(r.status, 200);
    assert.deepStrictEqual(r.json, { ok: true, carpeta: 'FERRETERIA DOS MESES, S.A', meses: [
      { anio: '2025', mes: '02', carpeta: '02 Febrero', contribuyente: 'FERRETERIA DOS MESES, S.A', claves: ['AAAA-1', 'DTE-03-1', 'DTE-03-2', 'ANUL-C', 'NO-ANUL'],
        ventas: ['VENTA-2', 'DTE-01-2', 'ANUL-V', 'DTE-03-9', 'AAAA-1'], anulados: ['ANUL-C', 'ANUL-V', 'DTE-03-9'] },
      { anio: '2025', mes: '01', carpeta: '01 Enero', contribuyente: 'FERRETERIA DOS MESES, S.A', claves: ['BBBB-1'], ventas: ['VENTA-1'], anulados: [] },
      { anio: '2024', mes: '12', carpeta: '12 Diciembre', contribuyente: 'FERRETERIA DOS MESES, S.A', claves: [], ventas: ['VENTA-1'], anulados: [] },
    ] });
    assert.deepStrictEqual((await archivo(m, { accion: 'declarados', ...otro })).json.meses,
      [{ anio: '2025', mes: '02', carpeta: '02 Febrero', contribuyente: 'FERRETERIA DOS MESES, S.A ' + otro.nit, claves: ['OTRO'], ventas: ['VENTA-1'], anulados: [] }]);
    // A taxpayer never archived has no months; without a taxpayer the question is refused.
    assert.deepStrictEqual((await archivo(m, { accion: 'declarados', contribuyente: 'NUEVO' })).json, { ok: true, carpeta: 'NUEVO', meses: [] });
    for (const c of [{}, { contribuyente: 12 }, { contribuyente: '' }])
      assert.deepStrictEqual((await archivo(m, { accion: 'declarados', ...c })).json, { ok: false, mensaje: 'Falta el contribuyente.' });
    // A taxpayer name that walks out of the archive reads nothing outside it.
    fs.mkdirSync(path.join(a.tmp, 'fuera', '2025', '02 Febrero'), { recursive: true });
    fs.writeFileSync(path.join(a.tmp, 'fuera', '2025', '02 Febrero', '_sesion.json'), JSON.stringify({ docs: [{ codigoGen: 'FUERA' }] }));
    fs.symlinkSync(path.join(a.tmp, 'fuera'), path.join(a.raiz, 'Enlace'));
    assert.deepStrictEqual((await archivo(m, { accion: 'declarados', contribuyente: 'Enlace' })).json.meses, []);
    assert.deepStrictEqual((await archivo(m, { accion: 'declarados', contribuyente: '../../fuera' })).json.meses, []);
  } finally {
    await a.parar();
  }
});
