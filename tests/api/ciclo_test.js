// The engine process as a whole: hand-over between engines, the port search, the quit
// request, the close notice and a start-up that cannot bind.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const net = require('node:net');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor, puertoLibre, pedir, hayIpv6Local, BIN } = require('./motor');
const { hasta, aTiempo } = require('../espera');

function ocupar(puerto, direccion = '127.0.0.1') {
  return new Promise((listo, fallo) => {
    const s = net.createServer((c) => c.destroy());
    s.once('error', fallo);
    s.listen({ port: puerto, host: direccion, ipv6Only: true }, () => listo(s));
  });
}

function cerrar(servidor) {
  return new Promise((r) => servidor.close(() => r()));
}

function vivo(motor) {
  return motor.proceso.exitCode === null && motor.proceso.signalCode === null;
}

test('un segundo motor releva al primero y sirve en el puerto base', async () => {
  const primero = await iniciarMotor();
  try {
    assert.strictEqual(primero.puerto, primero.base);
    const segundo = await iniciarMotor({ puerto: primero.base });
    try {
      assert.strictEqual(await primero.termino, 0);
      assert.strictEqual(segundo.puerto, primero.base);
      const r = await pedir(segundo.puerto, 'GET', '/api/ping');
      assert.strictEqual(r.status, 200);
    } finally {
      await segundo.parar();
    }
  } finally {
    await primero.parar();
  }
});

test('un puerto base en manos de otro programa: el motor toma el siguiente', async () => {
  const base = await puertoLibre();
  const ajeno = await ocupar(base);
  try {
    const motor = await iniciarMotor({ puerto: base });
    try {
      assert.strictEqual(motor.puerto, base + 1);
      assert.ok(vivo(motor));
      // The console line names the address taken, in Spanish as it is written.
      assert.match(motor.salida(), new RegExp('^\\n {2}Velarix está corriendo en: http://127\\.0\\.0\\.1:' + (base + 1) + '(\\n|$)'));
    } finally {
      await motor.parar();
    }
  } finally {
    await cerrar(ajeno);
  }
});

// The browser takes "localhost" to [::1] as well: the engine holds its port there too, under the
// same Host rule, and a port another program holds on [::1] is not the engine's.
test('el motor escucha también en [::1] en su puerto; un [::1] ocupado lo lleva al siguiente', async (t) => {
  if (!await hayIpv6Local()) return t.skip('esta máquina no tiene la dirección IPv6 local ::1');
  const base = await puertoLibre();
  const ajeno = await ocupar(base, '::1');
  try {
    const motor = await iniciarMotor({ puerto: base });
    try {
      assert.strictEqual(motor.puerto, base + 1);
      const v6 = (cabeceras) => pedir(motor.puerto, 'GET', '/api/ping', { direccion: '::1', cabeceras });
      assert.strictEqual((await v6({ Host: 'localhost:' + motor.puerto })).status, 200);
      assert.strictEqual((await v6({ Host: '127.0.0.1:' + motor.puerto })).status, 200);
      assert.strictEqual((await v6({ Host: 'ejemplo.com:' + motor.puerto })).status, 403);
    } finally {
      await motor.parar();
    }
  } finally {
    await cerrar(ajeno);
  }
});

test('los 50 puertos ocupados: el arranque termina con estado 1 y sin línea de consola', async () => {
  const base = await puertoLibre();
  const ajenos = [];
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-home-'));
  let proceso = null;
  try {
    for (let p = base; p < base + 50; p++) ajenos.push(await ocupar(p));
    proceso = spawn(BIN, [], {
      env: { ...process.env, VELARIX_SIN_VENTANA: '1', VELARIX_PUERTO: String(base), VELARIX_HOME: home },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let salida = '';
    let errores = '';
    proceso.stdout.on('data', (d) => { salida += d; });
    proceso.stderr.on('data', (d) => { errores += d; });
    const codigo = await aTiempo(new Promise((r) => proceso.once('exit', (c) => r(c))), 60000, () => 'el fin del arranque sin puerto libre: ' + errores);
    assert.strictEqual(codigo, 1);
    assert.strictEqual(salida, '');
    assert.match(errores, /puerto/);
  } finally {
    if (proceso && proceso.exitCode === null && proceso.signalCode === null) proceso.kill('SIGKILL');
    for (const s of ajenos) await cerrar(s);
    fs.rmSync(home, { recursive: true, force: true });
  }
});

test('sin pantalla gráfica: la consola dice que la ventana no se abrió y cómo abrir la dirección a mano', async () => {
  const base = await puertoLibre();
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-home-'));
  const entorno = { ...process.env, VELARIX_PUERTO: String(base), VELARIX_HOME: home };
  for (const k of ['DISPLAY', 'WAYLAND_DISPLAY', 'VELARIX_SIN_VENTANA']) delete entorno[k];
  const proceso = spawn(BIN, [], { env: entorno, stdio: ['ignore', 'pipe', 'pipe'] });
  let salida = '';
  let errores = '';
  proceso.stdout.on('data', (d) => { salida += d; });
  proceso.stderr.on('data', (d) => { errores += d; });
  try {
    await hasta(() => /Abra a mano/.test(salida), () => 'la dirección para abrir a mano: ' + salida + errores, 10000, 100);
    assert.match(salida, /No se pudo abrir la ventana de Velarix/);
    assert.match(salida, new RegExp('Abra a mano esta dirección en un navegador[^]*http://127\\.0\\.0\\.1:' + base));
    // No browser was started to print its own errors.
    assert.doesNotMatch(errores, /DISPLAY|X server|D-Bus|dbus/i);
  } finally {
    proceso.kill('SIGKILL');
    await new Promise((r) => { if (proceso.exitCode !== null || proceso.signalCode) r(); else proceso.once('exit', r); });
    fs.rmSync(home, { recursive: true, force: true });
  }
});

test('POST /api/quit responde {"ok": true} y el proceso termina con 0', async () => {
  const motor = await iniciarMotor();
  try {
    const r = await pedir(motor.puerto, 'POST', '/api/quit');
    assert.strictEqual(r.status, 200);
    assert.strictEqual(r.cuerpo.toString(), '{"ok": true}');
    const inicio = Date.now();
    assert.strictEqual(await motor.termino, 0);
    assert.ok(Date.now() - inicio < 2000);
  } finally {
    await motor.parar();
  }
});

test('POST /api/quit con Origin ajeno: 403 y el motor sigue', async () => {
  const motor = await iniciarMotor();
  try {
    const r = await pedir(motor.puerto, 'POST', '/api/quit', { cabeceras: { Origin: 'http://example.com' } });
    assert.strictEqual(r.status, 403);
    await new Promise((res) => setTimeout(res, 600));
    assert.ok(vivo(motor));
  } finally {
    await motor.parar();
  }
});

test('un aviso de cierre sin pings termina el motor entre 12 y 16 s después', { timeout: 30000 }, async () => {
  const motor = await iniciarMotor();
  try {
    const aviso = Date.now();
    const r = await pedir(motor.puerto, 'POST', '/api/cerrar-ventana', { cuerpo: '1' });
    assert.strictEqual(r.status, 200);
    assert.strictEqual(await motor.termino, 0);
    const s = (Date.now() - aviso) / 1000;
    assert.ok(s > 12 && s < 16.5, `terminó a los ${s} s`);
  } finally {
    await motor.parar();
  }
});

test('un aviso de cierre seguido de pings no termina el motor', { timeout: 30000 }, async () => {
  const motor = await iniciarMotor();
  try {
    await pedir(motor.puerto, 'GET', '/api/cerrar-ventana');
    const fin = Date.now() + 17000;
    await new Promise((res) => setTimeout(res, 1300));
    while (Date.now() < fin) {
      assert.strictEqual((await pedir(motor.puerto, 'GET', '/api/ping')).status, 200);
      await new Promise((res) => setTimeout(res, 2000));
    }
    assert.ok(vivo(motor));
  } finally {
    await motor.parar();
  }
});

test('sin consola el motor arranca y sirve; una interrupción termina el servicio con 0', async () => {
  const base = await puertoLibre();
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-home-'));
  // Standard output and standard error closed, as for a program started without a console.
  const proceso = spawn('/bin/sh', ['-c', 'exec "$0" >&- 2>&-', BIN], {
    env: { ...process.env, VELARIX_SIN_VENTANA: '1', VELARIX_PUERTO: String(base), VELARIX_HOME: home },
    stdio: 'ignore',
  });
  const fin = new Promise((r) => proceso.once('exit', (c, s) => r(c === null ? s : c)));
  try {
    let r = null;
    await hasta(async () => (r = await pedir(base, 'GET', '/api/ping').catch(() => null)), 'la respuesta del motor sin consola', 10000, 50);
    assert.strictEqual(r.status, 200);
    process.kill(proceso.pid, 'SIGINT');
    assert.strictEqual(await aTiempo(fin, 60000, 'el fin del motor tras la interrupción'), 0);
  } finally {
    if (proceso.exitCode === null && proceso.signalCode === null) process.kill(proceso.pid, 'SIGKILL');
    await fin;
    fs.rmSync(home, { recursive: true, force: true });
  }
});
