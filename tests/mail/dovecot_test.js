// The test mail server's start (tests/mail/dovecot.sh): a port found taken is retried on another
// instead of ending the script, and a start that fails says why.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { iniciarDovecot } = require('./dovecot');

const GUION = path.join(__dirname, 'dovecot.sh');

function arrancar(dir, env, semilla) {
  // With a seed, as a reported failure was reproduced: bash takes RANDOM's seed only from a
  // script, never from the environment.
  const args = semilla === undefined ? [GUION, 'start', dir]
    : ['-c', 'RANDOM=' + semilla + '; . "$0" start "$1"', GUION, dir];
  return spawnSync('bash', args, { env: { ...process.env, ...env }, encoding: 'utf8', timeout: 120000 });
}

function abierto(puerto) {
  return new Promise((resolver) => {
    const s = net.connect(puerto, '127.0.0.1', () => { s.destroy(); resolver(true); });
    s.on('error', () => resolver(false));
  });
}

// Held on 127.0.0.2 only, a port looks free from 127.0.0.1, as a port an outgoing connection
// holds does, and Dovecot's bind on it fails. Answers the server, or null when the port is
// already someone else's (it is held either way).
async function ocupar(puerto) {
  const ocupante = net.createServer();
  return new Promise((listo) => {
    ocupante.once('error', () => listo(null));
    ocupante.listen(puerto, '127.0.0.2', () => listo(ocupante));
  });
}

test('a port held by another socket is retried on another, outside the range of outgoing ports', async () => {
  const [bajo, alto] = fs.readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').trim().split(/\s+/).map(Number);
  const casos = [
    // The first port the old draw gave with this seed, inside the range of outgoing ports.
    { caso: 'the seed of the reported failure', puerto: 45202, semilla: 12345 },
    { caso: 'the first port tried', puerto: 0, nombrado: true },
  ];
  for (const { caso, puerto: pedido, semilla, nombrado } of casos) {
    const ocupante = await ocupar(pedido);
    const tomado = ocupante ? ocupante.address().port : pedido;
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-dovecot-'));
    try {
      const r = arrancar(dir, nombrado ? { VELARIX_DOVECOT_PUERTO: String(tomado) } : {}, semilla);
      assert.equal(r.status, 0, caso + ': ' + r.stderr);
      const puerto = Number(r.stdout.trim());
      assert.notEqual(puerto, tomado, caso);
      assert.equal(fs.readFileSync(path.join(dir, 'port'), 'utf8').trim(), String(puerto), caso);
      if (nombrado) assert.match(r.stderr, new RegExp('el puerto ' + tomado + ' está ocupado; se intenta otro'), caso);
      // Where the kernel lends every port from 20000 up, none is outside its range.
      const hayFuera = bajo > 20000 || alto < 65535;
      assert.ok(puerto >= 20000 && (!hayFuera || puerto < bajo || puerto > alto), caso + ': ' + puerto + ' en ' + bajo + '-' + alto);
      assert.ok(await abierto(puerto), caso);
    } finally {
      spawnSync('bash', [GUION, 'stop', dir]);
      fs.rmSync(dir, { recursive: true, force: true });
      if (ocupante) ocupante.close();
    }
  }
});

// A stand-in for Dovecot that writes `linea` to its log and ends, as a failed start does.
const FALLOS = [
  {
    caso: 'every port taken',
    linea: 'Error: service(imap-login): listen(127.0.0.1, 1) failed: Address already in use',
    intentos: 8,
  },
  { caso: 'another error', linea: 'Fatal: Invalid configuration in dovecot.conf', intentos: 1 },
];

test('a start that fails ends with Dovecot\'s reason, after the retries a taken port gets', () => {
  for (const { caso, linea, intentos } of FALLOS) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-dovecot-'));
    try {
      fs.mkdirSync(path.join(dir, 'bin'));
      fs.writeFileSync(path.join(dir, 'bin', 'dovecot'), '#!/bin/sh\necho "' + linea + '"\nexit 89\n', { mode: 0o755 });
      const r = arrancar(path.join(dir, 'd'), { PATH: path.join(dir, 'bin') + ':' + process.env.PATH });
      assert.equal(r.status, 1, caso + ': ' + r.stderr);
      assert.match(r.stderr, /dovecot did not start \(terminó al arrancar en el puerto \d+, intento \d+\)/, caso);
      assert.ok(r.stderr.includes(linea), caso + ': ' + r.stderr);
      assert.equal((r.stderr.match(/está ocupado; se intenta otro/g) || []).length, intentos === 1 ? 0 : intentos, caso);
      assert.ok(!fs.existsSync(path.join(dir, 'd', 'pid')), caso);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
});

test('the node helper\'s failed start carries the reason and leaves no folder behind', () => {
  // A temp folder of its own, so other runs' folders cannot be counted as this one's.
  const raiz = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-prueba-'));
  const bin = path.join(raiz, 'bin');
  const tmp = path.join(raiz, 'tmp');
  fs.mkdirSync(bin);
  fs.mkdirSync(tmp);
  const { PATH, TMPDIR } = process.env;
  try {
    fs.writeFileSync(path.join(bin, 'dovecot'), '#!/bin/sh\necho "Fatal: sin configuración"\nexit 89\n', { mode: 0o755 });
    process.env.PATH = bin + ':' + PATH;
    process.env.TMPDIR = tmp;
    assert.throws(() => iniciarDovecot(), /dovecot did not start[^]*Fatal: sin configuración/);
    assert.deepEqual(fs.readdirSync(tmp), []);
  } finally {
    process.env.PATH = PATH;
    if (TMPDIR === undefined) delete process.env.TMPDIR;
    else process.env.TMPDIR = TMPDIR;
    fs.rmSync(raiz, { recursive: true, force: true });
  }
});
