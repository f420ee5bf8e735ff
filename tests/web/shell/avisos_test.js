// Notices, the alert redirect, the error banners and the panel switch.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina, importar } = require('../pagina');

async function abrir(t) {
  const p = await cargarPagina({ librerias: false });
  t.after(() => p.window.close());
  return p.window;
}

const avisos = (w) => [...w.document.querySelectorAll('#velarixToasts .velarix-toast')];

test('the kind of a notice is guessed from its text, "ok" words first', async (t) => {
  const w = await abrir(t);
  const casos = [
    ['Contraseña actualizada.', 'ok'], ['No se pudo abrir la carpeta.', 'err'], ['No hay PDF.', 'info'],
    ['Error al guardar, pero guardado correctamente', 'ok'], ['Falta el NIT', 'err'], ['Token VENCIDO', 'err'],
    ['Ingrese la contraseña.', 'info'], ['', 'info'],
  ];
  for (const [texto, tipo] of casos) assert.equal(importar(w, 'shell/avisos.js')._tipoAviso(texto), tipo, texto);
});

test('velarixNotify: kinds, text as written, stacking and closing', async (t) => {
  const w = await abrir(t);
  w.velarixNotify('sin palabras clave', 'err');
  w.velarixNotify('A & <b>B</b>\nsegunda línea');
  w.velarixNotify(null);
  const lista = avisos(w);
  assert.deepEqual(lista.map((a) => a.dataset.tipo), ['err', 'info', 'info']);
  const cuerpo = lista[1].querySelector('.velarix-toast-msg');
  assert.equal(cuerpo.textContent, 'A & <b>B</b>\nsegunda línea');
  assert.equal(cuerpo.querySelector('b'), null);
  assert.equal(cuerpo.style.whiteSpace, 'pre-wrap');
  assert.equal(lista[0].firstChild.textContent, '!');
  assert.equal(lista[1].firstChild.textContent, 'i');
  const cerrar = lista[1].querySelector('button');
  assert.equal(cerrar.getAttribute('aria-label'), 'Cerrar');
  cerrar.click();
  cerrar.click();
  await new Promise((r) => setTimeout(r, 260));
  assert.deepEqual(avisos(w).map((a) => a.dataset.tipo), ['err', 'info']);
  // A removed container is created again on the next notice.
  w.document.getElementById('velarixToasts').remove();
  w.velarixNotify('otra vez');
  assert.equal(avisos(w).length, 1);
});

test('a warning notice is amber and read out like an error; an unknown kind shows as information', async (t) => {
  const w = await abrir(t);
  w.velarixNotify('Archivado en parte', 'aviso');
  w.velarixNotify('x', 'constructor');
  const [aviso, otro] = avisos(w);
  assert.equal(aviso.dataset.tipo, 'aviso');
  assert.equal(aviso.getAttribute('role'), 'alert');
  assert.equal(aviso.style.backgroundColor, 'rgb(255, 248, 225)');
  assert.equal(otro.dataset.tipo, 'info');
  assert.equal(otro.getAttribute('role'), 'status');
});

test('alert becomes a notice and does not block', async (t) => {
  const w = await abrir(t);
  w.__despues = false;
  w.alert('Ingrese la contraseña.');
  w.__despues = true;
  assert.equal(w.__despues, true);
  const lista = avisos(w);
  assert.equal(lista.length, 1);
  assert.equal(lista[0].dataset.tipo, 'info');
  assert.equal(lista[0].textContent.includes('Ingrese la contraseña.'), true);
});

test('error banners: library banner once, stale-page banner shares its place, other errors stack', async (t) => {
  const w = await abrir(t);
  const d = w.document;
  assert.equal(w.onerror('Uncaught ReferenceError: XLSX is not defined', '', 10, 4), true);
  const b = d.getElementById('_cacheWarn');
  assert.match(b.textContent, /No se pudo cargar un componente para generar Excel\/ZIP\./);
  assert.equal(w.onerror('Uncaught ReferenceError: foo is not defined', '', 1, 1), false);
  await new Promise((r) => setTimeout(r, 20));
  assert.equal(d.querySelectorAll('#_cacheWarn').length, 1);
  assert.doesNotMatch(d.getElementById('_cacheWarn').textContent, /caché/);
  assert.equal(w.onerror('TypeError: <x> & y', '', 12, 7), false);
  assert.equal(w.onerror('otro', '', 3, 9), false);
  const generales = d.querySelectorAll('.velarix-error-js');
  assert.equal(generales.length, 2);
  assert.equal(generales[0].textContent, 'Error JS: TypeError: <x> & yLínea: 12, Col: 7');
});

test('a failed promise nobody waits on reaches the same error report as a script error', async (t) => {
  const w = await abrir(t);
  const rechazo = (motivo) => {
    const ev = new w.Event('unhandledrejection', { cancelable: true });
    ev.reason = motivo;
    w.dispatchEvent(ev);
    return ev.defaultPrevented;
  };
  const error = new w.TypeError('<x> & y');
  error.stack = 'TypeError: <x> & y\n    at f (http://127.0.0.1:18765/:12:7)\n    at g (http://127.0.0.1:18765/:40:2)';
  const casos = [
    [error, 'Error JS: TypeError: <x> & yLínea: 12, Col: 7'],
    ['sin pila', 'Error JS: sin pilaLínea: ?, Col: ?'],
    [undefined, 'Error JS: Promesa rechazadaLínea: ?, Col: ?'],
  ];
  for (const [motivo] of casos) assert.equal(rechazo(motivo), false);
  assert.deepEqual([...w.document.querySelectorAll('.velarix-error-js')].map((b) => b.textContent), casos.map(([, texto]) => texto));
  assert.equal(rechazo(new w.ReferenceError('JSZip is not defined')), true);
  assert.ok(w.document.getElementById('_cacheWarn'));
});

// A name that is not defined is a stale page only when the engine now serves another page;
// with the same page it is a script error and reads as one.
test('stale-page banner only for a page older than its engine, with the reload', async (t) => {
  const { textoPagina } = require('../pagina');
  const servir = (texto) => async () => ({ ok: true, status: 200, json: async () => ({}), text: async () => texto });
  const otra = await cargarPagina({ librerias: false, fetch: servir(textoPagina().replace('/* pagina.js */', '/* pagina.js */\n// nueva')) });
  t.after(() => otra.window.close());
  assert.equal(otra.window.onerror('ReferenceError: renderAlgo is not defined', '', 1, 1), false);
  await new Promise((r) => setTimeout(r, 50));
  const b = otra.document.getElementById('_cacheWarn');
  assert.ok(b, 'stale banner');
  assert.match(b.textContent, /Versión en caché desactualizada\. Presione Ctrl\+Shift\+R para recargar correctamente\./);
  assert.equal(b.querySelector('button').textContent, 'Recargar ahora');
  assert.equal(otra.document.querySelectorAll('.velarix-error-js').length, 0);

  const misma = await cargarPagina({ librerias: false, fetch: servir(textoPagina()) });
  t.after(() => misma.window.close());
  assert.equal(misma.window.onerror('ReferenceError: validarComprasMH is not defined', '', 7, 3), false);
  await new Promise((r) => setTimeout(r, 50));
  assert.equal(misma.document.getElementById('_cacheWarn'), null);
  const e = misma.document.querySelectorAll('.velarix-error-js');
  assert.equal(e.length, 1);
  assert.equal(e[0].textContent, 'Error JS: ReferenceError: validarComprasMH is not definedLínea: 7, Col: 3');

  // Without an answer from the engine nothing says the page is stale either.
  const sola = await cargarPagina({ librerias: false, fetch: async () => { throw new Error('sin motor'); } });
  t.after(() => sola.window.close());
  sola.window.onerror('ReferenceError: x is not defined', '', 1, 1);
  await new Promise((r) => setTimeout(r, 50));
  assert.equal(sola.document.getElementById('_cacheWarn'), null);
  assert.equal(sola.document.querySelectorAll('.velarix-error-js').length, 1);
});

// A panel button calls its area's function when clicked: with no purchases loaded, the
// purchases' validation says there is nothing to validate, once.
test('a panel button calls its area function', async (t) => {
  const w = await abrir(t);
  const boton = [...w.document.querySelectorAll('#panel-compras button')].find((b) => /Validar MH/.test(b.textContent));
  assert.equal(typeof w.validarComprasMH, 'function');
  const avisados = [];
  const notas = importar(w, 'shell/avisos.js');
  notas._ponerMostradorAvisos((msg) => { avisados.push(String(msg)); });
  t.after(() => notas._ponerMostradorAvisos(null));
  boton.click();
  const llamadas = avisados.filter((m) => m.startsWith('No hay documentos que validar.')).length;
  assert.equal(llamadas, 1);
});

test('sp: shows one panel, marks the entry, tints Config, redraws the purchases 50 ms later', async (t) => {
  const w = await abrir(t);
  const d = w.document;
  // Each redraw of the purchases writes their count once.
  let dibujos = 0;
  const cuenta = new w.MutationObserver((cambios) => { dibujos += cambios.length; });
  cuenta.observe(d.getElementById('cResTotal'), { childList: true });
  t.after(() => cuenta.disconnect());
  const redibujos = () => { dibujos += cuenta.takeRecords().length; return dibujos; };
  const activos = () => [...d.querySelectorAll('.panel.active')].map((p) => p.id);
  assert.deepEqual(activos(), ['panel-correo']);
  assert.equal(d.querySelectorAll('.panel').length, 14);
  w.sp('config', null);
  assert.deepEqual(activos(), ['panel-config']);
  assert.equal(d.querySelectorAll('.nb.active').length, 0);
  assert.equal(d.getElementById('headerCfgBtn').style.background, 'rgb(220, 233, 251)');
  const entrada = [...d.querySelectorAll('.nb')].find((b) => b.textContent.trim() === 'Compras');
  w.sp('compras', entrada);
  assert.deepEqual(activos(), ['panel-compras']);
  assert.ok(entrada.classList.contains('active'));
  assert.equal(d.getElementById('headerCfgBtn').style.background, 'rgb(255, 255, 255)');
  assert.equal(redibujos(), 0);
  await new Promise((r) => setTimeout(r, 80));
  assert.equal(redibujos(), 1);
  w.sp('no-existe', null);
  assert.deepEqual(activos(), []);
});

test('the settlement entry opens the dialog and leaves the panel and entry as they were', async (t) => {
  const w = await abrir(t);
  const d = w.document;
  const modal = d.getElementById('modalLiqIVA');
  const abierto = () => (modal.style.display === 'flex' ? 1 : 0);
  const entrada = [...d.querySelectorAll('.nb')].find((b) => b.textContent.trim() === 'Liquidación IVA');
  entrada.click();
  assert.equal(abierto(), 1);
  assert.ok(d.getElementById('panel-correo').classList.contains('active'));
  assert.equal(d.querySelector('.nb.active').textContent.trim(), 'Correo');
});
