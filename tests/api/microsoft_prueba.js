// Local stand-ins of the Microsoft identity platform (token endpoint) and of the Graph mail API,
// served over HTTPS on 127.0.0.1 with a certificate from a throw-away CA. The engine reaches
// them through VELARIX_LOGIN_URL, VELARIX_GRAPH_URL and VELARIX_CA_FILE (entorno()).
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');

function certificados(dir) {
  const o = (args) => execFileSync('openssl', args, { cwd: dir, stdio: ['ignore', 'ignore', 'ignore'] });
  o(['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days', '2',
    '-subj', '/CN=Velarix Test CA', '-keyout', 'ca.key', '-out', 'ca.pem',
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign']);
  o(['req', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-subj', '/CN=127.0.0.1',
    '-keyout', 'server.key', '-out', 'server.csr']);
  fs.writeFileSync(path.join(dir, 'ext.cnf'), 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n');
  o(['x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial', '-days', '2',
    '-extfile', 'ext.cnf', '-out', 'server.pem']);
}

function leerCuerpo(req) {
  return new Promise((r) => { const p = []; req.on('data', (d) => p.push(d)); req.on('end', () => r(Buffer.concat(p).toString('utf8'))); });
}

// token(form) answers { status, json } (or { status, sinFin: { inicio, trozo } }) for each token
// request; graph(url) the Graph reply, in the same shapes;
// autorizar(query) the address the authorize page sends the browser back to.
async function iniciarMicrosoft({ token, graph, autorizar } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-ms-'));
  certificados(dir);
  const pedidos = [];
  const servidor = https.createServer({ key: fs.readFileSync(path.join(dir, 'server.key')), cert: fs.readFileSync(path.join(dir, 'server.pem')) },
    async (req, res) => {
      const cuerpo = await leerCuerpo(req);
      const form = Object.fromEntries(new URLSearchParams(cuerpo));
      pedidos.push({ metodo: req.method, url: req.url, cabeceras: req.headers, cuerpo, form });
      let r = { status: 404, json: { error: 'not_found' } };
      if (req.method === 'GET' && /\/oauth2\/v2\.0\/authorize\?/.test(req.url) && autorizar) {
        res.writeHead(302, { Location: await autorizar(new URL(req.url, 'https://x').searchParams) });
        res.end();
        return;
      }
      if (req.method === 'POST' && /\/oauth2\/v2\.0\/token$/.test(req.url) && token) r = await token(form, req.url);
      else if (req.url.startsWith('/v1.0/') && graph) r = await graph(req.url, req.headers);
      res.writeHead(r.status, { 'Content-Type': 'application/json' });
      // sinFin: a body that never ends, its opening text then the same chunk for as long as the
      // client reads.
      if (r.sinFin) {
        const trozo = r.sinFin.trozo;
        const seguir = () => { while (!res.destroyed && res.write(trozo)); };
        res.on('drain', seguir);
        res.on('error', () => {});
        res.write(r.sinFin.inicio);
        seguir();
        return;
      }
      res.end(JSON.stringify(r.json));
    });
  await new Promise((r) => servidor.listen(0, '127.0.0.1', r));
  const base = 'https://127.0.0.1:' + servidor.address().port;
  return {
    base,
    ca: path.join(dir, 'ca.pem'),
    pedidos,
    entorno() {
      return { VELARIX_LOGIN_URL: base, VELARIX_GRAPH_URL: base + '/v1.0', VELARIX_CA_FILE: path.join(dir, 'ca.pem') };
    },
    async parar() {
      await new Promise((r) => servidor.close(r));
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

module.exports = { iniciarMicrosoft };
