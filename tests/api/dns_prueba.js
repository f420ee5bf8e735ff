// A tiny DNS stand-in on 127.0.0.1 for black-box tests: answers MX queries from a table and
// NXDOMAIN for any other name. The engine asks it through VELARIX_DNS.
'use strict';
const dgram = require('node:dgram');

function nombreDns(n) {
  const partes = n.split('.').filter(Boolean).map((e) => Buffer.concat([Buffer.from([e.length]), Buffer.from(e)]));
  return Buffer.concat([...partes, Buffer.from([0])]);
}

async function iniciarDns(tabla) {
  const s = dgram.createSocket('udp4');
  let consultas = 0;
  s.on('message', (m, de) => {
    consultas++;
    let i = 12;
    const etiquetas = [];
    while (i < m.length && m[i]) { etiquetas.push(m.subarray(i + 1, i + 1 + m[i]).toString().toLowerCase()); i += m[i] + 1; }
    const pregunta = m.subarray(0, i + 5);
    const hosts = tabla[etiquetas.join('.')];
    const cab = Buffer.from(pregunta.subarray(0, 12));
    cab[2] = 0x81; cab[3] = hosts ? 0x80 : 0x83;
    cab.writeUInt16BE(hosts ? hosts.length : 0, 6);
    cab.writeUInt32BE(0, 8);
    const respuestas = (hosts || []).map((h, k) => {
      const datos = Buffer.concat([Buffer.from([0, 10 * (k + 1)]), nombreDns(h)]);
      const rr = Buffer.from([0xc0, 0x0c, 0, 15, 0, 1, 0, 0, 0x0e, 0x10, 0, 0]);
      rr.writeUInt16BE(datos.length, 10);
      return Buffer.concat([rr, datos]);
    });
    s.send(Buffer.concat([cab, pregunta.subarray(12), ...respuestas]), de.port, de.address);
  });
  await new Promise((r) => s.bind(0, '127.0.0.1', r));
  return {
    direccion: '127.0.0.1:' + s.address().port,
    consultas: () => consultas,
    parar: () => new Promise((r) => s.close(r)),
  };
}

module.exports = { iniciarDns };
