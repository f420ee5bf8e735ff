// The Microsoft sign-in's routes against the real engine and a local identity platform.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const net = require('node:net');
const { iniciarMotor, puertoLibre, hayIpv6Local, pedir } = require('./motor');
const { iniciarMicrosoft } = require('./microsoft_prueba');

const ID_APP = '0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0';
const CEROS = '00000000-0000-0000-0000-000000000000';

test('inicio de sesion de Microsoft: inicio, redireccion, resultado una vez, fallos sin cuerpo', async () => {
  let respuestaToken = { status: 200, json: { access_token: 'AT-no-se-usa', refresh_token: 'RT-secreto-123' } };
  const ms = await iniciarMicrosoft({ token: async () => respuestaToken });
  const motor = await iniciarMotor({ env: { ...ms.entorno(), VELARIX_MS_CLIENT_ID: ID_APP } });
  const json = async (metodo, ruta, cuerpo) => {
    const r = await pedir(motor.puerto, metodo, ruta, { cuerpo });
    return { status: r.status, json: JSON.parse(r.cuerpo.toString('utf8')) };
  };
  const callback = async (q, ruta = '/oauth/callback') => {
    const r = await pedir(motor.puerto, 'GET', ruta + '?' + q, { cabeceras: { Host: 'localhost:' + motor.puerto } });
    return { status: r.status, cabeceras: r.cabeceras, html: r.cuerpo.toString('utf8') };
  };
  try {
    assert.strictEqual((await json('POST', '/api/ms/start')).status, 500);
    assert.deepStrictEqual(await json('POST', '/api/ms/start', '{"email": "  "}'), { status: 400, json: { error: 'Falta el correo' } });
    assert.strictEqual((await json('POST', '/api/ms/start', '[]')).status, 500);

    const inicio = await json('POST', '/api/ms/start', JSON.stringify({ email: ' yo@empresa.test ', tenant: '  ' }));
    assert.strictEqual(inicio.status, 200);
    const { url, state } = inicio.json;
    assert.match(state, /^[A-Za-z0-9_-]{22}$/);
    const u = new URL(url);
    assert.strictEqual(u.origin + u.pathname, ms.base + '/common/oauth2/v2.0/authorize');
    assert.deepStrictEqual([...u.searchParams.keys()], ['client_id', 'response_type', 'redirect_uri', 'response_mode',
      'scope', 'state', 'code_challenge', 'code_challenge_method', 'login_hint', 'prompt']);
    const q = u.searchParams;
    // The return names the engine's own port (the platform takes any port for localhost).
    assert.strictEqual(q.get('redirect_uri'), 'http://localhost:' + motor.puerto + '/oauth/callback');
    assert.strictEqual(q.get('scope'), 'https://graph.microsoft.com/Mail.Read offline_access');
    assert.strictEqual(q.get('code_challenge_method'), 'S256');
    assert.strictEqual(q.get('prompt'), 'select_account');
    assert.strictEqual(q.get('login_hint'), 'yo@empresa.test');
    assert.match(q.get('code_challenge'), /^[A-Za-z0-9_-]{43}$/);
    assert.strictEqual(q.get('client_id'), ID_APP);

    assert.deepStrictEqual(await json('GET', '/api/ms/result?state=' + state), { status: 200, json: { pending: true } });
    const c = await callback('state=' + encodeURIComponent(state) + '&code=CODIGO+1');
    assert.strictEqual(c.status, 200);
    assert.deepStrictEqual(c.cabeceras.filter(([k]) => k === 'Content-Type'), [['Content-Type', 'text/html; charset=utf-8']]);
    assert.match(c.html, /✓ Conectado correctamente/);
    const canje = ms.pedidos.at(-1);
    assert.deepStrictEqual(Object.keys(canje.form), ['client_id', 'grant_type', 'code', 'redirect_uri', 'code_verifier', 'scope']);
    assert.strictEqual(canje.form.code, 'CODIGO 1');
    assert.strictEqual(canje.form.redirect_uri, q.get('redirect_uri'));
    assert.strictEqual(canje.form.grant_type, 'authorization_code');
    assert.strictEqual(canje.form.client_id, ID_APP);
    assert.match(canje.form.code_verifier, /^[A-Za-z0-9_-]{86}$/);

    const res = await json('GET', '/api/ms/result?state=' + state);
    assert.deepStrictEqual(Object.keys(res.json), ['email', 'refreshToken', 'clientId', 'tenant']);
    assert.strictEqual(res.json.email, 'yo@empresa.test');
    assert.strictEqual(res.json.tenant, 'common');
    assert.strictEqual(res.json.clientId, q.get('client_id'));
    assert.match(res.json.refreshToken, /^prot1:/);
    assert.ok(!JSON.stringify(res.json).includes('RT-secreto'));
    assert.deepStrictEqual((await json('GET', '/api/ms/result?state=' + state)).json, { pending: true });

    // A second redirect of the same state, and one of a state never started: failure page,
    // and nothing stored for the unknown state.
    let r2 = await callback('state=' + state + '&code=otra', '/oauth/microsoft/callback');
    assert.match(r2.html, /✗ No se pudo conectar/);
    assert.match(r2.html, /Detalle: No se recibió el código de autorización\./);
    r2 = await callback('state=inventado&error=access_denied&error_description=%3Cb%3Ex%3C%2Fb%3E');
    assert.match(r2.html, /Detalle: &lt;b&gt;x&lt;\/b&gt;/);
    assert.deepStrictEqual((await json('GET', '/api/ms/result?state=inventado')).json, { pending: true });

    // The platform reports an error for a pending sign-in.
    let s = (await json('POST', '/api/ms/start', JSON.stringify({ email: 'b@x.test', clientId: 'mi-cliente', tenant: 'org' }))).json;
    assert.ok(s.url.includes('/org/oauth2/v2.0/authorize?client_id=mi-cliente&'));
    await callback('state=' + s.state + '&error=access_denied');
    assert.deepStrictEqual((await json('GET', '/api/ms/result?state=' + s.state)).json, { error: 'access_denied' });

    // A failed exchange: the text holds status, reason and the platform's codes, never the body.
    respuestaToken = { status: 400, json: { error: 'invalid_grant', error_description: 'AADSTS70000: malo', refresh_token: 'RT-FUGA', correlation_id: 'c-1' } };
    s = (await json('POST', '/api/ms/start', JSON.stringify({ email: 'c@x.test' }))).json;
    const fallo = await callback('state=' + s.state + '&code=x');
    assert.match(fallo.html, /invalid_grant/);
    assert.ok(!fallo.html.includes('RT-FUGA') && !fallo.html.includes('c-1'));
    const e = (await json('GET', '/api/ms/result?state=' + s.state)).json;
    assert.match(e.error, /^HTTP Error 400: Bad Request — invalid_grant: AADSTS70000: malo$/);

    // An answer without refresh_token.
    respuestaToken = { status: 200, json: { access_token: 'x' } };
    s = (await json('POST', '/api/ms/start', JSON.stringify({ email: 'd@x.test' }))).json;
    await callback('state=' + s.state + '&code=x');
    assert.match((await json('GET', '/api/ms/result?state=' + s.state)).json.error, /refresh_token/);

    // An account that still carries the all-zero placeholder signs in with the setting's id.
    s = (await json('POST', '/api/ms/start', JSON.stringify({ email: 'e@x.test', clientId: CEROS }))).json;
    assert.strictEqual(new URL(s.url).searchParams.get('client_id'), ID_APP);

    const estado = await pedir(motor.puerto, 'GET', '/api/status');
    assert.ok(!estado.cuerpo.toString().includes('RT-'));
  } finally {
    await motor.parar();
    await ms.parar();
  }
});

// Microsoft refuses the all-zero placeholder: without a real id set, the start says so itself
// and hands out no address to send the user to.
test('inicio de sesion de Microsoft sin identificador de aplicacion: error claro antes de ir a Microsoft', async () => {
  const ms = await iniciarMicrosoft({ token: async () => ({ status: 200, json: { refresh_token: 'x' } }) });
  for (const ajuste of [undefined, '', CEROS, 'no-es-un-guid']) {
    const env = ms.entorno();
    if (ajuste !== undefined) env.VELARIX_MS_CLIENT_ID = ajuste;
    const motor = await iniciarMotor({ env });
    try {
      for (const pedido of [{ email: 'yo@x.test' }, { email: 'yo@x.test', clientId: CEROS, tenant: 'common' }]) {
        const r = await pedir(motor.puerto, 'POST', '/api/ms/start', { cuerpo: JSON.stringify(pedido) });
        assert.strictEqual(r.status, 400, String(ajuste));
        const j = JSON.parse(r.cuerpo.toString('utf8'));
        assert.deepStrictEqual(Object.keys(j), ['error']);
        assert.match(j.error, /VELARIX_MS_CLIENT_ID/);
        assert.match(j.error, /identificador de aplicación de Microsoft/);
      }
      // An account with an id of its own still signs in.
      const r = await pedir(motor.puerto, 'POST', '/api/ms/start', { cuerpo: JSON.stringify({ email: 'yo@x.test', clientId: ID_APP }) });
      assert.strictEqual(r.status, 200);
      assert.strictEqual(new URL(JSON.parse(r.cuerpo.toString('utf8')).url).searchParams.get('client_id'), ID_APP);
    } finally {
      await motor.parar();
    }
  }
  assert.deepStrictEqual(ms.pedidos, []);
  await ms.parar();
});

// Another program listening on [::1] at the engine's first port: the browser, going to
// "localhost", could bring the code back to it. The engine serves on a port it holds on both
// addresses and names that one; when it cannot hold [::1] on any, no sign-in starts.
test('la vuelta del inicio de sesión solo llega al motor, también por [::1]', async (t) => {
  if (!await hayIpv6Local()) return t.skip('esta máquina no tiene la dirección IPv6 local ::1');
  const ms = await iniciarMicrosoft({ token: async () => ({ status: 200, json: { refresh_token: 'RT-1' } }) });
  const ocupar = (puerto) => new Promise((listo, fallo) => {
    const s = net.createServer((c) => c.destroy());
    s.once('error', fallo);
    s.listen({ port: puerto, host: '::1', ipv6Only: true }, () => listo(s));
  });
  const base = await puertoLibre();
  const ajenos = [await ocupar(base)];
  const iniciar = async (motor) => {
    const r = await pedir(motor.puerto, 'POST', '/api/ms/start', { cuerpo: JSON.stringify({ email: 'yo@x.test' }) });
    return { status: r.status, json: JSON.parse(r.cuerpo.toString('utf8')) };
  };
  try {
    let motor = await iniciarMotor({ puerto: base, env: { ...ms.entorno(), VELARIX_MS_CLIENT_ID: ID_APP } });
    try {
      assert.strictEqual(motor.puerto, base + 1);
      const { json } = await iniciar(motor);
      const vuelta = new URL(new URL(json.url).searchParams.get('redirect_uri'));
      assert.strictEqual(vuelta.hostname, 'localhost');
      assert.strictEqual(Number(vuelta.port), motor.puerto);
      // The browser's return over [::1] reaches the engine and completes the sign-in.
      const r = await pedir(motor.puerto, 'GET', vuelta.pathname + '?state=' + json.state + '&code=C1',
        { direccion: '::1', cabeceras: { Host: vuelta.host } });
      assert.match(r.cuerpo.toString('utf8'), /✓ Conectado correctamente/);
    } finally {
      await motor.parar();
    }
    for (let p = base + 1; p < base + 50; p++) ajenos.push(await ocupar(p));
    motor = await iniciarMotor({ puerto: base, env: { ...ms.entorno(), VELARIX_MS_CLIENT_ID: ID_APP } });
    try {
      assert.strictEqual(motor.puerto, base);
      const r = await iniciar(motor);
      assert.strictEqual(r.status, 503);
      assert.deepStrictEqual(Object.keys(r.json), ['error']);
      assert.match(r.json.error, /Otro programa ocupa la dirección de regreso/);
    } finally {
      await motor.parar();
    }
  } finally {
    for (const s of ajenos) await new Promise((r) => s.close(r));
    await ms.parar();
  }
});
