// End to end in headless Chromium: a mailbox of DTE mails on a private Dovecot is downloaded
// through the mail panel of the real engine. The account is added with the form, the download
// is watched while the engine waits on a linked file (progress, log, counters, a screenshot),
// the inbox is filled at the end and the period selectors follow the documents; a second
// download is stopped midway and keeps what the first one brought. Then the documents go into
// the purchases register, the month is archived with their files (fetched from the engine),
// everything is cleared and the month reopened from the explorer with the same registers and
// the same Anexo 3; a backup, the month deleted, the backup restored and the month found again.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor } = require('../api/motor');
const { iniciarDovecot } = require('../mail/dovecot');
const { mensaje, texto, adjunto } = require('../mail/mensajes');
const { dte } = require('../web/books/compras_dte');
const { pdfDeTexto } = require('./pdf_texto');
const { iniciarEnlace } = require('./enlace_prueba');
const { abrirNavegador, captura } = require('./navegador');
const { paginaDentro } = require('./sesion');
const { registros, archivarMarzo, anexo3, anotarAvisos, aviso, entrar, hayRespaldo, respaldarBorrarRestaurar } = require('./archivo_pasos');

const USUARIO = 'contabilidad@prueba.test';
const CONTRIB = 'DISTRIBUIDORA <i>LA LUNA</i>, S.A.';
const CLAVE = 'clave <del> buzón 2025';
const COD = (n) => `0A1B2C3D-00${String(n).padStart(2, '0')}-4000-8000-0000000000${String(n).padStart(2, '0')}`;
const CONTROL = (n) => `DTE-03-M001P001-${String(n).padStart(15, '0')}`;
const PROVEEDOR = (n) => (n === 2 ? 'FERRETERIA <b>EL CLAVO</b>, S.A.' : 'PROVEEDOR ' + n + ', S.A. DE C.V.');

function json(n) {
  return JSON.stringify(dte({ codigo: COD(n), control: CONTROL(n), n, fecha: `2025-03-${String(n + 1).padStart(2, '0')}`,
    emisor: PROVEEDOR(n), nrc: String(100 + n), gravada: 100 * n, iva: 13 * n }));
}

function correoDte(n, conPdf = true) {
  const partes = [texto('Adjunto su documento tributario electrónico.'), adjunto(`DTE-${COD(n)}.json`, 'application/json', json(n))];
  if (conPdf) partes.push(adjunto(`DTE-${COD(n)}.pdf`, 'application/pdf', pdfDeTexto(['Documento Tributario Electrónico', COD(n), CONTROL(n)])));
  return mensaje(USUARIO, 'Factura electrónica ' + n, `<m${n}@proveedor.com.sv>`, partes);
}

const dia = (desplazamiento) => new Date(Date.now() + desplazamiento * 86400000).toISOString().slice(0, 10);

const estadoPanel = (pagina) => pagina.evaluate(() => ({
  iniciar: !document.getElementById('btnIniciar').disabled,
  detener: !document.getElementById('btnDetener').disabled,
  etiqueta: document.getElementById('progLabel').textContent,
  barra: document.getElementById('progBar').style.width,
  contadores: ['mTotal', 'mJson', 'mPdf', 'mRet'].map((id) => document.getElementById(id).textContent),
  log: document.getElementById('logBox').textContent,
  // While a job runs the last result keeps its room but is not painted.
  mensaje: getComputedStyle(document.getElementById('resCorreo')).display === 'none' ||
    getComputedStyle(document.getElementById('resCorreo')).visibility === 'hidden' ? '' : document.getElementById('resCorreo').textContent.trim(),
}));

// Waits for the panel to reach a state; a failure shows the panel as it stood.
async function esperarPanel(pagina, cond, espera = 60000, arg = null) {
  try {
    await pagina.waitForFunction(cond, arg, { timeout: espera });
  } catch (e) {
    throw new Error(e.message + '\n' + JSON.stringify(await estadoPanel(pagina), null, 1));
  }
}

function esperarFin(pagina, final = 'Descarga completada') {
  return esperarPanel(pagina, (f) => {
    const r = document.getElementById('resCorreo');
    return r.style.display !== 'none' && r.style.visibility !== 'hidden' && r.textContent.trim().startsWith(f);
  }, 90000, final);
}

test('descargar un buzón desde el panel de correo hasta la bandeja, y de ahí al archivo del mes', { timeout: 480000 }, async () => {
  const dovecot = iniciarDovecot(USUARIO, CLAVE);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-descarga-'));
  const datos = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-localappdata-'));
  const enlace = await iniciarEnlace('/dte-5.json', json(5));
  const url = enlace.url;
  let motor, navegador;
  try {
    // INBOX: four mails with JSON and PDF, the fifth links its JSON, two more; "Clientes":
    // one JSON alone and one JSON with PDF.
    for (const n of [1, 2, 3, 4]) dovecot.agregar('INBOX', correoDte(n));
    dovecot.agregar('INBOX', mensaje(USUARIO, 'Factura electrónica 5', '<m5@proveedor.com.sv>',
      [texto(`Descargue su documento tributario electrónico aquí: ${url} .`)]));
    for (const n of [6, 7]) dovecot.agregar('INBOX', correoDte(n));
    dovecot.carpeta('Clientes');
    dovecot.agregar('Clientes', correoDte(8, false));
    dovecot.agregar('Clientes', correoDte(9));
    motor = await iniciarMotor({ env: { VELARIX_CA_FILE: dovecot.ca, VELARIX_ENLACES_LOCALES: '1', LOCALAPPDATA: datos } });
    navegador = await abrirNavegador();
    const { pagina, errores } = await paginaDentro(navegador, motor, { width: 1280, height: 1100 }, 'correo');
    pagina.on('dialog', (d) => d.accept());

    // The account, through the form; its password is kept only in protected form.
    await pagina.click('#btnAddCta');
    await pagina.selectOption('#newProv', 'imap');
    await pagina.fill('#newHost', '127.0.0.1');
    await pagina.fill('#newPort', String(dovecot.puerto));
    await pagina.fill('#newEmail', USUARIO);
    await pagina.fill('#newAlias', 'Contabilidad');
    await pagina.fill('#newPass', CLAVE);
    await pagina.click('#rowGuardar button.btn-primary');
    await pagina.waitForSelector('#cuentasGuardadas .cuenta-card:has-text("✓ Con contraseña")');
    const guardada = JSON.parse(await pagina.evaluate(() => localStorage.getItem('dte_cuentas')));
    assert.match(guardada[0].passObs, /^prot1:/);

    await pagina.fill('#correoDesde', dia(-1));
    await pagina.fill('#correoHasta', dia(1));
    await pagina.check('#todasCarpetas');
    const primera = enlace.retener();
    await pagina.click('#btnIniciar');

    // Midway: the engine waits on the linked file. The mails of a folder come in the mail
    // server's order: the k-th of INBOX is the linking one, each mail before it brought one
    // document with its PDF.
    await primera.llego;
    await esperarPanel(pagina, () => /Enlace a JSON detectado/.test(document.getElementById('logBox').textContent) &&
      /^INBOX — /.test(document.getElementById('progLabel').textContent));
    let e = await estadoPanel(pagina);
    assert.deepEqual([e.iniciar, e.detener], [false, true]);
    const m = /^INBOX — (\d)\/7 \((\d+)%\)$/.exec(e.etiqueta);
    assert.ok(m, e.etiqueta);
    const k = Number(m[1]);
    assert.equal(Number(m[2]), Math.round(k / 7 * 100));
    assert.equal(e.barra, m[2] + '%');
    assert.deepEqual(e.contadores, [k - 1, k - 1, k - 1, 0].map(String));
    assert.match(e.log, /▶ Cuenta: contabilidad@prueba\.test/);
    assert.equal(e.mensaje, '');
    await captura(pagina, 'correo_descarga');
    primera.soltar();

    await esperarFin(pagina);
    e = await estadoPanel(pagina);
    assert.equal(e.mensaje, 'Descarga completada — 9 documentos. Ver pestaña Bandeja de Entrada.');
    assert.deepEqual([e.iniciar, e.detener], [true, false]);
    assert.deepEqual(e.contadores, ['9', '9', '7', '0']);
    assert.equal(e.etiqueta, 'Completado (100%)');
    assert.match(e.log, new RegExp(`✅ Cuenta ${USUARIO.replace(/\./g, '\\.')} — 9 documentos nuevos`));
    assert.ok(!e.log.includes(CLAVE));
    assert.deepEqual(await pagina.evaluate(() => [document.getElementById('lMes').value, document.getElementById('lAnio').value]),
      ['03', '2025']);

    // The inbox: nine rows in the engine's order, a supplier's markup shown as text.
    await pagina.evaluate(() => sp('bandeja', null));
    assert.equal(await pagina.textContent('#docCount'), '9 en bandeja');
    assert.equal(await pagina.locator('#tbDocs tr').count(), 9);
    assert.equal(await pagina.locator('#tbDocs b').count(), 0);
    assert.match(await pagina.textContent('#tbDocs'), /FERRETERIA <b>EL CLA/);
    assert.deepEqual(await pagina.evaluate(() => bandejaCorreo.map((d) => d._idxServidor)), [0, 1, 2, 3, 4, 5, 6, 7, 8]);
    assert.deepEqual((await pagina.evaluate(() => bandejaCorreo.map((d) => d.codigoGen))).sort(),
      [1, 2, 3, 4, 5, 6, 7, 8, 9].map(COD).sort());

    // A second download, stopped while the engine waits: the first one's documents stay.
    await pagina.evaluate(() => sp('correo', null));
    const segunda = enlace.retener();
    await pagina.click('#btnIniciar');
    await segunda.llego;
    // The engine has taken the stop before the held file is let go.
    await Promise.all([pagina.waitForResponse((r) => r.url().endsWith('/api/stop')), pagina.click('#btnDetener')]);
    e = await estadoPanel(pagina);
    assert.deepEqual([e.iniciar, e.detener], [false, false]);
    segunda.soltar();
    // The stop reads as a stop, with what was kept.
    await esperarFin(pagina, 'Descarga detenida por el usuario');
    e = await estadoPanel(pagina);
    assert.deepEqual([e.iniciar, e.detener], [true, false]);
    assert.equal(e.mensaje, 'Descarga detenida por el usuario — 9 documentos descargados hasta ese momento.Ver pestaña Bandeja de Entrada.');
    assert.equal(e.etiqueta, '⏹ Detenida por el usuario');
    assert.ok(!/Clientes/.test(e.log), 'la parada llegó antes de la segunda carpeta:\n' + e.log);
    assert.equal(await pagina.evaluate(() => bandejaCorreo.length), 9);

    assert.ok(!(await pagina.content()).includes(CLAVE));

    // The downloaded documents into the purchases register; the month archived with their
    // files, taken from the engine by position; everything cleared and the month reopened.
    await anotarAvisos(pagina);
    await pagina.evaluate((nombre) => {
      ponerPerfil('p1', { nombre, nit: '06149999999999', nrc: '9999', sucursales: [] });
      ponerPerfilActivoKey('p1');
      _savePerfiles();
    }, CONTRIB);
    await pagina.evaluate(() => sp('compras', null));
    await pagina.click('#btnComprasCorreo');
    await pagina.waitForFunction(() => docs.length === 9);
    const antes = await registros(pagina);
    const anexoAntes = await anexo3(pagina);
    assert.equal(anexoAntes.split('\n').length, 9, anexoAntes);
    const { marzo, contribDir } = await archivarMarzo(pagina, datos, 'LA LUNA', 240000);
    const conPdf = [1, 2, 3, 4, 6, 7, 9];
    assert.deepEqual(fs.readdirSync(path.join(marzo, 'Documentos Soporte', 'Compras')).sort(),
      [1, 2, 3, 4, 5, 6, 7, 8, 9].map((n) => COD(n) + '.json').concat(conPdf.map((n) => COD(n) + '.pdf')).sort());
    const json4 = JSON.parse(fs.readFileSync(path.join(marzo, 'Documentos Soporte', 'Compras', COD(4) + '.json'), 'utf8'));
    assert.equal(json4.identificacion.codigoGeneracion, COD(4));

    await pagina.evaluate(() => { ponerDocs([]); ponerVentasDocs([]); renderCompras(); });
    await pagina.click('#headerArchBtn');
    await pagina.waitForSelector('#expLista');
    await entrar(pagina, contribDir, '2025');
    await pagina.waitForSelector('#expLista .exp-fila:has-text("03 Marzo")');
    await pagina.click('#expLista .exp-fila:has-text("03 Marzo") button:has-text("Abrir")');
    await aviso(pagina, /✓ Período abierto: 9 compras y 0 ventas de 03 Marzo 2025\./);
    assert.deepEqual(await registros(pagina), antes);
    assert.equal(await anexo3(pagina), anexoAntes);

    if (await hayRespaldo(motor)) await respaldarBorrarRestaurar(pagina, motor, { dir, contribDir, mes: marzo, nombre: CONTRIB });
    assert.deepEqual(errores, []);
  } finally {
    if (navegador) await navegador.close();
    if (motor) await motor.parar();
    enlace.cerrar();
    dovecot.parar();
    fs.rmSync(dir, { recursive: true, force: true });
    fs.rmSync(datos, { recursive: true, force: true });
  }
});
