// A private Dovecot for a node test (tests/mail/dovecot.sh), stopped by its process id.
'use strict';
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const GUION = path.join(__dirname, 'dovecot.sh');

// Answers the script's output; its words on stderr (a port retried, why a start failed) are
// shown, and are the error's message when it fails.
function correr(...args) {
  const r = spawnSync('bash', [GUION, ...args], { encoding: 'utf8' });
  if (r.error) throw r.error;
  if (r.status !== 0) throw new Error('dovecot.sh ' + args[0] + ': ' + r.stderr.trim());
  if (r.stderr) process.stderr.write(r.stderr);
  return r.stdout;
}

// Starts one; answers { puerto, ca, dir, carpeta(nombre), agregar(carpeta, texto, fechaInterna), parar() }.
function iniciarDovecot(usuario = 'usuario@prueba.test', clave = 'clave-de-prueba') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-dovecot-'));
  let puerto;
  try {
    puerto = Number(correr('start', dir, usuario, clave).trim());
  } catch (e) {
    fs.rmSync(dir, { recursive: true, force: true });
    throw e;
  }
  return {
    puerto,
    dir,
    ca: path.join(dir, 'ca.pem'),
    carpeta(nombre) { correr('folder', dir, nombre); },
    // fechaInterna: the server's date of the message ('2025-12-01 01:30:00 UTC'), now when absent.
    agregar(carpeta, texto, fechaInterna) {
      const archivo = path.join(dir, 'mensaje.eml');
      fs.writeFileSync(archivo, texto);
      correr('add', dir, carpeta, archivo, ...(fechaInterna ? [fechaInterna] : []));
    },
    parar() {
      correr('stop', dir);
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

module.exports = { iniciarDovecot };
