// A stand-in IMAP server over TLS on 127.0.0.1 that misbehaves after login: silent, trickling,
// or sending without end. Its certificate authority is written to `ca` for VELARIX_CA_FILE.
//
//   const s = await iniciarImapHostil('goteo');
//   ... VELARIX_CA_FILE: s.ca, host 127.0.0.1, port s.puerto ...
//   await s.parar();
//
// Modes, as the answer to the first command after LOGIN:
//   mudo         never answers
//   goteo        one byte of an untagged line every 300 ms, for ever
//   sin_fin      untagged lines as fast as the client reads them, never the tagged reply
//   literales    one response holding 1 MiB literals one after the other, never ending
//   linea_larga  one line without its end, as fast as the client reads it
//   registro     none: every LOGIN is refused
//
// Every LOGIN that reaches it, in any mode, is kept in `logins` as {usuario, clave}.
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const tls = require('node:tls');

function certificados(dir) {
  const o = (...a) => execFileSync('openssl', a, { cwd: dir, stdio: 'ignore' });
  const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  o('req', '-x509', ...ec, '-days', '2', '-subj', '/CN=Velarix Test CA', '-keyout', 'ca.key', '-out', 'ca.pem',
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign');
  o('req', ...ec, '-subj', '/CN=127.0.0.1', '-keyout', 'server.key', '-out', 'server.csr');
  fs.writeFileSync(path.join(dir, 'ext.cnf'), 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n');
  o('x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial', '-days', '2',
    '-extfile', 'ext.cnf', '-out', 'server.pem');
}

// Writes chunks made by `trozo` whenever the socket can take more, until it closes.
function inundar(s, trozo) {
  const seguir = () => {
    while (!s.destroyed && s.write(trozo()));
  };
  s.on('drain', seguir);
  seguir();
}

function portarse(s, modo) {
  const relojes = [];
  s.on('close', () => relojes.forEach(clearInterval));
  if (modo === 'mudo') return;
  if (modo === 'goteo') {
    const linea = '* OK paciencia ' + 'x'.repeat(1000) + '\r\n';
    let i = 0;
    relojes.push(setInterval(() => { if (!s.destroyed) s.write(linea[i++ % linea.length]); }, 300));
    return;
  }
  if (modo === 'sin_fin') { inundar(s, () => '* OK ' + 'x'.repeat(8000) + '\r\n'); return; }
  if (modo === 'linea_larga') { s.write('* OK '); inundar(s, () => 'x'.repeat(65536)); return; }
  if (modo === 'literales') {
    const mib = 'x'.repeat(1 << 20);
    s.write('* 1 FETCH (BODY[1] {1048576}\r\n');
    inundar(s, () => mib + ' BODY[2] {1048576}\r\n');
  }
}

async function iniciarImapHostil(modo) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-imap-hostil-'));
  certificados(dir);
  const conexiones = new Set();
  const logins = [];
  const servidor = tls.createServer({ key: fs.readFileSync(path.join(dir, 'server.key')), cert: fs.readFileSync(path.join(dir, 'server.pem')) }, (s) => {
    conexiones.add(s);
    s.on('close', () => conexiones.delete(s));
    s.on('error', () => {});
    s.write('* OK IMAP4rev1 listo\r\n');
    let resto = '';
    let entrado = false;
    s.on('data', (d) => {
      resto += d.toString('latin1');
      let i;
      while ((i = resto.indexOf('\r\n')) >= 0) {
        const linea = resto.slice(0, i);
        resto = resto.slice(i + 2);
        const etiqueta = linea.split(' ')[0];
        if (entrado) continue;
        if (/^\S+ LOGIN /i.test(linea)) {
          const args = [...linea.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => m[1].replace(/\\(.)/g, '$1'));
          logins.push({ usuario: args[0], clave: args[1] });
          if (modo === 'registro') {
            s.write(`${etiqueta} NO [AUTHENTICATIONFAILED] credenciales no válidas\r\n`);
            continue;
          }
          s.write(`${etiqueta} OK entrado\r\n`);
          entrado = true;
          // The misbehaviour starts with the next command.
          s.once('data', () => portarse(s, modo));
        } else if (/^\S+ LOGOUT/i.test(linea)) {
          s.end(`* BYE\r\n${etiqueta} OK\r\n`);
        }
      }
    });
  });
  await new Promise((r) => servidor.listen(0, '127.0.0.1', r));
  return {
    puerto: servidor.address().port,
    ca: path.join(dir, 'ca.pem'),
    logins,
    async parar() {
      for (const s of conexiones) s.destroy();
      await new Promise((r) => servidor.close(r));
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

module.exports = { iniciarImapHostil };
