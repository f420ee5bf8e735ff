// POST /api/completar-mh in its manual and batch modes, on the real engine, against a local
// HTTPS stand-in of the tax authority's look-up with a throw-away CA: the replies of each
// mode, the pacing of a batch and the refusal rule that stops it.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { iniciarMotor, pedir } = require('./motor');
const { iniciarPortal, respuestaDocumento } = require('../authority/portal_consulta');

const FIX = path.join(__dirname, '..', 'pdfread', 'fixtures');
const b64 = (n) => fs.readFileSync(path.join(FIX, n)).toString('base64');
const cod = (n) => 'C0000000-0000-0000-0000-0000000000' + n.toString(16).toUpperCase().padStart(2, '0');
const COD_TEXTO = '7037A33B-C3B4-4856-8A4F-60CE67073904';
const COD_QR = '5D2E9A10-3B4C-4D5E-9F60-718293A4B5C6';
const COD_AJENO = '11111111-2222-4333-8444-555555555555';
const CONTROL_AJENO = 'DTE-03-M001P001-000000000000999';
const r = (status, json, extra = {}) => [{ status, json, ...extra }];

const ESCENARIO = {
  [cod(1)]: r(200, respuestaDocumento(cod(1))),
  [cod(2)]: r(200, respuestaDocumento(cod(2), { anulado: true })),
  [cod(3)]: r(404, {}),
  [cod(4)]: r(403, {}),
  [cod(5)]: r(429, {}),
  [cod(6)]: [{ status: 500, json: {} }, { status: 200, json: respuestaDocumento(cod(6)) }],
  [cod(7)]: [{ status: 200, body: '<html>Servicio no disponible</html>' }],
  [cod(8)]: r(200, respuestaDocumento(cod(8)), { espera: 1500 }),
  [cod(9)]: r(200, { estadoDoc: 'NO ENCONTRADO', action: 'x' }),
  [cod(10)]: r(500, {}),
  [cod(0x20)]: r(403, {}), [cod(0x21)]: r(403, {}), [cod(0x22)]: r(404, {}), [cod(0x23)]: r(403, {}), [cod(0x24)]: r(200, respuestaDocumento(cod(0x24))),
  [cod(0x30)]: r(403, {}), [cod(0x31)]: r(403, {}), [cod(0x32)]: r(200, respuestaDocumento(cod(0x32))), [cod(0x33)]: r(403, {}), [cod(0x34)]: r(403, {}),
  [COD_TEXTO + '@2024-05-03']: r(200, respuestaDocumento(COD_TEXTO, { fecha: '2024-05-03' })),
  [COD_QR]: r(200, respuestaDocumento(COD_QR, { anulado: true, nombDte: 'FACTURA', tipoRespuesta: '', control: 'M001P001-000000000000001' })),
  // Answers about another document than the one asked, and the same one written otherwise.
  [cod(0x40)]: r(200, respuestaDocumento(COD_AJENO, { fecha: '2024-01-15', gravada: 9999, iva: 1299.87 })),
  [cod(0x41)]: r(200, respuestaDocumento(cod(0x41), { control: CONTROL_AJENO })),
  [cod(0x42)]: r(200, respuestaDocumento(cod(0x42).toLowerCase().replace(/-/g, ''))),
};

let portal, motor;

before(async () => {
  portal = await iniciarPortal({ escenario: ESCENARIO });
  motor = await iniciarMotor({ env: { VELARIX_MH_HOST: portal.host, VELARIX_CA_FILE: portal.ca } });
});

after(async () => {
  if (motor) await motor.parar();
  if (portal) await portal.parar();
  if (portal) fs.rmSync(portal.dir, { recursive: true, force: true });
});

async function completar(objeto) {
  const cuerpo = objeto === undefined ? undefined : JSON.stringify(objeto);
  const res = await pedir(motor.puerto, 'POST', '/api/completar-mh',
    cuerpo === undefined ? {} : { cabeceras: { 'Content-Type': 'application/json' }, cuerpo });
  return { status: res.status, json: JSON.parse(res.cuerpo.toString('utf8')) };
}

const peticionesDe = (c) => portal.registro().filter((p) => p.query.codigoGeneracion === c);

test('cuerpo vacío: lote vacío con capacidades y aviso', async () => {
  for (const cuerpo of [undefined, {}, { codigoGen: cod(1), fecha: '' }]) {
    const res = await completar(cuerpo);
    assert.equal(res.status, 200);
    assert.deepEqual(res.json, {
      resultados: [], capacidades: { pdf_texto: true, qr: true, pdf_imagen: true, render: true }, aviso: '',
    });
  }
});

test('consulta manual: documento, anulado y cada fallo con su mensaje', async () => {
  const manual = (c, extra = {}) => completar({ codigoGen: c.toLowerCase().replace(/-/g, ' '), fecha: ' 5/3/2024 ', ...extra })
    .then((x) => { assert.equal(x.status, 200); assert.equal(x.json.resultados.length, 1); return x.json.resultados[0]; });
  const [doc, anulado, no404, r403, r429, r500ok, html, lento, sinDoc, r500, otroModo] = await Promise.all([
    manual(cod(1), { nombre: 'consulta manual' }), manual(cod(2)), manual(cod(3)), manual(cod(4)), manual(cod(5)),
    manual(cod(6)), manual(cod(7)), manual(cod(8)), manual(cod(9)), manual(cod(10)),
    manual(cod(1), { soloLlave: true, archivos: [{ nombre: 'x.pdf' }] }),
  ]);
  assert.deepEqual(Object.keys(doc), ['ok', 'archivo', 'via', 'doc', 'estado', 'anulado', 'descripcion']);
  assert.equal(doc.ok, true);
  assert.equal(doc.archivo, 'consulta manual');
  assert.equal(doc.via, 'manual');
  assert.equal(doc.estado, 'PROCESADO');
  assert.equal(doc.doc.codigoGen, cod(1));
  assert.equal(doc.doc.tipoDte, '03');
  assert.equal(doc.doc.origenMH, true);
  assert.equal(doc.doc.viaLlave, 'manual');
  assert.equal(doc.doc.totalCompras, 113);
  assert.ok(!('provPendiente' in doc.doc), 'a typed key has no supplier step');
  assert.equal(anulado.anulado, true);
  assert.equal(anulado.doc.anuladoMH, true);
  assert.equal(anulado.archivo, 'manual');
  const red = (x, texto) => {
    assert.deepEqual(Object.keys(x), ['ok', 'motivo', 'archivo', 'mensaje']);
    assert.equal(x.motivo, 'red');
    assert.ok(x.mensaje.startsWith(texto), x.mensaje);
  };
  red(no404, 'Hacienda no encontro ese documento. Verifique el codigo de generacion y la fecha de emision.');
  red(r403, 'Hacienda rechazo la consulta (error 403). No es un problema del documento');
  red(r429, 'Hacienda esta limitando las consultas por exceso de solicitudes.');
  red(r500, 'El servidor de Hacienda respondio con un error interno.');
  red(html, 'No se pudo conectar con Hacienda: ');
  assert.equal(r500ok.ok, true);
  assert.equal(lento.ok, true);
  assert.deepEqual(sinDoc, { ok: false, motivo: 'no_encontrado', archivo: 'manual', mensaje: 'Hacienda no encontro ese documento. Revise el codigo y la fecha.' });
  assert.equal(otroModo.ok, true, 'code and date make a manual look-up whatever else the request holds');
  assert.equal(peticionesDe(cod(3)).length, 1, '404 is not tried again');
  assert.equal(peticionesDe(cod(4)).length, 1, '403 is not tried again');
  assert.equal(peticionesDe(cod(5)).length, 3, '429 is tried three times');
  assert.equal(peticionesDe(cod(7)).length, 3, 'an HTML page is tried three times');
  assert.equal(peticionesDe(cod(1))[0].query.fechaEmi, '2024-03-05');
  assert.equal(peticionesDe(cod(1))[0].query.ambiente, '01');
});

const conLlave = (c) => ({ nombre: 'doc-' + c.slice(-2) + '.pdf', llave: { codigoGen: c, fecha: '2024-03-05' } });

test('lote: tres rechazos seguidos detienen las consultas, con pausas de 1.2 s entre ellos', async () => {
  const res = await completar({ archivos: [0x20, 0x21, 0x22, 0x23, 0x24].map((n) => conLlave(cod(n))) });
  assert.equal(res.status, 200);
  const motivos = res.json.resultados.map((x) => x.motivo);
  assert.deepEqual(motivos, ['bloqueado', 'bloqueado', 'no_encontrado', 'bloqueado', 'bloqueado']);
  assert.equal(res.json.resultados[0].codigoGen, cod(0x20));
  assert.deepEqual(res.json.resultados[4], {
    ok: false, motivo: 'bloqueado', archivo: 'doc-24.pdf',
    mensaje: 'No se consulto: Hacienda esta rechazando las consultas desde esta conexion. Espere unos minutos y vuelva a intentar con este documento.',
  });
  assert.equal(peticionesDe(cod(0x24)).length, 0, 'the fifth file is not looked up');
  const t = [0x20, 0x21, 0x22, 0x23].map((n) => peticionesDe(cod(n))[0].t);
  for (let i = 1; i < t.length; i++) assert.ok(t[i] - t[i - 1] >= 1100, 'pause while refusals are met: ' + (t[i] - t[i - 1]));
});

test('lote: un documento completo vuelve a cero la cuenta de rechazos', async () => {
  const res = await completar({ archivos: [0x30, 0x31, 0x32, 0x33, 0x34].map((n) => conLlave(cod(n))) });
  const motivos = res.json.resultados.map((x) => x.ok ? 'ok' : x.motivo);
  assert.deepEqual(motivos, ['bloqueado', 'bloqueado', 'ok', 'bloqueado', 'bloqueado']);
  assert.equal(peticionesDe(cod(0x34)).length, 1);
  const gap = peticionesDe(cod(0x33))[0].t - peticionesDe(cod(0x32))[0].t;
  assert.ok(gap >= 300, 'pause of 0.35 s after a complete document: ' + gap);
});

test('lote: PDF sin JSON, foto con QR y archivo sin datos', async () => {
  const res = await completar({
    archivos: [
      { nombre: 'factura.pdf', datos: 'data:application/pdf;base64,' + b64('llave_etiquetada.pdf') },
      { nombre: 'foto.jpg', datos: b64('qr_foto.jpg'), llave: null },
      { nombre: 'vacio.pdf', datos: '' },
    ],
  });
  assert.equal(res.status, 200);
  assert.deepEqual(Object.keys(res.json), ['resultados', 'capacidades', 'aviso']);
  const [pdf, foto, vacio] = res.json.resultados;
  assert.equal(pdf.ok, true, JSON.stringify(pdf));
  assert.equal(pdf.via, 'texto');
  assert.equal(pdf.doc.fecha, '2024-05-03');
  assert.equal(pdf.doc.codigoGen, COD_TEXTO);
  assert.equal(pdf.doc.provPendiente, true, 'the PDF names no issuer');
  assert.deepEqual(peticionesDe(COD_TEXTO).map((p) => p.query.fechaEmi), ['2024-03-05', '2024-05-03']);
  assert.equal(foto.ok, true, JSON.stringify(foto));
  assert.equal(foto.via, 'QR');
  assert.equal(foto.anulado, true);
  assert.equal(foto.doc.tipoDte, '01', 'the type from the answer\'s name');
  assert.equal(peticionesDe(COD_QR)[0].query.ambiente, '00', 'the QR code\'s environment');
  assert.equal(vacio.motivo, 'archivo');
});

test('una respuesta sobre otro documento se rechaza nombrando los dos, en cada modo', async () => {
  const pedido = cod(0x40);
  const [manual, lote] = await Promise.all([
    completar({ codigoGen: pedido, fecha: '2024-03-05' }),
    completar({
      archivos: [
        conLlave(pedido),
        { nombre: 'control.pdf', llave: { codigoGen: cod(0x41), fecha: '2024-03-05', numControl: 'DTE-03-M001P001-000000000000001' } },
        { nombre: 'minusculas.pdf', llave: { codigoGen: cod(0x42), fecha: '2024-03-05', numControl: 'dte-03-m001p001-000000000000001' } },
      ],
    }),
  ]);
  const otro = (archivo, codigo, dicho) => ({
    ok: false, motivo: 'otro_documento', archivo, codigoGen: codigo,
    mensaje: 'Hacienda respondio con otro documento: se pidio ' + dicho + '. No se tomo nada de esa respuesta.',
  });
  const ajeno = 'el codigo de generacion ' + pedido + ' y la respuesta trae el ' + COD_AJENO;
  assert.deepEqual(manual.json.resultados, [otro('manual', pedido, ajeno)]);
  const [porLlave, porControl, igual] = lote.json.resultados;
  assert.deepEqual(porLlave, otro('doc-40.pdf', pedido, ajeno));
  assert.deepEqual(porControl, otro('control.pdf', cod(0x41),
    'el numero de control DTE-03-M001P001-000000000000001 y la respuesta trae el ' + CONTROL_AJENO));
  // The authority's own answer, its code in lower case and without hyphens, is taken.
  assert.equal(igual.ok, true, JSON.stringify(igual));
  assert.equal(igual.doc.codigoGen, cod(0x42));
});
