// The receiver rules after a completion and the known-receiver rule, each with the case that
// shows it, and the saving of the identification dialog.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina } = require('../pagina');

const pdf = (proveedor, extra = {}) => ({ proveedor, origenMH: true, provDesdePDF: true, docReceptorMH: '06149999999999', ...extra });
const guardado = (w, k) => JSON.parse(w.localStorage.getItem(k) || 'null');

test('mismo nombre que el receptor del documento: cortado de 12 o más, o igual', async () => {
  const { window: w } = await cargarPagina({ librerias: false });
  const docs = [
    pdf('EMPRESA CLIENTE UNO SA DE', { receptor: 'Empresa Cliente Uno, S.A. de C.V.' }),
    pdf('ABC SA', { receptor: 'ABC SA DE CV' }),
    pdf('OTRO PROVEEDOR', { receptor: 'ABC SA DE CV' }),
  ];
  w.ponerDocs([...w.docs, ...docs]);
  const n = w._mhDepurarReceptor(docs);
  assert.equal(n, 1);
  assert.equal(docs[0].proveedor, '');
  assert.equal(docs[0].provEraReceptor, true);
  assert.equal(docs[0].receptor, 'Empresa Cliente Uno, S.A. de C.V.', 'the receiver keeps its name');
  assert.equal(docs[1].proveedor, 'ABC SA', 'fewer than 12 characters: only equality counts');
  assert.deepEqual(guardado(w, 'dte_receptores'), { '06149999999999': ['EMPRESA CLIENTE UNO SA DE'] });
});

test('NIT del proveedor igual al número del receptor, también contenido en él', async () => {
  const { window: w } = await cargarPagina({ librerias: false });
  const docs = [
    pdf('MI EMPRESA', { nitProv: '0614-999999-999-9', nrcProv: '1', receptor: '' }),
    pdf('', { nitProv: '00614999999999990', docReceptorMH: '614999999', receptor: 'YA TENIA' }),
  ];
  w.ponerDocs([...w.docs, ...docs]);
  assert.equal(w._mhDepurarReceptor(docs), 2);
  assert.deepEqual([docs[0].proveedor, docs[0].nitProv, docs[0].nrcProv, docs[0].receptor], ['', '', '', 'MI EMPRESA']);
  assert.equal(docs[1].receptor, 'YA TENIA', 'a record without a supplier name keeps its receiver');
});

test('repetición: umbral por número de registros, un solo receptor, nunca con dos receptores', async () => {
  const casos = [
    { total: 10, repetidos: 3, limpiados: 3 },
    { total: 20, repetidos: 4, limpiados: 0 },
    { total: 20, repetidos: 5, limpiados: 5 },
    { total: 2, repetidos: 2, limpiados: 0 },
  ];
  for (const c of casos) {
    const { window: w } = await cargarPagina({ librerias: false });
    const docs = [];
    for (let i = 0; i < c.total; i++) docs.push(pdf(i < c.repetidos ? 'MI EMPRESA SA' : 'PROVEEDOR ' + i, { receptor: '' }));
    w.ponerDocs([...w.docs, ...docs]);
    assert.equal(w._mhDepurarReceptor(docs), c.limpiados, JSON.stringify(c));
  }
  const { window: w } = await cargarPagina({ librerias: false });
  const docs = [];
  for (let i = 0; i < 10; i++) docs.push(pdf(i < 5 ? 'MI EMPRESA SA' : 'P' + i, { docReceptorMH: i % 2 ? '111' : '222' }));
  w.ponerDocs([...w.docs, ...docs]);
  assert.equal(w._mhDepurarReceptor(docs), 0, 'two receivers: no guess by repetition');
});

test('la repetición no borra un nombre de JSON oficial ni uno confirmado, y no pisa el receptor', async () => {
  // Before the mend, a taxpayer buying often from one supplier lost that supplier's genuine
  // names (and fed them into the receiver list) once a completion ran.
  const { window: w } = await cargarPagina({ librerias: false });
  const oficiales = [0, 1, 2].map(() => ({ proveedor: 'DISTRIBUIDORA REAL SA DE CV', nitProv: '06140101011011', receptor: 'MI EMPRESA SA', docReceptorMH: '06149999999999' }));
  const confirmados = [0, 1, 2].map(() => pdf('FERRETERIA CONFIRMADA', { provConfirmado: true, provDesdePDF: false, receptor: 'MI EMPRESA SA' }));
  const leidos = [0, 1, 2].map(() => pdf('NOMBRE REPETIDO SA', { receptor: 'MI EMPRESA SA' }));
  const nuevos = leidos.concat([pdf('UNO', { receptor: 'MI EMPRESA SA' })]);
  w.ponerDocs([...w.docs, ...oficiales, ...confirmados, ...nuevos]);
  const n = w._mhDepurarReceptor(nuevos);
  assert.equal(n, 3);
  assert.ok(oficiales.every((d) => d.proveedor === 'DISTRIBUIDORA REAL SA DE CV'));
  assert.ok(confirmados.every((d) => d.proveedor === 'FERRETERIA CONFIRMADA'));
  assert.ok(leidos.every((d) => d.proveedor === '' && d.receptor === 'MI EMPRESA SA'), 'the receiver is not overwritten');
  assert.equal(w.esNombreReceptor('DISTRIBUIDORA REAL SA DE CV', '06149999999999'), false);
});

test('nombres de receptor conocidos: solo nombres dudosos y no confirmados', async () => {
  const { window: w } = await cargarPagina({ librerias: false });
  w.ponerDocs([...w.docs,
    { proveedor: 'OTRA', receptor: 'CLIENTE GRANDE SA DE CV', docReceptorMH: '06149999999999' },
    { proveedor: 'CLIENTE GRANDE SA DE CV', nitProv: '1' },
    { proveedor: 'CLIENTE GRANDE SA DE CV', provConfirmado: true, origenMH: true },
    pdf('CLIENTE GRANDE SA DE'),
  ]);
  assert.equal(w.depurarPorReceptoresConocidos(), 1);
  assert.equal(w.docs[1].proveedor, 'CLIENTE GRANDE SA DE CV', 'the issuer of an official JSON is right');
  assert.equal(w.docs[2].proveedor, 'CLIENTE GRANDE SA DE CV', 'a confirmed name stays');
  assert.equal(w.docs[3].proveedor, '');
  assert.equal(w.docs[3].receptor, 'CLIENTE GRANDE SA DE');
  assert.equal(w.limpiarReceptoresConocidos(w.docs), 2, 'a remembered receiver name leaves the supplier field, wherever it came from');
});

test('guardar proveedores: confirma sugerencias, corrige, y completar un nombre cortado no lo vuelve receptor', async () => {
  const { window: w, document: doc } = await cargarPagina({ librerias: false });
  w.ponerDocs([...w.docs,
    pdf('FERRETERIA EL SOL SA DE', { nitProv: '0614-010101-101-1', provIncompleto: true }),
    pdf('EMPRESA EQUIVOCADA', { nitProv: '0614-020202-202-2' }),
    pdf('<b>NEGRITA</b>', { nitProv: '' }),
  ]);
  w.identificarProveedores();
  const nombres = doc.querySelectorAll('#valContent .provNombre');
  assert.equal(nombres.length, 3);
  assert.equal(doc.querySelector('#valContent b b'), null, 'names go in as values, never as markup');
  nombres[0].value = 'FERRETERIA EL SOL SA DE CV';
  nombres[1].value = 'DISTRIBUIDORA CORRECTA';
  doc.querySelectorAll('#valContent .provNit')[2].value = '0614-030303-303-3';
  doc.getElementById('btnProvGuardar').click();
  assert.equal(w.docs[0].proveedor, 'FERRETERIA EL SOL SA DE CV');
  assert.equal(w.docs[0].provConfirmado, true);
  assert.equal(w.docs[0].provIncompleto, false);
  assert.equal(w.docs[2].nitProv, '0614-030303-303-3');
  assert.equal(w.esNombreReceptor('FERRETERIA EL SOL SA DE', '06149999999999'), false, 'a completed name is not the receiver');
  assert.equal(w.esNombreReceptor('EMPRESA EQUIVOCADA', '06149999999999'), true, 'a corrected name is');
  assert.deepEqual(Object.keys(guardado(w, 'dte_proveedores')).sort(), ['06140101011011', '06140202022022', '06140303033033']);
});

test('guardar nombres se ve confirmado en el diálogo que vuelve a abrirse, no solo en un aviso lejano', async () => {
  const { window: w, document: doc } = await cargarPagina({ librerias: false });
  w.ponerDocs([...w.docs, pdf('', { nitProv: '0614-040404-404-4', provPendiente: true }), pdf('LEIDO DEL PDF', { nitProv: '0614-050505-505-5' })]);
  w.identificarProveedores();
  assert.equal(doc.getElementById('provGuardadoMsg'), null);
  doc.querySelectorAll('#valContent .provNombre')[0].value = 'FERRETERIA EL SOL';
  doc.getElementById('btnProvGuardar').click();
  await new Promise((r) => setTimeout(r, 1100));
  const msg = doc.getElementById('provGuardadoMsg');
  assert.ok(msg, 'el diálogo reabierto no dice que se guardó');
  assert.equal(msg.closest('#valContent'), doc.getElementById('valContent'));
  assert.equal(msg.className, 'alert as');
  assert.equal(msg.textContent.trim(), '2 proveedor(es) identificado(s): se aplicaron a 2 documento(s) y quedaron guardados para los próximos meses.');
  assert.equal(doc.getElementById('valModal').style.display === 'none', false);
});
