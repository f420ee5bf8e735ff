// The annex rows as pure functions of (documents, period, configuration): the portal's own
// rules for the F-07 annexes (every date DD/MM/AAAA, each within the declared month and year;
// only purchases reach back to earlier months), and the settlement ZIP collecting its files
// by passing the period instead of rewriting the panels' selectors.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { importar } = require('../pagina');
const { cargarLiquidacion, ponerListas, periodo, capturar, leer } = require('./liquidacion_pagina');

let pagina;
test.before(async () => { pagina = await cargarLiquidacion(); });
test.after(() => pagina.window.close());

const MARZO = { mes: '03', anio: '2025' };

// One document of each annex in March, the same in February (which no annex of March takes),
// one annulled and one without a supplier name.
function documentos() {
  const base = { proveedor: 'AGENTE S.A.', nitProv: '06140101011011', selloRecep: 'SELLO1' };
  const mes = (fecha, extra) => [
    { ...base, ...extra, fecha, tipoDte: '03', codigoGen: 'P-' + fecha, percepcion: 1 },
    { ...base, ...extra, fecha, tipoDte: '07', codigoGen: 'R-' + fecha, totalIVAretenido: 10, totalSujetoRetencion: 1000 },
    { ...base, ...extra, fecha, tipoDte: '09', codigoGen: 'A-' + fecha, esAnticipo: true, anticipoAcc: 20, montoSujetoAnticipo: 1000 },
    { ...base, ...extra, fecha, tipoDte: '14', codigoGen: 'S-' + fecha, esSujetoExcluido: true, nitProv: '', duiProv: '01234567-8', totalCompras: 300 },
  ];
  return [...mes('2025-03-05'), ...mes('2025-02-27'), ...mes('2025-03-06', { estadoMH: 'ANULADO' }), ...mes('2025-03-07', { proveedor: ' ' })];
}

const ANEXOS = [
  ['ANEXO_PERCEPCIONES', '06140101011011;05/03/2025;03;SELLO1;P20250305;100.00;1.00;;8'],
  ['ANEXO_RETENCIONES', '06140101011011;05/03/2025;07;SELLO1;R20250305;1000.00;10.00;;7'],
  // An advance is the one record that reaches its annex without a supplier name.
  ['ANEXO_ANTICIPOS', '06140101011011;05/03/2025;SELLO1;A20250305;1000.00;20.00;;6', '06140101011011;07/03/2025;SELLO1;A20250307;1000.00;20.00;;6'],
  // No profile is active: the codes are the fallback ones the screen shows too.
  ['ANEXO_SUJETOS', '2;012345678;AGENTE S.A.;05/03/2025;SELLO1;S20250305;300.00;0.00;1;2;2;2;5'],
];

// The module that defines each annex.
const MODULOS = {
  ANEXO_PERCEPCIONES: 'books/percepciones.js', ANEXO_RETENCIONES: 'books/retenciones.js',
  ANEXO_ANTICIPOS: 'books/anticipos.js', ANEXO_SUJETOS: 'books/sujetos_excluidos.js',
};

test('cada anexo: filas puras del mes declarado, fechas DD/MM/AAAA', () => {
  const { window } = pagina;
  // The selectors point elsewhere: the rows follow the period they are given.
  periodo(window.document, [['pMes', 'pAnio'], ['retMes', 'retAnio'], ['antMes', 'antAnio'], ['a5Mes', 'a5Anio']], '11', '2030');
  const lista = documentos();
  const copia = JSON.stringify(lista);
  for (const [nombre, ...lineas] of ANEXOS) {
    const anexo = importar(window, MODULOS[nombre])[nombre];
    const filas = anexo.filas(lista, MARZO, null);
    assert.deepEqual(filas.map((f) => importar(window, 'books/anexos_comun.js')._lineaAnexo(f.campos)), lineas, nombre);
    assert.equal(filas[0].doc, lista[0 + ANEXOS.findIndex((a) => a[0] === nombre)], nombre + ': la fila guarda su registro');
    for (const f of filas) {
      const fecha = f.campos.find((c) => /^\d+\/\d+\/\d+$/.test(String(c)));
      assert.match(fecha, /^\d{2}\/\d{2}\/\d{4}$/, nombre);
    }
    assert.equal(anexo.filas(lista, { mes: '02', anio: '2025' }, null).length, 1, nombre + ': febrero');
    assert.deepEqual(anexo.filas([], MARZO, null), []);
  }
  assert.equal(JSON.stringify(lista), copia, 'computing rows changes no record');
});

test('los archivos de anexos llevan DD/MM/AAAA y solo el mes declarado, aunque el libro incluya meses anteriores', async () => {
  const { window, document } = pagina;
  ponerListas(window, documentos(), [
    { codigoGen: 'V1', tipoDte: '01', fecha: '2025-03-05', totalGravadas: 100, debitoFiscal: 13, totalVenta: 113 },
    { codigoGen: 'V0', tipoDte: '01', fecha: '2025-02-05', totalGravadas: 50, debitoFiscal: 6.5, totalVenta: 56.5 },
    { codigoGen: 'V2', tipoDte: '03', fecha: '2025-03-09', nrcRec: '55', nombreRec: 'CLIENTE', totalGravadas: 200, debitoFiscal: 26, totalVenta: 226 },
    { codigoGen: 'V3', tipoDte: '03', fecha: '2025-01-09', nrcRec: '55', nombreRec: 'CLIENTE', totalGravadas: 20, debitoFiscal: 2.6, totalVenta: 22.6 },
  ]);
  periodo(document, [['pMes', 'pAnio'], ['retMes', 'retAnio'], ['antMes', 'antAnio'], ['a5Mes', 'a5Anio'],
    ['vcsfMes', 'vcsfAnio'], ['vccfMes', 'vccfAnio'], ['lMes', 'lAnio'], ['a3Mes', 'a3Anio']], '03', '2025');
  for (const id of ['vcsfIncluirAnt', 'vccfIncluirAnt', 'lIncluirAnt', 'a3IncluirAnt']) {
    const caja = document.getElementById(id);
    if (caja) caja.checked = true;
  }
  // The panels of perceptions, retentions and advance offer no earlier months any more.
  for (const id of ['pIncluirAnt', 'retIncluirAnt', 'antIncluirAnt']) assert.equal(document.getElementById(id), null, id);
  for (const exportador of ['dlPercepCSV', 'dlRetCSV', 'dlAntCSV', 'dlA5CSV', 'dlAnexoCsfCSV', 'dlAnexoCcfCSV']) {
    const c = await capturar(window, exportador);
    assert.equal(c.length, 1, exportador);
    for (const linea of c[0].content.split('\n')) {
      const fechas = linea.split(";").filter((campo) => /^\d+\/\d+\/\d+$/.test(campo));
      assert.ok(fechas.length >= 1, exportador + ': ' + linea);
      for (const f of fechas) assert.match(f, /^\d{2}\/03\/2025$/, exportador + ': ' + linea);
    }
  }
  // Anexo 3 keeps its reach back with the book's box ticked.
  assert.match((await capturar(window, 'dlA3CSV'))[0].content, /27\/02\/2025/);
  for (const id of ['vcsfIncluirAnt', 'vccfIncluirAnt', 'lIncluirAnt', 'a3IncluirAnt']) {
    const caja = document.getElementById(id);
    if (caja) caja.checked = false;
  }
});

// A reader of ";" files that honours double quotes, as a spreadsheet does: the rows it sees.
function filasConComillas(texto) {
  const filas = [[]];
  let campo = '', citado = false;
  for (let i = 0; i < texto.length; i++) {
    const c = texto[i];
    if (citado) {
      if (c === '"' && texto[i + 1] === '"') { campo += c; i++; } else if (c === '"') citado = false; else campo += c;
    } else if (c === '"') citado = true;
    else if (c === ';') { filas[filas.length - 1].push(campo); campo = ''; } else if (c === '\n') { filas[filas.length - 1].push(campo); campo = ''; filas.push([]); } else campo += c;
  }
  filas[filas.length - 1].push(campo);
  return filas;
}

// Names, seals and codes chosen by the issuer, with every character that could move a field
// or a line: each of the seven files keeps its lines and columns, and no quote reaches it.
test('los siete anexos: ningún separador, comilla o salto de línea de un texto llega al archivo', async () => {
  const { window, document } = pagina;
  const sucio = (t) => '"' + t + '; "X"\r\nY';
  const exportadores = ['dlA3CSV', 'dlPercepCSV', 'dlRetCSV', 'dlAntCSV', 'dlA5CSV', 'dlAnexoCsfCSV', 'dlAnexoCcfCSV'];
  const compras = (t) => documentos().map((d) => ({ ...d, proveedor: d.proveedor.trim() ? t(d.proveedor) : d.proveedor,
    selloRecep: t(d.selloRecep), duiProv: d.duiProv && t(d.duiProv) }));
  const ventas = (t) => [
    { codigoGen: t('V1'), tipoDte: '01', fecha: '2025-03-05', totalGravadas: 100, debitoFiscal: 13, totalVenta: 113, selloRecep: t('S1') },
    { codigoGen: 'V2', tipoDte: '03', fecha: '2025-03-09', nrcRec: t('55'), nombreRec: t('CLIENTE'), selloRecep: t('S2'),
      numControl: t('DTE-03-M001P001-000000000000001'), totalGravadas: 200, debitoFiscal: 26, totalVenta: 226 },
  ];
  periodo(document, [['pMes', 'pAnio'], ['retMes', 'retAnio'], ['antMes', 'antAnio'], ['a5Mes', 'a5Anio'],
    ['vcsfMes', 'vcsfAnio'], ['vccfMes', 'vccfAnio'], ['lMes', 'lAnio'], ['a3Mes', 'a3Anio']], '03', '2025');
  const archivos = async (t) => {
    ponerListas(window, compras(t), ventas(t));
    const r = {};
    for (const e of exportadores) {
      const c = await capturar(window, e);
      assert.equal(c.length, 1, e);
      r[e] = c[0].content;
    }
    return r;
  };
  const limpios = await archivos((t) => t);
  const sucios = await archivos(sucio);
  for (const e of exportadores) {
    const texto = sucios[e];
    assert.ok(!/["\r]/.test(texto), e + ': ' + texto);
    const columnas = (t) => filasConComillas(t).map((f) => f.length);
    assert.deepEqual(columnas(texto), columnas(limpios[e]), e + ': ' + texto);
    assert.ok(texto !== limpios[e], e + ': the fixture reaches its text fields');
  }
});

test('el ZIP de la liquidación pasa el período: no toca los selectores, los avisos ni las vistas', async () => {
  const { window, document } = pagina;
  ponerListas(window, documentos(), [{ codigoGen: 'V1', tipoDte: '01', fecha: '2025-03-05', totalGravadas: 100, debitoFiscal: 13, totalVenta: 113 }]);
  const pares = [['lMes', 'lAnio'], ['a3Mes', 'a3Anio'], ['a5Mes', 'a5Anio'], ['pMes', 'pAnio'], ['retMes', 'retAnio'],
    ['antMes', 'antAnio'], ['vcsfMes', 'vcsfAnio'], ['vccfMes', 'vccfAnio']];
  periodo(document, pares, '11', '2030');
  const alerta = window.alert;
  const aviso = window.velarixNotify;
  let cambios = 0;
  for (const [m, a] of pares) {
    document.getElementById(m).addEventListener('change', () => cambios++);
    document.getElementById(a).addEventListener('change', () => cambios++);
  }
  const vistas = ['libroPrintable', 'libVcsfPrintable', 'libVccfPrintable'].map((id) => document.getElementById(id))
    .filter(Boolean).map((el) => { el.textContent = 'vista de noviembre'; return el; });
  const espia = Object.getOwnPropertyDescriptor(window, 'alert');
  let reemplazos = 0;
  Object.defineProperty(window, 'alert', {
    configurable: true, get: () => alerta, set: () => { reemplazos++; },
  });
  let r;
  try {
    r = await importar(window, 'books/zip_periodo.js')._zipRecolectar('03', '2025');
  } finally {
    if (espia) Object.defineProperty(window, 'alert', espia);
    else { delete window.alert; window.alert = alerta; }
  }
  assert.equal(reemplazos, 0, 'alert is never silenced');
  assert.equal(window.velarixNotify, aviso);
  for (const [m, a] of pares) {
    assert.equal(document.getElementById(m).value, '11', m);
    assert.equal(document.getElementById(a).value, '2030', a);
  }
  assert.equal(cambios, 0);
  for (const el of vistas) assert.equal(el.textContent, 'vista de noviembre');
  const nombres = r.capturados.map((c) => c.nombre);
  for (const n of ['Percepcion_Cas163_F07_202503.csv', 'Retencion_Cas162_F07_202503.csv', 'Anticipo2_Cas161_202503.csv',
    'SujetosExcluidos_Cas66_202503.csv', 'Anexo3_F07_202503.csv', 'AnexoCSF_F07_202503.csv', 'LibroCompras_202503.xlsx']) {
    assert.ok(nombres.includes(n), n + ' falta: ' + nombres.join(', '));
  }
  // Each file equals the one its panel downloads for the same month.
  periodo(document, pares, '03', '2025');
  for (const [exportador, nombre] of [['dlPercepCSV', 'Percepcion_Cas163_F07_202503.csv'], ['dlA5CSV', 'SujetosExcluidos_Cas66_202503.csv'],
    ['dlA3CSV', 'Anexo3_F07_202503.csv'], ['dlAnexoCsfCSV', 'AnexoCSF_F07_202503.csv']]) {
    assert.equal((await capturar(window, exportador))[0].content, r.capturados.find((c) => c.nombre === nombre).content, nombre);
  }
  assert.ok(r.cola.length >= 1, 'the purchases book goes to print');
  assert.match(r.cola[0].html, /AGENTE S\.A\./);
  assert.equal(leer(window, '_zipCap'), null);
});
