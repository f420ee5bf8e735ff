// The page keeps the engine alive in a real browser: its pings cancel a close notice, and
// leaving the page sends the notice that lets the engine end.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { iniciarMotor, pedir } = require('../api/motor');
const { abrirNavegador } = require('./navegador');

const esperar = (ms) => new Promise((r) => setTimeout(r, ms));

test('los pings de la página llegan al motor y salir de ella lo termina', { timeout: 90000 }, async () => {
  const motor = await iniciarMotor();
  const navegador = await abrirNavegador();
  try {
    const pagina = await navegador.newPage();
    const pings = [];
    pagina.on('request', (r) => { if (r.url().endsWith('/api/ping')) pings.push(Date.now()); });
    await pagina.goto(motor.url + '/');
    await esperar(1500);
    assert.ok(pings.length >= 1, 'la página no hizo ping al cargar');

    // A close notice with the page still open: the page's pings, more than 1 s later,
    // cancel it, so the engine is still serving well past the 12-s grace.
    const aviso = Date.now();
    assert.strictEqual((await pedir(motor.puerto, 'GET', '/api/cerrar-ventana')).status, 200);
    await esperar(17000);
    assert.strictEqual(motor.proceso.exitCode, null, 'el motor terminó aunque la página seguía viva');
    assert.ok(pings.filter((t) => t > aviso + 1000).length >= 4, `pings tras el aviso: ${pings.length}`);

    // Leaving the page sends the close notice; with no page left to ping, the engine ends.
    const salida = Date.now();
    await pagina.goto('about:blank');
    assert.strictEqual(await motor.termino, 0);
    const s = (Date.now() - salida) / 1000;
    assert.ok(s > 11 && s < 17, `terminó a los ${s} s`);
  } finally {
    await navegador.close();
    await motor.parar();
  }
});
