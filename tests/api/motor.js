// Starts the real engine for black-box and end-to-end tests and stops it by its process id.
//
//   const motor = await iniciarMotor({ env: { VELARIX_PRUEBA_DOCS: archivo } });
//   const r = await fetch(motor.url + '/api/status');
//   await motor.parar();
//
// `bin` names another engine binary (a benchmark runs an older build beside the new one).
//
// Each engine gets its own port range (VELARIX_PUERTO) and its own home folder (VELARIX_HOME),
// with the window off (VELARIX_SIN_VENTANA=1), so tests can run side by side.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const RAIZ = path.resolve(__dirname, '..', '..');
const BIN = process.env.VELARIX_BIN || path.join(RAIZ, 'build', 'velarix');

// The bases this process holds. Engines started side by side by two test files must never get
// the same base: the second would find its first port taken and ask the engine there to quit,
// as a new start does, ending the other file's engine. Bases are hundreds apart and an engine
// takes at most 50 ports from its base, so base + 99 is no engine's: a socket bound there marks
// the base as this process's, and binding is what no two processes can both win.
const reservas = new Map();

function reservar(base) {
  return new Promise((r) => {
    const s = net.createServer();
    s.once('error', () => r(false));
    s.listen({ port: base + 99, host: '127.0.0.1', exclusive: true }, () => {
      s.unref();
      reservas.set(base, s);
      r(true);
    });
  });
}

function soltarPuerto(base) {
  const s = reservas.get(base);
  if (!s) return;
  reservas.delete(base);
  s.close();
}

// A base port whose whole range of 50 is free now, held by this process until `soltarPuerto`
// (an engine started on it lets it go when it ends) or the process ends.
async function puertoLibre() {
  for (let intento = 0; intento < 200; intento++) {
    const base = 20000 + Math.floor(Math.random() * 400) * 100;
    if (reservas.has(base) || !await reservar(base)) continue;
    let libres = true;
    for (let p = base; p < base + 50 && libres; p++) libres = await puertoDisponible(p);
    if (libres) return base;
    soltarPuerto(base);
  }
  throw new Error('no hay puertos libres');
}

// Free on both loopback addresses, as the engine needs it (where the machine has IPv6).
async function puertoDisponible(puerto) {
  if (!await libreEn(puerto, '127.0.0.1')) return false;
  return !(await hayIpv6Local()) || libreEn(puerto, '::1');
}

function libreEn(puerto, direccion) {
  return new Promise((r) => {
    const s = net.createServer();
    s.once('error', () => r(false));
    s.listen({ port: puerto, host: direccion, ipv6Only: true }, () => s.close(() => r(true)));
  });
}

// Whether a socket can be bound on [::1] here.
let ipv6Local;
async function hayIpv6Local() {
  if (ipv6Local === undefined) ipv6Local = await libreEn(0, '::1');
  return ipv6Local;
}

// What this test file started: engines still running when it ends (a test that failed before
// stopping its own) are ended, and the home folders made here and the print folders a killed
// engine left ("velarix_pdf_<its id>_…", removed otherwise only by the next engine's start)
// go, also after a failure. A test may stop an engine and start another on the same home, or
// see what the next start removes, so all of it waits until the file ends.
const iniciados = [];
const IMPRESION = ['velarix_pdf_', 'velarix_navegador_pdf_'];
const borrar = (ruta) => {
  // A folder a test made unremovable is left rather than failing the file at its end.
  try { fs.rmSync(ruta, { recursive: true, force: true, maxRetries: 5 }); } catch { /* left */ }
};
process.once('exit', () => {
  for (const { proceso, home, tmp } of iniciados) {
    if (proceso.exitCode === null && proceso.signalCode === null) try { process.kill(proceso.pid, 'SIGKILL'); } catch { /* gone */ }
    if (home) borrar(home);
    let nombres = [];
    try { nombres = fs.readdirSync(tmp); } catch { /* gone with its test */ }
    for (const n of nombres) if (IMPRESION.some((p) => n.startsWith(p + proceso.pid + '_'))) borrar(path.join(tmp, n));
  }
});

async function iniciarMotor(opciones = {}) {
  // A base given again (a test restarting on its engine's port) is held anew while it is free.
  const propia = !opciones.puerto || (!reservas.has(opciones.puerto) && await reservar(opciones.puerto));
  const base = opciones.puerto || await puertoLibre();
  const home = opciones.home || fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-home-'));
  const propio = !opciones.home;
  const env = {
    ...process.env,
    VELARIX_SIN_VENTANA: '1',
    VELARIX_PUERTO: String(base),
    VELARIX_HOME: home,
    ...(opciones.env || {}),
  };
  const proceso = spawn(opciones.bin || BIN, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  iniciados.push({ proceso, home: propio ? home : null, tmp: env.TMPDIR || os.tmpdir() });
  if (propia) proceso.once('exit', () => soltarPuerto(base));
  let salida = '';
  let errores = '';
  proceso.stderr.on('data', (d) => { errores += d; });
  const url = await new Promise((listo, fallo) => {
    const limite = setTimeout(() => fallo(new Error('el motor no arrancó: ' + salida + errores)), 15000);
    proceso.stdout.on('data', (d) => {
      salida += d;
      const m = salida.match(/corriendo en: (http:\/\/127\.0\.0\.1:\d+)/);
      if (m) { clearTimeout(limite); listo(m[1]); }
    });
    proceso.once('exit', (code) => { clearTimeout(limite); fallo(new Error('el motor terminó con ' + code + ': ' + errores)); });
  });
  const salidaProceso = new Promise((r) => {
    if (proceso.exitCode !== null) r(proceso.exitCode);
    else proceso.once('exit', (code, senal) => r(code === null ? senal : code));
  });
  return {
    url,
    puerto: Number(url.split(':').pop()),
    base,
    home,
    proceso,
    salida: () => salida,
    termino: salidaProceso,
    async parar() {
      if (proceso.exitCode === null && proceso.signalCode === null) process.kill(proceso.pid, 'SIGKILL');
      await salidaProceso;
    },
  };
}

// How long one request may wait for its whole reply before it fails with its own name, well
// below a test file's limit, so that a hung route is named instead of the file.
const PLAZO_PEDIDO_MS = Number(process.env.PLAZO_PEDIDO_MS || 180000);

// Sends raw bytes to 127.0.0.1 (or the address given) and answers the whole raw reply (status
// line, headers, body) as a Buffer; fails, naming the request's first line, when the reply has
// not ended within `plazoMs`.
function crudo(puerto, bytes, { direccion = '127.0.0.1', plazoMs = PLAZO_PEDIDO_MS } = {}) {
  return new Promise((listo, fallo) => {
    const s = net.connect(puerto, direccion);
    const partes = [];
    const reloj = setTimeout(() => {
      const linea = Buffer.from(bytes).toString('latin1').split('\r\n')[0].slice(0, 120);
      s.destroy();
      fallo(new Error(`sin respuesta en ${plazoMs / 1000} s: ${linea}`));
    }, plazoMs);
    const fin = () => {
      clearTimeout(reloj);
      listo(Buffer.concat(partes));
    };
    s.on('data', (d) => partes.push(d));
    s.on('end', fin);
    s.on('close', fin);
    s.on('error', (e) => {
      clearTimeout(reloj);
      fallo(e);
    });
    s.write(bytes);
  });
}

// Parses a raw HTTP reply into { status, cabeceras: [[name, value]...], cuerpo: Buffer }.
function leerRespuesta(buf) {
  const fin = buf.indexOf('\r\n\r\n');
  const cabeza = buf.subarray(0, fin < 0 ? buf.length : fin).toString('latin1').split('\r\n');
  const status = Number((cabeza[0] || '').split(' ')[1]);
  const cabeceras = cabeza.slice(1).filter(Boolean).map((l) => {
    const i = l.indexOf(':');
    return [l.slice(0, i), l.slice(i + 1).trim()];
  });
  return { status, linea: cabeza[0], cabeceras, cuerpo: fin < 0 ? Buffer.alloc(0) : buf.subarray(fin + 4) };
}

// A GET or POST with exactly the headers given (Host defaults to 127.0.0.1:port), sent to
// 127.0.0.1 or to the address given.
async function pedir(puerto, metodo, ruta, { cabeceras = {}, cuerpo, direccion, plazoMs } = {}) {
  const h = { Host: '127.0.0.1:' + puerto, ...cabeceras };
  const datos = cuerpo === undefined ? Buffer.alloc(0) : Buffer.from(cuerpo);
  if (cuerpo !== undefined && !('Content-Length' in h)) h['Content-Length'] = String(datos.length);
  let texto = `${metodo} ${ruta} HTTP/1.1\r\n`;
  for (const [k, v] of Object.entries(h)) if (v !== null) texto += `${k}: ${v}\r\n`;
  return leerRespuesta(await crudo(puerto, Buffer.concat([Buffer.from(texto + '\r\n'), datos]), { direccion, plazoMs }));
}

module.exports = { iniciarMotor, puertoLibre, soltarPuerto, puertoDisponible, hayIpv6Local, crudo, leerRespuesta, pedir, BIN, RAIZ };
