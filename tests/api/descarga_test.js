// The mail download job driven through the routes of the real engine, against a private
// Dovecot and a local HTTP server for a linked file.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor } = require('./motor');
const { iniciarDovecot } = require('../mail/dovecot');
const { iniciarImapHostil } = require('../mail/imap_hostil');
const JSZip = require('jszip');
const { mensaje: correo, texto, adjunto } = require('../mail/mensajes');

const USUARIO = 'contador@prueba.test';
const CLAVE = 'clave "del" buzón';
const COD = (n) => `11111111-AAAA-4BBB-8CCC-${String(n).padStart(12, '0')}`;
const { dte, pdf } = require('./descarga_comun');


const mensaje = (asunto, id, partes) => correo(USUARIO, asunto, id, partes);

async function post(motor, ruta, cuerpo) {
  const r = await fetch(motor.url + ruta, { method: 'POST', body: cuerpo === undefined ? '' : JSON.stringify(cuerpo) });
  return { status: r.status, json: await r.json() };
}
async function get(motor, ruta) {
  return (await fetch(motor.url + ruta)).json();
}
async function esperarFin(motor, intentos = 600) {
  for (let i = 0; i < intentos; i++) {
    const s = await get(motor, '/api/status');
    // The job's last line is in the log by the time it shows as ended.
    if (!s.activo) {
      assert.ok(s.log.length && s.log[s.log.length - 1].endsWith('Proceso finalizado.'), s.log.join('\n'));
      return s;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('la descarga no terminó');
}
const sinHora = (l) => l.map((x) => x.slice(11));

// The status once its log holds a line that `linea` accepts, looked at up to `intentos` times
// `ms` apart; `cadaUna` is given every status before that one.
async function estadoConLinea(motor, linea, { intentos = 100, ms = 100, cadaUna = () => {} } = {}) {
  let s = await get(motor, '/api/status');
  for (let i = 0; i < intentos && !sinHora(s.log).some(linea); i++) {
    cadaUna(s);
    await new Promise((r) => setTimeout(r, ms));
    s = await get(motor, '/api/status');
  }
  return s;
}

test('descarga de un buzón por las rutas', async (t) => {
  const dovecot = iniciarDovecot(USUARIO, CLAVE);
  const servidor = http.createServer((q, r) => {
    if (q.url === '/dte.json') { r.end(dte(COD(4), 'DTE-03-M001P001-000000000000004')); return; }
    r.statusCode = 404; r.end('no');
  });
  await new Promise((r) => servidor.listen(0, '127.0.0.1', r));
  const enlace = `http://127.0.0.1:${servidor.address().port}/dte.json`;
  const motor = await iniciarMotor({ env: { VELARIX_CA_FILE: dovecot.ca, VELARIX_ENLACES_LOCALES: '1' } });
  t.after(async () => { await motor.parar(); servidor.close(); dovecot.parar(); });

  dovecot.agregar('INBOX', mensaje('Factura con PDF', '<a@p>', [texto('x'), adjunto('f.json', 'application/json', dte(COD(1), 'DTE-03-M001P001-000000000000001')), adjunto('factura.pdf', 'application/pdf', pdf('uno'))]));
  dovecot.agregar('INBOX', mensaje('Factura por enlace', '<b@p>', [texto(`Descargue aqui: ${enlace}.`)]));
  dovecot.agregar('INBOX', mensaje('Otra vez la factura', '<c@p>', [texto('x'), adjunto('f.json', 'application/json', dte(COD(1), 'DTE-03-M001P001-000000000000001')), adjunto('factura.pdf', 'application/pdf', pdf('uno'))]));
  dovecot.agregar('INBOX', mensaje('Su documento', '<d@p>', [texto('x'), adjunto(`${COD(7)}.pdf`, 'application/pdf', pdf('DTE-14-M001P001-000000000000007'))]));
  dovecot.carpeta('Clientes');
  dovecot.agregar('Clientes', mensaje('DTE de cliente', '<e@p>', [texto('x'), adjunto('c.json', 'application/json', dte(COD(8), 'DTE-03-M001P001-000000000000008'))]));

  const prot = await post(motor, '/api/proteger-secreto', { secreto: CLAVE });
  assert.strictEqual(prot.json.ok, true);
  const hoy = new Date(Date.now() - 6 * 3600e3).toISOString().slice(0, 10);  // today in El Salvador
  const cuenta = { email: USUARIO, pass: prot.json.protegido, provider: 'imap', host: '127.0.0.1', port: String(dovecot.puerto), refreshToken: '', clientId: '', tenant: '' };
  const cuerpo = { cuentas: [cuenta], desde: hoy, hasta: hoy, solo_dte: true, todas_carpetas: true };

  await t.test('una segunda descarga mientras la primera corre se rechaza', async () => {
    const [a, b] = await Promise.all([post(motor, '/api/descargar', cuerpo), post(motor, '/api/descargar', cuerpo)]);
    const estados = [a.status, b.status].sort();
    assert.deepStrictEqual(estados, [200, 500]);
    assert.match((a.status === 500 ? a : b).json.error, /descarga en curso/);
  });

  await t.test('el registro y los documentos', async () => {
    const s = await esperarFin(motor);
    const l = sinHora(s.log);
    assert.strictEqual(l[0], `▶ Cuenta: ${USUARIO}`);
    assert.strictEqual(l[1], `Conectando a 127.0.0.1 como ${USUARIO}...`);
    for (const linea of ['✓ Autenticado correctamente', 'Revisando 2 carpeta(s)...', '📁 INBOX', '  4 correo(s) en el período',
      '📧 Factura con PDF', '  ✓ JSON nuevo: f.json', '  ✓ PDF vinculado por correo: factura.pdf',
      '  🔗 Enlace a JSON detectado en el correo, intentando descarga directa...', `    ✓ JSON descargado por enlace: dte.json`,
      '  ✓ JSON nuevo: dte.json', '  ⏭ JSON duplicado (DTE ya cargado): f.json', '  ⏭ Correo duplicado — 1 PDF(s) ignorados (JSON ya procesado)',
      `  ✓ PDF DTE (correo sin JSON): ${COD(7)}.pdf`, '📁 Clientes', '  ✓ JSON nuevo: c.json',
      `✅ Cuenta ${USUARIO} — 4 documentos nuevos`]) assert.ok(l.includes(linea), linea + '\n' + l.join('\n'));
    assert.deepStrictEqual(l.slice(-1), ['Proceso finalizado.']);
    assert.strictEqual(s.msg, 'Completado');
    assert.deepStrictEqual([s.docs_count, s.json_count, s.pdf_count], [4, 3, 2]);
    assert.ok(!JSON.stringify(s).includes(CLAVE));

    const d = await get(motor, '/api/docs');
    assert.deepStrictEqual(d.docs.map((x) => x.numDTE).sort(), [COD(1), COD(4), COD(7), COD(8)].sort());
    const solo = d.docs.find((x) => x.numDTE === COD(7));
    assert.strictEqual(solo.tipoDte, '14');
    assert.strictEqual(Object.keys(solo).length, 31);  // the 33 keys less the two file bodies
    const i = d.docs.findIndex((x) => x.numDTE === COD(1));
    const f = await fetch(`${motor.url}/api/pdf/${i}`);
    assert.strictEqual(f.status, 200);
    assert.ok(Buffer.from(await f.arrayBuffer()).toString('latin1').startsWith('%PDF-1.4'));
    assert.strictEqual((await fetch(`${motor.url}/api/json/${i}`)).status, 200);
  });

  await t.test('una parada sin descarga en curso no impide la siguiente', async () => {
    assert.deepStrictEqual((await post(motor, '/api/stop')).json, { ok: true });
    assert.strictEqual((await post(motor, '/api/descargar', { ...cuerpo, todas_carpetas: false })).status, 200);
    const s = await esperarFin(motor);
    assert.ok(sinHora(s.log).includes('📁 INBOX'));
  });

  await t.test('una anulación llega en otro correo: el documento sale y su código viaja con la lista', async () => {
    const evento = JSON.stringify({
      identificacion: { version: 2, ambiente: '01', codigoGeneracion: COD(90), fecAnula: '2025-01-07' },
      emisor: { nit: '06141234567890', nombre: 'PROVEEDOR DE PRUEBA' },
      documento: { tipoDte: '03', codigoGeneracion: COD(1), selloRecibido: '2025ABC' },
      motivo: { tipoAnulacion: 2, motivoAnulacion: 'Error' },
    });
    dovecot.agregar('INBOX', mensaje('Aviso', '<z@p>', [texto('x'), adjunto('evento.json', 'application/json', evento)]));
    assert.strictEqual((await post(motor, '/api/descargar', { ...cuerpo, todas_carpetas: false })).status, 200);
    await esperarFin(motor);
    const d = await get(motor, '/api/docs');
    assert.ok(!d.docs.some((x) => x.numDTE === COD(1)));
    assert.deepStrictEqual(d.invalidados, [{ codigo: COD(1), nit: '06141234567890' }]);
  });

  await t.test('limpiar vacía documentos y registro', async () => {
    assert.deepStrictEqual((await post(motor, '/api/limpiar')).json, { ok: true });
    const s = await get(motor, '/api/status');
    assert.deepStrictEqual([s.docs_count, s.log.length, s.msg, s.progreso, s.total], [0, 0, '', 0, 0]);
    assert.strictEqual((await get(motor, '/api/docs')).invalidados, undefined);
  });

  await t.test('cuentas que fallan, con su pista, y el estado lo dice sin leer el registro', async () => {
    // A port on which nobody listens: the connection is refused.
    const cerrado = http.createServer();
    await new Promise((r) => cerrado.listen(0, '127.0.0.1', r));
    const puertoCerrado = String(cerrado.address().port);
    await new Promise((r) => cerrado.close(r));
    const casos = [
      { cuenta: { ...cuenta, pass: (await post(motor, '/api/proteger-secreto', { secreto: 'otra' })).json.protegido }, pista: /rechazó el usuario o la contraseña/, tipo: 'acceso' },
      { cuenta: { ...cuenta, host: 'no-existe.invalid' }, pista: /No se encontró el servidor "no-existe.invalid"/, tipo: 'servidor' },
      { cuenta: { ...cuenta, port: puertoCerrado }, pista: null, tipo: 'servidor' },
      { cuenta: { ...cuenta, pass: 'prot1:AAAA' }, pista: null, tipo: 'otro' },
      { cuenta: 'no es una cuenta', pista: null, tipo: 'otro' },
    ];
    for (const c of casos) {
      assert.strictEqual((await post(motor, '/api/descargar', { ...cuerpo, cuentas: [c.cuenta] })).status, 200);
      const s = await esperarFin(motor);
      const l = sinHora(s.log);
      const i = l.findIndex((x) => x.startsWith('✗ Error en '));
      assert.ok(i >= 0, l.join('\n'));
      if (c.pista) assert.match(l[i + 1], c.pista);
      else assert.strictEqual(l[i + 1], 'Proceso finalizado.');
      assert.ok(!l.join('\n').includes('otra'));
      assert.strictEqual(s.cuentas_fallidas.length, 1, JSON.stringify(s.cuentas_fallidas));
      const f = s.cuentas_fallidas[0];
      assert.deepStrictEqual(Object.keys(f), ['email', 'tipo', 'error', 'pista']);
      assert.strictEqual(f.tipo, c.tipo, l.join('\n'));
      assert.strictEqual(f.email, typeof c.cuenta === 'object' ? USUARIO : '');
      assert.strictEqual('✗ Error en ' + f.email + ': ' + f.error, l[i]);
      if (c.pista) assert.strictEqual('   ⓘ ' + f.pista, l[i + 1]);
      else assert.strictEqual(f.pista, '');
      assert.ok(!JSON.stringify(f).includes('otra'));
    }
    // The next start forgets them; so does a clear.
    assert.strictEqual((await post(motor, '/api/descargar', { ...cuerpo, cuentas: [] })).status, 200);
    assert.deepStrictEqual((await esperarFin(motor)).cuentas_fallidas, []);
    assert.strictEqual((await post(motor, '/api/descargar', { ...cuerpo, cuentas: [casos[3].cuenta] })).status, 200);
    assert.strictEqual((await esperarFin(motor)).cuentas_fallidas.length, 1);
    await post(motor, '/api/limpiar');
    assert.deepStrictEqual((await get(motor, '/api/status')).cuentas_fallidas, []);
  });

  await t.test('adjuntos y correos que no se pudieron leer se cuentan aparte de los documentos', async () => {
    await post(motor, '/api/limpiar');
    dovecot.carpeta('Danados');
    dovecot.agregar('Danados', mensaje('Factura comprimida', '<z@p>', [texto('x'), adjunto('facturas.zip', 'application/zip', Buffer.from('PK\x03\x04 esto no es un zip'))]));
    dovecot.agregar('Danados', mensaje('Reporte del banco', '<r@p>', [texto('x'), adjunto('reporte.json', 'application/json', '{"saldo": 12.5}'),
      adjunto('f9.json', 'application/json', dte(COD(9), 'DTE-03-M001P001-000000000000009'))]));
    assert.strictEqual((await post(motor, '/api/descargar', { ...cuerpo, solo_dte: false })).status, 200);
    const s = await esperarFin(motor);
    const l = sinHora(s.log);
    assert.ok(l.some((x) => x.includes('facturas.zip: la carpeta comprimida esta danada')), l.join('\n'));
    assert.ok(l.includes('  ⚠ JSON no reconocido como DTE: reporte.json'), l.join('\n'));
    assert.deepStrictEqual([s.archivos_ilegibles, s.correos_con_error, s.cuentas_fallidas], [2, 0, []]);
    assert.ok(s.docs_count >= 1);
    await post(motor, '/api/limpiar');
    assert.strictEqual((await get(motor, '/api/status')).archivos_ilegibles, 0);
  });

  await t.test('peticiones que no se pueden leer', async () => {
    const antes = await get(motor, '/api/status');
    for (const c of [undefined, { ...cuerpo, desde: '2024-02-30' }, { ...cuerpo, hasta: '' }, { ...cuerpo, cuentas: 5 }]) {
      const r = await post(motor, '/api/descargar', c);
      assert.strictEqual(r.status, 500);
      assert.strictEqual(typeof r.json.error, 'string');
    }
    assert.deepStrictEqual(await get(motor, '/api/status'), antes);
    const vacia = await post(motor, '/api/descargar', { cuentas: [], desde: hoy, hasta: hoy });
    assert.strictEqual(vacia.status, 200);
    const s = await esperarFin(motor);
    assert.deepStrictEqual(sinHora(s.log), ['Proceso finalizado.']);
    assert.strictEqual(s.msg, 'Completado');
  });
});

// Servers that never finish: the job must still end, by the time limits or by "Detener", say
// which server did not answer, and leave the engine free for the next download.
test('servidores lentos u hostiles no dejan la descarga colgada', async (t) => {
  const modos = ['goteo', 'linea_larga', 'mudo', 'goteo'];
  const servidores = await Promise.all(modos.map((m) => iniciarImapHostil(m)));
  // One CA file that trusts every stand-in.
  const ca = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-ca-')), 'ca.pem');
  fs.writeFileSync(ca, servidores.map((s) => fs.readFileSync(s.ca, 'utf8')).join(''));
  const normal = await iniciarMotor({ env: { VELARIX_CA_FILE: ca } });
  const corto = await iniciarMotor({ env: { VELARIX_CA_FILE: ca, VELARIX_ESPERA_IMAP: '1', VELARIX_PLAZO_IMAP: '2' } });
  t.after(async () => {
    await normal.parar();
    await corto.parar();
    for (const s of servidores) await s.parar();
    fs.rmSync(path.dirname(ca), { recursive: true, force: true });
  });
  const hoy = new Date(Date.now() - 6 * 3600e3).toISOString().slice(0, 10);
  const descarga = async (motor, servidor) => {
    const pass = (await post(motor, '/api/proteger-secreto', { secreto: 'x' })).json.protegido;
    const cuenta = { email: 'u@prueba.test', pass, provider: 'imap', host: '127.0.0.1', port: String(servidor.puerto) };
    return post(motor, '/api/descargar', { cuentas: [cuenta], desde: hoy, hasta: hoy });
  };

  const casos = [
    { motor: normal, servidor: servidores[1], error: 'EXAMINE: response line longer than 16 MiB' },
    { motor: corto, servidor: servidores[2], error: `EXAMINE: el servidor 127.0.0.1:${servidores[2].puerto} no respondió en 1 s` },
    { motor: corto, servidor: servidores[3], error: `EXAMINE: el servidor 127.0.0.1:${servidores[3].puerto} no terminó en 2 s` },
  ];
  for (const c of casos) {
    await t.test(c.error, async () => {
      assert.strictEqual((await descarga(c.motor, c.servidor)).status, 200);
      const l = sinHora((await esperarFin(c.motor, 300)).log);
      assert.ok(l.includes('✗ Error en u@prueba.test: ' + c.error), l.join('\n'));
      // Not a folder the account cannot open, and never a count of new documents.
      assert.ok(!l.some((x) => x.startsWith('⚠ Sin acceso') || x.startsWith('✅')), l.join('\n'));
    });
  }

  await t.test('Detener corta un servidor que gotea y deja empezar otra descarga', async () => {
    assert.strictEqual((await descarga(normal, servidores[0])).status, 200);
    await estadoConLinea(normal, (x) => x === '✓ Autenticado correctamente');
    assert.deepStrictEqual((await post(normal, '/api/stop')).json, { ok: true });
    const l = sinHora((await esperarFin(normal, 100)).log);
    assert.ok(!l.some((x) => x.startsWith('✗ Error')), l.join('\n'));
    assert.ok(l.includes('✅ Cuenta u@prueba.test — 0 documentos nuevos'), l.join('\n'));
    const otra = await post(normal, '/api/descargar', { cuentas: [], desde: hoy, hasta: hoy });
    assert.strictEqual(otra.status, 200, JSON.stringify(otra.json));
    await esperarFin(normal, 100);
  });

  await t.test('Detener ante un servidor mudo es una parada, no un fallo de la cuenta', async () => {
    assert.strictEqual((await descarga(normal, servidores[2])).status, 200);
    // Until the account counts its messages, its progress is its own: zero, with its name.
    let s = await estadoConLinea(normal, (x) => x === '✓ Autenticado correctamente', {
      cadaUna: (e) => assert.strictEqual(e.total, 0, JSON.stringify(e)),
    });
    assert.deepStrictEqual((await post(normal, '/api/stop')).json, { ok: true });
    s = await esperarFin(normal, 100);
    const l = sinHora(s.log);
    assert.ok(!l.some((x) => x.startsWith('✗ Error')), l.join('\n'));
    assert.ok(l.includes('⏹ Descarga detenida por el usuario: se conserva lo descargado hasta ese momento.'), l.join('\n'));
    assert.strictEqual(s.detenido, true);
    assert.strictEqual(s.msg, 'Detenida por el usuario');
    assert.deepStrictEqual(s.cuentas_fallidas, []);
  });

  await t.test('Detener mientras la conexión no contesta: la cuenta se detiene, no "No se pudo conectar"', async () => {
    // A server that takes the connection and never says a word, not even the TLS handshake.
    const enchufes = new Set();
    const callado = net.createServer((c) => { enchufes.add(c); c.on('error', () => {}); });
    await new Promise((r) => callado.listen(0, '127.0.0.1', r));
    try {
      const pass = (await post(normal, '/api/proteger-secreto', { secreto: 'x' })).json.protegido;
      const cuenta = { email: 'u@prueba.test', pass, provider: 'imap', host: '127.0.0.1', port: String(callado.address().port) };
      assert.strictEqual((await post(normal, '/api/descargar', { cuentas: [cuenta], desde: hoy, hasta: hoy })).status, 200);
      let s = await estadoConLinea(normal, (x) => x.startsWith('Conectando a '), { ms: 50 });
      assert.match(s.msg, /^Conectando con u@prueba\.test/);
      assert.strictEqual(s.total, 0);
      assert.deepStrictEqual((await post(normal, '/api/stop')).json, { ok: true });
      s = await esperarFin(normal, 100);
      const l = sinHora(s.log);
      assert.ok(!l.some((x) => x.startsWith('✗ Error')), l.join('\n'));
      assert.ok(l.includes('⏹ Descarga detenida por el usuario en u@prueba.test.'), l.join('\n'));
      assert.strictEqual(s.detenido, true);
      assert.deepStrictEqual(s.cuentas_fallidas, []);
    } finally {
      for (const c of enchufes) c.destroy();
      await new Promise((r) => callado.close(r));
    }
  });
});

// A ZIP of the entries { name: bytes }, where a value that is itself such an object is an
// archive inside it.
async function zipDe(entradas) {
  const z = new JSZip();
  for (const [nombre, v] of Object.entries(entradas)) z.file(nombre, Buffer.isBuffer(v) || typeof v === 'string' ? v : await zipDe(v));
  return z.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' });
}

test('archivos dentro de archivos: hasta tres niveles, y lo que no se abre se nombra y se cuenta', async (t) => {
  const dovecot = iniciarDovecot(USUARIO, CLAVE);
  const motor = await iniciarMotor({ env: { VELARIX_CA_FILE: dovecot.ca } });
  t.after(async () => { await motor.parar(); dovecot.parar(); });
  // A CCF with its 1 % perception: 2000.00 taxed, 260.00 VAT, 20.00 perceived.
  const ccf = JSON.parse(dte(COD(21), 'DTE-03-M001P001-000000000000021'));
  Object.assign(ccf.resumen, { totalGravada: 2000, subTotal: 2000, tributos: [{ codigo: '20', descripcion: 'IVA', valor: 260 }], ivaPerci1: 20, montoTotalOperacion: 2260, totalPagar: 2280 });
  const hondo = { 'n2.zip': { 'c3.json': dte(COD(23), 'DTE-03-M001P001-000000000000023'), 'n3.zip': { 'n4.zip': { 'c4.json': dte(COD(24), 'DTE-03-M001P001-000000000000024') } } } };
  dovecot.agregar('INBOX', mensaje('Facturas del mes', '<zz@p>', [texto('x'), adjunto('facturas.zip', 'application/zip', await zipDe({ 'noviembre.zip': { 'ccf.json': JSON.stringify(ccf) } }))]));
  dovecot.agregar('INBOX', mensaje('Lote DTE', '<hondo@p>', [texto('x'), adjunto('lote.zip', 'application/zip', await zipDe({ ...hondo, 'roto.zip': Buffer.from('PK\x03\x04 esto no es un zip') }))]));
  const pass = (await post(motor, '/api/proteger-secreto', { secreto: CLAVE })).json.protegido;
  const hoy = new Date(Date.now() - 6 * 3600e3).toISOString().slice(0, 10);
  const cuenta = { email: USUARIO, pass, provider: 'imap', host: '127.0.0.1', port: String(dovecot.puerto) };
  assert.strictEqual((await post(motor, '/api/descargar', { cuentas: [cuenta], desde: hoy, hasta: hoy })).status, 200);
  const s = await esperarFin(motor);
  const l = sinHora(s.log);
  for (const linea of ['   📦 facturas.zip: 1 archivo(s) extraidos de la carpeta comprimida', '  ✓ JSON nuevo: ccf.json',
    '   ⚠ lote.zip › n2.zip › n3.zip › n4.zip: carpeta comprimida a más de 3 niveles de otras, no se abrió',
    '   ⚠ lote.zip › roto.zip: la carpeta comprimida esta danada o protegida con contrasena',
    '   📦 lote.zip: 1 archivo(s) extraidos de la carpeta comprimida', '  ✓ JSON nuevo: c3.json']) assert.ok(l.includes(linea), linea + '\n' + l.join('\n'));
  assert.deepStrictEqual([s.docs_count, s.archivos_ilegibles, s.correos_con_error], [2, 2, 0], l.join('\n'));
  const d = (await get(motor, '/api/docs')).docs;
  const doc = d.find((x) => x.numDTE === COD(21));
  assert.ok(doc, JSON.stringify(d.map((x) => x.numDTE)));
  assert.deepStrictEqual([doc.creditoFiscal, doc.percepcion], [260, 20]);
  assert.ok(!d.some((x) => x.numDTE === COD(24)));
});

// The window's days are El Salvador's (UTC−6) while the server keeps its dates in UTC: mail on
// both edges of November, each kept by the date it is filed by (the Date header when the
// server's date is within a day of it, else the server's), in one month only and never left
// out without a line.
test('los bordes del mes en la hora de El Salvador', async (t) => {
  const dovecot = iniciarDovecot(USUARIO, CLAVE);
  const motor = await iniciarMotor({ env: { VELARIX_CA_FILE: dovecot.ca } });
  t.after(async () => { await motor.parar(); dovecot.parar(); });
  const correos = [
    ['ultima tarde', 'Sun, 30 Nov 2025 19:30:00 -0600', '2025-12-01 01:30:00 UTC'],
    ['primera manana fuera', 'Mon, 01 Dec 2025 00:30:00 -0600', '2025-12-01 06:30:00 UTC'],
    ['noche de octubre', 'Fri, 31 Oct 2025 20:00:00 -0600', '2025-11-01 02:00:00 UTC'],
    ['primer dia', 'Sat, 01 Nov 2025 00:30:00 -0600', '2025-11-01 06:30:00 UTC'],
    ['sin fecha dentro', null, '2025-12-01 03:00:00 UTC'],
    ['sin fecha fuera', null, '2025-11-01 04:00:00 UTC'],
    // Written in November, delivered days later: filed in the month it arrived.
    ['llego tarde', 'Fri, 28 Nov 2025 10:00:00 -0600', '2025-12-02 15:00:00 UTC'],
  ];
  for (const [asunto, fecha, interna] of correos) {
    const m = `From: Proveedor <ventas@proveedor.test>\r\nSubject: ${asunto}\r\n` + (fecha ? `Date: ${fecha}\r\n` : '') + '\r\nx\r\n';
    dovecot.agregar('INBOX', m, interna);
  }
  const pass = (await post(motor, '/api/proteger-secreto', { secreto: CLAVE })).json.protegido;
  const cuenta = { email: USUARIO, pass, provider: 'imap', host: '127.0.0.1', port: String(dovecot.puerto) };
  const mes = async (desde, hasta) => {
    await post(motor, '/api/limpiar');
    assert.strictEqual((await post(motor, '/api/descargar', { cuentas: [cuenta], desde, hasta, solo_dte: false })).status, 200);
    const l = sinHora((await esperarFin(motor)).log);
    return {
      l,
      vistos: l.filter((x) => x.startsWith('📧 ')).map((x) => x.slice(3)).sort(),
      fuera: l.filter((x) => x.startsWith('  ↷ ')).sort(),
      cuenta: l.filter((x) => x.endsWith('correo(s) en el período')),
    };
  };
  const nov = await mes('2025-11-01', '2025-11-30');
  assert.deepStrictEqual(nov.vistos, ['primer dia', 'sin fecha dentro', 'ultima tarde'], nov.l.join('\n'));
  assert.deepStrictEqual(nov.cuenta, ['  3 correo(s) en el período'], nov.l.join('\n'));
  assert.deepStrictEqual(nov.fuera, [
    '  ↷ llego tarde — del 02/12/2025, fuera del período: omitido',
    '  ↷ noche de octubre — del 31/10/2025, fuera del período: omitido',
    '  ↷ primera manana fuera — del 01/12/2025, fuera del período: omitido',
    '  ↷ sin fecha fuera — del 31/10/2025, fuera del período: omitido',
  ], nov.l.join('\n'));
  const dic = await mes('2025-12-01', '2025-12-31');
  assert.deepStrictEqual(dic.vistos, ['llego tarde', 'primera manana fuera'], dic.l.join('\n'));
  assert.deepStrictEqual(dic.cuenta, ['  2 correo(s) en el período'], dic.l.join('\n'));
  assert.deepStrictEqual(dic.fuera, [
    '  ↷ sin fecha dentro — del 30/11/2025, fuera del período: omitido',
    '  ↷ ultima tarde — del 30/11/2025, fuera del período: omitido',
  ], dic.l.join('\n'));
});
