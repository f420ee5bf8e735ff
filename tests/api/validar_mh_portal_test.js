// The direct status check against a local HTTPS stand-in of the portal with a test CA made
// here: the local seal answers without any request, the three services are asked in order
// until one answers usably, a silent portal gives "SIN RESPUESTA", and an unknown CA is refused.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor, pedir } = require('./motor');

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-mh-'));
const f = (n) => path.join(dir, n);
let portal, puertoPortal, motor, motorSinCA, motorPlazo;

const ESCENARIO = {
    SEGUNDO: [
        {status: 503, body: '{"estado":"X"}'},
        {status: 200, body: '{"estado":"procesado","selloRecibido":"S2"}'},
        {status: 200, body: '{"estado":"NO"}'}
    ],
    TERCERO: [
        {status: 200, body: '[1,2]'}, {
            status: 200,
            body:
                '{"estado":"","estadoDoc":"","selloRecibido":"","selloCertificacion":"","codigoGeneracion":""}'
        },
        {
            status: 200,
            body: '{"estado":"","estadoDoc":"Rechazado","fechaHoraCertificacion":null,"x":[1]}'
        }
    ],
    PROFUNDO: [
        {status: 200, body: '['.repeat(100000)}, {status: 200, body: '{"a":'.repeat(100000)},
        {status: 200, body: '{"estado":"procesado","selloRecibido":"S3"}'}
    ],
    GOTEO: [0, 1, 2].map(() => ({status: 200, goteo: {bytes: 5, cada: 300, veces: 20}})),
    BLANCOS: [
        {status: 200, body: '   \n'}, {status: 200, body: 'no es json'},
        {status: 200, body: '{"codigoGeneracion":"BLANCOS"}'}
    ],
};

function openssl(...args) { execFileSync('openssl', args, { cwd: dir, stdio: 'ignore' }); }

function registro() {
  if (!fs.existsSync(f('registro.jsonl'))) return [];
  return fs.readFileSync(f('registro.jsonl'), 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
}

async function validar(m, cuerpo) {
  const r = await pedir(m.puerto, 'GET', '/api/validar_mh', cuerpo === undefined ? {} : { cuerpo: JSON.stringify(cuerpo) });
  return { status: r.status, json: r.cuerpo.length ? JSON.parse(r.cuerpo.toString('utf8')) : null };
}

before(async () => {
  openssl('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '2',
    '-subj', '/CN=Velarix Prueba CA', '-addext', 'basicConstraints=critical,CA:TRUE',
    '-addext', 'keyUsage=critical,keyCertSign,cRLSign');
  openssl('req', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'srv.key', '-out', 'srv.csr', '-subj', '/CN=127.0.0.1');
  fs.writeFileSync(f('ext.cnf'), 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n');
  openssl('x509', '-req', '-in', 'srv.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial', '-out', 'srv.pem',
    '-days', '2', '-extfile', 'ext.cnf');
  fs.writeFileSync(f('escenario.json'), JSON.stringify(ESCENARIO));
  portal = spawn(process.execPath, [path.join(__dirname, 'validar_mh_portal.js'), f('srv.pem'), f('srv.key'),
    f('escenario.json'), f('registro.jsonl')], { stdio: ['ignore', 'pipe', 'inherit'] });
  puertoPortal = await new Promise((listo, fallo) => {
    let s = '';
    portal.stdout.on('data', (d) => { s += d; const m = s.match(/escuchando (\d+)/); if (m) listo(Number(m[1])); });
    portal.once('exit', (c) => fallo(new Error('el portal de prueba terminó: ' + c)));
  });
  fs.writeFileSync(f('docs.json'), JSON.stringify([
    { numDTE: 'A', codigoGen: 'A', selloRecep: 'SELLO-LOCAL-0001', jsonData: { selloRecibido: 'OTRO' } },
    { numDTE: 'B', codigoGen: 'B', selloRecep: '', jsonData: { respuestaHacienda: { selloRecibido: '', selloCertificacion: 'CERT-123' } } },
    { numDTE: 'C', codigoGen: 'C', selloRecep: '', jsonData: { identificacion: {} } },
  ]));
  const host = '127.0.0.1:' + puertoPortal;
  motor = await iniciarMotor({ env: { VELARIX_MH_HOST: host, VELARIX_CA_FILE: f('ca.pem'), VELARIX_PRUEBA_DOCS: f('docs.json') } });
  motorSinCA = await iniciarMotor({ env: { VELARIX_MH_HOST: host, VELARIX_CA_FILE: '' } });
  motorPlazo = await iniciarMotor({
      env: {
          VELARIX_MH_HOST: host,
          VELARIX_CA_FILE: f('ca.pem'),
          VELARIX_MH_PLAZO: '2',
          VELARIX_MH_ESPERA: '1'
      }
  });
});

after(async () => {
  if (motor) await motor.parar();
  if (motorSinCA) await motorSinCA.parar();
  if (motorPlazo) await motorPlazo.parar();
  if (portal && portal.exitCode === null) process.kill(portal.pid, 'SIGTERM');
  fs.rmSync(dir, { recursive: true, force: true });
});

test('cuerpo ausente o sin código', async () => {
  assert.equal((await validar(motor)).status, 500);
  for (const cuerpo of [{}, { codigoGeneracion: '   ' }, { codigoGeneracion: '', idx: 0 }]) {
    const r = await validar(motor, cuerpo);
    assert.equal(r.status, 400);
    assert.deepEqual(r.json, { error: 'Código de generación requerido' });
  }
  assert.equal((await validar(motor, { codigoGeneracion: 5 })).status, 500);
  assert.equal((await validar(motor, [1])).status, 500);
});

test('el sello local responde sin preguntar al portal', async () => {
  const antes = registro().length;
  const a = await validar(motor, { codigoGeneracion: 'A', idx: 0 });
  assert.deepEqual(a.json, { ok: true, estado: 'PROCESADO', selloRecibido: 'SELLO-LOCAL-0001', fuente: 'json_local',
    mensaje: 'Sello encontrado en el JSON del DTE' });
  for (const idx of ['1', ' 0000000000000000001 ', 1.9]) {
    const b = await validar(motor, { codigoGeneracion: 'B', idx });
    assert.equal(b.json.selloRecibido, 'CERT-123', 'idx ' + idx);
  }
  assert.equal(registro().length, antes);
});

test('sin sello local se pregunta al portal; un portal callado da SIN RESPUESTA', async () => {
  for (const idx of [-1, 3, 'abc', 2, null, 1e300, '-99999999999999999999']) {
    const antes = registro().length;
    const r = await validar(motor, { codigoGeneracion: 'SILENCIO', fecEmi: '2024-01-31', idx });
    assert.equal(r.status, 200);
    assert.deepEqual(r.json, {
      ok: false, estado: 'SIN RESPUESTA', selloRecibido: '',
      url: `https://127.0.0.1:${puertoPortal}/consultaPublica?ambiente=01&codigoGeneracion=SILENCIO`,
      fuente: 'sin_conexion',
      mensaje: 'El portal MH no responde automáticamente desde aplicaciones externas. Use el botón Abrir portal MH.',
    });
    assert.equal(registro().length - antes, 3, 'idx ' + idx);
  }
});

test('los tres servicios en orden, con sus cabeceras y su consulta', async () => {
  const antes = registro().length;
  const r = await validar(motor, { codigoGeneracion: ' TERCERO ', fecEmi: '2024-01-31 ' });
  assert.deepEqual(r.json, {
    ok: true, estado: 'RECHAZADO', selloRecibido: '', fechaCertificacion: null,
    datos: { estado: '', estadoDoc: 'Rechazado', fechaHoraCertificacion: null, x: [1] },
    url: `https://127.0.0.1:${puertoPortal}/consultaPublica?ambiente=01&codigoGeneracion=TERCERO`, fuente: 'api_mh',
  });
  const pedidos = registro().slice(antes);
  assert.deepEqual(pedidos.map((p) => p.method + ' ' + p.url), [
    'POST /fesvcf-api/consultadte/v1/dte',
    'POST /api/v1/dte/consulta',
    'GET /fesvcf-api/consultadte/v1/dte/TERCERO?fecEmi=2024-01-31&ambiente=01',
  ]);
  assert.equal(pedidos[0].body, '{"codigoGeneracion": "TERCERO", "fecEmi": "2024-01-31", "ambiente": "01"}');
  const base = 'https://127.0.0.1:' + puertoPortal;
  const nombres = pedidos[0].headers.filter((_, i) => i % 2 === 0);
  const propias = ['User-Agent', 'Content-Type', 'Accept', 'Origin', 'Referer', 'X-Requested-With'];
  assert.deepEqual(nombres.filter((n) => propias.includes(n)), propias);
  const valor = (p, n) => p.headers[p.headers.indexOf(n) + 1];
  assert.equal(valor(pedidos[2], 'User-Agent'), 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/124');
  assert.equal(valor(pedidos[2], 'Content-Type'), 'application/json');
  assert.equal(valor(pedidos[1], 'Accept'), 'application/json, text/plain, */*');
  assert.equal(valor(pedidos[1], 'Origin'), base);
  assert.equal(valor(pedidos[1], 'Referer'), base + '/consultaPublica');
  assert.equal(valor(pedidos[1], 'X-Requested-With'), 'XMLHttpRequest');
});

test('una respuesta usable termina la consulta', async () => {
  let antes = registro().length;
  const r = await validar(motor, { codigoGeneracion: 'SEGUNDO', ambiente: '00' });
  assert.equal(r.json.estado, 'PROCESADO');
  assert.equal(r.json.selloRecibido, 'S2');
  assert.equal(r.json.fechaCertificacion, '');
  assert.equal(registro().length - antes, 2);
  antes = registro().length;
  const b = await validar(motor, { codigoGeneracion: 'BLANCOS' });
  assert.equal(b.json.estado, 'PROCESADO');
  assert.equal(b.json.selloRecibido, '');
  assert.equal(registro().length - antes, 3);
});

test('el código va codificado: ningún segmento de puntos en la ruta', async () => {
  const antes = registro().length;
  const r = await validar(motor, { codigoGeneracion: 'A/../B é', fecEmi: 'x&y' });
  assert.equal(r.json.url, `https://127.0.0.1:${puertoPortal}/consultaPublica?ambiente=01&codigoGeneracion=A%2F..%2FB%20%C3%A9`);
  const pedidos = registro().slice(antes);
  assert.equal(pedidos[2].url, '/fesvcf-api/consultadte/v1/dte/A%2F%2E%2E%2FB%20%C3%A9?fecEmi=x%26y&ambiente=01');
  assert.equal(pedidos[0].body, '{"codigoGeneracion": "A/../B \\u00e9", "fecEmi": "x&y", "ambiente": "01"}');
});

test('un certificado de una CA desconocida no se acepta', async () => {
  const antes = registro().length;
  const r = await validar(motorSinCA, { codigoGeneracion: 'SEGUNDO' });
  assert.equal(r.json.fuente, 'sin_conexion');
  assert.equal(registro().length, antes);
});

test('una respuesta del portal anidada de más se descarta como una que no es JSON', async () => {
  const r = await validar(motor, { codigoGeneracion: 'PROFUNDO' });
  assert.equal(r.status, 200);
  assert.equal(r.json.estado, 'PROCESADO');
  assert.equal(r.json.selloRecibido, 'S3');
  assert.equal((await pedir(motor.puerto, 'GET', '/api/ping')).status, 200);
});

test(
    'un portal que gotea su respuesta no pasa del plazo de la consulta, y el registro dice quién y cuánto',
    async () => {
        const antes = registro().length;
        const r = await validar(motorPlazo, {codigoGeneracion: 'GOTEO', fecEmi: '2024-01-31'});
        assert.equal(r.json.estado, 'SIN RESPUESTA');
        // The three services share the one deadline: the first drip used it up.
        assert.equal(registro().length - antes, 1);
        const estado = JSON.parse(
            (await pedir(motorPlazo.puerto, 'GET', '/api/status')).cuerpo.toString('utf8'));
        assert.ok(
            estado.log.some(
                (l) => l.includes(
                    `El portal de Hacienda (127.0.0.1:${puertoPortal}) no respondió en 2.`)),
            JSON.stringify(estado.log));
    });
