// A Microsoft 365 mailbox downloaded through "/api/descargar" of the real engine: the token
// refresh against a local identity platform, the Graph adapter against a local Graph (listing
// in pages, messages and their attachments) and the mailbox walk over what it rebuilds.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { iniciarMotor } = require('./motor');
const { iniciarMicrosoft } = require('./microsoft_prueba');

const USUARIO = 'contadora@empresa.test';
const ID_APP = '0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0';
const COD = (n) => `22222222-AAAA-4BBB-8CCC-${String(n).padStart(12, '0')}`;
const { dte, pdf } = require('./descarga_comun');

const b64 = (t) => Buffer.from(t).toString('base64');
const de = (a) => ({ emailAddress: { address: a } });

// The mailbox: two listing pages; a DTE with its PDF and an item attachment the adapter must
// leave out; a message from the account itself; an html mail without documents; and a DTE
// without subject whose attachment has no content type.
const BUZON = {
  m1: { resumen: { id: 'm1', subject: 'Factura enero', hasAttachments: true, from: de('proveedor@x.test') },
    mensaje: { subject: 'Factura enero', body: { contentType: 'text', content: 'Adjunto su factura.' }, internetMessageId: '<m1@x.test>', hasAttachments: true, from: de('proveedor@x.test') },
    adjuntos: [
      { '@odata.type': '#microsoft.graph.fileAttachment', name: 'factura.json', contentType: 'application/json', contentBytes: b64(dte(COD(1), 'DTE-03-M001P001-000000000000001')) },
      { '@odata.type': '#microsoft.graph.fileAttachment', name: 'factura.pdf', contentType: 'application/pdf', contentBytes: pdf('uno').toString('base64') },
      { '@odata.type': '#microsoft.graph.itemAttachment', name: 'reenviado', contentType: 'message/rfc822' },
    ] },
  m2: { resumen: { id: 'm2', subject: 'Mi propio envío', hasAttachments: true, from: de(USUARIO) },
    mensaje: { subject: 'Mi propio envío', body: { contentType: 'text', content: 'x' }, internetMessageId: '<m2@x.test>', hasAttachments: true, from: de(USUARIO) },
    adjuntos: [{ '@odata.type': '#microsoft.graph.fileAttachment', name: 'mio.json', contentType: 'application/json', contentBytes: b64(dte(COD(9), 'DTE-03-M001P001-000000000000009')) }] },
  m3: { resumen: { id: 'm3', subject: 'Boletín', hasAttachments: false, from: de('boletin@x.test') },
    mensaje: { subject: 'Boletín', body: { contentType: 'html', content: '<p>Novedades</p>' }, hasAttachments: false, from: de('boletin@x.test') } },
  m4: { resumen: { id: 'm4', subject: '', hasAttachments: false, from: de('otro@x.test') },
    // hasAttachments false in the message but true in the summary: the attachments are asked for.
    mensaje: { subject: '', body: { contentType: 'text', content: 'DTE adjunto' }, hasAttachments: false },
    adjuntos: [{ '@odata.type': '#microsoft.graph.fileAttachment', name: 'DTE-4.json', contentType: '', contentBytes: b64(dte(COD(4), 'DTE-03-M001P001-000000000000004')) }] },
};
BUZON.m4.resumen.hasAttachments = true;

async function post(motor, ruta, cuerpo) {
  const r = await fetch(motor.url + ruta, { method: 'POST', body: JSON.stringify(cuerpo) });
  return { status: r.status, json: await r.json() };
}
async function esperarFin(motor) {
  for (let i = 0; i < 600; i++) {
    const s = await (await fetch(motor.url + '/api/status')).json();
    if (!s.activo) return s;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('la descarga no terminó');
}
const sinHora = (l) => l.map((x) => x.slice(11));

test('descarga de un buzón de Microsoft 365 por las rutas', async (t) => {
  const pedidosGraph = [];
  const tokens = [];
  let base = '';
  const ms = await iniciarMicrosoft({
    token: async (form) => {
      tokens.push(form);
      return form.refresh_token === 'RT-valido'
        ? { status: 200, json: { access_token: 'AT-fresco', refresh_token: 'RT-nuevo-no-se-guarda' } }
        : { status: 400, json: { error: 'invalid_grant', error_description: 'AADSTS70008: vencido' } };
    },
    graph: async (url, h) => {
      pedidosGraph.push({ url, auth: h.authorization });
      if (h.authorization !== 'Bearer AT-fresco') return { status: 401, json: { error: { code: 'InvalidAuthenticationToken' } } };
      const u = new URL(url, 'https://x');
      if (u.pathname === '/v1.0/me/mailFolders/inbox/messages') {
        // The next-page link is a full address, followed as it is.
        if (u.searchParams.get('pagina') === '2') return { status: 200, json: { value: [BUZON.m3.resumen, BUZON.m4.resumen] } };
        return { status: 200, json: { value: [BUZON.m1.resumen, BUZON.m2.resumen], '@odata.nextLink': base + '/v1.0/me/mailFolders/inbox/messages?pagina=2' } };
      }
      const m = u.pathname.match(/^\/v1\.0\/me\/messages\/([^/]+)(\/attachments)?$/);
      if (m && BUZON[m[1]]) return { status: 200, json: m[2] ? { value: BUZON[m[1]].adjuntos || [] } : BUZON[m[1]].mensaje };
      return { status: 404, json: { error: { code: 'ErrorItemNotFound' } } };
    },
  });
  base = ms.base;
  const motor = await iniciarMotor({ env: { ...ms.entorno(), VELARIX_MS_CLIENT_ID: ID_APP } });
  t.after(async () => { await motor.parar(); await ms.parar(); });

  const prot = await post(motor, '/api/proteger-secreto', { secreto: 'RT-valido' });
  const cuenta = { email: USUARIO, pass: '', provider: 'm365', host: '', port: '', refreshToken: prot.json.protegido, clientId: '', tenant: '' };
  const cuerpo = { cuentas: [cuenta], desde: '2025-01-01', hasta: '2025-01-31', solo_dte: true, todas_carpetas: false };

  await t.test('el registro, los documentos y lo que se pidió', async () => {
    assert.strictEqual((await post(motor, '/api/descargar', cuerpo)).status, 200);
    const s = await esperarFin(motor);
    const l = sinHora(s.log);
    for (const linea of [`▶ Cuenta: ${USUARIO}`, 'Revisando 1 carpeta(s)...', '📁 INBOX', '  4 correo(s) en el período',
      '📧 Factura enero', '  ✓ JSON nuevo: factura.json', '  ✓ PDF vinculado por correo: factura.pdf', '  ↷ enviado por el contribuyente — omitido',
      '📧 (sin asunto)', '  ✓ JSON nuevo: DTE-4.json', `✅ Cuenta ${USUARIO} — 2 documentos nuevos`, 'Proceso finalizado.'])
      assert.ok(l.includes(linea), linea + '\n' + l.join('\n'));
    assert.ok(l.includes('📧 Boletín'), l.join('\n'));
    assert.ok(!l.some((x) => x.includes('mio.json') || x.includes('reenviado')), l.join('\n'));

    const d = await (await fetch(motor.url + '/api/docs')).json();
    assert.deepStrictEqual(d.docs.map((x) => x.numDTE).sort(), [COD(1), COD(4)]);
    const uno = d.docs.find((x) => x.numDTE === COD(1));
    assert.strictEqual(uno.tienePDF, true);

    // The refresh: the setting's id, the plain refresh token, the mail scope.
    assert.strictEqual(tokens.length, 1);
    assert.deepStrictEqual(Object.keys(tokens[0]), ['client_id', 'grant_type', 'refresh_token', 'scope']);
    assert.strictEqual(tokens[0].client_id, ID_APP);
    assert.strictEqual(tokens[0].grant_type, 'refresh_token');
    assert.strictEqual(tokens[0].refresh_token, 'RT-valido');
    // Graph: the inbox listing of the window, every request with the fresh token.
    const listado = new URL(pedidosGraph[0].url, 'https://x');
    assert.strictEqual(listado.pathname, '/v1.0/me/mailFolders/inbox/messages');
    assert.strictEqual(listado.searchParams.get('$filter'), 'receivedDateTime ge 2025-01-01T06:00:00Z and receivedDateTime lt 2025-02-01T06:00:00Z');
    assert.strictEqual(listado.searchParams.get('$top'), '50');
    assert.ok(pedidosGraph.some((p) => p.url === '/v1.0/me/mailFolders/inbox/messages?pagina=2'), 'no se pidió la segunda página');
    assert.ok(pedidosGraph.every((p) => p.auth === 'Bearer AT-fresco'));
    assert.ok(pedidosGraph.some((p) => p.url.startsWith('/v1.0/me/messages/m4/attachments')));
    assert.ok(!pedidosGraph.some((p) => p.url.startsWith('/v1.0/me/messages/m3/attachments')));
    assert.ok(!JSON.stringify(s).includes('RT-valido') && !JSON.stringify(s).includes('AT-fresco'));
  });

  await t.test('una cuenta que no renueva su acceso falla con su pista y la siguiente se descarga', async () => {
    await post(motor, '/api/limpiar', {});
    const vencida = { ...cuenta, email: 'vencida@empresa.test', refreshToken: (await post(motor, '/api/proteger-secreto', { secreto: 'RT-vencido' })).json.protegido };
    assert.strictEqual((await post(motor, '/api/descargar', { ...cuerpo, cuentas: [vencida, cuenta] })).status, 200);
    const l = sinHora((await esperarFin(motor)).log);
    const i = l.findIndex((x) => x.startsWith('✗ Error en vencida@empresa.test: '));
    assert.ok(i >= 0, l.join('\n'));
    assert.match(l[i], /invalid_grant/);
    assert.match(l[i + 1], /reconectar/);
    assert.ok(l.includes(`✅ Cuenta ${USUARIO} — 2 documentos nuevos`), l.join('\n'));
  });
});

test('descarga de Microsoft 365 sin identificador de aplicación: el error lo dice y no se pide nada', async () => {
  const ms = await iniciarMicrosoft({ token: async () => ({ status: 200, json: { access_token: 'AT' } }), graph: async () => ({ status: 200, json: { value: [] } }) });
  const motor = await iniciarMotor({ env: ms.entorno() });
  try {
    const prot = await post(motor, '/api/proteger-secreto', { secreto: 'RT-valido' });
    const cuenta = { email: USUARIO, pass: '', provider: 'm365', host: '', port: '', refreshToken: prot.json.protegido, clientId: '', tenant: '' };
    assert.strictEqual((await post(motor, '/api/descargar', { cuentas: [cuenta], desde: '2025-01-01', hasta: '2025-01-31' })).status, 200);
    const l = sinHora((await esperarFin(motor)).log);
    assert.ok(l.some((x) => x.startsWith(`✗ Error en ${USUARIO}: `) && x.includes('VELARIX_MS_CLIENT_ID')), l.join('\n'));
    assert.deepStrictEqual(ms.pedidos, []);
  } finally {
    await motor.parar();
    await ms.parar();
  }
});
