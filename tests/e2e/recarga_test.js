// End to end in headless Chromium, the month walked as a new user would, reloading the page on
// the way: a wrong mail password is said to be one, a download survives a reload of the page
// and its damaged ZIP is reported, the inbox comes back from the engine after a reload,
// leaving with loaded registers asks first, and "Limpiar todo" empties the engine as well.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor } = require('../api/motor');
const { iniciarDns } = require('../api/dns_prueba');
const { iniciarDovecot } = require('../mail/dovecot');
const { mensaje, texto, adjunto } = require('../mail/mensajes');
const { dte } = require('../web/books/compras_dte');
const { pdfDeTexto } = require('./pdf_texto');
const { iniciarEnlace } = require('./enlace_prueba');
const { abrirNavegador, captura } = require('./navegador');
const { paginaDentro } = require('./sesion');

const USUARIO = 'contabilidad@prueba.test';
const CLAVE = 'clave del buzón 2025';
const COD = (n) => `5E6F7A8B-00${String(n).padStart(2, '0')}-4000-8000-0000000000${String(n).padStart(2, '0')}`;
const json = (n) => JSON.stringify(dte({ codigo: COD(n), control: `DTE-03-M001P001-${String(n).padStart(15, '0')}`, n,
  fecha: `2025-04-${String(n + 1).padStart(2, '0')}`, emisor: 'PROVEEDOR ' + n + ', S.A. DE C.V.', nrc: String(200 + n),
  gravada: 100 * n, iva: 13 * n }));

const dia = (d) => new Date(Date.now() + d * 86400000).toISOString().slice(0, 10);

const panel = (pagina) => pagina.evaluate(() => {
  const r = document.getElementById('resCorreo');
  return {
    iniciar: !document.getElementById('btnIniciar').disabled,
    detener: !document.getElementById('btnDetener').disabled,
    progreso: document.getElementById('progWrap').style.display !== 'none',
    log: document.getElementById('logBox').textContent,
    clase: r.firstChild ? r.firstChild.className : '',
    mensaje: r.style.display === 'none' || r.style.visibility === 'hidden' ? '' : r.textContent.trim(),
  };
});

async function esperar(pagina, cond, arg, espera = 90000) {
  try {
    await pagina.waitForFunction(cond, arg, { timeout: espera });
  } catch (e) {
    throw new Error(e.message + '\n' + JSON.stringify(await panel(pagina), null, 1));
  }
}

const esperarResultado = (pagina, re) => esperar(pagina, (fuente) => {
  const r = document.getElementById('resCorreo');
  return r.style.display !== 'none' && r.style.visibility !== 'hidden' && new RegExp(fuente).test(r.textContent.trim());
}, re.source);

// The page loaded again: unlocked with the first-use password, on the mail panel.
async function recargar(pagina) {
  await pagina.reload();
  await pagina.fill('#loginPass', await pagina.evaluate(() => PASS_INICIAL));
  await pagina.evaluate(() => verificarAcceso());
  await pagina.evaluate(() => _retomada);
}

const estadoMotor = async (motor) => (await fetch(motor.url + '/api/status')).json();

test('una recarga no pierde el mes, y ningún fallo se ve como éxito', { timeout: 480000 }, async () => {
  const dovecot = iniciarDovecot(USUARIO, CLAVE);
  const datos = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-recarga-'));
  const dns = await iniciarDns({ 'prueba.test': ['mx1.hostinger.com'] });
  const enlace = await iniciarEnlace('/dte-2.json', json(2));
  const url = enlace.url;
  let motor, navegador;
  try {
    dovecot.agregar('INBOX', mensaje(USUARIO, 'Factura electrónica 1', '<r1@proveedor.com.sv>', [texto('Su DTE.'),
      adjunto(`DTE-${COD(1)}.json`, 'application/json', json(1)), adjunto(`DTE-${COD(1)}.pdf`, 'application/pdf', pdfDeTexto([COD(1)]))]));
    dovecot.agregar('INBOX', mensaje(USUARIO, 'Factura electrónica 2', '<r2@proveedor.com.sv>',
      [texto(`Descargue su documento tributario electrónico aquí: ${url} .`)]));
    dovecot.agregar('INBOX', mensaje(USUARIO, 'Factura electrónica 3', '<r3@proveedor.com.sv>', [texto('Sus DTE comprimidos.'),
      adjunto(`DTE-${COD(3)}.json`, 'application/json', json(3)),
      adjunto('facturas-abril.zip', 'application/zip', Buffer.from('PK\x03\x04 archivo cortado a medio camino'))]));
    motor = await iniciarMotor({ env: { VELARIX_CA_FILE: dovecot.ca, VELARIX_ENLACES_LOCALES: '1', VELARIX_DNS: dns.direccion, LOCALAPPDATA: datos } });
    navegador = await abrirNavegador();
    const { pagina, errores } = await paginaDentro(navegador, motor, { width: 1280, height: 760 }, 'correo');
    const avisosCierre = [];
    pagina.on('request', (r) => { if (r.url().endsWith('/api/cerrar-ventana')) avisosCierre.push(r.url()); });

    // The account, as a new user types it: the server is detected while the address is typed,
    // before the field is left. The password is mistyped.
    await pagina.click('#btnAddCta');
    await pagina.selectOption('#newProv', 'imap');
    await pagina.click('#newEmail');
    await pagina.keyboard.type(USUARIO, { delay: 15 });
    await esperar(pagina, () => /Hostinger/.test(document.getElementById('srvDetectMsg').textContent), null, 15000);
    assert.equal(await pagina.evaluate(() => document.activeElement.id), 'newEmail');
    assert.equal(await pagina.inputValue('#newHost'), 'imap.hostinger.com');
    // Leaving the field asks once more; the host is then written by hand over the suggestion.
    await Promise.all([pagina.waitForResponse((r) => r.url().endsWith('/api/detectar-servidor')), pagina.click('#newAlias')]);
    await pagina.fill('#newHost', '127.0.0.1');
    await pagina.fill('#newPort', String(dovecot.puerto));
    await pagina.fill('#newAlias', 'Contabilidad');
    await pagina.fill('#newPass', 'clave equivocada');
    await pagina.click('#rowGuardar button.btn-primary');
    await pagina.waitForSelector('#cuentasGuardadas .cuenta-card:has-text("✓ Con contraseña")');
    await pagina.fill('#correoDesde', dia(-1));
    await pagina.fill('#correoHasta', dia(1));

    // The wrong password is told as such, in the warning colour, with the server's hint.
    await pagina.click('#btnIniciar');
    await esperarResultado(pagina, /^Descarga terminada con problemas/);
    let e = await panel(pagina);
    assert.equal(e.clase, 'alert aw');
    assert.match(e.mensaje, /^Descarga terminada con problemas — 0 documentos\.• La cuenta contabilidad@prueba\.test no pudo iniciar sesión\. El servidor rechazó el usuario o la contraseña/);
    assert.match(e.log, /AUTHENTICATIONFAILED/);
    await captura(pagina, 'recarga_clave_equivocada');

    // A double click on start does not reach the options above it, wherever the page stood.
    await pagina.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    await pagina.dblclick('#btnIniciar');
    await esperarResultado(pagina, /^Descarga terminada con problemas — 0 documentos/);
    assert.equal(await pagina.isChecked('#soloDTE'), true, 'el doble clic desmarcó "Solo DTE"');
    assert.equal(await pagina.isChecked('#todasCarpetas'), false);

    // The password corrected from its card, typed in a field that hides it.
    await pagina.click('#cuentasGuardadas .cuenta-card button[title="Contraseña"]');
    assert.equal(await pagina.getAttribute('#pedirPassCaja', 'type'), 'password');
    await pagina.fill('#pedirPassCaja', CLAVE);
    await pagina.click('#pedirPassModal button:has-text("Guardar")');
    await esperar(pagina, () => document.querySelector('#velarixToasts') && /Contraseña actualizada/.test(document.querySelector('#velarixToasts').textContent), null, 15000);

    // A reload while the engine waits on the linked file: the page comes back following the job.
    const retenido = enlace.retener();
    await pagina.click('#btnIniciar');
    await retenido.llego;
    await recargar(pagina);
    // The page that went told the engine so (the new one's pings keep it alive).
    assert.ok(avisosCierre.length >= 1, 'la recarga no envió el aviso de cierre');
    e = await panel(pagina);
    assert.deepEqual([e.iniciar, e.detener, e.progreso], [false, true, true]);
    assert.match(e.log, /▶ Cuenta: contabilidad@prueba\.test/);
    assert.match(e.log, /Enlace a JSON detectado/);
    await captura(pagina, 'recarga_descarga_en_curso');
    retenido.soltar();
    // Its end loads the inbox and says that one file could not be read, counting in number.
    await esperarResultado(pagina, /^Descarga terminada con problemas — 3 documentos/);
    e = await panel(pagina);
    assert.equal(e.clase, 'alert aw');
    assert.equal(e.mensaje, 'Descarga terminada con problemas — 3 documentos.• 1 archivo adjunto no se pudo leer (dañado, protegido con ' +
      'contraseña o no es un DTE): el Registro de actividad dice cuál.Ver pestaña Bandeja de Entrada.');
    assert.deepEqual([e.iniciar, e.detener], [true, false]);
    assert.match(e.log, /facturas-abril\.zip: la carpeta comprimida esta danada/);
    assert.deepEqual((await pagina.evaluate(() => bandejaCorreo.map((d) => d.codigoGen))).sort(), [1, 2, 3].map(COD).sort());

    // Another reload: the inbox is drawn again from the engine, with the files it holds.
    await recargar(pagina);
    assert.deepEqual(await pagina.evaluate(() => bandejaCorreo.map((d) => d._idxServidor)), [0, 1, 2]);
    await pagina.evaluate(() => sp('bandeja', null));
    assert.equal(await pagina.textContent('#docCount'), '3 en bandeja');
    const i1 = await pagina.evaluate((c) => bandejaCorreo.findIndex((d) => d.codigoGen === c), COD(1));
    const pdf = await pagina.evaluate(async (i) => (await fetch('/api/pdf/' + _serverIdx(bandejaCorreo[i]))).status, i1);
    assert.equal(pdf, 200);

    // Into the purchases register; with records there, leaving asks, and a leave the user
    // cancels keeps the page and tells the engine nothing.
    await pagina.evaluate(() => sp('compras', null));
    await pagina.click('#btnComprasCorreo');
    await pagina.waitForFunction(() => docs.length === 3);
    const preguntas = [];
    avisosCierre.length = 0;
    const rehusada = new Promise((r) => pagina.once('dialog', (d) => { preguntas.push(d.type()); d.dismiss().then(r); }));
    await pagina.close({ runBeforeUnload: true });
    await rehusada;
    await new Promise((r) => setTimeout(r, 1000));
    assert.deepEqual(preguntas, ['beforeunload']);
    assert.equal(pagina.isClosed(), false);
    assert.equal(await pagina.evaluate(() => docs.length), 3);
    assert.deepEqual(avisosCierre, []);
    // Accepted, the reload goes on; the registers are gone, the inbox comes back from the engine.
    pagina.once('dialog', (d) => { preguntas.push(d.type()); d.accept(); });
    await recargar(pagina);
    assert.deepEqual(preguntas, ['beforeunload', 'beforeunload']);
    assert.equal(await pagina.evaluate(() => docs.length), 0);
    assert.equal(await pagina.evaluate(() => bandejaCorreo.length), 3);

    // "Limpiar todo" empties the engine's list too: nothing comes back after the next reload.
    await pagina.evaluate(() => sp('correo', null));
    pagina.once('dialog', (d) => { preguntas.push(d.message()); d.accept(); });
    await pagina.click('#btnLimpiarTodo');
    await esperarResultado(pagina, /Bandeja de entrada limpiada/);
    assert.match(preguntas[2], /^¿Limpiar Bandeja de Entrada \(3 docs\) y registro del correo\?/);
    let s;
    for (let i = 0; i < 50 && (!s || s.docs_count); i++) {
      s = await estadoMotor(motor);
      if (s.docs_count) await new Promise((r) => setTimeout(r, 100));
    }
    assert.equal(s.docs_count, 0);
    await recargar(pagina);
    assert.equal(await pagina.evaluate(() => bandejaCorreo.length), 0);
    assert.deepEqual(errores, []);
  } finally {
    if (navegador) await navegador.close();
    if (motor) await motor.parar();
    enlace.cerrar();
    await dns.parar();
    dovecot.parar();
    fs.rmSync(datos, { recursive: true, force: true });
  }
});
