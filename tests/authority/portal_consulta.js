// A local HTTPS stand-in of the tax authority's public document look-up, for the tests.
//
// As a module:  const p = await iniciarPortal({ escenario });  ...  p.registro(); await p.parar();
// As a program: node portal_consulta.js escenario.json registro.jsonl
//               (makes its own CA, prints "escuchando PORT CA-FILE" once it listens; stopped by
//               its process id)
//
// The escenario maps "CODE@DATE" or "CODE" (the look-up's codigoGeneracion, as sent) to the
// answers of its successive requests; the last one repeats. An answer is
//   { status, json } | { status, body } | { status, b64 } (raw bytes), with optional espera (ms
//   before answering), ubicacion (a Location header, for redirects) and tipo (Content-Type); or {
//   goteo: { bytes, cada, veces } }: blanks dripped `bytes` at a time every `cada` ms, `veces`
//   times.
// A key it does not know answers 404 with {"descripcionEstado": "no existe"}. Every request is
// logged as { t (ms), path, query: {...}, headers: [[name, value]...] }.
'use strict';
const fs = require('node:fs');
const https = require('node:https');
const { execFileSync } = require('node:child_process');
const os = require('node:os');
const path = require('node:path');

const RUTA = '/prod/consultas/publica/simple/1';

// A throw-away CA and a server certificate for 127.0.0.1 signed by it, in a new folder.
function crearCertificados() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-portal-'));
  const openssl = (...args) => execFileSync('openssl', args, { cwd: dir, stdio: 'ignore' });
  openssl('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '2',
    '-subj', '/CN=Velarix Consulta Prueba CA', '-addext', 'basicConstraints=critical,CA:TRUE',
    '-addext', 'keyUsage=critical,keyCertSign,cRLSign');
  openssl('req', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'srv.key', '-out', 'srv.csr', '-subj', '/CN=127.0.0.1');
  fs.writeFileSync(path.join(dir, 'ext.cnf'),
    'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n');
  openssl('x509', '-req', '-in', 'srv.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial', '-out', 'srv.pem',
    '-days', '2', '-extfile', 'ext.cnf');
  return { dir, ca: path.join(dir, 'ca.pem'), cert: path.join(dir, 'srv.pem'), key: path.join(dir, 'srv.key') };
}

// The DTE the authority keeps for a code: a tax-credit voucher whose issuer has no name, as
// the public look-up gives it (the name is read from the PDF).
function documentoDTE(codigo, o = {}) {
  const tipo = o.tipo || '03';
  return {
    identificacion: {
      version: 3, ambiente: '01', tipoDte: tipo,
      numeroControl: o.control || `DTE-${tipo}-M001P001-${String(o.n || 1).padStart(15, '0')}`,
      codigoGeneracion: codigo, tipoModelo: 1, tipoOperacion: 1, fecEmi: o.fecha || '2024-03-05', horEmi: '10:00:00',
      tipoMoneda: 'USD',
    },
    emisor: { nit: o.nit || '06140101011011', nrc: o.nrc || '1234' },
    receptor: { nit: o.nitRec || '06149999999999', nrc: '9999', nombre: o.receptor || 'CONTRIBUYENTE RECEPTOR S.A. DE C.V.' },
    cuerpoDocumento: [{ numItem: 1, descripcion: 'Servicio', cantidad: 1, precioUni: o.gravada || 100, ventaGravada: o.gravada || 100 }],
    resumen: {
      totalNoSuj: 0, totalExenta: 0, totalGravada: o.gravada || 100,
      tributos: [{ codigo: '20', descripcion: 'Impuesto al Valor Agregado 13%', valor: o.iva !== undefined ? o.iva : 13 }],
      ivaPerci1: 0, ivaRete1: 0, totalPagar: (o.gravada || 100) + (o.iva !== undefined ? o.iva : 13),
    },
  };
}

// The look-up's answer carrying that document.
function respuestaDocumento(codigo, o = {}) {
  const r = {
    documento: documentoDTE(codigo, o),
    estadoDoc: o.estado || 'PROCESADO',
    descripcionEstado: o.descripcion || 'Documento procesado',
    tipoDte: o.tipoRespuesta !== undefined ? o.tipoRespuesta : (o.tipo || '03'),
    nombDte: o.nombDte || 'COMPROBANTE DE CRÉDITO FISCAL',
    numeIdenRecep: o.numeIdenRecep || '06149999999999',
    selloVal: o.sello !== undefined ? o.sello : '2024SELLO' + codigo.replace(/-/g, '').slice(0, 12),
  };
  if (o.anulado) r.invalidacion = { fecha: '2024-03-20', motivo: 'Error en el documento' };
  return r;
}

// A drip: the head at once, then `bytes` blanks every `cada` ms, `veces` times (a server slow
// enough to take for ever, never so slow as to look dead). The portal stand-ins share it.
function gotear(res, status, { bytes, cada, veces }) {
  res.writeHead(status, { 'Content-Type': 'application/json' });
  let k = 0;
  const t = setInterval(() => {
    if (res.destroyed || k >= veces) {
      clearInterval(t);
      res.end();
      return;
    }
    res.write(' '.repeat(bytes));
    k++;
  }, cada);
  res.on('close', () => clearInterval(t));
}

function crearServidor(opciones) {
  const escenario = opciones.escenario || {};
  const vistos = new Map();
  const log = [];
  const anotar = (e) => {
    log.push(e);
    if (opciones.registro) fs.appendFileSync(opciones.registro, JSON.stringify(e) + '\n');
  };
  const servidor = https.createServer({ cert: fs.readFileSync(opciones.cert), key: fs.readFileSync(opciones.key) }, (req, res) => {
    const u = new URL(req.url, 'https://127.0.0.1');
    const query = Object.fromEntries(u.searchParams.entries());
    const cabeceras = [];
    for (let i = 0; i < req.rawHeaders.length; i += 2) cabeceras.push([req.rawHeaders[i], req.rawHeaders[i + 1]]);
    anotar({ t: Date.now(), path: u.pathname, query, crudo: u.search, headers: cabeceras });
    if (u.pathname !== RUTA) { res.writeHead(404); res.end(); return; }
    const cod = query.codigoGeneracion || '';
    const clave = escenario[cod + '@' + (query.fechaEmi || '')] ? cod + '@' + (query.fechaEmi || '') : cod;
    const lista = escenario[clave];
    const n = vistos.get(clave) || 0;
    vistos.set(clave, n + 1);
    const a = lista && lista.length ? lista[Math.min(n, lista.length - 1)]
      : { status: 404, json: { descripcionEstado: 'no existe' } };
    const responder = () => {
      const h = { 'Content-Type': a.tipo || (a.json !== undefined ? 'application/json' : 'text/html') };
      if (a.ubicacion) h.Location = a.ubicacion;
      res.writeHead(a.status || 200, h);
      res.end(a.json !== undefined ? JSON.stringify(a.json) : a.b64 !== undefined ? Buffer.from(a.b64, 'base64') : (a.body || ''));
    };
    if (a.goteo)
        gotear(res, a.status || 200, a.goteo);
    else if (a.espera)
        setTimeout(responder, a.espera);
    else
        responder();
  });
  return { servidor, log };
}

async function iniciarPortal(opciones = {}) {
  const certs = opciones.cert ? opciones : crearCertificados();
  const { servidor, log } = crearServidor({ ...opciones, cert: certs.cert, key: certs.key });
  await new Promise((r) => servidor.listen(0, '127.0.0.1', r));
  const puerto = servidor.address().port;
  return {
    puerto,
    host: '127.0.0.1:' + puerto,
    ca: certs.ca,
    dir: certs.dir,
    registro: () => log.slice(),
    vaciar: () => { log.length = 0; },
    parar: () => new Promise((r) => { servidor.closeAllConnections && servidor.closeAllConnections(); servidor.close(() => r()); }),
  };
}

module.exports = { iniciarPortal, crearCertificados, documentoDTE, respuestaDocumento, gotear, RUTA };

if (require.main === module) {
  const [escenarioArchivo, registro] = process.argv.slice(2);
  const escenario = JSON.parse(fs.readFileSync(escenarioArchivo, 'utf8'));
  const certs = crearCertificados();
  const { servidor } = crearServidor({ cert: certs.cert, key: certs.key, escenario, registro });
  servidor.listen(0, '127.0.0.1', () => console.log('escuchando ' + servidor.address().port + ' ' + certs.ca));
  const acabar = () => { fs.rmSync(certs.dir, { recursive: true, force: true }); process.exit(0); };
  process.on('SIGTERM', acabar);
  // The program that started it holds its standard input open while it lives.
  process.stdin.on('end', acabar);
  process.stdin.resume();
}
