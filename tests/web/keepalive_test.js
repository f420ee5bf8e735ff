// The page's keep-alive, in jsdom: when it pings and how it sends the close notice.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { cargarPagina } = require('./pagina');

// The page with the browser's fetch, timers and beacon standing in from before its script runs;
// with `fetchFalla` a ping or a close notice throws at once.
async function cargar({ beacon = true, fetchFalla = false } = {}) {
  const llamadas = [];
  const intervalos = [];
  const { window } = await cargarPagina({
    librerias: false,
    antes(win) {
      win.fetch = (url, op) => {
        llamadas.push({ via: 'fetch', url, op });
        if (fetchFalla && (url === '/api/ping' || url === '/api/cerrar-ventana')) throw new Error('sin red');
        return Promise.resolve({ ok: true, status: 200, json: async () => ({}), text: async () => '' });
      };
      win.setInterval = (f, ms) => { intervalos.push({ f, ms }); return 1; };
      if (beacon) win.navigator.sendBeacon = (url, cuerpo) => { llamadas.push({ via: 'beacon', url, cuerpo }); return true; };
      else Object.defineProperty(win.navigator, 'sendBeacon', { value: undefined, configurable: true });
    },
  });
  return { window, llamadas, intervalos };
}

const pings = (ll) => ll.filter((l) => l.url === '/api/ping');

test('ping en seguida sin caché, y luego cada 3000 ms', async () => {
  const { llamadas, intervalos } = await cargar();
  assert.strictEqual(pings(llamadas).length, 1);
  assert.strictEqual(JSON.stringify(pings(llamadas)[0].op), '{"cache":"no-store"}');
  assert.strictEqual(intervalos.length, 1);
  assert.strictEqual(intervalos[0].ms, 3000);
  intervalos[0].f();
  assert.strictEqual(pings(llamadas).length, 2);
});

test('ping al volver visible, al recibir el foco y al mostrarse la página', async () => {
  const { window, llamadas } = await cargar();
  window.dispatchEvent(new window.Event('focus'));
  window.dispatchEvent(new window.Event('pageshow'));
  Object.defineProperty(window.document, 'hidden', { configurable: true, get: () => true });
  window.document.dispatchEvent(new window.Event('visibilitychange'));
  assert.strictEqual(pings(llamadas).length, 3);
  Object.defineProperty(window.document, 'hidden', { configurable: true, get: () => false });
  window.document.dispatchEvent(new window.Event('visibilitychange'));
  assert.strictEqual(pings(llamadas).length, 4);
});

test('el aviso de cierre va por beacon con el cuerpo "1" en pagehide, no en beforeunload', async () => {
  const { window, llamadas } = await cargar();
  // Before-unload may still end in the page's leave prompt, and the user may stay.
  window.dispatchEvent(new window.Event('beforeunload', { cancelable: true }));
  assert.deepStrictEqual(llamadas.filter((l) => l.url === '/api/cerrar-ventana'), []);
  window.dispatchEvent(new window.Event('pagehide'));
  const avisos = llamadas.filter((l) => l.url === '/api/cerrar-ventana');
  assert.deepStrictEqual(avisos, [{ via: 'beacon', url: '/api/cerrar-ventana', cuerpo: '1' }]);
});

test('sin beacon, POST con keepalive y sin cuerpo; un fallo síncrono no rompe la página', async () => {
  const { window, llamadas } = await cargar({ beacon: false, fetchFalla: true });
  assert.strictEqual(pings(llamadas).length, 1);
  window.dispatchEvent(new window.Event('pagehide'));
  const aviso = llamadas.find((l) => l.url === '/api/cerrar-ventana');
  assert.strictEqual(JSON.stringify(aviso.op), '{"method":"POST","keepalive":true}');
});
