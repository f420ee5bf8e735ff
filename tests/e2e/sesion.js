// What the end-to-end tests share: one engine and one headless browser for a whole test file,
// and a page signed in with the first-use password.
'use strict';
const test = require('node:test');
const { iniciarMotor } = require('../api/motor');
const { abrirNavegador } = require('./navegador');

// Starts the engine and the browser before the file's tests and stops both after them;
// `tomar(motor, navegador)` receives them once they are up.
function motorYNavegadorPorArchivo(tomar, opcionesMotor) {
  let motor;
  let navegador;
  test.before(async () => {
    motor = await iniciarMotor(opcionesMotor);
    navegador = await abrirNavegador();
    tomar(motor, navegador);
  });
  test.after(async () => {
    if (navegador) await navegador.close();
    if (motor) await motor.parar();
  });
}

// A new page that takes downloads, opened on the engine, unlocked with the first-use password
// and on `panel`; its script errors are collected in `errores`. `opciones` adds options of the
// browser context.
async function paginaDentro(navegador, motor, viewport, panel, opciones = {}) {
  const contexto = await navegador.newContext({ acceptDownloads: true, viewport, ...opciones });
  const pagina = await contexto.newPage();
  const errores = [];
  pagina.on('pageerror', (e) => errores.push(String(e)));
  await pagina.goto(motor.url + '/');
  await pagina.fill('#loginPass', await pagina.evaluate(() => PASS_INICIAL));
  await pagina.evaluate(() => verificarAcceso());
  await pagina.evaluate((p) => sp(p, null), panel);
  return { contexto, pagina, errores };
}

// A page of a new browser context on the engine with `perfiles` (the active one `activo`) in its
// local storage, as the application window's own profile keeps them, unlocked with the
// first-use password; every question is accepted and kept in `dialogos`.
async function paginaConPerfiles(navegador, motor, perfiles, activo, viewport) {
  const contexto = await navegador.newContext({ viewport });
  await contexto.addInitScript(([p, a]) => {
    localStorage.setItem('dte_perfiles', p);
    localStorage.setItem('dte_perfil_activo', a);
  }, [JSON.stringify(perfiles), activo]);
  const pagina = await contexto.newPage();
  const errores = [];
  pagina.on('pageerror', (e) => errores.push(String(e)));
  const dialogos = [];
  pagina.on('dialog', (d) => { dialogos.push(d.type() + ': ' + d.message()); d.accept(); });
  await pagina.goto(motor.url + '/');
  await entrar(pagina);
  return { contexto, pagina, errores, dialogos };
}

async function entrar(pagina) {
  await pagina.fill('#loginPass', await pagina.evaluate(() => PASS_INICIAL));
  await pagina.evaluate(() => verificarAcceso());
}

// The browser dies without a word, as in a crash.
async function matar({ proceso }) {
  const termino = new Promise((r) => (proceso.exitCode !== null || proceso.signalCode !== null ? r() : proceso.once('exit', r)));
  process.kill(proceso.pid, 'SIGKILL');
  await termino;
}

// A request about the unarchived copies to the engine's "/api/trabajo", its JSON answer.
async function trabajo(motor, cuerpo) {
  const r = await fetch(motor.url + '/api/trabajo', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(cuerpo) });
  return r.json();
}

module.exports = { motorYNavegadorPorArchivo, paginaDentro, paginaConPerfiles, entrar, matar, trabajo };
