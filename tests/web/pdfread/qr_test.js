// The page's QR reading with a stand-in barcode detector: zones of a rendered page, image
// scales, the preference for a DTE code, and the QR text rules.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { cargarPagina, importar } = require('../pagina');

const QR_DTE = 'https://admin.factura.gob.sv/consultaPublica?ambiente=00&codGen=7037a33b-c3b4-4856-8a4f-60ce67073904&fechaEmi=2024-03-05';

// Values made in the window's realm, compared as plain data.
const dato = (v) => JSON.parse(JSON.stringify(v));

// The page, in a browser with a canvas that records what is drawn on it, an image of the
// given size (or one that fails to load) and, when given, a detector class.
async function ventana({ imagen = { w: 1224, h: 1584 }, detector } = {}) {
  const { window: w } = await cargarPagina({
    librerias: false,
    antes(w) {
      w.HTMLCanvasElement.prototype.getContext = function () {
        const lienzo = this;
        return {
          imageSmoothingEnabled: false,
          fillStyle: '',
          fillRect() {},
          drawImage(...args) { lienzo.dibujo = args; lienzo.suavizado = this.imageSmoothingEnabled; },
        };
      };
      w.Image = class {
        set src(v) {
          setTimeout(() => {
            if (!imagen) return this.onerror && this.onerror(new Error('no carga'));
            this.naturalWidth = imagen.w;
            this.naturalHeight = imagen.h;
            this.onload();
          }, 0);
        }
      };
      if (detector) w.BarcodeDetector = detector;
    },
  });
  return w;
}

// The tiles of a rendered page the QR search goes through.
const zonasQRPagina = (w, W, H) => importar(w, 'pdfread/qr_pagina.js')._zonasQRPagina(W, H);

// A detector that sees a code when `ve(zona)` says so for the drawn source rectangle.
function detectorQue(ve, llamadas = []) {
  return class {
    constructor(opciones) { assert.strictEqual(JSON.stringify(opciones.formats), '["qr_code"]'); }
    async detect(lienzo) {
      const d = lienzo.dibujo;
      const zona = d.length === 9
        ? { x: d[1], y: d[2], w: d[3], h: d[4], cw: lienzo.width, ch: lienzo.height }
        : { x: 0, y: 0, w: d[0].naturalWidth, h: d[0].naturalHeight, cw: lienzo.width, ch: lienzo.height };
      llamadas.push(zona);
      return ve(zona) || [];
    }
  };
}

test('una carta a escala 2 se busca en 57 zonas', async () => {
  const llamadas = [];
  const w = await ventana({ detector: detectorQue(() => null, llamadas) });
  const zonas = dato(zonasQRPagina(w, 1224, 1584));
  assert.strictEqual(zonas.length, 57);
  assert.deepStrictEqual(zonas[0], { x: 0, y: 0, w: 1224, h: 1584, f: 1 });
  assert.deepStrictEqual(zonas[1], { x: 0, y: 0, w: 306, h: 317, f: 2 });
  assert.deepStrictEqual(zonas[2], { x: 184, y: 0, w: 306, h: 317, f: 2 });
  assert.deepStrictEqual(zonas[8], { x: 0, y: 190, w: 306, h: 317, f: 2 });
  assert.deepStrictEqual(zonas[56], { x: 1104, y: 1330, w: 120, h: 254, f: 2 });
  assert.ok(!zonas.some((z) => z.y === 1520), 'the ninth row, 64 pixels high, is skipped');
  assert.strictEqual(await w._leerQRPagina('data:image/png;base64,x'), null);
  assert.strictEqual(llamadas.length, 57);
  assert.deepStrictEqual([llamadas[0].cw, llamadas[0].ch], [1224, 1584]);
  assert.deepStrictEqual([llamadas[1].cw, llamadas[1].ch], [612, 634]);
});

test('los mosaicos de 80 pixeles o menos no se buscan', async () => {
  const llamadas = [];
  const w = await ventana({ imagen: { w: 300, h: 400 }, detector: detectorQue(() => null, llamadas) });
  assert.strictEqual(zonasQRPagina(w, 300, 400).length, 1);
  assert.strictEqual(await w._leerQRPagina('data:x'), null);
  assert.strictEqual(llamadas.length, 1);
  assert.strictEqual(zonasQRPagina(w, 324, 405).length > 1, true, 'tiles of 81 x 81 are searched');
});

test('la pagina: un codigo pequeno aparece en un mosaico ampliado y ahi termina', async () => {
  const llamadas = [];
  // A code at (1000..1080, 1350..1430), seen only when enlarged and wholly inside the tile.
  const ve = (z) => z.cw / z.w >= 2 && z.x <= 1000 && z.y <= 1350 && z.x + z.w >= 1080 && z.y + z.h >= 1430
    ? [{ rawValue: 'otro codigo' }, { rawValue: QR_DTE }] : null;
  const w = await ventana({ detector: detectorQue(ve, llamadas) });
  assert.strictEqual(await w._leerQRPagina('data:x'), QR_DTE);
  const ultima = llamadas[llamadas.length - 1];
  assert.deepStrictEqual([ultima.x, ultima.y], [920, 1140]);
  assert.ok(llamadas.length < 57);
});

test('la pagina ignora un codigo sin codGen y acepta codigoGeneracion', async () => {
  const llamadas = [];
  const w = await ventana({ detector: detectorQue(() => [{ rawValue: 'https://ejemplo.sv/promo' }], llamadas) });
  assert.strictEqual(await w._leerQRPagina('data:x'), null);
  assert.strictEqual(llamadas.length, 57);
  const w2 = await ventana({ detector: detectorQue(() => [{ rawValue: '{"codigoGeneracion":"X"}' }]) });
  assert.strictEqual(await w2._leerQRPagina('data:x'), '{"codigoGeneracion":"X"}');
});

test('la imagen: prefiere codGen y si no, el primer codigo en la primera escala', async () => {
  const llamadas = [];
  const w = await ventana({ imagen: { w: 800, h: 600 }, detector: detectorQue(() => [{ rawValue: 'promo' }, { rawValue: QR_DTE }], llamadas) });
  assert.strictEqual(await w._leerQRImagen('data:x'), QR_DTE);
  const w2 = await ventana({ imagen: { w: 800, h: 600 }, detector: detectorQue(() => [{ rawValue: 'promo' }], llamadas) });
  llamadas.length = 0;
  assert.strictEqual(await w2._leerQRImagen('data:x'), 'promo');
  assert.strictEqual(llamadas.length, 1, 'no further scale once a code is found');
  const w3 = await ventana({ imagen: { w: 800, h: 600 }, detector: detectorQue(() => [{ rawValue: '' }]) });
  assert.strictEqual(await w3._leerQRImagen('data:x'), null);
});

test('la imagen: escalas 1, 2 y 3 con cada lado topado en 4000', async () => {
  const llamadas = [];
  const w = await ventana({ imagen: { w: 3000, h: 1000 }, detector: detectorQue((z) => (z.cw === 4000 && z.ch === 2000 ? [{ rawValue: QR_DTE }] : null), llamadas) });
  assert.strictEqual(await w._leerQRImagen('data:x'), QR_DTE);
  assert.deepStrictEqual(llamadas.map((z) => [z.cw, z.ch]), [[3000, 1000], [4000, 2000]]);
  const nada = [];
  const w2 = await ventana({ imagen: { w: 100, h: 50 }, detector: detectorQue(() => null, nada) });
  assert.strictEqual(await w2._leerQRImagen('data:x'), null);
  assert.deepStrictEqual(nada.map((z) => [z.cw, z.ch]), [[100, 50], [200, 100], [300, 150]]);
});

test('sin detector, imagen que no carga o detector que falla: null', async () => {
  const sin = await ventana();
  assert.strictEqual(sin._qrDisponibleNavegador(), false);
  assert.strictEqual(await sin._leerQRImagen('data:x'), null);
  assert.strictEqual(await sin._leerQRPagina('data:x'), null);
  const rota = await ventana({ imagen: null, detector: detectorQue(() => [{ rawValue: QR_DTE }]) });
  assert.strictEqual(rota._qrDisponibleNavegador(), true);
  assert.strictEqual(await rota._leerQRImagen('data:x'), null);
  assert.strictEqual(await rota._leerQRPagina('data:x'), null);
  class NoSeConstruye { constructor() { throw new Error('no'); } }
  const w = await ventana({ detector: NoSeConstruye });
  assert.strictEqual(await w._leerQRImagen('data:x'), null);
  assert.strictEqual(await w._leerQRPagina('data:x'), null);
  let intentos = 0;
  class Falla { async detect() { intentos++; throw new Error('fallo'); } }
  const f = await ventana({ imagen: { w: 10, h: 10 }, detector: Falla });
  assert.strictEqual(await f._leerQRImagen('data:x'), null);
  assert.strictEqual(intentos, 3);
});

test('_llaveDeQR', async () => {
  const w = await ventana();
  const esperado = { codigoGen: '7037A33B-C3B4-4856-8A4F-60CE67073904', fecha: '2024-03-05', ambiente: '00' };
  const base = 'ambiente=00&codGen=7037a33b-c3b4-4856-8a4f-60ce67073904&fechaEmi=2024-03-05';
  assert.deepStrictEqual(dato(w._llaveDeQR(base)), esperado);
  assert.deepStrictEqual(dato(w._llaveDeQR(base.replace('4856-', '4856-\n'))), esperado);
  assert.deepStrictEqual(dato(w._llaveDeQR('codGen=7037a33b-c3b4-4856-8a4f-60ce67073904')),
    { codigoGen: esperado.codigoGen, fecha: '', ambiente: '01' });
  assert.deepStrictEqual(dato(w._llaveDeQR('x7037a33b-c3b4-4856-8a4f-60ce67073904f&fechaEmi=2024-01-02')),
    { codigoGen: esperado.codigoGen, fecha: '2024-01-02', ambiente: '01' });
  assert.strictEqual(w._llaveDeQR(''), null);
  assert.strictEqual(w._llaveDeQR(null), null);
  assert.strictEqual(w._llaveDeQR('https://ejemplo.sv/promo'), null);
});

test('la pagina armada trae las funciones de lectura QR', async () => {
  const { window } = await cargarPagina({ librerias: false, localStorage: {} });
  for (const f of ['_qrDisponibleNavegador', '_leerQRImagen', '_leerQRPagina', '_llaveDeQR']) {
    assert.strictEqual(typeof window[f], 'function', f);
  }
  assert.strictEqual(window._llaveDeQR('codGen=7037a33b-c3b4-4856-8a4f-60ce67073904').ambiente, '01');
});
