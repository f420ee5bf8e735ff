// The black-box tests' helpers: a route that never answers fails the request with its own name
// within its limit, instead of holding the test file until the runner's limit; a test file's
// engines and their folders go when it ends, also when it failed.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { pedir } = require('./motor');

test('una petición sin respuesta falla en su plazo y dice cuál era', async () => {
  const abiertas = [];
  const mudo = net.createServer((c) => abiertas.push(c));
  await new Promise((r) => mudo.listen(0, '127.0.0.1', r));
  try {
    await assert.rejects(
      pedir(mudo.address().port, 'POST', '/api/colgada', { cuerpo: '{}', plazoMs: 300 }),
      /sin respuesta en 0\.3 s: POST \/api\/colgada HTTP\/1\.1/,
    );
  } finally {
    for (const c of abiertas) c.destroy();
    await new Promise((r) => mudo.close(r));
  }
});

test('una respuesta a tiempo llega entera', async () => {
  const srv = net.createServer((c) => c.once('data', () => c.end('HTTP/1.1 204 No Content\r\nX-A: 1\r\n\r\n')));
  await new Promise((r) => srv.listen(0, '127.0.0.1', r));
  try {
    const r = await pedir(srv.address().port, 'GET', '/api/ping', { plazoMs: 5000 });
    assert.equal(r.status, 204);
    assert.deepEqual(r.cabeceras, [['X-A', '1']]);
  } finally {
    await new Promise((r) => srv.close(r));
  }
});

// A test file's run in a process of its own with a temp folder of its own: one engine stopped,
// one on a home the file made itself, a print folder as a killed engine leaves one, and one
// engine still running when the file ends with a failure.
const ARCHIVO_DE_PRUEBAS = `
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor } = require(process.argv[1]);
(async () => {
  const parado = await iniciarMotor();
  await parado.parar();
  const propio = fs.mkdtempSync(path.join(os.tmpdir(), 'propio-'));
  const conHome = await iniciarMotor({ home: propio });
  await conHome.parar();
  const vivo = await iniciarMotor();
  // After the last start, which would remove the first of them itself.
  fs.mkdirSync(path.join(os.tmpdir(), 'velarix_pdf_' + parado.proceso.pid + '_abc123'));
  fs.mkdirSync(path.join(os.tmpdir(), 'velarix_pdf_1_abc123'));
  console.log(JSON.stringify({ vivo: vivo.proceso.pid }));
  process.exit(1);
})();
`;

// Whether the process is gone (or dead and not yet collected by its new parent) within 10 s: a
// kill reaches it at once, but takes a moment to end it.
async function terminado(pid) {
  for (let i = 0; i < 100; i++) {
    let estado = '';
    try { estado = fs.readFileSync('/proc/' + pid + '/stat', 'utf8').replace(/^.*\) /, '')[0]; } catch { return true; }
    if (estado === 'Z' || estado === 'X') return true;
    await new Promise((r) => setTimeout(r, 100));
  }
  return false;
}

test('un archivo de pruebas que termina, aun fallando, no deja sus motores ni las carpetas que hizo', async () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-prueba-'));
  let vivo = 0;
  try {
    const r = spawnSync(process.execPath, ['-e', ARCHIVO_DE_PRUEBAS, require.resolve('./motor')], {
      env: { ...process.env, TMPDIR: tmp }, encoding: 'utf8', timeout: 120000,
    });
    assert.equal(r.status, 1, r.stderr);
    vivo = JSON.parse(r.stdout.trim().split('\n').pop()).vivo;
    assert.equal(await terminado(vivo), true, 'el motor ' + vivo + ' sigue vivo');
    // What the file made itself, and another engine's print folder, stay.
    assert.deepEqual(fs.readdirSync(tmp).map((n) => n.replace(/-.*/, '-')).sort(), ['propio-', 'velarix_pdf_1_abc123']);
  } finally {
    if (vivo) try { process.kill(vivo, 'SIGKILL'); } catch { /* gone */ }
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});

// Two test files drawing the same base at once: the second gets another, so its engine never
// finds the first one's port taken and asks that engine to quit.
test('dos procesos de pruebas nunca toman la misma base de puertos', async () => {
  const { puertoLibre, soltarPuerto } = require('./motor');
  const base = await puertoLibre();
  try {
    // The child's first draw is this process's base; its later draws are random.
    const primera = (base - 20000) / 100 / 400 + 1e-9;
    const hijo = spawnSync(process.execPath, ['-e', `
      const real = Math.random;
      let n = 0;
      Math.random = () => (n++ ? real() : ${primera});
      require(${JSON.stringify(path.join(__dirname, 'motor.js'))}).puertoLibre().then((b) => console.log(b), (e) => { console.error(e); process.exit(2); });
    `], { encoding: 'utf8', timeout: 60000 });
    assert.equal(hijo.status, 0, hijo.stderr);
    const otra = Number(hijo.stdout.trim());
    assert.ok(otra >= 20000 && otra % 100 === 0, hijo.stdout);
    assert.notEqual(otra, base);
  } finally {
    soltarPuerto(base);
  }
});
