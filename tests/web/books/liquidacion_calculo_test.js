// The F-07 settlement: the cascade from debit and credit through perceptions, retentions,
// the 2% advance and the carried remanente and excedente, the advance income-tax payment,
// and what the modal shows.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { importar } = require('../pagina');
const { cargarLiquidacion, ponerListas } = require('./liquidacion_pagina');

let pagina;
test.before(async () => { pagina = await cargarLiquidacion(); });
test.after(() => pagina.window.close());

const compra = (fecha, base, extra) => ({ fecha, tipoDte: '03', proveedor: 'P', comprasIntGravadas: base, ...extra });
const venta = (fecha, tipo, base, iva, extra) => ({ fecha, tipoDte: tipo, totalGravadas: base, debitoFiscal: iva, ...extra });

test('la cascada de la liquidación', () => {
  const casos = [
    { nombre: 'sin registros', docs: [], ventas: [], esperado: { aPagar: 0, remanente: 0, excedente: 0, PC: 0 } },
    { nombre: 'débito 500 contra crédito 300', docs: [compra('2025-03-10', 300 / 0.13)],
      ventas: [venta('2025-03-02', '01', 500 / 0.13, 500)], esperado: { D: 500, C: 300, aPagar: 200 } },
    { nombre: 'percepción 50 y excedente anterior 100', docs: [compra('2025-03-10', 300 / 0.13, { percepcion: 50 })],
      ventas: [venta('2025-03-02', '01', 0, 500)], exc: 100, esperado: { aPagar: 50, excedente: 0 } },
    { nombre: 'percepción 250 y excedente 100 dejan excedente 150', docs: [compra('2025-03-10', 300 / 0.13, { percepcion: 250 })],
      ventas: [venta('2025-03-02', '01', 0, 500)], exc: 100, esperado: { aPagar: 0, excedente: 150 } },
    { nombre: 'solo percepción 10', docs: [compra('2025-03-10', 0, { percepcion: 10 })], ventas: [],
      esperado: { excGenerado: 10, excedente: 10, remanente: 0 } },
    { nombre: 'débito 100, crédito 300, remanente 50, retención 20',
      docs: [compra('2025-03-10', 300 / 0.13), { fecha: '2025-03-11', tipoDte: '07', proveedor: 'A', totalIVAretenido: 20 }],
      ventas: [venta('2025-03-02', '03', 0, 100)], rem: 50,
      esperado: { saldo: -200, R: 20, remanente: 250, excedente: 20, aPagar: 0 } },
    { nombre: 'el remanente anterior cubre el impuesto y queda el resto', docs: [],
      ventas: [venta('2025-03-02', '01', 796.46, 103.54)], rem: 1000, esperado: { remAcum: 896.46, remanente: 896.46 } },
    { nombre: 'equilibrio exacto', docs: [compra('2025-03-10', 100)], ventas: [venta('2025-03-02', '01', 100, 13)],
      esperado: { saldo: 0, P2: 0, aPagar: 0, remanente: 0, excedente: 0 } },
    // 0.1 + 0.2 is 0.30000000000000004 in binary: the cascade must still see equilibrium.
    { nombre: 'céntimos que suman exacto no dejan residuo', docs: [compra('2025-03-10', 2.31)],
      ventas: [venta('2025-03-02', '01', 0, 0.1), venta('2025-03-03', '01', 0, 0.2)],
      esperado: { C: 0.3, saldo: 0, P2: 0, remAcum: 0, remanente: 0, excedente: 0, aPagar: 0 } },
    { nombre: 'ajuste positivo resta crédito', docs: [compra('2025-03-10', 1000)], ventas: [venta('2025-03-02', '01', 0, 130)],
      adj: 25, esperado: { saldo: 25, aPagar: 25 } },
    { nombre: 'anticipo 2% tipo 09 sin marca', docs: [{ fecha: '2025-03-05', tipoDte: '09', anticipoAcc: 20 }],
      ventas: [venta('2025-03-02', '01', 0, 100)], esperado: { A: 20, aPagar: 80 } },
    { nombre: 'tipo 09 sin anticipo se ignora', docs: [{ fecha: '2025-03-05', tipoDte: '09', proveedor: 'B' }],
      ventas: [venta('2025-03-02', '01', 0, 100)], esperado: { A: 0, aPagar: 100 } },
    { nombre: 'compra anulada no cambia nada', docs: [compra('2025-03-10', 1000, { estadoMH: 'ANULADO' })],
      ventas: [venta('2025-03-02', '01', 0, 100)], esperado: { C: 0, G: 0, aPagar: 100 } },
    { nombre: 'nota de crédito resta base, crédito y percepción',
      docs: [compra('2025-03-10', 1000, { percepcion: 10 }), { fecha: '2025-03-12', tipoDte: '05', proveedor: 'P', comprasIntGravadas: 100, percepcion: 1 }],
      ventas: [], esperado: { G: 900, C: 117, PE: 9 } },
    { nombre: 'crédito por documento a 13% redondeado', docs: [compra('2025-03-10', 0.05), compra('2025-03-11', 1)],
      ventas: [], esperado: { C: 0.14 } },
    { nombre: 'importación con su crédito declarado', docs: [{ fecha: '2025-03-10', tipoDte: '12', proveedor: 'Aduana', importacionesGravadas: 1000, creditoFiscal: 130.5 }],
      ventas: [], esperado: { G: 1000, C: 130.5 } },
    { nombre: 'sujeto excluido es informativo', docs: [{ fecha: '2025-03-10', tipoDte: '14', proveedor: 'Juan', totalCompras: 300, esSujetoExcluido: true }],
      ventas: [], esperado: { SE: 300, C: 0, G: 0 } },
    { nombre: 'ventas: notas de crédito restan y exportaciones suman a la base del pago a cuenta',
      docs: [], ventas: [venta('2025-03-02', '03', 1000, 130, { totalExentas: 50 }), venta('2025-03-03', '05', 100, 13),
        { fecha: '2025-03-04', tipoDte: '11', totalVenta: 500 }, venta('2025-03-05', '01', 200, 26, { totalNoSuj: 10 })],
      esperado: { Gt: 900, Dt: 117, Et: 50, X: 500, Gc: 200, Dc: 26, Ec: 10, D: 143, B: 1660, PC: 29.05 } },
    { nombre: 'tasa 2 sobre 10,000', docs: [], ventas: [venta('2025-03-02', '01', 10000, 1300)], tasa: 2, esperado: { PC: 200, tasa: 2 } },
    { nombre: 'tasa vacía o cero usa 1.75', docs: [], ventas: [venta('2025-03-02', '01', 10000, 1300)], tasa: 0, esperado: { PC: 175, tasa: 1.75 } },
  ];
  for (const c of casos) {
    const r = pagina.window._liqCalcular({ docs: c.docs, ventas: c.ventas, mes: '03', anio: '2025',
      adj: c.adj || 0, rem: c.rem || 0, exc: c.exc || 0, tasa: c.tasa || 0 });
    for (const [k, v] of Object.entries(c.esperado)) {
      assert.ok(Math.abs(r[k] - v) < 1e-9, `${c.nombre}: ${k} = ${r[k]}, se esperaba ${v}`);
    }
  }
});

test('incluir meses anteriores amplía solo los créditos, no los débitos de ventas', () => {
  const docs = [compra('2025-01-20', 1000), compra('2025-03-10', 500)];
  const ventas = [venta('2025-01-15', '01', 0, 400), venta('2025-03-02', '01', 0, 200)];
  const solo = pagina.window._liqCalcular({ docs, ventas, mes: '03', anio: '2025' });
  const amplio = pagina.window._liqCalcular({ docs, ventas, mes: '03', anio: '2025', incluirAnt: true });
  assert.equal(solo.C, 65);
  assert.equal(amplio.C, 195);
  assert.equal(solo.D, 200);
  assert.equal(amplio.D, 200);
  // January and the previous year's December and November are reached from February.
  const cruce = pagina.window._liqCalcular({ docs: [compra('2024-11-30', 100)], ventas: [], mes: '02', anio: '2025', incluirAnt: true });
  assert.equal(cruce.C, 13);
});

// The annex file a panel's exporter gives for a period, captured; empty text when it gives none.
function archivoAnexo(window, exportador, periodo) {
  const estado = importar(window, 'shell/estado.js');
  estado.ponerZipCap([]);
  try {
    window[exportador](periodo);
    const cap = Array.from(estado._zipCap);
    return cap.length ? cap[0].content : '';
  } finally {
    estado.ponerZipCap(null);
  }
}

test('con meses anteriores, las casillas 161 a 163 son las de sus anexos del mes y las compras se amplían', () => {
  const { window } = pagina;
  const docs = [
    // January and February: their purchases widen the credit, their boxes were declared then.
    compra('2025-01-20', 1000, { percepcion: 10 }),
    { fecha: '2025-01-21', tipoDte: '07', proveedor: 'AGENTE', totalIVAretenido: 5 },
    { fecha: '2025-02-10', tipoDte: '09', esAnticipo: true, anticipoAcc: 7, proveedor: 'BANCO' },
    compra('2025-03-10', 500, { percepcion: 5 }),
    { fecha: '2025-03-12', tipoDte: '05', proveedor: 'P', comprasIntGravadas: 100, percepcion: 1 },
    { fecha: '2025-03-13', tipoDte: '07', proveedor: 'AGENTE', totalIVAretenido: 3 },
    { fecha: '2025-03-14', tipoDte: '09', esAnticipo: true, anticipoAcc: 2, proveedor: 'BANCO' },
    // An advance marked only by its amount and without a name is still an advance of the annex.
    { fecha: '2025-03-15', tipoDte: '09', anticipoAcc: 1.5 },
    // The perceptions annex leaves a nameless purchase out: so does the box.
    { fecha: '2025-03-16', tipoDte: '03', proveedor: ' ', comprasIntGravadas: 200, percepcion: 2 },
  ];
  ponerListas(window, docs, []);
  const amplio = window._liqCalcular({ docs, ventas: [], mes: '03', anio: '2025', incluirAnt: true });
  assert.deepEqual([amplio.PE, amplio.R, amplio.A], [4, 3, 3.5]);
  assert.equal(amplio.G, 1000 + 500 - 100 + 200);
  assert.equal(amplio.C, 130 + 65 - 13 + 26);
  const solo = window._liqCalcular({ docs, ventas: [], mes: '03', anio: '2025' });
  assert.deepEqual([solo.PE, solo.R, solo.A], [amplio.PE, amplio.R, amplio.A]);
  // Each box is the sum of its file's amount column (credit notes subtracted, as the portal does).
  const periodo = { mes: '03', anio: '2025' };
  const columna = (texto, k, signo) => texto.split('\n').reduce((s, l) => { const f = l.split(';'); return s + signo(f) * Number(f[k]); }, 0);
  assert.equal(columna(archivoAnexo(window, 'dlPercepCSV', periodo), 6, (f) => (f[2] === '05' ? -1 : 1)), amplio.PE);
  assert.equal(columna(archivoAnexo(window, 'dlRetCSV', periodo), 6, () => 1), amplio.R);
  assert.equal(columna(archivoAnexo(window, 'dlAntCSV', periodo), 5, () => 1), amplio.A);
  ponerListas(window, [], []);
});

test('el modal muestra la cascada y conserva lo escrito en las casillas', () => {
  const { window, document } = pagina;
  ponerListas(window, [compra('2025-03-10', 300 / 0.13, { percepcion: 50 })], [venta('2025-03-02', '01', 500 / 0.13, 500)]);
  document.getElementById('lMes').value = '03';
  document.getElementById('lAnio').value = '2025';
  document.getElementById('liqMes').value = '03';
  document.getElementById('liqAnio').value = '2025';
  window.calcularLiquidacion();
  const res = document.getElementById('liqResultado');
  const banda = () => Array.from(res.querySelectorAll('.liq-final .liq-banda')).map((b) => b.textContent);
  assert.match(res.querySelector('.liq-titulo').textContent, /^MARZO 2025$/);
  // The window covers the page's header: it names whose F-07 it is itself.
  const activo = window._perfilActivoKey;
  assert.equal(res.querySelector('.liq-titular').textContent, 'Sin contribuyente activo: elíjalo en Config → Perfiles de Cliente.');
  window.ponerPerfiles({ ...window._perfiles, liq: { nombre: 'COMERCIAL <b>EL SOL</b>, S.A.', nit: '0614-010190-101-1' } });
  window.ponerPerfilActivoKey('liq');
  window.calcularLiquidacion();
  assert.equal(res.querySelector('.liq-titular').textContent, 'COMERCIAL <b>EL SOL</b>, S.A. — NIT 0614-010190-101-1');
  window.ponerPerfilActivoKey(activo);
  window.calcularLiquidacion();
  assert.deepEqual(banda(), ['IVA A PAGAR$150.00']);
  assert.equal(document.getElementById('liqTasaPC').value, '1.75');
  assert.equal(res.querySelector('.liq-pago-cuenta').textContent, 'Pago a Cuenta Renta (1.75%)$67.31');

  const exc = document.getElementById('liqExcedente');
  exc.value = '200';
  exc.dispatchEvent(new window.Event('change'));
  assert.deepEqual(banda(), ['EXCEDENTE — A favor$50.00']);
  assert.equal(document.getElementById('liqExcedente').value, '200');

  const tasa = document.getElementById('liqTasaPC');
  tasa.value = '';
  tasa.dispatchEvent(new window.Event('change'));
  assert.equal(document.getElementById('liqTasaPC').value, '');
  assert.match(res.querySelector('.liq-pago-cuenta').textContent, /\(1\.75%\)\$67\.31$/);

  ponerListas(window, [], []);
  document.getElementById('liqExcedente').value = '';
  window.calcularLiquidacion();
  assert.deepEqual(banda(), ['EQUILIBRADO — Sin saldo$0.00']);
  assert.match(res.querySelector('.liq-pago-cuenta').textContent, /\$0\.00$/);
});

test('el remanente que sobra y el excedente se muestran en sus bandas', () => {
  const { window, document } = pagina;
  ponerListas(window, [compra('2025-03-10', 300 / 0.13), { fecha: '2025-03-11', tipoDte: '07', proveedor: 'A', totalIVAretenido: 20 }],
    [venta('2025-03-02', '03', 100 / 0.13, 100)]);
  document.getElementById('liqRemanente').value = '50';
  document.getElementById('liqExcedente').value = '';
  window.calcularLiquidacion();
  const res = document.getElementById('liqResultado');
  const bandas = Array.from(res.querySelectorAll('.liq-final .liq-banda')).map((b) => b.textContent);
  assert.deepEqual(bandas, ['REMANENTE — Siguiente período$250.00', 'EXCEDENTE — A favor$20.00']);
  const filas = Array.from(res.querySelectorAll('.liq-fila')).map((f) => f.textContent);
  assert.ok(filas.includes('(−) Retenciones IVA 1% Cas.162−$20.00'));
  const sub = Array.from(res.querySelectorAll('.liq-subtotal')).map((f) => f.textContent);
  // Debit 100 less credit 300: the balance is negative and says so.
  assert.ok(sub.includes('Saldo Débito − Crédito−$200.00'));
  assert.ok(sub.includes('Remanente acumulado$250.00'));
  assert.ok(sub.includes('Excedente generado$20.00'));
  document.getElementById('liqRemanente').value = '';
});

test('con meses anteriores, la percepción de un CCF de otro mes se nombra junto a la casilla 163', () => {
  const { window, document } = pagina;
  const docs = [
    compra('2025-01-20', 1000, { percepcion: 10, nitProv: '06140101011011', codigoGen: 'ENERO' }),
    compra('2025-03-10', 500, { percepcion: 5, nitProv: '06140101011011', codigoGen: 'MARZO' }),
  ];
  ponerListas(window, docs, []);
  const r = window._liqCalcular({ docs, ventas: [], mes: '03', anio: '2025', incluirAnt: true });
  assert.deepEqual([r.PE, r.PEant], [5, 10]);
  document.getElementById('liqMes').value = '03';
  document.getElementById('liqAnio').value = '2025';
  const caja = document.getElementById('lIncluirAnt');
  const nota = () => { const n = document.getElementById('liqNotaPercepAnt'); return n ? n.textContent : null; };
  try {
    caja.checked = true;
    window.calcularLiquidacion();
    assert.match(nota(), /No incluye \$10\.00 de percepciones de meses anteriores: el anexo de la casilla 163 lleva solo el mes declarado/);
    // Right under the box's own line.
    const fila = document.getElementById('liqNotaPercepAnt').previousSibling;
    assert.match(fila.textContent, /Percepciones 1% Cas\.163/);
    caja.checked = false;
    window.calcularLiquidacion();
    assert.equal(nota(), null);
  } finally {
    caja.checked = false;
    ponerListas(window, [], []);
  }
});

test('el remanente y el excedente tecleados son de su contribuyente y su período, y vuelven a ellos', () => {
  const { window, document } = pagina;
  const estado = importar(window, 'shell/estado.js');
  estado.ponerPerfiles({ a: { nombre: 'A', nit: '0614-010101-101-1' }, b: { nombre: 'B', nit: '0614-020202-102-2' } });
  estado.ponerPerfilActivoKey('a');
  ponerListas(window, [], []);
  const res = document.getElementById('liqResultado');
  const caja = (id) => document.getElementById(id).value;
  const bandas = () => Array.from(res.querySelectorAll('.liq-final .liq-banda')).map((b) => b.textContent);
  const en = (mes, anio) => {
    document.getElementById('liqMes').value = mes;
    document.getElementById('liqAnio').value = anio;
    window.calcularLiquidacion();
  };
  try {
    en('11', '2025');
    document.getElementById('liqRemanente').value = '2255.30';
    document.getElementById('liqExcedente').value = '12.5';
    document.getElementById('liqRemanente').dispatchEvent(new window.Event('change'));
    assert.deepEqual(bandas(), ['REMANENTE — Siguiente período$2,255.30', 'EXCEDENTE — A favor$12.50']);
    for (const [mes, anio, perfil] of [['10', '2025', 'a'], ['03', '2026', 'a'], ['11', '2025', 'b']]) {
      estado.ponerPerfilActivoKey(perfil);
      en(mes, anio);
      assert.deepEqual([caja('liqRemanente'), caja('liqExcedente'), bandas()], ['', '', ['EQUILIBRADO — Sin saldo$0.00']], mes + anio + perfil);
    }
    estado.ponerPerfilActivoKey('a');
    en('11', '2025');
    assert.deepEqual([caja('liqRemanente'), caja('liqExcedente')], ['2255.3', '12.5']);
    assert.deepEqual(JSON.parse(JSON.stringify(importar(window, 'books/saldos_liquidacion.js').saldosDe('2025', '11'))), { remanente: '2255.30', excedente: '12.5' });
  } finally {
    estado.ponerPerfilActivoKey('a');
    en('11', '2025');
    document.getElementById('liqRemanente').value = '';
    document.getElementById('liqExcedente').value = '';
    window.calcularLiquidacion();
    estado.ponerPerfilActivoKey('');
  }
});
