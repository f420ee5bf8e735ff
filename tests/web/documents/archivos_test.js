// The inbox row actions (JSON and PDF downloads, the viewer, the tax-authority check and one
// document's validation window), the look-up of a record's engine position, and the ZIP
// builders' folder modes, compression and notices.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { abrirBandeja, reg, pdfData, G } = require('./bandeja_entorno');
const { hasta } = require('../../espera');
const { cargarPagina, importar } = require('../pagina');

test('nombres de archivo de las descargas de una fila', async () => {
  const e = await abrirBandeja();
  const casos = [
    [{ jsonFile: '', jsonData: { a: 1 } }, G + '.json'],
    [{ jsonFile: 'FACTURA.JSON', jsonData: { a: 1 } }, 'FACTURA.JSON'],
    [{ jsonFile: null, codigoGen: '', numDTE: 'N-1', jsonData: { a: 1 } }, 'N-1.json'],
    [{ jsonFile: '', codigoGen: '', numDTE: '', jsonData: { a: 1 } }, 'doc.json'],
    [{ jsonFile: 'a/b:c*d?"e<f>g|h\\i.json', jsonData: { a: 1 } }, 'a_b_c_d__e_f_g_h\\i.json'],
  ];
  for (const [extra, nombre] of casos) {
    e.poner([reg(extra)]);
    await e.w.dlJSONBandeja(0);
    assert.equal(e.enlaces[e.enlaces.length - 1].download, nombre, JSON.stringify(extra));
  }
  assert.equal(await e.texto(e.blobs[0]), '{\n  "a": 1\n}');
  assert.equal(e.blobs[0].type, 'application/json;charset=utf-8');

  const pdfs = [
    [{ pdfFile: '', codigoGen: '', numDTE: 'N-2' }, 'N-2.pdf'],
    [{ pdfFile: '', codigoGen: '', numDTE: '' }, 'doc.pdf'],
    [{ pdfFile: 'Factura.PDF' }, 'Factura.PDF'],
    [{ pdfFile: '', codigoGen: G }, G + '.pdf'],
  ];
  for (const [extra, nombre] of pdfs) {
    e.poner([reg({ tienePDF: true, pdfData: pdfData('x'), ...extra })]);
    await e.w.dlPDFBandeja(0);
    assert.equal(e.enlaces[e.enlaces.length - 1].download, nombre, JSON.stringify(extra));
  }
  assert.match(await e.texto(e.blobs[e.blobs.length - 1]), /^%PDF-1\.4 x/);
  assert.deepEqual(e.avisos, []);
  assert.deepEqual(e.pedidos.filter((u) => u.startsWith('/api/') && u !== '/api/ping'), [], 'los archivos del registro no se piden al motor');
});

test('descargas de una fila desde el motor y sus avisos', async () => {
  const e = await abrirBandeja();
  e.motor = [reg({ codigoGen: 'M0' }), reg({ codigoGen: 'M1', tienePDF: true })];
  e.respuestas['/api/json/0'] = [200, '{"motor": 0}'];
  e.poner([
    reg({ codigoGen: 'M0', jsonFile: 'm0.json', _idxServidor: 0 }),
    reg({ codigoGen: 'M1', tienePDF: true, pdfFile: 'm1.pdf', _idxServidor: 1 }),
    reg({ codigoGen: 'SIN-POSICION', tienePDF: true }),
    reg({ codigoGen: 'SIN-PDF' }),
  ]);
  await e.w.dlJSONBandeja(0);
  assert.equal(e.enlaces[0].download, 'm0.json');
  assert.equal(await e.texto(e.blobs[0]), '{"motor": 0}');

  await e.w.dlPDFBandeja(1);
  assert.deepEqual(e.enlaces[1], { href: '/api/pdf/1', download: 'm1.pdf', enDocumento: true });

  await e.w.dlJSONBandeja(1);
  await e.w.dlJSONBandeja(2);
  await e.w.dlPDFBandeja(2);
  await e.w.dlPDFBandeja(3);
  await e.w.dlPDFBandeja(9);
  await e.w.dlJSONBandeja(9);
  assert.deepEqual(e.avisos, ['JSON no disponible para descarga.', 'JSON no disponible.', 'PDF no disponible.', 'No hay PDF.', 'No hay PDF.']);
  assert.equal(e.enlaces.length, 2);
  assert.ok(!e.pedidos.some((u) => /\/api\/(json|pdf)\/[^01]/.test(u)), 'nada se pide sin posición');
});

test('posición en el motor: la guardada primero, luego las claves en su orden', async () => {
  const e = await abrirBandeja();
  const w = e.w;
  assert.equal(w._serverIdx(null), -1);
  assert.equal(w._serverIdx({ codigoGen: 'X' }), -1, 'sin mapa todavía');
  assert.equal(w._serverIdx({ codigoGen: 'X', _idxServidor: 0 }), 0);
  w.ponerServerDocsIndex({ G1: 1, N2: 2, C3: 3, 'p.pdf': 4, 'j.json': 5 });
  for (const [d, p] of [
    [{ codigoGen: 'G1', numDTE: 'N2' }, 1],
    [{ codigoGen: 'otro', numDTE: 'N2', numControl: 'C3' }, 2],
    [{ codigoGen: '', numDTE: '', numControl: 'C3' }, 3],
    [{ pdfFile: 'p.pdf', jsonFile: 'j.json' }, 4],
    [{ jsonFile: 'j.json' }, 5],
    [{ codigoGen: 'G1', _idxServidor: 7 }, 7],
    [{ codigoGen: 'nada', numDTE: 'constructor' }, -1],
    [{}, -1],
  ]) assert.equal(w._serverIdx(d), p, JSON.stringify(d));
});

test('un PDF suelto completado en Hacienda sigue hallando su archivo en el motor', async () => {
  const e = await abrirBandeja();
  const suelto = { codigoGen: '', numDTE: 'escaneo', tieneJSON: false, tienePDF: true, pdfFile: 'escaneo.pdf', emailMsgId: '<m1@x>', jsonFile: null };
  e.motor = [reg({ codigoGen: 'OTRO' }), reg(suelto)];
  e.poner([reg({ ...suelto, _idxServidor: 1 })]);
  const d = e.w.bandejaCorreo[0];
  // What the completion writes into the page's record; the engine's record keeps no code.
  Object.assign(d, { codigoGen: 'BBBBBBBB-0000-4000-8000-000000000001', numDTE: 'BBBBBBBB-0000-4000-8000-000000000001', origenMH: true });
  await e.w.verPDFBandeja(0);
  assert.equal(e.d.getElementById('pdfFrame').getAttribute('src'), '/api/pdfview/1');
  await e.w.dlPDFBandeja(0);
  assert.equal(e.enlaces[0].href, '/api/pdf/1');

  // The same generic file name from another mail, after the engine's list changed: not this one.
  e.motor = [reg({ codigoGen: 'OTRO' }), reg({ ...suelto, emailMsgId: '<m2@x>' })];
  e.w.cerrarPDF();
  await e.w.verPDFBandeja(0);
  await e.w.dlPDFBandeja(0);
  assert.deepEqual(e.avisos, ['PDF no disponible.', 'PDF no disponible.']);
  assert.equal(e.d.getElementById('pdfModal').style.display, 'none');
  // The same bytes are the same file, whatever mail brought them.
  e.motor[1]._pdfHash = 'abc123';
  d._pdfHash = 'ABC123';
  await e.w.dlPDFBandeja(0);
  assert.equal(e.enlaces[1].href, '/api/pdf/1');
});

test('visor: el título entra como texto; sin PDF no se abre', async () => {
  const e = await abrirBandeja();
  const hostil = '<img src=x onerror="window.__x=1">ACME';
  e.poner([
    reg({ tienePDF: true, pdfData: pdfData('v'), proveedor: hostil, numDTE: '' }),
    reg({ tienePDF: true, pdfData: pdfData('v'), proveedor: '', fecha: '' }),
    reg({ tienePDF: false }),
  ]);
  const titulo = e.d.getElementById('pdfModalTitle');
  await e.w.verPDFBandeja(0);
  assert.equal(titulo.textContent, hostil + ' | 2024-05-10');
  assert.equal(titulo.querySelectorAll('*').length, 0);
  assert.equal(e.d.getElementById('pdfModal').style.display, 'flex');
  await e.w.verPDFBandeja(1);
  assert.equal(titulo.textContent, 'Sin nombre |  | ' + G.slice(0, 22));
  e.w.cerrarPDF();
  await e.w.verPDFBandeja(2);
  assert.deepEqual(e.avisos, ['No hay PDF.']);
  assert.equal(e.d.getElementById('pdfModal').style.display, 'none');
  assert.equal(e.w.__x, undefined);
});

test('Validar MH de una fila entrega su registro', async () => {
  const e = await abrirBandeja();
  const vistos = [];
  importar(e.w, 'documents/archivos.js')._ponerValidarMHDoc((d) => vistos.push(d));
  e.poner([reg({ codigoGen: 'V0' }), reg({ codigoGen: 'V1' })]);
  e.d.querySelectorAll('#tbDocs tr')[1].querySelector('button[title="Validar MH"]').click();
  e.w.validarMHBandeja(5);
  assert.deepEqual(vistos.map((d) => d.codigoGen), ['V1']);
  assert.equal(vistos[0], e.w.bandejaCorreo[1]);
});

// Compression method of each file entry, read from the ZIP's local headers.
test('ventana de un documento: veredicto por sello, portal con su código y datos como texto', async () => {
  const avisos = [];
  const abiertas = [];
  const copiados = [];
  const { window: w, document: doc } = await cargarPagina({ librerias: false });
  w.alert = (m) => avisos.push(m);
  w.open = (u) => abiertas.push(u);
  Object.defineProperty(w.navigator, 'clipboard', { value: { writeText: async (t) => { copiados.push(t); } }, configurable: true });
  const codigo = '0A1B2C3D-1111-2222-3333-444455556666';
  const casos = [
    [{ codigoGen: codigo, fecha: '2025-03-05', selloRecep: '2025SELLO', numControl: '<img src=x onerror="window.malo=1">' },
      ['PROCESADO', 'Sello verificado desde el JSON del DTE', 'Sello: 2025SELLO', 'Fecha de generación: 2025-03-05']],
    [{ codigoGen: codigo, numControl: 'DTE-03-0001' }, ['VERIFICAR EN PORTAL MH', 'Copie los datos y verifique en el portal oficial']],
  ];
  for (const [d, textos] of casos) {
    w.validarMHDoc(d);
    const c = doc.getElementById('valContent');
    assert.equal(doc.getElementById('valModal').style.display, 'flex');
    for (const t of textos) assert.ok(c.textContent.includes(t), t + ' no está en: ' + c.textContent);
    assert.equal(c.querySelector('img'), null, 'el número de control entra como texto');
    assert.equal(!!doc.getElementById('btnCopFec2'), !!d.fecha, 'copiar fecha solo cuando la hay');
    doc.getElementById('btnCopCod2').click();
    [...c.querySelectorAll('button')].find((b) => b.textContent === 'Abrir portal MH').click();
  }
  await new Promise((r) => setTimeout(r, 0));
  assert.equal(w.malo, undefined);
  assert.deepEqual(copiados, [codigo, codigo]);
  assert.deepEqual(abiertas, Array(2).fill('https://admin.factura.gob.sv/consultaPublica?ambiente=01&codigoGeneracion=' + codigo));

  doc.getElementById('valModal').style.display = 'none';
  w.validarMHDoc({ codigoGen: 'CORTO' });
  assert.deepEqual(avisos, ['No hay código de generación válido.']);
  assert.equal(doc.getElementById('valModal').style.display, 'none');
});

async function metodos(e) {
  const b = await e.bytes(e.blobs[e.blobs.length - 1]);
  const out = {};
  for (let p = 0; b.readUInt32LE(p) === 0x04034b50;) {
    const n = b.readUInt16LE(p + 26), m = b.readUInt16LE(p + 28);
    const nombre = b.toString('utf8', p + 30, p + 30 + n);
    if (!nombre.endsWith('/')) out[nombre] = b.readUInt16LE(p + 8);
    p += 30 + n + m + b.readUInt32LE(p + 18);
  }
  return out;
}

test('ZIP: los tres modos de carpetas, y JSON comprimido, PDF guardado tal cual', async () => {
  const e = await abrirBandeja();
  const lista = [
    reg({ jsonData: { n: 1 }, jsonFile: 'uno.json', tienePDF: true, pdfData: pdfData('uno'), pdfFile: 'uno.pdf', receptor: 'Cliente Uno, S.A. de C.V.' }),
    reg({ jsonData: { n: 2 }, jsonFile: 'dos.json', tienePDF: true, pdfData: pdfData('dos'), pdfFile: 'dos.pdf', tipoDte: '05', receptor: '' }),
    reg({ jsonData: { n: 3 }, jsonFile: 'tres.json', tienePDF: true, pdfData: pdfData('tres'), pdfFile: 'tres.pdf', tipoDte: '' }),
  ];
  const esperado = {
    true: ['(SIN RECEPTOR)/05 NC/dos', 'CLIENTE UNO SA DE CV/03 CCF/uno', 'MI EMPRESA SA/Otros/tres'],
    tipo: ['03 CCF/uno', '05 NC/dos', 'Otros/tres'],
    false: ['dos', 'tres', 'uno'],
  };
  for (const modo of [true, 'tipo', false]) {
    assert.equal(await e.w._zipDocsJSON(lista, 'JSONs_Bandeja.zip', modo), true);
    assert.equal(e.enlaces[e.enlaces.length - 1].download, 'JSONs_Bandeja.zip');
    const z = await e.zip();
    assert.deepEqual(Object.keys(z).sort(), esperado[modo].map((r) => r + '.json'), String(modo));
    assert.deepEqual(Object.values(await metodos(e)), [8, 8, 8], 'DEFLATE');
    assert.equal(JSON.parse(z[Object.keys(z).find((k) => k.includes('dos'))]).n, 2);

    assert.equal(await e.w._zipDocsPDF(lista, 'PDFs_Bandeja.zip', modo), true);
    assert.equal(e.enlaces[e.enlaces.length - 1].download, 'PDFs_Bandeja.zip');
    const p = await e.zip();
    assert.deepEqual(Object.keys(p).sort(), esperado[modo].map((r) => r + '.pdf'), String(modo));
    assert.deepEqual(Object.values(await metodos(e)), [0, 0, 0], 'STORE');
    assert.match(p[Object.keys(p).find((k) => k.includes('uno'))], /^%PDF-1\.4 uno/);
  }
  assert.deepEqual(e.avisos, []);
});

test('ZIP: avisos cuando no hay archivos, cuando no se obtiene ninguno y cuando faltan algunos', async () => {
  for (const [pdf, nombre] of [[false, 'JSON'], [true, 'PDF']]) {
    const e = await abrirBandeja();
    const hacer = (lista) => (pdf ? e.w._zipDocsPDF(lista, 'x.zip', true) : e.w._zipDocsJSON(lista, 'x.zip', true));
    const deMotor = (c, p) => reg({ codigoGen: c, tienePDF: true, _idxServidor: p, pdfFile: c + '.pdf', jsonFile: c + '.json' });
    e.motor = [reg({ codigoGen: 'M0' }), reg({ codigoGen: 'M1' })];
    e.respuestas['/api/json/0'] = [200, '{"m": 0}'];
    e.respuestas['/api/pdf/0'] = [200, '%PDF motor'];

    assert.equal(await hacer([reg({ tieneJSON: false, tienePDF: false })]), false);
    assert.equal(await hacer([deMotor('M1', 1), deMotor('VIEJO', 0)]), false);
    assert.equal(e.blobs.length, 0, 'sin archivos no se guarda ningún ZIP');
    assert.equal(await hacer([deMotor('M0', 0), deMotor('M1', 1), deMotor('SIN', undefined)]), true);
    assert.deepEqual(Object.keys(await e.zip()), ['MI EMPRESA SA/03 CCF/M0.' + (pdf ? 'pdf' : 'json')]);
    assert.deepEqual(e.avisos, [
      'No hay ' + nombre + 's disponibles.',
      'No se pudo obtener ningún ' + nombre + '. Si los documentos venían del correo y la app se reinició, vuelva a descargar los correos.',
      'Aviso: 2 ' + nombre + '(s) no se pudieron incluir (ya no están en la sesión del correo).',
    ]);
  }
});

test('ZIP: un nombre de archivo o de receptor hostil no sale de su carpeta', async () => {
  const e = await abrirBandeja();
  await e.w._zipDocsPDF([
    reg({ tienePDF: true, pdfData: pdfData('a'), pdfFile: '../../../etc/passwd.pdf', receptor: '../..' }),
    reg({ tienePDF: true, pdfData: pdfData('b'), pdfFile: '/abs/b.pdf', receptor: 'C:\\Windows' }),
  ], 'PDFs_Bandeja.zip', true);
  const rutas = Object.keys(await e.zip());
  assert.equal(rutas.length, 2);
  for (const r of rutas) {
    assert.ok(!r.startsWith('/') && !r.split('/').some((p) => p === '..' || p === '.') && !r.includes('\\'), r);
    assert.equal(r.split('/').length, 3, r);
  }
});

test('los botones de descarga de Compras se muestran ocupados mientras hacen el ZIP, y vuelven', async () => {
  const e = await abrirBandeja();
  e.w.ponerDocs([reg({ jsonData: { a: 1 } })]);
  for (const [id, texto] of [['btnComprasTodoJSON', 'JSON'], ['btnComprasTodoPDF', 'PDF']]) {
    const b = e.w.document.getElementById(id);
    const antes = b.textContent;
    b.click();
    assert.equal(b.disabled, true, texto);
    assert.equal(b.textContent, ' Generando ZIP...', texto);
    await hasta(() => !b.disabled);
    assert.equal(b.textContent, antes, texto);
  }
});
