// The black-box tests' request helper: a route that never answers fails the request with its
// own name within its limit, instead of holding the test file until the runner's limit.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const { pedir } = require('./motor');

test('una petición sin respuesta falla en su plazo y dice cuál era', async () => {
  const abiertas = [];
  const mudo = net.createServer((c) => abiertas.push(c));
  await new Promise((r) => mudo.listen(0, '127.0.0.1', r));
  try {
    await assert.rejects(
      pedir(mudo.address().port, 'POST', '/api/colgada', { cuerpo: '{}', plazoMs: 300 }),
      /sin respuesta en 0\.3 s: POST \/api\/colgada HTTP\/1\.1/,
    );
  } finally {
    for (const c of abiertas) c.destroy();
    await new Promise((r) => mudo.close(r));
  }
});

test('una respuesta a tiempo llega entera', async () => {
  const srv = net.createServer((c) => c.once('data', () => c.end('HTTP/1.1 204 No Content\r\nX-A: 1\r\n\r\n')));
  await new Promise((r) => srv.listen(0, '127.0.0.1', r));
  try {
    const r = await pedir(srv.address().port, 'GET', '/api/ping', { plazoMs: 5000 });
    assert.equal(r.status, 204);
    assert.deepEqual(r.cabeceras, [['X-A', '1']]);
  } finally {
    await new Promise((r) => srv.close(r));
  }
});
