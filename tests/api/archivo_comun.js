// What the archive's black-box tests share: an engine with its data folder in a temporary
// folder, a JSON POST, and a walk of every path under a folder.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor, pedir } = require('./motor');

async function motorConDatos(env = {}) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-archivo-'));
  const local = path.join(tmp, 'local');
  const motor = await iniciarMotor({ env: { LOCALAPPDATA: local, APPDATA: '', ...env } });
  const raiz = path.join(local, 'Velarix', 'Datos', 'Archivo');
  return {
    motor, tmp, raiz, datos: path.join(local, 'Velarix', 'Datos'),
    async parar() {
      await motor.parar();
      fs.rmSync(tmp, { recursive: true, force: true });
      fs.rmSync(motor.home, { recursive: true, force: true });
    },
  };
}

async function post(motor, ruta, cuerpo) {
  const texto = cuerpo === undefined ? undefined : (typeof cuerpo === 'string' ? cuerpo : JSON.stringify(cuerpo));
  const r = await pedir(motor.puerto, 'POST', ruta, { cuerpo: texto });
  return { status: r.status, json: JSON.parse(r.cuerpo.toString('utf8')) };
}

// Every path below dir (folders end in "/"), sorted; links are listed, not followed.
function recorrer(dir, base = dir) {
  const r = [];
  let nombres = [];
  try { nombres = fs.readdirSync(dir); } catch (e) { return r; }
  for (const n of nombres) {
    const p = path.join(dir, n);
    const rel = path.relative(base, p);
    const st = fs.lstatSync(p);
    if (st.isDirectory()) { r.push(rel + '/'); r.push(...recorrer(p, base)); } else r.push(rel);
  }
  return r.sort();
}

const b64 = (t) => Buffer.from(t).toString('base64');

module.exports = { motorConDatos, post, recorrer, b64 };
