// Period selection, Q/R/S/T codes, annex code texts, rounding and the book header.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarCompras, importar, ponerLista, ponerPeriodo, ponerPerfil } = require('./compras_entorno');

const doc = (fecha, extra = {}) => ({ fecha, proveedor: 'PROVEEDOR S.A.', tipoDte: '03', numDTE: 'N' + fecha + (extra.k || ''), ...extra });

test('getPeriodo elige el mes, o el mes y los tres anteriores', async () => {
  const { window: w, document: d } = await cargarCompras();
  ponerLista(w, 'docs', [
    doc('2025-01-15'), doc('2024-12-31'), doc('2024-11-01'), doc('2024-10-09'), doc('2024-09-30'),
    doc('2025-01-20', { anuladoMH: true, k: 'a' }), doc('2025-01-21', { proveedor: '   ', k: 'b' }),
    doc('2025-01-22', { proveedor: '', esAnticipo: true, k: 'c' }), { proveedor: 'SIN FECHA' },
    doc('2025-01-23', { estadoMH: 'Invalidado', k: 'd' }),
  ]);
  const casos = [
    { mes: '01', anio: '2025', ant: false, fechas: ['2025-01-15', '2025-01-22'] },
    { mes: '01', anio: '2025', ant: true, fechas: ['2025-01-15', '2024-12-31', '2024-11-01', '2024-10-09', '2025-01-22'] },
    { mes: '12', anio: '2024', ant: false, fechas: ['2024-12-31'] },
    { mes: '03', anio: '2025', ant: false, fechas: [] },
  ];
  for (const c of casos) {
    ponerPeriodo(w, 'lMes', 'lAnio', c.mes, c.anio);
    d.getElementById('lIncluirAnt').checked = c.ant;
    const p = w.getPeriodo('lMes', 'lAnio');
    assert.equal(p.periodo, c.anio + '-' + c.mes);
    assert.deepEqual(Array.from(p.fdocs, (x) => x.fecha), c.fechas, JSON.stringify(c));
  }
  // The box belongs to its own selector pair: a3Mes reads a3IncluirAnt, not lIncluirAnt.
  d.getElementById('lIncluirAnt').checked = true;
  ponerPeriodo(w, 'a3Mes', 'a3Anio', '01', '2025');
  d.getElementById('a3IncluirAnt').checked = false;
  assert.equal(w.getPeriodo('a3Mes', 'a3Anio').fdocs.length, 2);
  d.getElementById('a3IncluirAnt').checked = true;
  assert.equal(w.getPeriodo('a3Mes', 'a3Anio').fdocs.length, 5);
  assert.deepEqual(Array.from(importar(w, 'books/periodo.js')._mesesPeriodo('2025', '02', true)), ['2025-02', '2025-01', '2024-12', '2024-11']);
});

test('qrst y sus alternativas alrededor de febrero de 2024', async () => {
  const { window: w } = await cargarCompras();
  const cfgPerfil = { q: 2, r: 1, s: 3, t: 5, vq: '02', vr: '04', eq: '3', er: '', es: '', et: '7' };
  const casos = [
    // [fn, doc, cfg, anio, mes, esperado]
    ['qrst', {}, cfgPerfil, '2024', '01', ['0', '0', '0', '0']],
    ['qrst', {}, cfgPerfil, '2023', '12', ['0', '0', '0', '0']],
    ['qrst', {}, cfgPerfil, '2024', '02', [2, 1, 3, 5]],
    ['qrst', { tipoOp: '4', tipoCG: '7' }, cfgPerfil, '2024', '02', ['4', 1, 3, '7']],
    ['qrst', {}, {}, '2025', '03', ['1', '2', '4', '2']],
    ['qrst', { sector: 0 }, { s: 0 }, '2025', '03', ['1', '2', '4', '2']],
    ['qrst', {}, null, '2025', '03', ['1', '2', '2', '2']],
    ['qrst_se', {}, cfgPerfil, '2025', '03', ['3', 1, 3, '7']],
    ['qrst_se', {}, cfgPerfil, '2024', '01', ['0', '0', '0', '0']],
    ['qrst_ventas', {}, cfgPerfil, '2025', '03', ['02', '04', '', '']],
    ['qrst_ventas', {}, {}, '2025', '03', ['01', '03', '', '']],
    ['qrst_ventas', {}, cfgPerfil, '2024', '01', ['0', '0', '0', '0']],
  ];
  for (const [fn, d, cfg, anio, mes, esp] of casos) {
    const r = w[fn](d, cfg, anio, mes);
    assert.deepEqual([r.q, r.r, r.s, r.t], esp, `${fn} ${JSON.stringify(d)} ${anio}-${mes}`);
  }
  assert.equal(w.needsZero('2024', '01'), true);
  assert.equal(w.needsZero('2024', '02'), false);
  assert.equal(w.needsZero('2023', '12'), true);
});

test('qrst sin perfil usa 1, 2, 2, 2 y con perfil sus códigos', async () => {
  const { window: w } = await cargarCompras();
  let r = w.qrst({}, undefined, '2025', '05');
  assert.deepEqual([r.q, r.r, r.s, r.t].map(String), ['1', '2', '2', '2']);
  ponerPerfil(w, 'p1', { nombre: 'ACME', cq: '4', cr: '1', cs: '3', ct: '6' });
  r = w.qrst({ clasif: '2' }, undefined, '2025', '05');
  assert.deepEqual([r.q, r.r, r.s, r.t].map(String), ['4', '2', '3', '6']);
});

test('textos de códigos de los anexos', async () => {
  const { window: w } = await cargarCompras();
  const casos = [
    ['mhTipo', '3', '03'], ['mhTipo', 3, '03'], ['mhTipo', '08', '08'], ['mhTipo', '8', '8'], ['mhTipo', '14', '14'],
    ['mhTipo', '1', '01'], ['mhTipo', '07', '07'], ['mhTipo', '', ''],
    ['mhQ', '8', '8'], ['mhQ', 1, '1'], ['mhQ', '9', '9'], ['mhR', 2, '2'], ['mhS', '4', '4'], ['mhT', 7, '7'],
    ['mhT', '8', '8'], ['mhClase', 4, '4'], ['mhClase', undefined, ''], ['mhClase', '5', '5'],
  ];
  for (const [fn, v, esp] of casos) assert.equal(w[fn](v), esp, `${fn}(${JSON.stringify(v)})`);
});

test('redondeo a dos decimales: un solo redondeo, el medio centavo lejos del cero sobre el valor decimal', async () => {
  const { window: w } = await cargarCompras();
  const { _dinR2, _dinTexto } = importar(w, 'shell/dinero.js');
  const { _credito13 } = importar(w, 'books/anexo3.js');
  const casos = [
    // [valor, redondeado]: 2.675, 1.005 and 1.255 are stored below the half, yet they are
    // written as those decimals and so round up; negative halves go down alike.
    [0.125, 0.13], [-0.125, -0.13], [2.675, 2.68], [-2.675, -2.68], [1.005, 1.01], [0.135, 0.14],
    [12.345, 12.35], [-12.5, -12.5], [0.004, 0], [-0.004, 0], [1.255, 1.26], ['13.005', 13.01],
  ];
  for (const [v, r] of casos) assert.equal(_dinR2(v), r, `_dinR2(${v})`);
  assert.equal(_dinTexto(-0.001), '0.00');
  assert.equal(_dinTexto(1234.5), '1234.50');
  assert.equal(_credito13(100), 13);
  assert.equal(_credito13(-100), -13);
  assert.equal(_credito13(19.5), 2.54);
});

test('limpieza de campos del anexo: CR, LF, ";" y comillas a blanco', async () => {
  const { window: w } = await cargarCompras();
  const casos = [['A\r\nB', 'A  B'], ['A\nB;C', 'A B C'], [null, ''], [undefined, ''], [12.5, '12.5'], ['"X"', ' X '], ['A,B', 'A,B']];
  for (const [t, esp] of casos) assert.equal(importar(w, 'books/anexos_comun.js')._limpiarCampoAnexo(t), esp, JSON.stringify(t));
});

test('clasificarExport y nombreDestinoExport', async () => {
  const { window: w } = await cargarCompras();
  const casos = [
    [{ expPais: 'PA' }, '2'], [{ expPais: 'gt' }, '1'], [{ expServicio: true, expPais: 'US' }, '3'], [{}, '1'],
    [{ expDestino: 4, expPais: 'US' }, '4'], [{ expPais: 'BZ' }, '2'],
  ];
  for (const [d, esp] of casos) assert.equal(w.clasificarExport(d), esp);
  assert.equal(w.nombreDestinoExport('2'), 'Fuera del Área Centroamericana');
  assert.equal(w.nombreDestinoExport('7'), '—');
});

test('encabezado del libro: líneas opcionales, subrayados, folio y textos como texto', async () => {
  const { window: w, document: d } = await cargarCompras();
  const div = d.createElement('div');
  div.innerHTML = w.encabezadoLibro({ nombre: 'ACME <b>S.A.</b>', nit: '', nrc: '123-4', direccion: '', giro: '' }, 'LIBRO DE COMPRAS', 'MARZO', '2025', '');
  const lineas = Array.from(div.firstChild.children).map((e) => e.textContent);
  assert.deepEqual(lineas, ['ACME <b>S.A.</b>', 'LIBRO DE COMPRAS', 'N.I.T. : ________    N.R.C. : 123-4', 'MES: MARZO 2025',
    '(VALORES EXPRESADOS EN DOLARES DE LOS ESTADOS UNIDOS DE AMÉRICA)']);
  assert.equal(div.querySelector('b'), null);
  w.ponerFolioActual(0);
  div.innerHTML = w.encabezadoLibro({ nombre: 'X', direccion: 'CALLE 1', giro: 'COMERCIO' }, 'T', 'ENERO', '2025', 'Centro');
  assert.equal(div.querySelector('.soloPantalla').textContent, '0');
  assert.equal(div.querySelector('.folioCorrido').textContent, '');
  const textos = Array.from(div.firstChild.children).slice(1).map((e) => e.textContent);
  assert.deepEqual(textos.slice(0, 5), ['X', 'DIRECCION: CALLE 1', 'GIRO: COMERCIO', 'T', 'SUCURSAL: Centro']);
  w.ponerFolioActual('');
  assert.equal(w._folioLibro(), '');
});

test('getClienteActivo, filtro de sucursal y periodo desde fecha', async () => {
  const { window: w, document: d } = await cargarCompras();
  assert.equal(w.getClienteActivo().nombre, 'CLIENTE');
  assert.equal(w.pasaFiltroSucursal({ sucursal: 'A' }, false), true);
  w._sucRefrescarSelectores();
  assert.equal(d.getElementById('sucBox_lAnio').style.display, 'none');
  ponerPerfil(w, 'p', { nombre: '', sucursales: [{ nombre: 'Centro' }, { nombre: 'Norte' }] });
  assert.equal(w.getClienteActivo().nombre, 'CLIENTE');
  let llamado = 0;
  w._sucFiltroCambio('Norte', () => { llamado++; throw new Error('x'); });
  assert.equal(llamado, 1);
  const sel = d.getElementById('sucSel_lAnio');
  assert.deepEqual(Array.from(sel.options).map((o) => o.textContent), ['Todas (consolidado)', 'Centro', 'Norte']);
  assert.equal(sel.value, 'Norte');
  assert.equal(w.pasaFiltroSucursal({ sucursal: 'Norte' }, false), true);
  assert.equal(w.pasaFiltroSucursal({ sucursal: 'Centro' }, false), false);
  w._sucFiltroCambio('');
  w._setPeriodoDesdeFecha('lMes', 'lAnio', '2023-07-19');
  assert.equal(d.getElementById('lMes').value, '07');
  assert.equal(d.getElementById('lAnio').value, '2023');
  w._setPeriodoDesdeFecha('noExiste', 'lAnio', '2022-01-01');
  assert.equal(d.getElementById('lAnio').value, '2022');
});
