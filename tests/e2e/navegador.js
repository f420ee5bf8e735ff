// Headless Chromium for end-to-end tests, through playwright-core and Debian's chromium.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

const ARTEFACTOS = path.resolve(__dirname, '..', 'artefactos');

async function abrirNavegador() {
  return chromium.launch({
    executablePath: process.env.VELARIX_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// Saves a screenshot under tests/artefactos/ for a person to look at.
async function captura(pagina, nombre) {
  fs.mkdirSync(ARTEFACTOS, { recursive: true });
  const archivo = path.join(ARTEFACTOS, nombre + '.png');
  await pagina.screenshot({ path: archivo, fullPage: false });
  return archivo;
}

module.exports = { abrirNavegador, captura, ARTEFACTOS };
