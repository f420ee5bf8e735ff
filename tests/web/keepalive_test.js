// The page's keep-alive script on its own, in jsdom: when it pings and how it sends the close
// notice.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { JSDOM } = require('jsdom');

const SCRIPT = fs.readFileSync(path.join(__dirname, '..', '..', 'web', 'shell', 'keepalive.js'), 'utf8');

function cargar({ beacon = true, fetchFalla = false } = {}) {
  const llamadas = [];
  const intervalos = [];
  const dom = new JSDOM('<!DOCTYPE html><body></body>', {
    url: 'http://127.0.0.1:18765/',
    runScripts: 'outside-only',
    beforeParse(window) {
      window.fetch = (url, op) => {
        llamadas.push({ via: 'fetch', url, op });
        if (fetchFalla) throw new Error('sin red');
        return Promise.resolve({ ok: true });
      };
      window.setInterval = (f, ms) => { intervalos.push({ f, ms }); return 1; };
      if (beacon) window.navigator.sendBeacon = (url, cuerpo) => { llamadas.push({ via: 'beacon', url, cuerpo }); return true; };
      else Object.defineProperty(window.navigator, 'sendBeacon', { value: undefined });
    },
  });
  dom.window.eval(SCRIPT);
  return { window: dom.window, llamadas, intervalos };
}

const pings = (ll) => ll.filter((l) => l.url === '/api/ping');

test('ping en seguida sin caché, y luego cada 3000 ms', () => {
  const { llamadas, intervalos } = cargar();
  assert.strictEqual(pings(llamadas).length, 1);
  assert.strictEqual(JSON.stringify(pings(llamadas)[0].op), '{"cache":"no-store"}');
  assert.strictEqual(intervalos.length, 1);
  assert.strictEqual(intervalos[0].ms, 3000);
  intervalos[0].f();
  assert.strictEqual(pings(llamadas).length, 2);
});

test('ping al volver visible, al recibir el foco y al mostrarse la página', () => {
  const { window, llamadas } = cargar();
  window.dispatchEvent(new window.Event('focus'));
  window.dispatchEvent(new window.Event('pageshow'));
  Object.defineProperty(window.document, 'hidden', { configurable: true, get: () => true });
  window.document.dispatchEvent(new window.Event('visibilitychange'));
  assert.strictEqual(pings(llamadas).length, 3);
  Object.defineProperty(window.document, 'hidden', { configurable: true, get: () => false });
  window.document.dispatchEvent(new window.Event('visibilitychange'));
  assert.strictEqual(pings(llamadas).length, 4);
});

test('el aviso de cierre va por beacon con el cuerpo "1" en pagehide, no en beforeunload', () => {
  const { window, llamadas } = cargar();
  // Before-unload may still end in the page's leave prompt, and the user may stay.
  window.dispatchEvent(new window.Event('beforeunload', { cancelable: true }));
  assert.deepStrictEqual(llamadas.filter((l) => l.url === '/api/cerrar-ventana'), []);
  window.dispatchEvent(new window.Event('pagehide'));
  const avisos = llamadas.filter((l) => l.url === '/api/cerrar-ventana');
  assert.deepStrictEqual(avisos, [{ via: 'beacon', url: '/api/cerrar-ventana', cuerpo: '1' }]);
});

test('sin beacon, POST con keepalive y sin cuerpo; un fallo síncrono no rompe la página', () => {
  const { window, llamadas } = cargar({ beacon: false, fetchFalla: true });
  assert.strictEqual(pings(llamadas).length, 1);
  window.dispatchEvent(new window.Event('pagehide'));
  const aviso = llamadas.find((l) => l.url === '/api/cerrar-ventana');
  assert.strictEqual(JSON.stringify(aviso.op), '{"method":"POST","keepalive":true}');
});
