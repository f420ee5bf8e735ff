// The accounts panel in jsdom: loading and converting stored accounts, saving, the form rules,
// the cards and the accounts handed to a download.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { cargarPagina } = require('../pagina');

const b64 = (s) => Buffer.from(s, 'utf8').toString('base64');
// The list is a script-level binding (an element of the panel has the same id).
const cuentas = (w) => w.cuentasGuardadas;
// A value of the page's realm as a plain value of this one.
const plano = (v) => JSON.parse(JSON.stringify(v));
const espera = () => new Promise((r) => setTimeout(r, 30));

// An engine stand-in for /api/proteger-secreto that records what it was sent.
function motorFalso(opciones = {}) {
  const enviados = [];
  let n = 0;
  const fetch = async (url, op) => {
    if (url === '/api/proteger-secreto') {
      const { secreto } = JSON.parse(op.body);
      enviados.push(secreto);
      if (opciones.falla) throw new TypeError('Failed to fetch');
      if (opciones.rechaza) return { json: async () => ({ ok: false, mensaje: 'No se pudo proteger el secreto.' }) };
      n++;
      return { json: async () => ({ ok: true, protegido: 'prot1:P' + n + '=' }) };
    }
    if (opciones.otro) return opciones.otro(url, op);
    return { json: async () => ({ ok: true }) };
  };
  return { fetch, enviados };
}

function guardadas(window) {
  return JSON.parse(window.localStorage.getItem('dte_cuentas'));
}

test('carga: una cuenta queda marcada, varias no; los valores antiguos se protegen una vez', async () => {
  const m = motorFalso();
  const almacen = [
    { id: 1, email: 'a@x.test', alias: 'A', passObs: b64('clave ñ'), provider: 'gmail', cfg: { x: 1 } },
    { id: 2, email: 'b@x.test', passObs: 'prot1:YA=', provider: 'imap', host: 'mail.x.test', port: '993' },
    { id: 3, email: 'c@x.test', refrObs: '%%%', provider: 'm365' },
  ];
  const { window, document } = await cargarPagina({ fetch: m.fetch, localStorage: { dte_cuentas: JSON.stringify(almacen) } });
  await espera();
  assert.deepStrictEqual(m.enviados, ['clave ñ']);
  const g = guardadas(window);
  assert.deepStrictEqual(Object.keys(g[0]), ['id', 'email', 'alias', 'cfg', 'provider', 'host', 'port', 'clientId', 'tenant', 'passObs', 'refrObs']);
  assert.strictEqual(g[0].passObs, 'prot1:P1=');
  assert.deepStrictEqual(g[0].cfg, { x: 1 });
  assert.strictEqual(g[1].passObs, 'prot1:YA=');
  assert.strictEqual(g[1].alias, 'b@x.test');
  assert.strictEqual(g[2].refrObs, '');  // not base64: no secret
  assert.ok(cuentas(window).every((c) => c.activa === false));
  assert.strictEqual(document.getElementById('btnToggleCuentas').style.display, '');
  assert.match(document.getElementById('cuentasSelInfo').textContent, /^0 de 3 cuenta\(s\) seleccionada\(s\) — marque/);
  assert.deepStrictEqual(plano(window.getCuentas()), []);
  window.toggleTodasCuentas();
  assert.deepStrictEqual(plano(window.getCuentas().map((c) => c.email)), ['a@x.test', 'b@x.test']);
  assert.deepStrictEqual(plano(Object.keys(window.getCuentas()[1])), ['email', 'pass', 'provider', 'host', 'port', 'refreshToken', 'clientId', 'tenant']);
  const estados = [...document.querySelectorAll('#cuentasGuardadas .cuenta-card')].map((t) => t.children[3].textContent);
  assert.deepStrictEqual(estados, ['✓ Con contraseña', '✓ Con contraseña', '⚠ Sin conexión']);
});

test('carga: una sola cuenta marcada; conversion fallida deja el valor y la cuenta sin secreto', async () => {
  const m = motorFalso({ falla: true });
  const almacen = [{ id: 7, email: 'a@x.test', passObs: b64('clave') }];
  const { window, document } = await cargarPagina({ fetch: m.fetch, localStorage: { dte_cuentas: JSON.stringify(almacen) } });
  await espera();
  assert.strictEqual(cuentas(window)[0].activa, true);
  assert.strictEqual(guardadas(window)[0].passObs, b64('clave'));  // as stored
  assert.strictEqual(cuentas(window)[0].pass, b64('clave'));
  assert.deepStrictEqual(plano(window.getCuentas()), []);
  assert.strictEqual(document.getElementById('btnToggleCuentas').style.display, 'none');
});

test('carga ilegible: sin cuentas, el texto guardado queda', async () => {
  const { window, document } = await cargarPagina({ localStorage: { dte_cuentas: '{no' } });
  assert.deepStrictEqual(plano(cuentas(window)), []);
  assert.match(document.getElementById('cuentasGuardadas').textContent, /No hay cuentas/);
  assert.strictEqual(window.localStorage.getItem('dte_cuentas'), '{no');
});

async function formulario(window, campos) {
  const d = window.document;
  window.showAddCuenta();
  for (const [id, v] of Object.entries(campos)) d.getElementById(id).value = v;
  window.cambiarProvCuenta();
  const avisos = [];
  window.alert = (t) => avisos.push(t);
  await window.guardarCuenta();
  return avisos;
}

test('guardar: reglas de la contrasena de aplicacion, IMAP, dominios de Microsoft y sugerencias', async () => {
  const m = motorFalso();
  const { window, document } = await cargarPagina({ fetch: m.fetch });
  assert.deepStrictEqual(await formulario(window, { newProv: 'gmail', newEmail: 'a@gmail.com', newPass: 'abcd efgh ijkl mno' }),
    ['La contraseña de aplicación de Gmail tiene 16 caracteres.']);
  assert.deepStrictEqual(m.enviados, []);
  assert.deepStrictEqual(await formulario(window, { newPass: 'abcd efgh ijkl mnop' }), []);
  assert.deepStrictEqual(m.enviados, ['abcdefghijklmnop']);
  assert.strictEqual(document.getElementById('formAddCuenta').style.display, 'none');
  assert.strictEqual(document.getElementById('newEmail').value, '');

  // An IMAP password keeps its inner blanks and may be short.
  assert.deepStrictEqual(await formulario(window, { newProv: 'imap', newEmail: 'b@empresa.test', newPass: 'a b', newHost: 'mail.empresa.test', newPort: '' }), []);
  assert.strictEqual(m.enviados.at(-1), 'a b');
  const b = cuentas(window).find((c) => c.email === 'b@empresa.test');
  assert.strictEqual(b.port, '993');
  assert.strictEqual(b.cfg, null);

  const aviso = await formulario(window, { newProv: 'imap', newEmail: 'x@Hotmail.com', newPass: 'p', newHost: 'h' });
  assert.match(aviso[0], /^Las cuentas hotmail\.com ya NO permiten/);
  document.getElementById('newHost').value = '';
  assert.deepStrictEqual(await formulario(window, { newProv: 'imap', newEmail: 'y@yahoo.com', newPass: 'p', newHost: '' }), []);
  assert.strictEqual(cuentas(window).at(-1).host, 'imap.mail.yahoo.com');
  assert.deepStrictEqual(await formulario(window, { newProv: 'imap', newEmail: 'z@nadie.test', newPass: 'p', newHost: '' }),
    ['Ingrese el servidor IMAP (ej: mail.suempresa.com).']);
  assert.deepStrictEqual(await formulario(window, { newProv: 'm365', newEmail: 'z@x.test' }),
    ['Para Microsoft 365 use el botón "Conectar con Microsoft".']);

  // Saving an address already saved updates it in place.
  const antes = cuentas(window).find((c) => c.email === 'b@empresa.test');
  await formulario(window, { newProv: 'imap', newEmail: 'b@empresa.test', newPass: 'otra', newHost: 'mail2.empresa.test', newAlias: 'Nueva' });
  const despues = cuentas(window).filter((c) => c.email === 'b@empresa.test');
  assert.strictEqual(despues.length, 1);
  assert.strictEqual(despues[0].id, antes.id);
  assert.strictEqual(despues[0].alias, 'Nueva');
  assert.ok(!window.localStorage.getItem('dte_cuentas').includes('otra"'));
});

test('guardar: proteccion rechazada o motor caido no guarda nada', async () => {
  for (const op of [{ rechaza: true }, { falla: true }]) {
    const m = motorFalso(op);
    const { window, document } = await cargarPagina({ fetch: m.fetch });
    const avisos = await formulario(window, { newProv: 'imap', newEmail: 'a@b.test', newPass: 'x', newHost: 'h' });
    assert.strictEqual(avisos.length, 1);
    assert.deepStrictEqual(plano(cuentas(window)), []);
    assert.strictEqual(document.getElementById('newEmail').value, 'a@b.test');
  }
});

test('guardar con el almacenamiento del navegador rechazado: la cuenta queda en pantalla y el aviso lo dice', async () => {
  const m = motorFalso();
  const { window, document } = await cargarPagina({ fetch: m.fetch });
  window.Storage.prototype.setItem = () => { throw new window.DOMException('lleno', 'QuotaExceededError'); };
  await formulario(window, { newProv: 'imap', newEmail: 'a@b.test', newPass: 'x', newHost: 'h' });
  assert.deepStrictEqual(plano(cuentas(window)).map((c) => c.email), ['a@b.test']);
  const avisos = [...document.querySelectorAll('#velarixToasts .velarix-toast')].map((a) => a.textContent);
  assert.ok(avisos.some((a) => a.includes('No se pudieron guardar las cuentas de correo')), avisos.join(' | '));
});

// The key button as the user works it: the password goes into the dialog's field and "Guardar".
async function cambiarClave(window, id, texto) {
  const fin = window.editarPass(id);
  const caja = window.document.getElementById('pedirPassCaja');
  assert.ok(caja, 'el cuadro de la contraseña está abierto');
  caja.value = texto;
  [...window.document.querySelectorAll('#pedirPassModal button')].find((b) => b.textContent === 'Guardar').click();
  await fin;
}

test('cambiar la contraseña: se escribe en un campo que la oculta, nunca en prompt(); cancelar no cambia nada', async () => {
  const m = motorFalso();
  const almacen = [{ id: 7, email: 'ana@gmail.com', alias: 'Ana', passObs: 'prot1:VIEJA=', provider: 'gmail' }];
  const { window, document } = await cargarPagina({ fetch: m.fetch, localStorage: { dte_cuentas: JSON.stringify(almacen) } });
  let preguntas = 0;
  window.prompt = () => { preguntas++; return 'abcdabcdabcdabcd'; };
  const avisos = [];
  window.alert = (t) => avisos.push(t);
  for (const salida of ['Cancelar', 'Escape']) {
    const fin = window.editarPass(7);
    const caja = document.getElementById('pedirPassCaja');
    assert.strictEqual(caja.type, 'password');
    assert.strictEqual(document.activeElement, caja);
    assert.match(document.getElementById('pedirPassModal').textContent, /Nueva contraseña de aplicación para:ana@gmail\.com/);
    caja.value = 'abcd abcd abcd abcd';
    if (salida === 'Escape') caja.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    else [...document.querySelectorAll('#pedirPassModal button')].find((b) => b.textContent === 'Cancelar').click();
    await fin;
    assert.strictEqual(document.getElementById('pedirPassModal'), null, salida);
    assert.strictEqual(guardadas(window)[0].passObs, 'prot1:VIEJA=');
  }
  assert.deepStrictEqual(avisos, []);
  // The eye shows what was typed on request; Enter saves.
  const fin = window.editarPass(7);
  const caja = document.getElementById('pedirPassCaja');
  document.querySelector('#pedirPassModal button[title="Mostrar u ocultar"]').click();
  assert.strictEqual(caja.type, 'text');
  caja.value = 'abcd abcd abcd abcd';
  caja.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Enter' }));
  await fin;
  assert.strictEqual(preguntas, 0);
  assert.strictEqual(m.enviados.at(-1), 'abcdabcdabcdabcd');
  assert.deepStrictEqual(avisos, ['Contraseña actualizada.']);
  assert.notStrictEqual(guardadas(window)[0].passObs, 'prot1:VIEJA=');
  // No other question of the page asks for a password through prompt().
  for (const f of ['cambiarContrasenaForm', 'guardarCuenta']) assert.doesNotMatch(String(window[f]), /prompt\(/, f);
});

test('tarjetas: alias y correo como texto; quitar pide confirmacion; la llave de IMAP no exige 16', async () => {
  const m = motorFalso();
  const almacen = [{ id: 5, email: '<img src=x onerror=alert(1)>@x.test', alias: '<b>negrita</b>', passObs: 'prot1:A=', provider: 'imap', host: 'h' }];
  const { window, document } = await cargarPagina({ fetch: m.fetch, localStorage: { dte_cuentas: JSON.stringify(almacen) } });
  const lista = document.getElementById('cuentasGuardadas');
  assert.strictEqual(lista.querySelector('img'), null);
  assert.strictEqual(lista.querySelector('b').textContent, '<b>negrita</b>');
  const avisos = [];
  window.alert = (t) => avisos.push(t);
  await cambiarClave(window, 5, ' cl ');
  assert.deepStrictEqual(avisos, ['Contraseña actualizada.']);
  assert.strictEqual(m.enviados.at(-1), 'cl');
  window.confirm = () => false;
  window.eliminarCuenta(5);
  assert.strictEqual(cuentas(window).length, 1);
  window.confirm = () => true;
  window.eliminarCuenta(5);
  assert.deepStrictEqual(guardadas(window), []);
});

test('deteccion: solo para IMAP; llena el servidor vacio o automatico, nunca uno escrito a mano', async () => {
  let respuesta = { ok: true, tipo: 'imap', host: 'imap.hostinger.com', msg: 'Detectado: Hostinger' };
  const pedidos = [];
  const m = motorFalso({ otro: async (url, op) => { pedidos.push(JSON.parse(op.body)); return { json: async () => respuesta }; } });
  const { window, document } = await cargarPagina({ fetch: m.fetch });
  const d = (id) => document.getElementById(id);
  d('newProv').value = 'gmail';
  d('newEmail').value = 'a@empresa.test';
  d('srvDetectMsg').textContent = 'viejo';
  await window.detectarServidorAuto();
  assert.strictEqual(d('srvDetectMsg').textContent, '');
  assert.strictEqual(pedidos.length, 0);
  d('newProv').value = 'imap';
  await window.detectarServidorAuto();
  assert.deepStrictEqual(pedidos, [{ email: 'a@empresa.test' }]);
  assert.strictEqual(d('newHost').value, 'imap.hostinger.com');
  assert.strictEqual(d('srvDetectMsg').textContent, 'Detectado: Hostinger');
  respuesta = { ok: true, tipo: 'imap', host: 'mail.otro.test', msg: 'otro' };
  d('newHost').value = 'tecleado.test';  // typed over an automatic fill: replaced
  await window.detectarServidorAuto();
  assert.strictEqual(d('newHost').value, 'mail.otro.test');
  d('newHost').removeAttribute('data-auto');
  d('newHost').value = 'a-mano.test';
  await window.detectarServidorAuto();
  assert.strictEqual(d('newHost').value, 'a-mano.test');
});

const pausa = (ms) => new Promise((r) => setTimeout(r, ms));

// The page with an engine whose detection answers wait for the test: `pedidos` holds the
// addresses asked for, `respuestas` the functions that answer each; `escribir` types into the
// address field as the user does.
async function paginaDetectando() {
  const pedidos = [];
  const respuestas = [];
  const m = motorFalso({ otro: (url, op) => {
    if (url !== '/api/detectar-servidor') return { json: async () => ({}) };
    pedidos.push(JSON.parse(op.body).email);
    return new Promise((r) => respuestas.push((j) => r({ json: async () => j })));
  } });
  const { window, document } = await cargarPagina({ fetch: m.fetch });
  const d = (id) => document.getElementById(id);
  const escribir = (v) => { d('newEmail').value = v; d('newEmail').dispatchEvent(new window.Event('input', { bubbles: true })); };
  return { pedidos, respuestas, d, escribir };
}

test('deteccion al escribir: tras una pausa, solo con un dominio completo, y una respuesta vieja no pisa la nueva', async () => {
  const { pedidos, respuestas, d, escribir } = await paginaDetectando();
  d('newProv').value = 'imap';
  // Unfinished addresses ask nothing.
  for (const v of ['a', 'a@', 'a@empresa', 'a@empresa.', 'a@empresa.t']) escribir(v);
  await pausa(800);
  assert.deepStrictEqual(pedidos, []);
  // Typing on within the pause asks only for the address it stopped on.
  escribir('a@empresa.te');
  await pausa(100);
  escribir('a@empresa.test');
  await pausa(800);
  assert.deepStrictEqual(pedidos, ['a@empresa.test']);
  assert.strictEqual(d('srvDetectMsg').textContent, 'Detectando servidor del correo...');
  // The address changes while the engine answers: the older answer, arriving last, is dropped.
  escribir('a@otra.test');
  await pausa(800);
  assert.deepStrictEqual(pedidos, ['a@empresa.test', 'a@otra.test']);
  respuestas[1]({ ok: true, tipo: 'imap', host: 'mail.otra.test', msg: 'Detectado: otra' });
  await pausa(10);
  respuestas[0]({ ok: true, tipo: 'imap', host: 'imap.hostinger.com', msg: 'Detectado: Hostinger' });
  await pausa(10);
  assert.strictEqual(d('srvDetectMsg').textContent, 'Detectado: otra');
  assert.strictEqual(d('newHost').value, 'mail.otra.test');
  // For other kinds typing asks nothing.
  d('newProv').value = 'gmail';
  escribir('b@gmail.com');
  await pausa(800);
  assert.strictEqual(pedidos.length, 2);
});

test('deteccion: una respuesta vale solo para la direccion que sigue escrita, y sin servidor quita el que puso la deteccion', async () => {
  const { pedidos, respuestas, d, escribir } = await paginaDetectando();
  const contestar = async (j) => { respuestas.at(-1)(j); await pausa(10); };
  const HOSTINGER = { ok: true, tipo: 'imap', host: 'imap.hostinger.com', mx: ['mx1.hostinger.com'], msg: 'Detectado: Hostinger' };
  const SIN_MX = { ok: false, tipo: 'imap', host: '', port: 993, msg: 'No se pudo consultar el dominio' };
  d('newProv').value = 'imap';

  // The answer for "contadores.com" arrives once ".s" is being typed (no new question yet):
  // it fills nothing; the question for the finished address finds no server.
  escribir('luis@contadores.com');
  await pausa(700);
  escribir('luis@contadores.com.');
  escribir('luis@contadores.com.s');
  await contestar(HOSTINGER);
  assert.strictEqual(d('newHost').value, '');
  assert.strictEqual(d('srvDetectMsg').textContent, '');
  escribir('luis@contadores.com.sv');
  await pausa(700);
  assert.deepStrictEqual(pedidos, ['luis@contadores.com', 'luis@contadores.com.sv']);
  await contestar(SIN_MX);
  assert.strictEqual(d('newHost').value, '');
  assert.strictEqual(d('srvDetectMsg').textContent, 'No se pudo consultar el dominio');

  // A host detection wrote is taken away by any answer that gives no IMAP server; one the user
  // typed is kept.
  const casos = [
    ['sin MX', SIN_MX, ''],
    ['Microsoft 365', { ok: true, tipo: 'm365', host: '', mx: ['x.mail.protection.outlook.com'], msg: 'm365' }, ''],
    ['Google Workspace', { ok: true, tipo: 'gmail', host: 'imap.gmail.com', mx: ['aspmx.l.google.com'], msg: 'google' }, ''],
    ['sin MX, servidor tecleado sobre el detectado', SIN_MX, 'mail.mio.test'],
  ];
  for (const [caso, respuesta, tecleado] of casos) {
    escribir('luis@contadores.com');
    await pausa(700);
    await contestar(HOSTINGER);
    assert.strictEqual(d('newHost').value, 'imap.hostinger.com', caso);
    if (tecleado) d('newHost').value = tecleado;
    escribir('luis@contadores.com.sv');
    await pausa(700);
    await contestar(respuesta);
    assert.strictEqual(d('newHost').value, tecleado, caso);
  }
});
