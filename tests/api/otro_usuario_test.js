// Another OS user of the same machine gets 403 and nothing else: the engine's files are its
// user's alone, and so does a peer whose owner cannot be established (it reset or closed its
// connection before the engine asked). The client is run as "nobody" (uid 65534) through
// setpriv; the same user's requests are served as before.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const { spawnSync } = require('node:child_process');
const { iniciarMotor, pedir, hayIpv6Local } = require('./motor');
const { motorConDatos, recorrer } = require('./archivo_comun');

const NADIE = 65534;

// Why the test cannot run here, or null.
function sinCambioDeUsuario() {
  if (typeof process.getuid !== 'function' || process.getuid() !== 0) return 'hace falta ser root para conectarse como otro usuario';
  const r = spawnSync('setpriv', ['--reuid=' + NADIE, '--regid=' + NADIE, '--clear-groups', process.execPath, '-e', 'process.stdout.write(String(process.getuid()))'], { encoding: 'utf8', timeout: 20000 });
  if (r.error || r.status !== 0 || r.stdout !== String(NADIE)) return 'setpriv no puede pasar a uid ' + NADIE + ': ' + (r.error ? r.error.message : r.stderr);
  return null;
}

// One raw request sent as uid 65534: { status, cuerpo }; status 0 when no reply came.
function pedirComoNadie(puerto, metodo, ruta, cuerpo = '', direccion = '127.0.0.1') {
  const codigo = `
    const s = require('net').connect(${puerto}, '${direccion}');
    const partes = [];
    s.on('data', (d) => partes.push(d));
    s.on('close', () => { process.stdout.write(Buffer.concat(partes).toString('latin1')); process.exit(0); });
    s.on('error', () => {});
    s.write(${JSON.stringify(`${metodo} ${ruta} HTTP/1.1\r\nHost: 127.0.0.1:${puerto}\r\nContent-Length: ${Buffer.byteLength(cuerpo)}\r\n\r\n${cuerpo}`)});
    setTimeout(() => s.destroy(), 15000);`;
  const r = spawnSync('setpriv', ['--reuid=' + NADIE, '--regid=' + NADIE, '--clear-groups', process.execPath, '-e', codigo], { encoding: 'latin1', timeout: 30000 });
  const texto = r.stdout || '';
  const fin = texto.indexOf('\r\n\r\n');
  return { status: Number((texto.split('\r\n')[0] || '').split(' ')[1]) || 0, cuerpo: fin < 0 ? '' : texto.slice(fin + 4) };
}

const razon = sinCambioDeUsuario();

test('otro usuario: 403 sin cuerpo y ninguna ruta corre; el mismo usuario, como siempre', { skip: razon || false, timeout: 120000 }, async () => {
  const motor = await iniciarMotor();
  try {
    for (const [metodo, ruta, cuerpo, direccion] of [
      ['GET', '/', ''],
      ['GET', '/api/docs', ''],
      ['POST', '/api/libro-pdf', JSON.stringify({ html: '<p>x</p>' })],
      ['POST', '/api/respaldo', JSON.stringify({ accion: 'crear' })],
      ['POST', '/api/quit', ''],
      ...(await hayIpv6Local() ? [['GET', '/', '', '::1'], ['POST', '/api/quit', '', '::1']] : []),
    ]) {
      const r = pedirComoNadie(motor.puerto, metodo, ruta, cuerpo, direccion);
      assert.strictEqual(r.status, 403, `${metodo} ${ruta}`);
      assert.strictEqual(r.cuerpo, '', `${metodo} ${ruta}`);
    }
    // The refused quit did nothing: the engine still answers its own user.
    await new Promise((r) => setTimeout(r, 1000));
    assert.strictEqual(motor.proceso.exitCode, null);
    const ping = await pedir(motor.puerto, 'GET', '/api/ping');
    assert.strictEqual(ping.status, 200);
    assert.deepStrictEqual(JSON.parse(ping.cuerpo.toString('utf8')), { ok: true });
  } finally {
    await motor.parar();
    fs.rmSync(motor.home, { recursive: true, force: true });
  }
});

// Requests sent as uid 65534 that each end their connection as soon as the request is out:
// by a reset (SO_LINGER 0) or by an ordinary close that leaves the socket without a process.
// By the time the engine asks, the peer's socket is gone or has no owner any more.
function enviarYSoltarComoNadie(puerto, peticion, modo, veces) {
  const codigo = `
    const net = require('net');
    let hechas = 0;
    function una() {
      const s = net.connect(${puerto}, '127.0.0.1', () => {
        s.write(${JSON.stringify(peticion)}, () => (${JSON.stringify(modo)} === 'reset' ? s.resetAndDestroy() : s.destroy()));
      });
      s.on('error', () => {});
      s.on('close', () => { if (++hechas < ${veces}) una(); else process.exit(0); });
    }
    una();
    setTimeout(() => process.exit(0), 20000);`;
  const r = spawnSync('setpriv', ['--reuid=' + NADIE, '--regid=' + NADIE, '--clear-groups', process.execPath, '-e', codigo], { encoding: 'utf8', timeout: 30000 });
  assert.strictEqual(r.status, 0, r.stderr);
}

test('otro usuario que corta su conexión al enviar: su pedido no se atiende', { skip: razon || false, timeout: 120000 }, async () => {
  const a = await motorConDatos();
  try {
    const cuerpo = JSON.stringify({ accion: 'guardar', contribuyente: 'INTRUSO', anio: 2024, mes: 7, archivos: [{ carpeta: 'Libros', nombre: 'plantado.txt', datos: Buffer.from('x').toString('base64') }] });
    const peticion = `POST /api/archivo HTTP/1.1\r\nHost: 127.0.0.1:${a.motor.puerto}\r\nContent-Type: application/json\r\nContent-Length: ${Buffer.byteLength(cuerpo)}\r\n\r\n${cuerpo}`;
    for (const modo of ['cierre', 'reset']) {
      enviarYSoltarComoNadie(a.motor.puerto, peticion, modo, 100);
      // A save that got through has written its month by the time the engine answers this.
      assert.strictEqual((await pedir(a.motor.puerto, 'GET', '/api/ping')).status, 200);
      await new Promise((r) => setTimeout(r, 500));
      assert.deepStrictEqual(recorrer(a.raiz).filter((p) => p.startsWith('INTRUSO')), [], modo);
    }
  } finally {
    await a.parar();
  }
});
