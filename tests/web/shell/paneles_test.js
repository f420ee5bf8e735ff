// The panel table drives everything that walks the panels: a panel that exists only as one row
// of the table has its period set by the auto-period, the start-up and the reopening of an
// archived month, its exporter run by the archive and the settlement ZIP, and its output
// regenerated for a new taxpayer; its flags decide which of them take it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina, importar } = require('../pagina');

const PERFILES = JSON.stringify({ perfil_1: { nombre: 'Primero' }, perfil_2: { nombre: 'Segundo' } });

async function cargar(t) {
  const respuesta = { ok: true, sesion: { docs: [{ numDTE: 'r1', fecha: '2025-05-02' }], ventas: [] } };
  const { window } = await cargarPagina({
    fetch: async () => ({ ok: true, status: 200, json: async () => respuesta, text: async () => JSON.stringify(respuesta) }),
    localStorage: { dte_perfiles: PERFILES, dte_perfil_activo: 'perfil_1' },
    antes(w) { w.confirm = () => true; },
  });
  t.after(() => window.close());
  return window;
}

// The page with two panels of its own added to the table, their elements, exporters and generator.
async function abrir(t) {
  const window = await cargar(t);
  const d = window.document;
  for (const id of ['xMes', 'xAnio', 'yMes', 'yAnio']) {
    const el = d.createElement('input');
    el.id = id;
    d.body.appendChild(el);
  }
  const salida = d.createElement('div');
  salida.id = 'xSalida';
  salida.innerHTML = '<table><tr><td>contenido generado antes</td></tr></table>';
  d.body.appendChild(salida);
  const visto = { periodos: [], selector: [], generados: 0, otros: 0 };
  // The table holds its functions themselves.
  function dlPruebaCSV(p) {
    visto.periodos.push(p.anio + p.mes);
    visto.selector.push(d.getElementById('xMes').value);
    window.dlB('linea', 'text/csv', 'Prueba_' + p.anio + p.mes + '.csv');
  }
  function dlOtroCSV(p) { visto.otros++; window.dlB('otra', 'text/csv', 'Otro_' + p.anio + p.mes + '.csv'); }
  function genPrueba() { visto.generados++; }
  const { _registrarPanel } = importar(window, 'shell/paneles.js');
  _registrarPanel({
    panel: 'prueba', mes: 'xMes', anio: 'xAnio', hoyAlIniciar: true, alReabrir: true, archivo: true, zip: true,
    generador: genPrueba, salida: 'xSalida',
    exportadores: [{ funcion: dlPruebaCSV, carpeta: 'Anexos', caja: '', prefijo: 'Prueba_', extension: '.csv' }],
  });
  // A panel the archive and the ZIP do not take, whose period only the auto-period sets.
  _registrarPanel({
    panel: 'otro', mes: 'yMes', anio: 'yAnio',
    exportadores: [{ funcion: dlOtroCSV, carpeta: 'Anexos', caja: '', prefijo: 'Otro_', extension: '.csv' }],
  });
  return { w: window, d, visto };
}

const valores = (d, ids) => ids.map((id) => d.getElementById(id).value);
const rutas = (lista) => Array.from(lista, (c) => c.carpeta + '/' + c.nombre);

test('a panel only in the table: the auto-period, the start-up and the reopening set its period as the flags say', async (t) => {
  const { w, d } = await abrir(t);
  w.ponerDocs([{ numDTE: 'a', fecha: '2025-03-04' }, { numDTE: 'b', fecha: '2025-03-20' }]);
  w._autoSetPeriodo();
  assert.deepEqual(valores(d, ['xMes', 'xAnio', 'yMes', 'yAnio']), ['03', '2025', '03', '2025']);

  importar(w, 'shell/inicio.js')._inicioPagina(new w.Date(2024, 6, 15));
  assert.deepEqual(valores(d, ['xMes', 'xAnio', 'yMes', 'yAnio']), ['07', '2024', '03', '2025']);

  await w._expAbrirPeriodo({ contribuyente: 'Primero', anio: '2025', mes: '05 Mayo' });
  assert.deepEqual(valores(d, ['xMes', 'xAnio', 'yMes', 'yAnio']), ['05', '2025', '03', '2025']);
});

test('a panel only in the table: the ZIP and the archive run its exporter for the period, after the others', async (t) => {
  const { w, d, visto } = await abrir(t);
  d.getElementById('xMes').value = '11';
  const zip = await importar(w, 'books/zip_periodo.js')._zipRecolectar('03', '2025');
  assert.deepEqual(rutas(zip.capturados).slice(-1), ['Anexos/Prueba_202503.csv']);
  assert.equal(zip.fallos.length, 0);

  const archivados = await w._archRecolectar('03', '2025');
  assert.deepEqual(rutas(archivados).slice(-1), ['Anexos/Prueba_202503.csv']);
  assert.equal(Buffer.from(archivados.at(-1).datos, 'base64').toString('utf8'), 'linea');
  // The archive points the selectors of the panels it takes at the month while it collects,
  // and puts them back after.
  assert.deepEqual(visto.periodos, ['202503', '202503']);
  assert.deepEqual(visto.selector, ['11', '03']);
  assert.equal(d.getElementById('xMes').value, '11');
  assert.equal(visto.otros, 0);
});

test('a panel only in the table: a new taxpayer regenerates its output when it holds content', async (t) => {
  const { w, d, visto } = await abrir(t);
  w.seleccionarContribuyente('perfil_2');
  assert.equal(visto.generados, 1);
  d.getElementById('xSalida').textContent = '';
  w.seleccionarContribuyente('perfil_1');
  assert.equal(visto.generados, 1);
});

test('a panel only in the table: a new taxpayer hides its card and empties its printed book', async (t) => {
  const { w, d } = await abrir(t);
  const vista = d.createElement('div');
  vista.id = 'zVista';
  const libro = d.createElement('div');
  libro.id = 'zLibro';
  libro.innerHTML = '<table><tr><td>libro del contribuyente anterior</td></tr></table>';
  d.body.append(vista, libro);
  importar(w, 'shell/paneles.js')._registrarPanel({
    panel: 'vistas', mes: 'xMes', anio: 'xAnio', salida: 'zLibro', vista: 'zVista',
    libro: { titulo: 'Libro de Prueba', pdf: 'LIBRO_Prueba.pdf', html: 'htmlPrueba', caja: '' },
  });
  w.ponerDocs([{ numDTE: 'a', fecha: '2025-03-04' }]);
  w.seleccionarContribuyente('perfil_2');
  assert.equal(vista.style.display, 'none');
  assert.equal(libro.childNodes.length, 0);
});

test("the page's own table: the exporters in the archive's and the ZIP's order, and the selectors each walk sets", async (t) => {
  const w = await cargar(t);
  const paneles = importar(w, 'shell/paneles.js');
  const exportadores = ['dlLibroExcel', 'dlLibroVentasCsfExcel', 'dlLibroVentasCcfExcel', 'dlA3CSV', 'dlA5CSV', 'dlPercepCSV',
    'dlRetCSV', 'dlAntCSV', 'dlAnexoCsfCSV', 'dlAnexoCcfCSV'];
  // The table holds the page's functions themselves, which the page publishes under these names.
  const nombre = (f) => ['genLibro', 'genLibroVentasCsf', 'genLibroVentasCcf'].find((n) => w[n] === f) || String(f);
  for (const destino of ['zip', 'archivo']) {
    assert.deepEqual(Array.from(paneles._exportadoresPeriodo(destino), (e) => e.funcion), exportadores.map((n) => w[n]), destino);
    assert.deepEqual(Array.from(paneles._librosPeriodo(destino), (l) => l.pdf + ' ' + nombre(l.generador) + ' ' + l.salida), [
      'LIBRO_Compras.pdf genLibro libroPrintable',
      'LIBRO_Ventas_Consumidor_Final.pdf genLibroVentasCsf libVcsfPrintable',
      'LIBRO_Ventas_Contribuyentes.pdf genLibroVentasCcf libVccfPrintable',
    ], destino);
  }
  const pares = (clave) => Array.from(paneles._selectoresPeriodo(clave), (p) => p.join('/'));
  assert.deepEqual(pares(), ['lMes/lAnio', 'a3Mes/a3Anio', 'a5Mes/a5Anio', 'pMes/pAnio', 'retMes/retAnio', 'antMes/antAnio',
    'liqMes/liqAnio', 'vcsfMes/vcsfAnio', 'vccfMes/vccfAnio', 'vMes/vAnio']);
  assert.deepEqual(pares('hoyAlIniciar'), ['lMes/lAnio', 'a3Mes/a3Anio', 'a5Mes/a5Anio', 'pMes/pAnio']);
  assert.deepEqual(pares('archivo'), ['lMes/lAnio', 'a3Mes/a3Anio', 'a5Mes/a5Anio', 'pMes/pAnio', 'retMes/retAnio',
    'antMes/antAnio', 'vcsfMes/vcsfAnio', 'vccfMes/vccfAnio']);
  assert.deepEqual(pares('alReabrir'), ['lMes/lAnio', 'a3Mes/a3Anio', 'a5Mes/a5Anio', 'pMes/pAnio', 'retMes/retAnio',
    'antMes/antAnio', 'liqMes/liqAnio', 'vcsfMes/vcsfAnio', 'vccfMes/vccfAnio']);
});
