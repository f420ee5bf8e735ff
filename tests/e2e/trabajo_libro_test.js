// End to end in headless Chromium against the real engine: the purchases book generated while
// the unarchived copy of a month just taken in is being written. No piece of the copy starts
// while the book is generated; once it is done the copy goes on, whole, and a browser killed
// after that loses none of it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor } = require('../api/motor');
const { abrirNavegadorConProceso } = require('./navegador');
const { paginaConPerfiles, matar, trabajo } = require('./sesion');
const { dte } = require('../web/books/compras_dte');

const NIT = '0614-999999-999-9';
const DIGITOS = '06149999999999';
const PERFILES = { acme: { nombre: 'CONTRIBUYENTE RECEPTOR S.A.', nit: NIT, nrc: '9999', sucursales: [] } };
// Purchases enough for several pieces of the copy (about a mebibyte each).
const N = 6000;

const codigo = (i) => '5B5B5B5B-0000-4000-8000-' + (i + 1).toString(16).toUpperCase().padStart(12, '0');

// Waits until the engine's copy of March holds `n` purchases (at most 90 s).
async function esperarCopia(motor, n) {
  let ultimo;
  for (let i = 0; i < 900; i++) {
    ultimo = await trabajo(motor, { accion: 'leer', nit: DIGITOS, anio: '2025', mes: '03' });
    if (ultimo.ok && ultimo.trabajo && ultimo.trabajo.docs.length === n) return ultimo;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('la copia no quedó entera: ' + JSON.stringify(ultimo).slice(0, 300));
}

test('el libro generado mientras se escribe el trabajo sin archivar: ningún tramo durante el libro, la copia entera después y tras un navegador matado', { timeout: 300000 }, async () => {
  const datos = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-trabajo-libro-'));
  let motor;
  let navegador;
  try {
    motor = await iniciarMotor({ env: { LOCALAPPDATA: path.join(datos, 'local'), APPDATA: '' } });
    navegador = await abrirNavegadorConProceso();
    const { pagina, errores } = await paginaConPerfiles(navegador.navegador, motor, PERFILES, 'acme', { width: 1280, height: 800 });
    const textos = Array.from({ length: N }, (_, i) => JSON.stringify(dte({ codigo: codigo(i), n: i + 1, fecha: '2025-03-' + String(1 + (i % 28)).padStart(2, '0'),
      nit: '0614' + String(100000 + (i % 300)) + '1011', emisor: 'PROVEEDOR ' + (i % 300) + ', S.A. DE C.V.', gravada: 10 + (i % 97), iva: Number(((10 + (i % 97)) * 0.13).toFixed(2)) })));
    const r = await pagina.evaluate(async (textos) => {
      const tramos = [];
      let desde = 0;
      let hasta = 0;
      let empezar;
      // The book is asked for as the first piece of the copy goes, so that the two meet.
      const libro = new Promise((r) => { empezar = r; }).then(async () => {
        sp('libro', null);
        desde = performance.now();
        const hecho = await genLibro();
        hasta = performance.now();
        return hecho;
      });
      const original = window.fetch;
      window.fetch = (url, op) => {
        if (String(url).includes('/api/trabajo') && op && typeof op.body === 'string' && op.body.slice(0, 40).includes('"accion":"tramo"')) {
          tramos.push(performance.now());
          if (tramos.length === 1) setTimeout(empezar, 0);
        }
        return original(url, op);
      };
      for (const [id, v] of [['lMes', '03'], ['lAnio', '2025']]) document.getElementById(id).value = v;
      sp('compras', null);
      await handleFilesCompras({ files: textos.map((t, i) => new File([t], 'c' + i + '.json')), value: '' });
      const tope = new Promise((r) => setTimeout(() => r('tope'), 60000));
      const hecho = await Promise.race([libro, tope]);
      return { hecho, total: tramos.length, libroMs: hasta - desde, enLibro: tramos.filter((t) => t > desde && t < hasta).length, registros: docs.length, filas: getLibroRows().length };
    }, textos);
    assert.equal(r.registros, N);
    assert.equal(r.hecho, true, 'el libro no se generó');
    assert.equal(r.filas, N);
    assert.equal(r.enLibro, 0, 'se enviaron tramos mientras se generaba el libro');

    await esperarCopia(motor, N);
    await matar(navegador);
    navegador = null;
    const leida = await trabajo(motor, { accion: 'leer', nit: DIGITOS, anio: '2025', mes: '03' });
    assert.equal(leida.ok, true);
    assert.deepEqual(leida.trabajo.docs.map((d) => d.codigoGen).sort(), Array.from({ length: N }, (_, i) => codigo(i)).sort());
    const lista = await trabajo(motor, { accion: 'lista', ventana: 'prueba' });
    assert.deepEqual(lista.trabajos.map((c) => [c.nit, c.mes, c.compras]), [[DIGITOS, '03', N]]);
    assert.deepEqual(errores, []);
  } finally {
    if (navegador) await navegador.cerrar().catch(() => {});
    if (motor) await motor.parar();
    fs.rmSync(datos, { recursive: true, force: true });
  }
});
