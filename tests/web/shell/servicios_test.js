// The shell's announcements: each area's redraw runs on the announcements it registered for,
// one that fails leaves the others to run, and a change of taxpayer reaches every area's views
// through them without the shell naming any.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina, importar } = require('../pagina');

const PERFILES = JSON.stringify({ perfil_1: { nombre: 'Primero' }, perfil_2: { nombre: 'Segundo' } });

async function abrir(t) {
  const { window } = await cargarPagina({
    localStorage: { dte_perfiles: PERFILES, dte_perfil_activo: 'perfil_1' },
    antes(w) { w.confirm = () => true; },
  });
  t.after(() => window.close());
  return window;
}

// Records, through the shell's seam for how announcements run, the views of `vistas` each
// reset and redraw reaches (by the calls its code makes, in order), with the announcement's data;
// a reset or redraw that calls none of them runs as it would.
function anotarVistas(w, vistas, llamadas) {
  importar(w, 'shell/servicios.js')._ponerEjecutorAnuncios((f, datos) => {
    const codigo = String(f);
    const vistos = vistas
      .map((v) => [v, codigo.search(new RegExp('(^|[^\\w$])' + v.replace(/\$/g, '\\$') + '\\d*\\('))])
      .filter(([, en]) => en >= 0).sort((a, b) => a[1] - b[1]).map(([v]) => v);
    if (!vistos.length) return f(...datos);
    for (const v of vistos) llamadas.push([v].concat(datos).join(' '));
    return undefined;
  });
}

test('a redraw runs on the announcements it answers, with their data, and a failing one leaves the others', async (t) => {
  const w = await abrir(t);
  const { _alRedibujar, _redibujarAreas } = importar(w, 'shell/servicios.js');
  const vistos = [];
  _alRedibujar(['registros'], () => { vistos.push('a'); throw new Error('falla propia'); });
  _alRedibujar(['registros', 'compras'], (...datos) => { vistos.push('b' + datos.join('')); });
  const consola = w.console.error;
  w.console.error = () => {};
  try {
    _redibujarAreas('registros');
    _redibujarAreas('compras', 'x', 1);
    _redibujarAreas('perfil');
  } finally {
    w.console.error = consola;
  }
  assert.deepEqual(vistos, ['a', 'b', 'bx1']);
});

test('a failing redraw, reset, call by name or start-up step reaches the page\'s error report, and the next one still runs', async (t) => {
  const w = await abrir(t);
  const { _alRedibujar, _redibujarAreas, _alCambiarContribuyente, _reiniciarAreas, _llamar } = importar(w, 'shell/servicios.js');
  const { _paso } = importar(w, 'shell/perfiles.js');
  const vistos = [];
  const falla = (nombre) => () => { vistos.push(nombre); throw new w.TypeError('falla ' + nombre); };
  _alRedibujar(['x'], falla('redibujo'));
  _alRedibujar(['x'], () => { vistos.push('después'); });
  _alCambiarContribuyente(falla('reinicio'));
  const consola = w.console.error;
  w.console.error = () => {};
  try {
    _redibujarAreas('x');
    _reiniciarAreas();
    assert.equal(_llamar(falla('llamada')), undefined);
    _paso(falla('paso'));
  } finally {
    w.console.error = consola;
  }
  assert.deepEqual(vistos, ['redibujo', 'después', 'reinicio', 'llamada', 'paso']);
  const banners = [...w.document.querySelectorAll('.velarix-error-js')].map((b) => b.textContent.split('Línea:')[0]);
  for (const nombre of ['redibujo', 'reinicio', 'llamada', 'paso']) assert.ok(banners.includes('Error JS: TypeError: falla ' + nombre), nombre);
});

test("a change of taxpayer with work loaded reaches every area's redraws as many times as before, the books' filter consolidated", async (t) => {
  const w = await abrir(t);
  const llamadas = [];
  anotarVistas(w, ['renderCompras', 'renderVentas', 'actualizarSummVentas', 'actualizarMetricasLocal', 'renderDocs',
    '_actualizarBotonFallos', '_actualizarBotonVentas', '_actualizarBotonSucursales', 'renderEdit', '_sucRefrescarSelectores',
    'limpiarVistasVentas', 'remarcarVentasPropias'], llamadas);
  w.ponerSucFiltroLibro('Centro');
  w.ponerDocs([{ numDTE: 'c1' }]);
  w.seleccionarContribuyente('perfil_2');
  const veces = (f) => llamadas.filter((x) => x === f).length;
  assert.deepEqual(['renderCompras', 'renderVentas', 'actualizarSummVentas'].map(veces), [2, 2, 2]);
  assert.deepEqual(['actualizarMetricasLocal', 'renderDocs', '_actualizarBotonFallos', '_actualizarBotonVentas',
    'limpiarVistasVentas', 'renderEdit', '_sucRefrescarSelectores'].map(veces), [1, 1, 1, 1, 1, 1, 1]);
  assert.equal(veces('_actualizarBotonSucursales'), 2);
  assert.equal(veces('remarcarVentasPropias'), 0);
  assert.equal(w._sucFiltroLibro, '');
  assert.ok(llamadas.indexOf('limpiarVistasVentas') < llamadas.indexOf('renderEdit'));
});

test('what an area below changes under the views above reaches them through an announcement, each view as its direct call did', async (t) => {
  const w = await abrir(t);
  const llamadas = [];
  anotarVistas(w, ['renderCompras', 'renderVentas', 'actualizarSummVentas', 'genRet', 'genAnt', 'genA5', 'genLibro', 'renderEdit',
    '_actualizarBotonIdentProv', '_actualizarBotonFallos', '_aplicarInvalidadosCorreo', '_archBotonEn'], llamadas);
  const casos = [
    [['compras-cambiadas'], ['renderCompras']],
    [['compras-filtradas'], ['renderCompras']],
    [['ventas-cambiadas'], ['actualizarSummVentas', 'renderVentas']],
    [['ventas-verificadas'], ['renderVentas']],
    [['ventas-filtradas'], ['renderVentas']],
    [['retenciones-verificadas'], ['genRet']],
    [['anticipos-verificados'], ['genAnt']],
    [['sujetos-verificados'], ['genA5']],
    [['compras-verificadas'], ['renderCompras', 'genLibro']],
    [['compras-vaciadas'], ['renderEdit']],
    [['bandeja-cargada'], ['renderEdit']],
    [['bandeja-dibujada'], ['_actualizarBotonIdentProv', '_actualizarBotonFallos']],
    [['invalidados-correo', 'ABC'], ['_aplicarInvalidadosCorreo ABC']],
    [['libro-generado', 'lMes', 'lAnio'], ['_archBotonEn lMes lAnio']],
  ];
  for (const [anuncio, esperadas] of casos) {
    llamadas.length = 0;
    importar(w, 'shell/servicios.js')._redibujarAreas(...anuncio);
    assert.deepEqual(llamadas, esperadas, anuncio[0]);
  }
});

test("a load's report reaches the purchases' notice of irregular files through an announcement", async (t) => {
  const w = await abrir(t);
  const msg = w.document.createElement('div');
  msg.appendChild(w.document.createTextNode('✓ 2 docs cargados'));
  const carga = importar(w, 'books/compras_carga.js')._nuevaCarga();
  carga.rescatados = 1;
  importar(w, 'shell/servicios.js')._redibujarAreas('carga-informada', carga, msg);
  assert.equal(msg.textContent, '✓ 2 docs cargados 1 JSON con formato irregular, recuperado');
  assert.equal(msg.lastChild.className, 'avisoJSON');
});
