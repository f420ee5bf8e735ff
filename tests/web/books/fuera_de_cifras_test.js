// What a month holds outside its figures: inbox documents no register took in, documents set
// apart, documents never checked with the tax authority. The settlement names them with a
// button each, the period ZIP lists them in a file, and the archive's question names them.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const JSZip = require('jszip');
const { importar } = require('../pagina');
const { cargarLiquidacion, ponerListas, ponerBandeja } = require('./liquidacion_pagina');

const PERFIL = { nombre: 'CONTRIBUYENTE RECEPTOR S.A.', nit: '0614-999999-999-9', nrc: '9999', cfg: {} };
const cod = (c) => `${c.repeat(8)}-${c.repeat(4)}-${c.repeat(4)}-${c.repeat(4)}-${c.repeat(12)}`;

function compra(c, extra) {
  return {
    numDTE: cod(c), codigoGen: cod(c), tipoDte: '03', fecha: '2025-03-10', proveedor: 'FERRETERIA EL SOL S.A.', nitProv: '06140101011011',
    nrcProv: '1234', receptor: PERFIL.nombre, comprasIntGravadas: 1000, creditoFiscal: 130, totalCompras: 1130, selloRecep: 'SELLO12345',
    tieneJSON: true, ...extra,
  };
}

// A month: one purchase checked, one never checked, one addressed to another taxpayer; in the
// inbox a retention receipt and an excluded-subject invoice of the month that no panel took in,
// the checked purchase again, and a retention of another month.
function mes() {
  const compras = [
    compra('1', { estadoMH: 'PROCESADO' }),
    compra('2'),
    compra('3', { estadoMH: 'PROCESADO', receptor: 'OTRA EMPRESA S.A.', nitReceptor: '06141111111111' }),
  ];
  const bandeja = [
    compra('1', { estadoMH: 'PROCESADO' }),
    { numDTE: cod('7'), codigoGen: cod('7'), tipoDte: '07', fecha: '2025-03-15', proveedor: 'AGENTE S.A.', nitProv: '06140303030303', totalIVAretenido: 15, tieneJSON: true },
    { numDTE: cod('E'), codigoGen: cod('E'), tipoDte: '14', fecha: '2025-03-16', proveedor: PERFIL.nombre, totalCompras: 100, tieneJSON: true },
    { numDTE: cod('8'), codigoGen: cod('8'), tipoDte: '07', fecha: '2025-04-02', proveedor: 'AGENTE S.A.', totalIVAretenido: 5, tieneJSON: true },
  ];
  return { compras, bandeja };
}

async function pagina() {
  const pg = await cargarLiquidacion();
  const w = pg.window;
  const estado = importar(w, 'shell/estado.js');
  estado.ponerPerfil('p1', PERFIL);
  estado.ponerPerfilActivoKey('p1');
  const { compras, bandeja } = mes();
  ponerListas(w, compras, []);
  ponerBandeja(w, bandeja);
  w.document.getElementById('liqMes').value = '03';
  w.document.getElementById('liqAnio').value = '2025';
  return pg;
}

const LINEAS = [
  '1 documento de la Bandeja de Entrada sin pasar a Retenciones (botón «Importar desde correo» de Retenciones)',
  '1 documento de la Bandeja de Entrada sin pasar a Sujetos Excluidos (botón «Importar desde correo» de Sujetos Excluidos)',
  '1 documento de Compras dirigido a otro contribuyente, apartado (botón «Otro contribuyente»)',
  '1 documento de Compras y anexos nunca verificado en Hacienda (botón «Validar MH» de Compras)',
];

test('la liquidación nombra lo que el mes deja fuera, con un botón para cada cosa', async () => {
  const { window: w, document: d } = await pagina();
  const fuera = importar(w, 'books/fuera_de_cifras.js');
  assert.deepEqual(Array.from(fuera.fueraDeCifrasLineas(fuera.fueraDeCifras('03', '2025'))), LINEAS);
  w.abrirLiquidacionIVA();
  const caja = d.querySelector('#liqResultado .fuera-cifras');
  assert.ok(caja, 'the settlement shows the box');
  const filas = Array.from(caja.querySelectorAll('.fuera-fila'), (f) => [f.querySelector('span').textContent, f.querySelector('button').textContent]);
  assert.deepEqual(filas, [
    ['• 1 documento de la Bandeja de Entrada sin pasar a Retenciones', 'Importar a Retenciones'],
    ['• 1 documento de la Bandeja de Entrada sin pasar a Sujetos Excluidos', 'Importar a Sujetos Excluidos'],
    ['• 1 documento de Compras dirigido a otro contribuyente, apartado', 'Revisar'],
    ['• 1 documento de Compras y anexos nunca verificado en Hacienda', 'Validar MH'],
  ]);
  // Each button closes the settlement and runs its panel's own action, reached by its name: the
  // name leads to that action, and a stand-in handed in under it records the call.
  const servicios = importar(w, 'shell/servicios.js');
  const llamadas = [];
  for (const [f, modulo] of [['importarRetencionesDesdeCorreo', 'books/retenciones.js'], ['importarSujetosDesdeCorreo', 'books/sujetos_excluidos.js'],
    ['revisarComprasAjenas', 'authority/apartados_compras.js'], ['validarComprasMH', 'authority/verificacion.js']]) {
    assert.equal(servicios._funcionPorNombre(f), importar(w, modulo)[f], f);
    servicios._registrarFunciones({ [f]: () => { llamadas.push(f); } });
  }
  caja.querySelectorAll('button').forEach((b) => { b.click(); });
  assert.deepEqual(llamadas, ['importarRetencionesDesdeCorreo', 'importarSujetosDesdeCorreo', 'revisarComprasAjenas', 'validarComprasMH']);
  assert.equal(d.getElementById('modalLiqIVA').style.display, 'none');
  assert.ok(d.getElementById('panel-retenciones'));
});

test('un mes sin nada fuera no muestra la caja ni el archivo', async () => {
  const { window: w, document: d } = await pagina();
  ponerListas(w, [compra('1', { estadoMH: 'PROCESADO' })], []);
  ponerBandeja(w, [compra('1', { estadoMH: 'PROCESADO' })]);
  assert.equal(importar(w, 'books/fuera_de_cifras.js').fueraDeCifras('03', '2025').total, 0);
  w.abrirLiquidacionIVA();
  assert.equal(d.querySelector('#liqResultado .fuera-cifras'), null);
});

test('el ZIP del período lleva la lista de lo que queda fuera y lo dice al descargarse', async () => {
  const { window: w, avisos } = await pagina();
  w.fetch = async () => ({ ok: true, status: 200, json: async () => ({ ok: false, error: 'sin_navegador' }) });
  // The ZIP as the page hands it to the browser to save.
  let bajado = null;
  w.URL.createObjectURL = (b) => { bajado = b; return 'blob:prueba/1'; };
  w.URL.revokeObjectURL = () => {};
  w.HTMLAnchorElement.prototype.click = () => {};
  await w.descargarLibrosYAnexos();
  assert.ok(bajado, 'the ZIP was made');
  const zip = await JSZip.loadAsync(await new Promise((listo) => {
    const f = new w.FileReader();
    f.onload = () => listo(Buffer.from(f.result));
    f.readAsArrayBuffer(bajado);
  }));
  const texto = await zip.file('FUERA_DE_LAS_CIFRAS.txt').async('string');
  assert.equal(texto, ['Los libros, los anexos y la liquidación de este ZIP no incluyen:', ''].concat(LINEAS.map((l) => '- ' + l)).map((l) => l + '\r\n').join(''));
  assert.ok(avisos.some((a) => a.startsWith('El ZIP se descargó. Sus libros y anexos no incluyen:\n• ' + LINEAS[0])), avisos.join('|'));
});

test('la confirmación de archivar nombra lo que queda fuera antes de guardar', async () => {
  const { window: w } = await pagina();
  const r = { ok: true, existe: false };
  w.fetch = async () => ({ ok: true, status: 200, json: async () => r, text: async () => JSON.stringify(r) });
  let pregunta = '';
  w.confirm = (m) => { pregunta = String(m); return false; };
  await w.archivarPeriodo('03', '2025');
  assert.match(pregunta, /⚠ Los libros y anexos de este período NO incluyen:\n/);
  for (const l of LINEAS) assert.ok(pregunta.includes('  · ' + l + '\n'), l);
});

// The settlement's count of purchases never checked is the count of the window its button opens:
// the same month, the same records. Left out of both: another month's purchase, one without a
// generation code (the look-up cannot ask for it), one built from the authority's own answer.
test('lo no verificado que cuenta la liquidación es lo que cuenta la ventana que abre', async () => {
  const { window: w, document: d } = await pagina();
  ponerListas(w, [
    compra('1', { estadoMH: 'PROCESADO' }),
    compra('2'),
    compra('4'),
    compra('5', { codigoGen: '', numDTE: 'DTE-03-X', numControl: 'DTE-03-M001P001-000000000000005' }),
    compra('6', { origenMH: true, estadoMH: '' }),
    compra('9', { fecha: '2025-02-20' }),
  ], []);
  ponerBandeja(w, []);
  const fuera = importar(w, 'books/fuera_de_cifras.js').fueraDeCifras('03', '2025');
  assert.deepEqual(Array.from(fuera.sinVerificar, (x) => x.n), [2]);
  w.abrirLiquidacionIVA();
  const boton = d.querySelector('#liqResultado .fuera-cifras button[data-accion="validarComprasMH"]');
  assert.ok(boton);
  boton.click();
  const ventana = d.getElementById('valContent').textContent;
  assert.ok(ventana.includes('Validar Libro de Compras de Marzo 2025 en Hacienda'), ventana);
  assert.ok(ventana.includes('Falta verificar2'), ventana);
  assert.ok(ventana.includes('Verificar los 2 documentos'), ventana);
});

// An inbox document the registers never took in is named with its amount; one that came as a
// PDF alone and was never completed has no date, so no month can leave it out unnamed.
test('la liquidación nombra cada documento de la bandeja que no pasó, con su monto, y los PDF sin completar', async () => {
  const { window: w, document: d } = await pagina();
  ponerListas(w, [compra('1', { estadoMH: 'PROCESADO' })], []);
  ponerBandeja(w, [
    compra('1', { estadoMH: 'PROCESADO' }),
    compra('5', { proveedor: 'DISTRIBUIDORA ELECTRICA S.A.', totalCompras: 310.4, creditoFiscal: 35.71, fecha: '2025-03-05', tieneJSON: false,
      tienePDF: true, origenMH: true, estadoMH: 'PROCESADO' }),
    { numDTE: 'factura_energia', fecha: '', proveedor: 'Sin nombre', totalCompras: 0, tieneJSON: false, tienePDF: true, pdfFile: 'factura_energia.pdf' },
  ]);
  const fuera = importar(w, 'books/fuera_de_cifras.js');
  assert.deepEqual(Array.from(fuera.fueraDeCifrasLineas(fuera.fueraDeCifras('03', '2025'))), [
    '1 documento de la Bandeja de Entrada sin pasar a Compras (botón «Importar desde correo» de Compras)',
    '1 documento de la Bandeja de Entrada solo en PDF, sin fecha ni montos: puede ser de este mes (botón «Completar desde Hacienda» de la Bandeja de Entrada)',
  ]);
  w.abrirLiquidacionIVA();
  const caja = d.querySelector('#liqResultado .fuera-cifras');
  assert.deepEqual(Array.from(caja.querySelectorAll('.fuera-detalle div'), (n) => n.textContent),
    ['· DISTRIBUIDORA ELECTRICA S.A., 2025-03-05, $310.40', '· factura_energia.pdf, sin monto']);
  const servicios = importar(w, 'shell/servicios.js');
  assert.equal(servicios._funcionPorNombre('completarDesdeMH'), importar(w, 'authority/consulta_lote.js').completarDesdeMH);
  const llamadas = [];
  servicios._registrarFunciones({ completarDesdeMH: () => { llamadas.push('completarDesdeMH'); } });
  caja.querySelector('button[data-accion="completarDesdeMH"]').click();
  assert.deepEqual(llamadas, ['completarDesdeMH']);
  assert.ok(d.getElementById('panel-bandeja').classList.contains('active'));
});
