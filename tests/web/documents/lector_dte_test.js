// The page's DTE reader: the tolerant text reader and the record builder, case by case.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina, importar } = require('../pagina');

let w;
before(async () => { ({ window: w } = await cargarPagina({ librerias: false })); });
after(() => w && w.close());

const CLAVES = ['numDTE', 'codigoGen', 'numControl', 'selloRecep', 'tipoDte', 'claseDoc', 'fecha', 'proveedor',
  'receptor', 'nitProv', 'nrcProv', 'duiProv', 'comprasIntGravadas', 'comprasIntExentas', 'comprasIntNoSuj',
  'internacionesExentas', 'importacionesExentas', 'internacionesGravadas', 'importacionesGravadas',
  'importacionesServicios', 'creditoFiscal', 'totalCompras', 'retencion', 'percepcion', 'tipoOp', 'clasif', 'sector',
  'tipoCG', 'tieneJSON', 'tienePDF', 'jsonData', 'jsonFile', 'pdfData', 'pdfFile', 'esSujetoExcluido', 'estadoMH',
  'totalSujetoRetencion', 'totalIVAretenido'];

const ID = { tipoDte: '03', codigoGeneracion: 'AAAAAAAA-1111-2222-3333-444444444444', numeroControl: 'DTE-03-00000000-000000000000001', fecEmi: '2024-05-31' };
const dte = (resumen, extra = {}) => ({ identificacion: { ...ID }, emisor: { nombre: 'PROV', nit: '0614-010101-101-1', nrc: '12-3' }, receptor: { nombre: 'CLIENTE' }, resumen, ...extra });
const leer = (v, f = 'f.json') => JSON.parse(JSON.stringify(w.parseJSON(v, f)));
const tolerante = (t) => JSON.parse(JSON.stringify(w._jsonDTETolerante(t)));

test('lectura tolerante del texto', () => {
  for (const vacio of ['', '   \n', '\uFEFF  ', null]) assert.throws(() => w._jsonDTETolerante(vacio), /El archivo esta vacio/);
  const d = JSON.stringify(dte({ totalPagar: 1 }));
  const sello = '2024ABCDEF0123456789';
  assert.equal(tolerante(`${d},{"status":"OK"},{"selloRecibido":"${sello}"}`).selloRecibido, sello);
  const propio = JSON.stringify({ ...dte({}), selloRecibido: 'PROPIO-123' });
  assert.equal(tolerante(`${propio},{"selloRecibido":"${sello}"}`).selloRecibido, 'PROPIO-123');
  assert.equal(tolerante(`${d},\n"firma": "eyJ.x.y",\n"sello": "ABCDEF"`).selloRecibido, 'ABCDEF');
  assert.equal(tolerante(`${d}, "firma": "x", "sello": "ABCDE"`).selloRecibido, undefined);
  assert.equal(tolerante(`basura antes ${d} y despues`).identificacion.fecEmi, '2024-05-31');
  assert.throws(() => w._jsonDTETolerante('texto { "a": 1'), /El archivo no tiene un JSON valido/);
  assert.throws(() => w._jsonDTETolerante('sin llaves'), /El archivo no tiene un JSON valido/);
  assert.throws(() => w._jsonDTETolerante('x {a: 1} y'), (e) => e.name === 'SyntaxError');
  assert.equal(tolerante('[1, 2]').length, 2);
});

test('el registro tiene las 38 claves en su orden', () => {
  const r = leer(dte({ totalGravada: 100, totalIva: 13, totalPagar: 113 }));
  assert.deepEqual(Object.keys(r), CLAVES);
  assert.equal(r.numDTE, ID.codigoGeneracion);
  assert.equal(r.nitProv, '0614-010101-101-1');
  assert.equal(r.estadoMH, '');
  const vacio = leer({ cualquier: 'cosa' }, 'x.json');
  assert.equal(vacio.numDTE, 'x.json');
  assert.equal(vacio.proveedor, 'Sin nombre');
  assert.equal(vacio.tipoDte, '03');
});

test('sobres y listas', () => {
  const sobre = { dteJson: dte({ totalPagar: 5 }), selloRecibido: 'S-SOBRE-1' };
  const r = leer(sobre);
  assert.equal(r.totalCompras, 5);
  assert.equal(r.selloRecep, 'S-SOBRE-1');
  assert.deepEqual(r.jsonData, sobre);
  assert.equal(leer({ documento: 'eyJhbGciOi.firmado', data: dte({ totalPagar: 7 }) }).totalCompras, 7);
  assert.equal(leer([dte({ totalPagar: 9 })]).totalCompras, 9);
  assert.equal(leer({ envoltura: dte({ totalPagar: 4 }) }).totalCompras, 4);
});

// [name, resumen, extra DTE members, expected members of the record]
const CASOS = [
  ['totalGravada 0 aunque haya subTotalVentas', { totalGravada: 0, subTotalVentas: 50, totalExenta: 50 }, {},
    { comprasIntGravadas: 0, comprasIntExentas: 50 }],
  ['descuento por aplicar', { totalGravada: 100, descuGravada: 10, tributos: [{ codigo: '20', valor: 11.7 }] }, {},
    { comprasIntGravadas: 90, creditoFiscal: 11.7 }],
  ['descuento ya aplicado', { totalGravada: 90, descuGravada: 10, tributos: [{ codigo: '20', valor: 11.7 }] }, {},
    { comprasIntGravadas: 90, creditoFiscal: 11.7 }],
  ['base rehecha desde el IVA', { totalGravada: 100, totalIva: 10.4 }, {}, { comprasIntGravadas: 80, creditoFiscal: 10.4 }],
  ['dos tributos 20 se suman', { totalGravada: 100, tributos: [{ codigo: '20', valor: 6.5 }, { codigo: 20, monto: '6.50' }] }, {},
    { creditoFiscal: 13 }],
  ['FOVIAL y COTRANS son no sujetos', { totalGravada: 10, tributos: [{ codigo: 'D1', valor: 2 }, { codigo: 'X9', descripcion: 'Contribución fovial', valor: 0.5 }] }, {},
    { comprasIntNoSuj: 2.5 }],
  ['montos de texto por su número inicial', { totalGravada: '100.50 USD', totalExenta: '1,234.00', totalIva: 'abc' }, {},
    { comprasIntGravadas: 100.5, comprasIntExentas: 1, creditoFiscal: 13.07 }],
  // A number too large for a double reads as 0, as the same amount written as a text does.
  ['monto fuera de rango vale 0', { totalGravada: JSON.parse('1e999'), totalExenta: '1e999', totalPagar: JSON.parse('-1e999') }, {},
    { comprasIntGravadas: 0, comprasIntExentas: 0, creditoFiscal: 0, totalCompras: 0 }],
  ['bienes de capital fuera del total', { totalGravada: 100, totalIva: 13, totalPagar: 150 },
    { cuerpoDocumento: [{ noGravado: 50, descripcion: 'Maquinaria (bien de capital)' }, { noGravado: 20, descripcion: 'Seguro' }, null] },
    { totalCompras: 100, comprasIntExentas: 20 }],
  ['total de respaldo con el no sujeto', { totalGravada: 100, totalExenta: 5, totalNoSuj: 7, totalIva: 13 }, {},
    { totalCompras: 125 }],
  ['exportación: exenta y sin IVA', { totalGravada: 100, totalIva: 13, totalPagar: 113 }, { identificacion: { ...ID, tipoDte: '11' } },
    { comprasIntGravadas: 0, creditoFiscal: 0, comprasIntExentas: 100, totalCompras: 113 }],
  // totalDescu counts the items' discounts too, which their amounts already leave out.
  ['exportación con descuentos de ítem: se cuentan una vez',
    { totalGravada: 555, descuento: 0, totalDescu: 105, flete: 85, seguro: 45, montoTotalOperacion: 685, totalPagar: 685 },
    { identificacion: { ...ID, tipoDte: '11' }, cuerpoDocumento: [{ montoDescu: 55, ventaGravada: 55 }, { montoDescu: 50, ventaGravada: 500 }] },
    { comprasIntExentas: 555, totalCompras: 685 }],
  ['exportación con descuento global además de los de ítem',
    { totalGravada: 500, descuento: 10, totalDescu: 65, montoTotalOperacion: 490 },
    { identificacion: { ...ID, tipoDte: '11' }, cuerpoDocumento: [{ montoDescu: '55.00', ventaGravada: 500 }] },
    { comprasIntExentas: 490 }],
  ['CCF sin IVA declarado con descuentos de ítem', { totalGravada: 495, totalDescu: 55 },
    { cuerpoDocumento: [{ montoDescu: 55, ventaGravada: 495 }] }, { comprasIntGravadas: 495, creditoFiscal: 64.35 }],
  // Item amounts are added in cents: 0.015 + 0.15 is 0.165, which goes to 0.17.
  ['no gravados de ítem sumados en centavos', { totalGravada: 100, totalIva: 13, totalPagar: 113.17 },
    { cuerpoDocumento: [{ noGravado: 0.015, descripcion: 'Cargo A' }, { noGravado: 0.15, descripcion: 'Cargo B' }] },
    { comprasIntExentas: 0.17 }],
  ['FOVIAL y COTRANS sumados en centavos', { totalGravada: 100, totalIva: 13, tributos: [{ codigo: 'D1', valor: 0.015 }, { codigo: 'C5', valor: 0.15 }] }, {},
    { comprasIntNoSuj: 0.17 }],
  ['tipo numérico', {}, { identificacion: { ...ID, tipoDte: 3 } }, { tipoDte: '03', esSujetoExcluido: false }],
  ['tipo ausente', {}, { identificacion: { codigoGeneracion: 'X' } }, { tipoDte: '03' }],
  ['sujeto excluido', {}, { identificacion: { ...ID, tipoDte: '14' } }, { esSujetoExcluido: true }],
  ['retención y percepción', { ivaRete1: 0, totalIVAretenido: '1.5', percepcion: 2, totalSujetoRetencion: 100 }, {},
    { retencion: 1.5, percepcion: 2, totalIVAretenido: 1.5, totalSujetoRetencion: 100 }],
  ['sello en un hijo de 11 caracteres', {}, { firma: { selloCertificacion: '12345678901' } }, { selloRecep: '12345678901' }],
  ['sello en un hijo de 10 caracteres', {}, { firma: { selloCertificacion: '1234567890' } }, { selloRecep: '' }],
  ['sello de respuestaHacienda', {}, { respuestaHacienda: { selloRecibido: '', selloCertificacion: 'CERT' } }, { selloRecep: 'CERT' }],
  ['resumen de texto', 'no es un objeto', {}, { comprasIntGravadas: 0, totalCompras: 0 }],
];

test('montos, tipo y sello', () => {
  for (const [nombre, resumen, extra, esperado] of CASOS) {
    const r = leer(dte(resumen, extra));
    for (const [k, v] of Object.entries(esperado)) assert.equal(r[k], v, `${nombre}: ${k}`);
  }
});

// Production invoices whose summary ends in a member with no value: read on every intake.
test('un miembro sin valor se lee como nulo y una coma final se ignora', () => {
  const fc = '{"identificacion": {"version": 1, "ambiente": "01", "tipoDte": "01", "numeroControl": "DTE-01-M001P001-000000000012345", ' +
    '"codigoGeneracion": "5B1E3C8A-1F2D-4E6B-9A7C-3D2E1F0A9B8C", "fecEmi": "2025-03-04"}, "emisor": {"nit": "06140101001012", "nombre": "TIENDA"}, ' +
    '"resumen": {"totalGravada": 1.25, "totalIva": 0.14, "montoTotalOperacion": 1.25, "totalPagar": 1.25, "observaciones": ,\n}}';
  const ccf = '{"identificacion": {"version": 3, "tipoDte": "03", "codigoGeneracion": "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", "fecEmi": "2025-03-11"}, ' +
    '"emisor": {"nombre": "DISTRIBUIDORA"}, "resumen": {"totalGravada": 439.73, "tributos": [{"codigo": "20", "valor": 57.17},], ' +
    '"montoTotalOperacion": 496.90, "totalPagar": 496.90, "observaciones": , "pagos": null}}';
  assert.equal(tolerante(fc).resumen.observaciones, null);
  const a = leer(tolerante(fc));
  assert.deepEqual([a.tipoDte, a.totalCompras], ['01', 1.25]);
  const b = leer(tolerante(ccf));
  assert.deepEqual([b.totalCompras, b.creditoFiscal, b.comprasIntGravadas], [496.9, 57.17, 439.73]);
  // Characters inside texts are left alone; what no mending reads still fails.
  assert.deepEqual(tolerante('{"t": "a: , b,}", "u": }'), { t: 'a: , b,}', u: null });
  assert.throws(() => w._jsonDTETolerante('{"a": 1 "b": 2}'), (e) => e.name === 'SyntaxError');
  assert.equal(importar(w, 'documents/lector_dte.js')._jsonReparado('{"a": ", }"}'), null);
  assert.equal(importar(w, 'documents/lector_dte.js')._motivoIlegible(new Error('El archivo esta vacio')), 'el archivo está vacío');
});

// The authority's reply under other names: a fuel CCF's "ResponseMH" and a bank's acknowledgement.
test('el sello de la respuesta de Hacienda se halla sin distinguir mayúsculas, en compras y en ventas', () => {
  const casos = [
    [{ ResponseMH: { estado: 'PROCESADO', SelloRecibido: '2024F3A1B2C3D4E5F6A7B8C9D0E1F2A3B4C5' } }, '2024F3A1B2C3D4E5F6A7B8C9D0E1F2A3B4C5'],
    [{ acuseMH: { codigoGeneracion: ID.codigoGeneracion, numValidacion: '2024E1D2C3B4A596' } }, '2024E1D2C3B4A596'],
    [{ RESPUESTAHACIENDA: { selloRecibido: 'CORTO' } }, 'CORTO'],
  ];
  for (const [extra, sello] of casos) {
    const doc = dte({ totalGravada: 100, totalIva: 13, totalPagar: 113 }, extra);
    assert.equal(leer(doc).selloRecep, sello, JSON.stringify(extra));
    assert.equal(w._parseVentaJSON(doc, 'v.json').sello, sello, 'venta ' + JSON.stringify(extra));
    assert.equal(w._parseVentaJSON({ dteJson: dte({ totalPagar: 1 }), ...extra }, 'v.json').sello, sello, 'venta en sobre');
  }
});
