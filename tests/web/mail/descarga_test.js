// The mail panel's download control in jsdom, against an engine stand-in: the request it
// posts, the replace-or-add question, the status poll and its end, the lost connection, stop,
// clear, and engine texts shown as text.
'use strict';
const { test, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina, importar } = require('../pagina');
const { hasta } = require('../../espera');
const { cambiarRegistro } = require('../books/compras_entorno');

const CUENTA = { id: 1, email: 'contador@prueba.test', alias: 'Contador', passObs: 'prot1:U0VDUkVUTw==', provider: 'imap',
  host: '127.0.0.1', port: '993' };
const SIN_MOTOR = 'Se perdió la conexión con el motor de Velarix. Suele pasar si la PC estuvo suspendida o minimizada un buen rato. ' +
  'Cierra la app y vuelve a abrirla — se soluciona al instante.';

let w, d, pedidos, rutas, alertas, confirmaciones, respuestaConfirm, sondeos;

// A reply the page reads: `valor` as JSON, or a body that is not JSON when `valor` is a string.
function respuesta(valor) {
  return { status: 200, ok: true, json: async () => (typeof valor === 'string' ? JSON.parse(valor) : valor) };
}

async function fetchFalso(url, op = {}) {
  if (url === '/api/ping') return respuesta({ ok: true });  // the keep-alive, not this panel's
  pedidos.push({ metodo: op.method || 'GET', url, cuerpo: op.body, tipo: op.headers && op.headers['Content-Type'] });
  const r = rutas[url];
  if (!r) return respuesta({ ok: true });
  return typeof r === 'function' ? r(op) : respuesta(r);
}

const estado = (extra) => ({ activo: true, log: [], progreso: 0, total: 0, msg: '', docs_count: 0, json_count: 0, pdf_count: 0,
  ret_count: 0, ...extra });
const reg = (n, extra) => ({ numDTE: 'COD-' + n, codigoGen: 'COD-' + n, tipoDte: '03', fecha: '2025-02-1' + n, proveedor: 'PROV ' + n,
  tieneJSON: true, tienePDF: n % 2 === 0, jsonFile: 'f' + n + '.json', ...extra });

// Loads the page against an engine whose routes start as `inicio` (an idle engine with an
// empty list unless said otherwise), waits for the page's start-up look at the engine, and
// leaves the routes for the tests: a running job by default.
async function abrir(inicio = {}) {
  pedidos = []; alertas = []; confirmaciones = []; respuestaConfirm = true; sondeos = new Map();
  rutas = { '/api/descargar': { ok: true }, '/api/status': estado({ activo: false }),
    '/api/docs': { docs: [], total: 0, json_count: 0, pdf_count: 0, ret_count: 0 }, ...inicio };
  ({ window: w, document: d } = await cargarPagina({
    fetch: fetchFalso,
    localStorage: { dte_cuentas: JSON.stringify([CUENTA]) },
    antes(win) {
      // The status poll's interval is driven by the test; the page's other timers run as usual.
      const poner = win.setInterval.bind(win);
      const quitar = win.clearInterval.bind(win);
      let n = 1e6;
      win.setInterval = (f, ms, ...a) => {
        if (ms !== 800) return poner(f, ms, ...a);
        sondeos.set(++n, f);
        return n;
      };
      win.clearInterval = (id) => { if (!sondeos.delete(id)) quitar(id); };
    },
  }));
  w.alert = (m) => alertas.push(String(m));
  w.confirm = (m) => { confirmaciones.push(String(m)); return respuestaConfirm; };
  d.getElementById('correoDesde').value = '2025-02-01';
  d.getElementById('correoHasta').value = '2025-02-28';
  await w._retomada;
  const alCargar = pedidos.splice(0);
  rutas['/api/status'] = estado();
  return alCargar;
}

beforeEach(() => abrir());
afterEach(() => w.close());

const $ = (id) => d.getElementById(id);
const visible = (id) => $(id).style.display !== 'none';
const rutasPedidas = () => pedidos.map((p) => p.metodo + ' ' + p.url);
const cuerpoDescarga = () => JSON.parse(pedidos.find((p) => p.url === '/api/descargar').cuerpo);
const botones = () => ({ iniciar: !$('btnIniciar').disabled, detener: !$('btnDetener').disabled });
const mensaje = () => ({ clase: ($('resCorreo').firstChild || {}).className, texto: $('resCorreo').textContent.trim() });

// One round of every running status poll, waited for.
async function ronda() {
  await Promise.all([...sondeos.values()].map((f) => f()));
}

async function iniciar() {
  await w.iniciarDescarga();
  await hasta(() => sondeos.size === 1, 'el sondeo');
}

test('sin cuenta con secreto o sin fechas no se envía nada', async () => {
  const casos = [
    { preparar: () => { cambiarRegistro(w, 'cuentasGuardadas', 0, { activa: false }); }, texto: 'Ingrese al menos una cuenta con contraseña.' },
    { preparar: () => { cambiarRegistro(w, 'cuentasGuardadas', 0, { pass: '' }); }, texto: 'Ingrese al menos una cuenta con contraseña.' },
    { preparar: () => { $('correoDesde').value = ''; }, texto: 'Seleccione el rango de fechas.' },
    { preparar: () => { $('correoHasta').value = ''; }, texto: 'Seleccione el rango de fechas.' },
  ];
  for (const c of casos) {
    const guardada = { ...w.cuentasGuardadas[0] };
    c.preparar();
    pedidos.length = 0;
    await w.iniciarDescarga();
    assert.deepEqual(mensaje(), { clase: 'alert ae', texto: c.texto });
    assert.deepEqual(pedidos, [], c.texto);
    assert.deepEqual(botones(), { iniciar: true, detener: false });
    cambiarRegistro(w, 'cuentasGuardadas', 0, guardada);
    $('correoDesde').value = '2025-02-01';
    $('correoHasta').value = '2025-02-28';
  }
});

test('con Compras vacías arranca sin preguntar y envía cuentas protegidas, fechas y opciones en orden', async () => {
  $('soloDTE').checked = false;
  $('incluirEnviados').checked = true;
  $('logBox').textContent = 'de antes';
  await iniciar();
  assert.equal($('modalModo'), null);
  assert.deepEqual(rutasPedidas().filter((r) => r.startsWith('POST')), ['POST /api/descargar']);
  const p = pedidos.find((x) => x.url === '/api/descargar');
  assert.equal(p.tipo, 'application/json');
  assert.deepEqual(Object.keys(JSON.parse(p.cuerpo)), ['cuentas', 'desde', 'hasta', 'solo_dte', 'todas_carpetas', 'incluir_enviados']);
  assert.deepEqual(cuerpoDescarga(), {
    cuentas: [{ email: CUENTA.email, pass: CUENTA.passObs, provider: 'imap', host: '127.0.0.1', port: '993', refreshToken: '',
      clientId: '', tenant: '' }],
    desde: '2025-02-01', hasta: '2025-02-28', solo_dte: false, todas_carpetas: false, incluir_enviados: true,
  });
  assert.deepEqual(botones(), { iniciar: false, detener: true });
  assert.ok(visible('progWrap') && visible('logContainer') && !visible('resCorreo'));
  assert.equal($('logBox').textContent, '');
  // Pressing start again while the job runs sends nothing more.
  await w.iniciarDescarga();
  assert.equal(pedidos.filter((x) => x.url === '/api/descargar').length, 1);
});

test('la pregunta con un solo documento cargado lo dice en singular', () => {
  w.agregarCompra(reg(1));
  w.iniciarDescarga();
  assert.equal($('modalModoTitulo').textContent, 'Ya hay 1 documento en Compras');
  $('btnCancelarDescarga').click();
});

// The question counts the purchases register and names it: the inbox is the engine's mail, shown
// in the panel's own counter of loaded documents, and the clearing choice names what it takes
// of each.
test('la pregunta pone primero y por defecto lo que conserva el registro; vaciarlo dice cuántos quita', () => {
  for (const [n, b, quita] of [[1, 0, 'se quita 1 documento de Compras'], [14, 0, 'se quitan 14 documentos de Compras'],
    [3, 5, 'se quitan 3 documentos de Compras y 5 documentos de la Bandeja de Entrada']]) {
    w.ponerDocs([]);
    for (let i = 0; i < n; i++) w.agregarCompra(reg(i));
    w.ponerBandejaCorreo(Array.from({ length: b }, (x, i) => reg(20 + i)));
    w.iniciarDescarga();
    assert.equal($('modalModoTitulo').textContent, 'Ya hay ' + n + (n === 1 ? ' documento' : ' documentos') + ' en Compras');
    const orden = [...d.querySelectorAll('#modalModo .modo-boton')].map((b) => b.id);
    assert.deepEqual(orden, ['btnAgregarDescargar', 'btnLimpiarYDescargar', 'btnCancelarDescarga']);
    assert.equal(d.activeElement, $('btnAgregarDescargar'));
    assert.equal($('btnLimpiarYDescargar').textContent, '🗑 Limpiar todo y descargar nuevo (' + quita + ')');
    $('btnCancelarDescarga').click();
    w.vaciarBandeja();
  }
  assert.deepEqual(pedidos, []);
});

test('la pregunta con Compras cargadas: cancelar, agregar y limpiar antes de descargar', async () => {
  for (let i = 0; i < 12; i++) w.agregarCompra(reg(i));
  // Cancel (its button, then Escape through the dialog's ×) leaves everything as it was.
  for (const cerrar of [() => $('btnCancelarDescarga').click(), () => d.querySelector('#modalModo .capa-x').click()]) {
    w.iniciarDescarga();
    assert.equal($('modalModo').style.display, 'flex');
    assert.equal($('modalModoTitulo').textContent, 'Ya hay 12 documentos en Compras');
    assert.match($('modalModo').textContent, /¿Qué desea hacer\?/);
    cerrar();
    assert.equal($('modalModo').style.display, 'none');
  }
  assert.equal(d.querySelectorAll('#modalModo').length, 1);
  assert.deepEqual(pedidos, []);
  assert.equal(w.docs.length, 12);
  assert.deepEqual(botones(), { iniciar: true, detener: false });

  // Add: the register and the engine's list stay.
  w.iniciarDescarga();
  $('btnAgregarDescargar').click();
  await hasta(() => sondeos.size === 1, 'el sondeo');
  assert.deepEqual(rutasPedidas().filter((r) => r.startsWith('POST')), ['POST /api/descargar']);
  assert.equal(w.docs.length, 12);
  rutas['/api/status'] = estado({ activo: false });
  await ronda();
  assert.equal(sondeos.size, 0);

  // Replace: the register empties at once, the engine is cleared, and the start waits for that answer.
  let soltar;
  rutas['/api/limpiar'] = () => new Promise((r) => { soltar = () => r(respuesta({ ok: true })); });
  pedidos.length = 0;
  w.iniciarDescarga();
  assert.equal($('modalModoTitulo').textContent, 'Ya hay 12 documentos en Compras');
  $('btnLimpiarYDescargar').click();
  await hasta(() => soltar, 'el pedido de limpiar');
  assert.equal(w.docs.length, 0);
  assert.equal($('mTotal').textContent, '0');
  assert.equal($('btnIniciar').disabled, true);
  for (let i = 0; i < 20; i++) await new Promise((r) => setImmediate(r));
  assert.deepEqual(rutasPedidas().filter((r) => r.startsWith('POST')), ['POST /api/limpiar']);
  soltar();
  await hasta(() => sondeos.size === 1, 'el sondeo');
  assert.deepEqual(rutasPedidas().filter((r) => r.startsWith('POST')), ['POST /api/limpiar', 'POST /api/descargar']);
});

test('limpiar que falla no impide la descarga', async () => {
  w.agregarCompra(reg(1));
  rutas['/api/limpiar'] = async () => { throw new TypeError('Failed to fetch'); };
  w.iniciarDescarga();
  $('btnLimpiarYDescargar').click();
  await hasta(() => sondeos.size === 1, 'el sondeo');
  assert.deepEqual(rutasPedidas().filter((r) => r.startsWith('POST')), ['POST /api/limpiar', 'POST /api/descargar']);
});

test('respuestas al arranque: error del motor como texto, motor inalcanzable o respuesta que no es JSON', async () => {
  // No job runs in the engine: a refused start is not one already running.
  rutas['/api/status'] = estado({ activo: false });
  const casos = [
    { ruta: { error: 'Fecha no válida: <b>2025-13-01</b>' }, texto: 'Error: Fecha no válida: <b>2025-13-01</b>', icono: null },
    { ruta: async () => { throw new TypeError('Failed to fetch'); }, texto: SIN_MOTOR, icono: 'ti ti-plug-connected-x' },
    { ruta: () => respuesta('<html>502</html>'), texto: SIN_MOTOR, icono: 'ti ti-plug-connected-x' },
  ];
  for (const c of casos) {
    rutas['/api/descargar'] = c.ruta;
    await w.iniciarDescarga();
    assert.deepEqual(mensaje(), { clase: 'alert ae', texto: c.texto });
    const icono = $('resCorreo').querySelector('i');
    assert.equal(icono ? icono.className : null, c.icono);
    assert.equal($('resCorreo').querySelector('b'), null, 'el texto del motor no es marcado');
    assert.deepEqual(botones(), { iniciar: true, detener: false });
    assert.equal(sondeos.size, 0);
    assert.equal(w.logTimer, null);
  }
});

test('el sondeo: registro como texto, barra por carpeta, contadores, fallos ignorados y el final', async () => {
  w.ponerBandejaCorreo([...w.bandejaCorreo, reg(9)]);
  await iniciar();
  assert.equal($('progLabel').textContent, 'Iniciando...');
  const pasos = [
    { s: estado({ log: ['[10:00:00] ▶ Cuenta: a@x', '[10:00:01] 📧 <img src=x onerror=alert(1)>'], total: 40, progreso: 10,
      msg: '📁 INBOX — 40 correos', docs_count: 3, json_count: 2, pdf_count: 1, ret_count: 1 }), barra: '25%', etiqueta: '📁 INBOX — 40 correos (25%)', m: '3',
      log: '[10:00:00] ▶ Cuenta: a@x\n[10:00:01] 📧 <img src=x onerror=alert(1)>' },
    { s: estado({ total: 40, progreso: 40, msg: '📁 INBOX — 40 correos', docs_count: 4 }), barra: '100%', etiqueta: '📁 INBOX — 40 correos (100%)', m: '4' },
    // Between folders the engine's total is 0: the bar keeps its last values.
    { s: estado({ total: 0, progreso: 0, msg: 'Revisando', docs_count: 4 }), barra: '100%', etiqueta: '📁 INBOX — 40 correos (100%)', m: '4' },
    { s: estado({ total: 8, progreso: 1, msg: '📁 Clientes — 8 correos', docs_count: 5 }), barra: '13%', etiqueta: '📁 Clientes — 8 correos (13%)', m: '5' },
    // A poll that fails, or a reply that is not the engine's status, changes nothing.
    { s: async () => { throw new TypeError('Failed to fetch'); }, barra: '13%', etiqueta: '📁 Clientes — 8 correos (13%)', m: '5' },
    { s: { error: 'x' }, barra: '13%', etiqueta: '📁 Clientes — 8 correos (13%)', m: '5' },
  ];
  for (const p of pasos) {
    rutas['/api/status'] = p.s;
    await ronda();
    assert.equal($('progBar').style.width, p.barra);
    assert.equal($('progLabel').textContent, p.etiqueta);
    assert.equal($('mTotal').textContent, p.m);
    assert.equal(sondeos.size, 1);
    if (p.log) {
      assert.equal($('logBox').textContent, p.log);
      assert.equal($('logBox').querySelector('img'), null);
      assert.equal($('mRet').textContent, '1');
    }
  }
  assert.equal(w.bandejaCorreo.length, 1, 'la bandeja se reemplaza solo al final');

  // The end: two rounds in flight both see it, the list is read once.
  rutas['/api/docs'] = { docs: [reg(1), reg(2, { codigoGen: 'COD-1', numDTE: 'OTRO' }), reg(3, { proveedor: '<b>P</b>' })],
    total: 3, json_count: 3, pdf_count: 1, ret_count: 0 };
  rutas['/api/status'] = estado({ activo: false, log: ['Proceso finalizado.'], docs_count: 3 });
  let redibujos = 0;
  // The announcements the purchases' edit view redraws on.
  importar(w, 'shell/servicios.js')._alRedibujar(['contribuyente', 'compras-vaciadas', 'bandeja-cargada'], () => { redibujos++; });
  const f = sondeos.values().next().value;
  await Promise.all([f(), f()]);
  assert.equal(sondeos.size, 0);
  assert.equal(w.logTimer, null);
  assert.equal(pedidos.filter((p) => p.url === '/api/docs').length, 1);
  assert.deepEqual(botones(), { iniciar: true, detener: false });
  const bandeja = w.bandejaCorreo;
  assert.deepEqual(Array.from(bandeja, (x) => [x.numDTE, x._idxServidor]), [['COD-1', 0], ['OTRO', 1], ['COD-3', 2]]);
  // A later record with the same key takes it in the map; each record keeps its own position.
  assert.equal(w._serverDocsIndex['COD-1'], 1);
  assert.equal(w._serverDocsIndex['COD-3'], 2);
  assert.equal(w._serverDocsIndex['f2.json'], 1);
  assert.equal(w._serverIdx(bandeja[0]), 0);
  assert.deepEqual([$('mTotal'), $('mJson'), $('mPdf'), $('mRet')].map((e) => e.textContent), ['3', '3', '1', '0']);
  assert.equal(d.querySelectorAll('#tbDocs tr').length, 3);
  assert.equal(d.querySelector('#tbDocs b'), null);
  assert.equal(redibujos, 1);
  assert.equal($('lMes').value, '02');
  assert.deepEqual(mensaje(), { clase: 'alert as', texto: 'Descarga completada — 3 documentos. Ver pestaña Bandeja de Entrada.' });
  assert.equal($('resCorreo').querySelector('b').textContent, 'Bandeja de Entrada');
  assert.equal($('resCorreo').querySelector('i').className, 'ti ti-check');
});

test('rondas que se cruzan: la respuesta vieja que llega tarde no pisa la nueva', async () => {
  await iniciar();
  const pendientes = [];
  rutas['/api/status'] = () => new Promise((r) => { pendientes.push(r); });
  const f = sondeos.values().next().value;
  const vieja = f();
  const nueva = f();
  await hasta(() => pendientes.length === 2, 'dos rondas');
  pendientes[1](respuesta(estado({ total: 10, progreso: 6, msg: 'INBOX — 6/10', docs_count: 6, log: ['seis'] })));
  await nueva;
  pendientes[0](respuesta(estado({ total: 10, progreso: 5, msg: 'INBOX — 5/10', docs_count: 5, log: ['cinco'] })));
  await vieja;
  assert.deepEqual([$('progLabel').textContent, $('mTotal').textContent, $('logBox').textContent], ['INBOX — 6/10 (60%)', '6', 'seis']);
  // The next round is shown as usual.
  rutas['/api/status'] = estado({ total: 10, progreso: 7, msg: 'INBOX — 7/10', docs_count: 7 });
  await ronda();
  assert.equal($('mTotal').textContent, '7');
});

test('una descarga que no encuentra nada deja la bandeja vacía y lo dice', async () => {
  w.ponerBandejaCorreo([...w.bandejaCorreo, reg(1)]);
  await iniciar();
  rutas['/api/status'] = estado({ activo: false });
  await ronda();
  assert.equal(w.bandejaCorreo.length, 0);
  assert.match(d.querySelector('#tbDocs').textContent, /Bandeja vacía/);
  assert.equal(mensaje().texto, 'Descarga completada — 0 documentos. Ver pestaña Bandeja de Entrada.');
});

test('al final, una lista que no se puede leer avisa y deja la bandeja como estaba', async () => {
  const casos = [
    { docs: { error: 'Lista <i>dañada</i>' }, texto: 'La descarga terminó pero no se pudieron leer los documentos del servidor (Lista <i>dañada</i>). Intente de nuevo.' },
    { docs: { docs: 'no' }, texto: 'La descarga terminó pero no se pudieron leer los documentos del servidor. Intente de nuevo.' },
    { docs: () => respuesta('no es json'), texto: 'La descarga terminó pero no se pudieron leer los documentos del servidor. Intente de nuevo.' },
    { docs: async () => { throw new TypeError('Failed to fetch'); }, texto: 'La descarga terminó pero no se pudieron leer los documentos del servidor. Intente de nuevo.' },
  ];
  w.ponerBandejaCorreo([...w.bandejaCorreo, reg(1, { _idxServidor: 4 })]);
  for (const c of casos) {
    rutas['/api/status'] = estado();
    await iniciar();
    rutas['/api/docs'] = c.docs;
    rutas['/api/status'] = estado({ activo: false });
    await ronda();
    assert.deepEqual(mensaje(), { clase: 'alert aw', texto: c.texto });
    assert.equal($('resCorreo').querySelector('i').className, 'ti ti-alert-triangle');
    assert.equal($('resCorreo').querySelectorAll('i').length, 1);
    assert.deepEqual(Array.from(w.bandejaCorreo, (x) => [x.numDTE, x._idxServidor]), [['COD-1', 4]]);
    assert.deepEqual(botones(), { iniciar: true, detener: false });
    assert.equal(sondeos.size, 0);
  }
});

test('detener: el botón se apaga al instante, el sondeo sigue hasta que el motor termina', async () => {
  await iniciar();
  rutas['/api/stop'] = async () => { throw new TypeError('Failed to fetch'); };
  w.detenerDescarga();
  assert.deepEqual(rutasPedidas().slice(-1), ['POST /api/stop']);
  assert.deepEqual(botones(), { iniciar: false, detener: false });
  await ronda();
  assert.deepEqual(botones(), { iniciar: false, detener: false });
  assert.equal(sondeos.size, 1);
  assert.ok(!visible('resCorreo'), 'una parada fallida no muestra nada');
  rutas['/api/status'] = estado({ activo: false });
  await ronda();
  assert.deepEqual(botones(), { iniciar: true, detener: false });
  assert.equal(sondeos.size, 0);
});

test('cada cuenta empieza su barra en cero y una parada se lee como parada, no como fallo', async () => {
  await iniciar();
  rutas['/api/status'] = estado({ total: 11, progreso: 11, msg: '📁 INBOX — 11 correos', docs_count: 2 });
  await ronda();
  assert.equal($('progLabel').textContent, '📁 INBOX — 11 correos (100%)');
  // The second account is still connecting: its bar starts from zero with its own text.
  rutas['/api/status'] = estado({ total: 0, progreso: 0, msg: 'Conectando con b@lento.test...', docs_count: 2 });
  await ronda();
  assert.equal($('progBar').style.width, '0%');
  assert.equal($('progLabel').textContent, 'Conectando con b@lento.test...');
  w.detenerDescarga();
  rutas['/api/docs'] = { docs: [reg(1), reg(2)], total: 2, json_count: 2, pdf_count: 1, ret_count: 0 };
  rutas['/api/status'] = estado({ activo: false, detenido: true, msg: 'Detenida por el usuario', docs_count: 2,
    log: ['[10:00:09] ⏹ Descarga detenida por el usuario en b@lento.test.', 'Proceso finalizado.'] });
  await ronda();
  assert.equal($('progLabel').textContent, '⏹ Detenida por el usuario');
  const m = mensaje();
  assert.equal(m.texto, 'Descarga detenida por el usuario — 2 documentos descargados hasta ese momento.Ver pestaña Bandeja de Entrada.');
  assert.doesNotMatch(m.texto, /No se pudo conectar|completada/);
  assert.equal($('resCorreo').querySelector('i').className, 'ti ti-player-stop');
});

test('limpiar todo: bandeja y registro, nunca las Compras', async () => {
  rutas['/api/status'] = estado({ activo: false });
  await w.limpiarTodoSinBuscar();
  assert.deepEqual(alertas, ['La bandeja y el registro ya están vacíos.']);
  assert.deepEqual(confirmaciones, []);
  assert.deepEqual(rutasPedidas(), ['GET /api/status']);
  pedidos.length = 0;

  // The log alone counts as content; "no" leaves it.
  $('logBox').textContent = '[10:00:00] Proceso finalizado.';
  respuestaConfirm = false;
  await w.limpiarTodoSinBuscar();
  assert.deepEqual(confirmaciones, ['¿Limpiar Bandeja de Entrada (0 docs) y registro del correo?\n\nLas Compras ya importadas NO se eliminan.']);
  assert.equal($('logBox').textContent, '[10:00:00] Proceso finalizado.');
  assert.deepEqual(pedidos, []);

  respuestaConfirm = true;
  w.ponerDocs([...w.docs, reg(5, { _idxServidor: 0 }), reg(6, { retencion: 2 })]);
  w.ponerBandejaCorreo([...w.bandejaCorreo, reg(1, { _idxServidor: 0 }), reg(2, { _idxServidor: 1 })]);
  w.ponerServerDocsIndex({ 'COD-1': 0 });
  await w.limpiarTodoSinBuscar();
  assert.equal(confirmaciones[1], '¿Limpiar Bandeja de Entrada (2 docs) y registro del correo?\n\nLas Compras ya importadas NO se eliminan.');
  assert.equal(w.bandejaCorreo.length, 0);
  assert.equal(w.docs.length, 2);
  // The engine's list is gone: the purchases taken from it keep no position in it.
  assert.equal(w._serverIdx(w.docs[0]), -1);
  assert.deepEqual(rutasPedidas(), ['POST /api/limpiar']);
  assert.equal($('logBox').textContent, '');
  assert.deepEqual([$('mTotal'), $('mRet')].map((e) => e.textContent), ['2', '1']);
  assert.deepEqual(mensaje(), { clase: 'alert ai', texto: 'Bandeja de entrada limpiada.' });
  assert.equal($('resCorreo').querySelector('i').className, 'ti ti-trash');
});

test('el marcado del panel: controles en orden, valores iniciales y textos', () => {
  const ids = ['correoDesde', 'correoHasta', 'soloDTE', 'todasCarpetas', 'incluirEnviados', 'btnIniciar', 'btnDetener', 'progWrap',
    'logContainer', 'resCorreo', 'mTotal', 'mJson', 'mPdf', 'mRet'];
  const orden = [...d.querySelectorAll('#panel-correo [id]')].map((e) => e.id).filter((id) => ids.includes(id));
  assert.deepEqual(orden, ids);
  assert.deepEqual(['soloDTE', 'todasCarpetas', 'incluirEnviados'].map((id) => $(id).checked), [true, false, false]);
  assert.deepEqual(botones(), { iniciar: true, detener: false });
  assert.ok(!visible('progWrap') && !visible('logContainer') && !visible('resCorreo'));
  assert.match($('incluirEnviados').closest('label').title, /^Por defecto solo se revisan los correos RECIBIDOS\./);
  const limpiar = [...d.querySelectorAll('#panel-correo button')].find((b) => b.textContent.trim() === 'Limpiar todo');
  assert.equal(limpiar.title, 'Limpiar todos los documentos cargados sin hacer nueva descarga');
  assert.equal($('btnIniciar').textContent.trim(), 'Iniciar descarga automática');
  assert.match($('panel-correo').textContent, /Rango de fechas y opciones/);
});

test('limpiar todo con la bandeja vacía pero documentos en el motor los limpia también', async () => {
  rutas['/api/status'] = estado({ activo: false, docs_count: 53 });
  await w.limpiarTodoSinBuscar();
  assert.deepEqual(alertas, []);
  assert.deepEqual(confirmaciones, ['¿Limpiar Bandeja de Entrada (53 docs) y registro del correo?\n\nLas Compras ya importadas NO se eliminan.']);
  assert.deepEqual(rutasPedidas(), ['GET /api/status', 'POST /api/limpiar']);
  assert.deepEqual(mensaje(), { clase: 'alert ai', texto: 'Bandeja de entrada limpiada.' });
  // An engine that does not answer counts as empty.
  pedidos.length = 0;
  rutas['/api/status'] = async () => { throw new TypeError('Failed to fetch'); };
  await w.limpiarTodoSinBuscar();
  assert.deepEqual(alertas, ['La bandeja y el registro ya están vacíos.']);
  assert.deepEqual(rutasPedidas(), ['GET /api/status']);
});

test('limpiar todo con el motor que no responde al limpiar: la bandeja queda vacía y el mensaje dice que puede volver', async () => {
  w.ponerBandejaCorreo([reg(1, { _idxServidor: 0 })]);
  rutas['/api/limpiar'] = async () => { throw new TypeError('Failed to fetch'); };
  await w.limpiarTodoSinBuscar();
  await hasta(() => mensaje().clase === 'alert aw', 'el aviso del motor que no limpió');
  assert.equal(w.bandejaCorreo.length, 0);
  assert.equal(mensaje().texto, 'La bandeja se limpió en pantalla, pero Velarix no respondió: lo descargado puede volver a aparecer. ' +
    'Limpie de nuevo cuando Velarix responda.');
});

test('al cargar la página: sigue la descarga del motor, dibuja su bandeja, o no hace nada', async (t) => {
  await t.test('una descarga en curso: detener activo, su registro y la bandeja al final', async () => {
    w.close();
    const alCargar = await abrir({ '/api/status': estado({ log: ['[10:00:00] ▶ Cuenta: a@x', '[10:00:01] 📁 INBOX'], total: 10, progreso: 4,
      msg: 'INBOX — 4/10', docs_count: 4, json_count: 4 }) });
    assert.deepEqual(alCargar.map((p) => p.metodo + ' ' + p.url), ['GET /api/status']);
    assert.deepEqual(botones(), { iniciar: false, detener: true });
    assert.ok(visible('progWrap') && visible('logContainer') && !visible('resCorreo'));
    assert.equal($('logBox').textContent, '[10:00:00] ▶ Cuenta: a@x\n[10:00:01] 📁 INBOX');
    assert.equal($('progLabel').textContent, 'INBOX — 4/10 (40%)');
    assert.equal($('mTotal').textContent, '4');
    assert.equal(sondeos.size, 1);
    // Start stays refused while it runs; stop works as usual.
    await w.iniciarDescarga();
    assert.equal(pedidos.filter((p) => p.url === '/api/descargar').length, 0);
    rutas['/api/docs'] = { docs: [reg(1), reg(2)], total: 2, json_count: 2, pdf_count: 1, ret_count: 0 };
    rutas['/api/status'] = estado({ activo: false, log: ['Proceso finalizado.'], docs_count: 2 });
    await ronda();
    assert.equal(sondeos.size, 0);
    assert.deepEqual(botones(), { iniciar: true, detener: false });
    assert.deepEqual(Array.from(w.bandejaCorreo, (x) => [x.numDTE, x._idxServidor]), [['COD-1', 0], ['COD-2', 1]]);
    assert.deepEqual(mensaje(), { clase: 'alert as', texto: 'Descarga completada — 2 documentos. Ver pestaña Bandeja de Entrada.' });
  });

  await t.test('sin descarga, con documentos en el motor: la bandeja se dibuja de su lista', async () => {
    w.close();
    const alCargar = await abrir({ '/api/status': estado({ activo: false, docs_count: 2 }),
      '/api/docs': { docs: [reg(1), reg(2, { retencion: 3 })], total: 2, json_count: 2, pdf_count: 1, ret_count: 1 } });
    assert.deepEqual(alCargar.map((p) => p.metodo + ' ' + p.url), ['GET /api/status', 'GET /api/docs']);
    assert.deepEqual(Array.from(w.bandejaCorreo, (x) => [x.numDTE, x._idxServidor]), [['COD-1', 0], ['COD-2', 1]]);
    assert.equal($('docCount').textContent, '2 en bandeja');
    assert.deepEqual([$('mTotal'), $('mJson'), $('mPdf'), $('mRet')].map((e) => e.textContent), ['2', '2', '1', '1']);
    assert.equal($('lMes').value, '02');
    assert.deepEqual(botones(), { iniciar: true, detener: false });
    assert.equal(sondeos.size, 0);
    assert.ok(!visible('resCorreo'));
  });

  for (const [nombre, status] of [['motor vacío', estado({ activo: false })], ['motor que no responde', async () => { throw new TypeError('Failed to fetch'); }],
    ['respuesta que no es el estado', { ok: true }]]) {
    await t.test(nombre + ': el panel queda en reposo', async () => {
      w.close();
      const alCargar = await abrir({ '/api/status': status });
      assert.deepEqual(alCargar.map((p) => p.metodo + ' ' + p.url), ['GET /api/status']);
      assert.deepEqual(botones(), { iniciar: true, detener: false });
      assert.ok(!visible('progWrap') && !visible('logContainer') && !visible('resCorreo'));
      assert.equal(w.bandejaCorreo.length, 0);
      assert.equal(sondeos.size, 0);
    });
  }
});

test('un arranque rechazado: sigue la descarga que el motor ya corre, o no deja "Iniciando..."', async () => {
  rutas['/api/descargar'] = { error: 'Ya hay una descarga en curso.' };
  rutas['/api/status'] = estado({ log: ['[10:00:00] ▶ Cuenta: a@x'] });
  await iniciar();
  assert.deepEqual(botones(), { iniciar: false, detener: true });
  assert.ok(!visible('resCorreo'));
  await ronda();
  assert.equal($('logBox').textContent, '[10:00:00] ▶ Cuenta: a@x');
  rutas['/api/status'] = estado({ activo: false, docs_count: 0 });
  await ronda();
  assert.equal(mensaje().clase, 'alert as');

  // Refused for another reason with no job running: the error, and no progress left behind.
  rutas['/api/descargar'] = { error: 'fecha no valida' };
  await w.iniciarDescarga();
  assert.deepEqual(mensaje(), { clase: 'alert ae', texto: 'Error: fecha no valida' });
  assert.ok(!visible('progWrap') && !visible('logContainer'));
  assert.deepEqual(botones(), { iniciar: true, detener: false });
});

test('el resultado final dice qué falló, en color de aviso, y concuerda en número', async () => {
  const pista = 'El servidor rechazó el usuario o la contraseña. Verifique la contraseña.';
  const casos = [
    { fin: {}, docs: 1, clase: 'alert as', texto: 'Descarga completada — 1 documento. Ver pestaña Bandeja de Entrada.' },
    { fin: { cuentas_fallidas: [{ email: 'a@x', tipo: 'acceso', error: '[AUTHENTICATIONFAILED] Authentication failed.', pista }] }, docs: 0,
      clase: 'alert aw', texto: 'Descarga terminada con problemas — 0 documentos.• La cuenta a@x no pudo iniciar sesión. ' + pista },
    { fin: { cuentas_fallidas: [{ email: 'b@x', tipo: 'servidor', error: 'getaddrinfo failed', pista: 'No se encontró el servidor "mail.x".' },
      { email: 'c@x', tipo: 'servidor', error: '[Errno 111] Connection refused', pista: '' }] }, docs: 3,
      clase: 'alert aw', texto: 'Descarga terminada con problemas — 3 documentos.• No se pudo conectar con el servidor de la cuenta b@x. No se encontró el servidor "mail.x".' +
        '• No se pudo conectar con el servidor de la cuenta c@x. ([Errno 111] Connection refused)Ver pestaña Bandeja de Entrada.' },
    { fin: { cuentas_fallidas: [{ email: '<b>d</b>@x', tipo: 'otro', error: 'SEARCH command error', pista: '' }] }, docs: 0,
      clase: 'alert aw', texto: 'Descarga terminada con problemas — 0 documentos.• La cuenta <b>d</b>@x no se terminó de revisar (SEARCH command error).' },
    { fin: { archivos_ilegibles: 1 }, docs: 1, clase: 'alert aw',
      texto: 'Descarga terminada con problemas — 1 documento.• 1 archivo adjunto no se pudo leer (dañado, protegido con contraseña o no es un DTE): el Registro de actividad dice cuál.Ver pestaña Bandeja de Entrada.' },
    { fin: { archivos_ilegibles: 2, correos_con_error: 3 }, docs: 2, clase: 'alert aw',
      texto: 'Descarga terminada con problemas — 2 documentos.• 2 archivos adjuntos no se pudieron leer (dañados, protegidos con contraseña o no son DTE): el Registro de actividad dice cuáles.' +
        '• 3 correos no se pudieron leer completos: el Registro de actividad dice cuáles.Ver pestaña Bandeja de Entrada.' },
  ];
  for (const c of casos) {
    rutas['/api/status'] = estado();
    await iniciar();
    const lista = Array.from({ length: c.docs }, (x, i) => reg(i + 1));
    rutas['/api/docs'] = { docs: lista, total: c.docs, json_count: c.docs, pdf_count: 0, ret_count: 0 };
    rutas['/api/status'] = estado({ activo: false, docs_count: c.docs, msg: 'Completado', ...c.fin });
    await ronda();
    assert.deepEqual(mensaje(), { clase: c.clase, texto: c.texto });
    assert.equal($('progLabel').textContent, 'Completado');
    const iconos = [...$('resCorreo').querySelectorAll('i')].map((i) => i.className);
    assert.deepEqual(iconos, [c.clase === 'alert as' ? 'ti ti-check' : 'ti ti-alert-triangle']);
    // Engine texts go in as text.
    assert.equal($('resCorreo').querySelectorAll('b').length, c.docs > 0 ? 1 : 0);
  }
});

test('al iniciar, el resultado anterior se oculta sin dejar su lugar', async () => {
  rutas['/api/status'] = estado({ activo: false, cuentas_fallidas: [{ email: 'a@x', tipo: 'acceso', error: 'x', pista: 'p' }] });
  await iniciar();
  await ronda();
  assert.ok(visible('resCorreo'));
  assert.equal($('resCorreo').style.visibility, '');
  rutas['/api/status'] = estado();
  await iniciar();
  // Still in the layout, only not painted: nothing above it moves under the pointer.
  assert.ok(visible('resCorreo'));
  assert.equal($('resCorreo').style.visibility, 'hidden');
  rutas['/api/status'] = estado({ activo: false });
  await ronda();
  assert.equal($('resCorreo').style.visibility, '');
  assert.equal(mensaje().clase, 'alert as');
});
