// An engine killed (SIGKILL) in the middle of a save and of a restore, then started again on
// the same data folder: what the killed one left half done is removed or named, never listed
// as a backup, and a restore that never ended is said until one ends.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const JSZip = require('jszip');
const { iniciarMotor, pedir } = require('./motor');
const { post } = require('./archivo_comun');
const { seCumple } = require('../espera');

// Kills the engine once `aparece()` holds (checked every 2 ms, 120 s at most: on a loaded
// machine sending and reading a backup of 120 MiB takes a while before the restore starts).
async function matarCuando(motor, aparece) {
  if (!(await seCumple(aparece, 120000, 2))) return false;
  process.kill(motor.proceso.pid, 'SIGKILL');
  await motor.termino;
  return true;
}

const entradas = (dir) => { try { return fs.readdirSync(dir); } catch (e) { return []; } };

test('un motor matado a media tarea: los restos se quitan al arrancar y la restauración cortada se nombra', async () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-matado-'));
  const local = path.join(tmp, 'local');
  const datos = path.join(local, 'Velarix', 'Datos');
  const raiz = path.join(datos, 'Archivo');
  const respaldos = path.join(datos, 'Respaldos');
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-home-'));
  const arrancar = () => iniciarMotor({ home, env: { LOCALAPPDATA: local, APPDATA: '' } });
  let m = await arrancar();
  try {
    // A save of many files, killed while its month is still being prepared.
    const archivos = [];
    for (let i = 0; i < 80; i++) archivos.push({ nombre: `f${i}.bin`, datos: crypto.randomBytes(1 << 20).toString('base64') });
    post(m, '/api/archivo', { accion: 'guardar', contribuyente: 'ACME', anio: 2024, mes: 7, archivos }).catch(() => {});
    assert.ok(await matarCuando(m, () => entradas(raiz).some((n) => n.startsWith('.velarix-guardando-'))), 'el guardado no empezó');
    assert.ok(entradas(raiz).some((n) => n.startsWith('.velarix-guardando-')));

    // The next start removes it: a month being prepared is never whole.
    m = await arrancar();
    assert.deepStrictEqual(entradas(raiz).filter((n) => n.startsWith('.velarix-')), []);
    let estado = JSON.parse((await pedir(m.puerto, 'GET', '/api/status')).cuerpo.toString('utf8'));
    assert.ok(estado.log.some((l) => /Se quitaron \d+ restos? de un guardado/.test(l)), JSON.stringify(estado.log));

    // A restore of a backup of many files, killed while it writes.
    const z = new JSZip();
    z.file('VELARIX.txt', 'VELARIX_RESPALDO_V1');
    for (let i = 0; i < 120; i++) z.file(`Archivo/OTRO/2024/07 Julio/Libros/r${i}.bin`, crypto.randomBytes(1 << 20));
    const zip = (await z.generateAsync({ type: 'nodebuffer', compression: 'STORE' })).toString('base64');
    post(m, '/api/respaldo', { accion: 'restaurar', zip }).catch(() => {});
    assert.ok(await matarCuando(m, () => fs.existsSync(path.join(datos, 'restauracion-en-curso.json'))), 'la restauración no empezó');
    // A backup copy cut short while it was being written (too brief a moment to kill in).
    fs.mkdirSync(respaldos, { recursive: true });
    fs.writeFileSync(path.join(respaldos, '.velarix-abcdefghij-Velarix_Respaldo.zip'), 'PK\x03\x04 a medias');

    m = await arrancar();
    assert.deepStrictEqual(entradas(raiz).filter((n) => n.startsWith('.velarix-')), []);
    assert.deepStrictEqual(entradas(respaldos).filter((n) => n.startsWith('.velarix-')), []);
    const info = (await post(m, '/api/respaldo', { accion: 'info' })).json;
    assert.deepStrictEqual(info.respaldos, []);
    assert.match(info.restauracionInterrumpida.inicio, /^\d{4}-\d\d-\d\d \d\d:\d\d$/);
    estado = JSON.parse((await pedir(m.puerto, 'GET', '/api/status')).cuerpo.toString('utf8'));
    assert.ok(estado.log.some((l) => l.includes('La restauración de una copia de seguridad empezada el ') &&
      l.includes('no terminó')), JSON.stringify(estado.log));

    // Running the restore again to its end clears the mark.
    const chica = new JSZip();
    chica.file('VELARIX.txt', 'VELARIX_RESPALDO_V1');
    chica.file('Archivo/OTRO/x.txt', 'x');
    const r = (await post(m, '/api/respaldo', { accion: 'restaurar', zip: (await chica.generateAsync({ type: 'nodebuffer' })).toString('base64') })).json;
    assert.strictEqual(r.ok, true);
    assert.strictEqual((await post(m, '/api/respaldo', { accion: 'info' })).json.restauracionInterrumpida, undefined);
  } finally {
    await m.parar();
    fs.rmSync(tmp, { recursive: true, force: true });
    fs.rmSync(home, { recursive: true, force: true });
  }
});
