// A print's browser does not outlive the engine: not after kill -9 (the parent-death signal),
// not after a quit request (the process group ended at exit); and the print folder a killed
// engine left is removed by the next start. Real engine, real Chromium, a book long enough to
// be still printing when the engine goes.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor, pedir } = require('./motor');
const { procesosDe } = require('./procesos');
const { hasta } = require('../espera');
const { sinSandboxDeImpresion } = require('./sandbox_impresion');

function libroLargo(filas) {
  let t = '';
  for (let i = 0; i < filas; i++) t += `<tr><td>${i + 1}</td><td>Proveedor ${i}</td><td>${(i * 13.37).toFixed(2)}</td></tr>`;
  return `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><table>${t}</table></body></html>`;
}

const carpetasDeImpresion = (tmp) => fs.readdirSync(tmp).filter((n) => n.startsWith('velarix_pdf_') || n.startsWith('velarix_navegador_pdf_'));

// Starts a print and waits until its browser runs; the browser's processes.
async function imprimiendo(motor, tmp) {
  pedir(motor.puerto, 'POST', '/api/libro-pdf', { cuerpo: JSON.stringify({ html: libroLargo(40000) }) }).catch(() => {});
  await hasta(() => procesosDe(tmp).length > 0, 'el navegador de impresión', 60000, 50);
  // Let it start its helpers (renderer, zygote) too.
  await new Promise((r) => setTimeout(r, 1500));
  return procesosDe(tmp);
}

for (const [nombre, acabar] of [
  ['kill -9', (motor) => motor.parar()],
  ['/api/quit', async (motor) => {
    await pedir(motor.puerto, 'POST', '/api/quit', { cuerpo: '' });
    await motor.termino;
  }],
]) {
  test(`impresión: el navegador muere con el motor (${nombre}); la carpeta se borra al arrancar`, { skip: sinSandboxDeImpresion(), timeout: 180000 }, async () => {
    const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-muerte-'));
    let motor = await iniciarMotor({ env: { TMPDIR: tmp } });
    const home = motor.home;
    try {
      assert.ok((await imprimiendo(motor, tmp)).length > 0);
      await acabar(motor);
      await hasta(() => procesosDe(tmp).length === 0, () => 'el fin de los procesos del navegador tras el motor: ' + procesosDe(tmp).join(' '), 15000, 50);
      // The next start finds the folder of an engine that is gone and removes it.
      motor = await iniciarMotor({ env: { TMPDIR: tmp }, home });
      assert.deepStrictEqual(carpetasDeImpresion(tmp), []);
    } finally {
      await motor.parar();
      for (const pid of procesosDe(tmp)) try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ }
      fs.rmSync(tmp, { recursive: true, force: true });
      fs.rmSync(home, { recursive: true, force: true });
    }
  });
}
