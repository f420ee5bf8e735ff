// The tests' wait: it ends when the condition holds or the promise settles, and a wait that
// runs out fails within its limit, naming what never came.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { hasta, seCumple, aTiempo } = require('./espera');

test('hasta: espera una condición, también asíncrona, y la que no llega falla a su plazo diciendo qué faltó', async () => {
  let listo = false;
  setTimeout(() => { listo = true; }, 20);
  await hasta(() => listo, 'el aviso');
  let vueltas = 0;
  await hasta(async () => ++vueltas === 3, 'la tercera vuelta');
  let estado = 'sin empezar';
  const espera = hasta(() => false, () => 'el fin: ' + estado, 30);
  estado = 'a medias';
  // The message tells the state when the limit ran out.
  await assert.rejects(espera, { name: 'AssertionError', message: 'no llegó en 30 ms: el fin: a medias' });
  assert.equal(await seCumple(() => false, 30), false);
  assert.equal(await seCumple(() => true, 30), true);
});

test('aTiempo: da lo que da la promesa, su error tal cual, y la que nunca termina falla a su plazo', async () => {
  assert.equal(await aTiempo(new Promise((r) => setTimeout(() => r(7), 10)), 5000, 'el siete'), 7);
  await assert.rejects(aTiempo(Promise.reject(new Error('propio')), 5000, 'x'), /^Error: propio$/);
  await assert.rejects(aTiempo(new Promise(() => {}), 30, () => 'la salida del proceso'), {
    name: 'AssertionError', message: 'no llegó en 30 ms: la salida del proceso',
  });
});
