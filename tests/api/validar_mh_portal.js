// A stand-in of the tax authority's portal over HTTPS, for the direct status check's tests.
//
//   node validar_mh_portal.js cert.pem key.pem escenario.json registro.jsonl
//
// escenario.json maps a generation code to the three answers of its services, in order:
//   {"CODIGO": [{"status": 500, "body": ""}, {"status": 200, "body": "[]"}, {...}]}
// An answer may be {"status", "goteo": {"bytes", "cada", "veces"}} instead: blanks dripped
// `bytes` at a time every `cada` ms. A code it does not know gets 404 from every service. Each
// request is appended to registro.jsonl as {method, url, headers, body}. Prints "escuchando PORT"
// once it listens.
'use strict';
const fs = require('node:fs');
const https = require('node:https');
const { gotear } = require('../authority/portal_consulta');

const [cert, key, escenarioArchivo, registro] = process.argv.slice(2);
const escenario = JSON.parse(fs.readFileSync(escenarioArchivo, 'utf8'));
const SERVICIOS = [
  ['POST', /^\/fesvcf-api\/consultadte\/v1\/dte$/],
  ['POST', /^\/api\/v1\/dte\/consulta$/],
  ['GET', /^\/fesvcf-api\/consultadte\/v1\/dte\/([^?]*)/],
];

const servidor = https.createServer({ cert: fs.readFileSync(cert), key: fs.readFileSync(key) }, (req, res) => {
  const partes = [];
  req.on('data', (d) => partes.push(d));
  req.on('end', () => {
    const body = Buffer.concat(partes).toString('utf8');
    fs.appendFileSync(registro, JSON.stringify({ method: req.method, url: req.url, headers: req.rawHeaders, body }) + '\n');
    let codigo = null;
    let n = -1;
    SERVICIOS.forEach(([metodo, patron], i) => {
      const m = req.url.match(patron);
      if (n >= 0 || !m || req.method !== metodo) return;
      n = i;
      try {
        codigo = i < 2 ? JSON.parse(body).codigoGeneracion : decodeURIComponent(m[1]);
      } catch (e) {
        codigo = null;
      }
    });
    const respuesta = n >= 0 && escenario[codigo] ? escenario[codigo][n] : null;
    if (!respuesta) { res.writeHead(404); res.end(); return; }
    if (respuesta.goteo) { gotear(res, respuesta.status, respuesta.goteo); return; }
    res.writeHead(respuesta.status, { 'Content-Type': 'application/json' });
    res.end(respuesta.body);
  });
});
servidor.listen(0, '127.0.0.1', () => console.log('escuchando ' + servidor.address().port));
