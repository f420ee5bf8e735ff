// A stand-in for the program that shows a folder (VELARIX_ABRIDOR): a script that appends the
// folder it is given to a file, so a test sees what the engine opened without a desktop.
//
//   const ab = abridorDePrueba();
//   const motor = await iniciarMotor({ env: { VELARIX_ABRIDOR: ab.programa } });
//   assert.deepStrictEqual(await ab.esperar(1), ['/la/carpeta']);
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

function abridorDePrueba() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-abridor-'));
  const programa = path.join(dir, 'abrir carpeta');
  const registro = path.join(dir, 'abiertas.txt');
  // One line per run, written whole: the folder and the number of arguments.
  fs.writeFileSync(programa, `#!/bin/sh\nprintf '%s\\t%s\\n' "$#" "$1" >> '${registro}'\n`, { mode: 0o755 });
  const abiertas = () => {
    let t = '';
    try { t = fs.readFileSync(registro, 'utf8'); } catch (e) { return []; }
    return t.split('\n').filter(Boolean).map((l) => {
      const [n, carpeta] = l.split('\t');
      if (n !== '1') throw new Error('el abridor recibió ' + n + ' argumentos');
      return carpeta;
    });
  };
  return {
    programa,
    abiertas,
    // The folders opened once there are n of them (the opener runs in the background).
    async esperar(n) {
      for (let i = 0; i < 200 && abiertas().length < n; i++) await new Promise((r) => setTimeout(r, 25));
      return abiertas();
    },
    borrar() { fs.rmSync(dir, { recursive: true, force: true }); },
  };
}

module.exports = { abridorDePrueba };
