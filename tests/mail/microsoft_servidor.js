// The Microsoft stand-ins as a process for C++ tests: prints one JSON line {base, ca} and serves
// until it is ended. Token requests: refresh token "bueno" gets {access_token: "AT-1",
// refresh_token: "RT-nuevo"}, any other a 400 invalid_grant. Graph: /v1.0/me/x answers
// {"ok": true, "auth": the Authorization header}, /v1.0/no-json plain text, others 404.
// Without end: the refresh token "sin-fin" and /v1.0/me/sin-fin get a body that never ends.
'use strict';
const { iniciarMicrosoft } = require('../api/microsoft_prueba');

iniciarMicrosoft({
  token: async (form) => (form.refresh_token === 'sin-fin'
    ? { status: 200, sinFin: { inicio: '{"access_token": "', trozo: 'x'.repeat(65536) } }
    : form.refresh_token === 'bueno'
    ? { status: 200, json: { access_token: 'AT-1', refresh_token: 'RT-nuevo', form } }
    : { status: 400, json: { error: 'invalid_grant', error_description: 'AADSTS70008: vencido', refresh_token: 'RT-FUGA' } }),
  graph: async (url, h) => {
    if (url === '/v1.0/me/x') return { status: 200, json: { ok: true, auth: h.authorization } };
    if (url === '/v1.0/me/sin-fin') {
      const mensaje = JSON.stringify({ id: 'm', subject: 'Factura', hasAttachments: false }) + ',';
      return { status: 200, sinFin: { inicio: '{"value": [', trozo: mensaje.repeat(1000) } };
    }
    return { status: 404, json: { error: { code: 'x', message: 'TOKEN-EN-CUERPO' } } };
  },
}).then((ms) => {
  process.stdout.write(JSON.stringify({ base: ms.base, ca: ms.ca }) + '\n');
  process.on('SIGTERM', () => ms.parar().then(() => process.exit(0)));
});
