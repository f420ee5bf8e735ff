// Headless Chromium for end-to-end tests, through playwright-core and Debian's chromium.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

const ARTEFACTOS = path.resolve(__dirname, '..', 'artefactos');

const OPCIONES = {
  executablePath: process.env.VELARIX_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
};

async function abrirNavegador() {
  return chromium.launch(OPCIONES);
}

// The same browser with its process in hand, for a test that kills it as a crash would:
// { navegador, proceso } (proceso the browser's ChildProcess).
async function abrirNavegadorConProceso() {
  const servidor = await chromium.launchServer(OPCIONES);
  const navegador = await chromium.connect(servidor.wsEndpoint());
  return { navegador, proceso: servidor.process(), cerrar: () => servidor.close() };
}

// Saves a screenshot under tests/artefactos/ for a person to look at.
async function captura(pagina, nombre) {
  fs.mkdirSync(ARTEFACTOS, { recursive: true });
  const archivo = path.join(ARTEFACTOS, nombre + '.png');
  await pagina.screenshot({ path: archivo, fullPage: false });
  return archivo;
}

// Chromium silently drops a download that starts in a burst of about ten from one page, as a
// test going through several panels' downloads would on a fast machine: each download here
// starts a while after the page's last one. Answers the download once it has begun.
const PAUSA_DESCARGAS = 250;
const ultimaDescarga = new WeakMap();

async function esperarDescarga(pagina, accion, espera = 30000) {
  const falta = (ultimaDescarga.get(pagina) || 0) + PAUSA_DESCARGAS - Date.now();
  if (falta > 0) await new Promise((r) => setTimeout(r, falta));
  const [d] = await Promise.all([pagina.waitForEvent('download', { timeout: espera }), accion()]);
  ultimaDescarga.set(pagina, Date.now());
  return d;
}

module.exports = { abrirNavegador, abrirNavegadorConProceso, captura, esperarDescarga, ARTEFACTOS };
