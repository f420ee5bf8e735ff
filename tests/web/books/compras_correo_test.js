// A month's purchases taken from a real mailbox: the taxpayer's own sales that arrive among the
// suppliers' mails, and annulments that the download meets after the purchase was imported.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { comprasDe, importar, ponerLista, ponerPerfil } = require('./compras_entorno');
const { dte } = require('./compras_dte');

// The active taxpayer, written with hyphens as a profile holds it.
const PERFIL = { nombre: 'CONTRIBUYENTE RECEPTOR S.A.', nit: '0614-999999-999-9', nrc: '9999-9', cfg: {} };
const PERIODO = { mes: '03', anio: '2025', incluirAnt: false };

const C1 = 'AAAAAAA1-1111-2222-3333-444444444444';
const C2 = 'BBBBBBB2-1111-2222-3333-444444444444';
const C3 = 'CCCCCCC3-1111-2222-3333-444444444444';
const C4 = 'DDDDDDD4-1111-2222-3333-444444444444';
const C5 = 'EEEEEEE5-1111-2222-3333-444444444444';

const sello = '2025SELLOSELLOSELLO';
// Inbox records as the engine hands them: a supplier's purchase and two CCFs the taxpayer
// issued (one known by its NIT without hyphens, one only by its NRC), sold to two customers.
function bandeja() {
  const base = { tieneJSON: true, tipoDte: '03', claseDoc: '4', fecha: '2025-03-10', selloRecep: sello };
  return [
    { ...base, numDTE: C1, codigoGen: C1, proveedor: 'FERRETERIA EL SOL S.A.', nitProv: '06140101011011', nrcProv: '1234',
      receptor: PERFIL.nombre, comprasIntGravadas: 1000, creditoFiscal: 130, totalCompras: 1130 },
    { ...base, numDTE: C2, codigoGen: C2, proveedor: PERFIL.nombre, nitProv: '06149999999999', nrcProv: '99999',
      receptor: 'CLIENTE UNO S.A.', comprasIntGravadas: 500, creditoFiscal: 65, totalCompras: 565 },
    { ...base, numDTE: C3, codigoGen: C3, proveedor: 'Contribuyente Receptor, S.A.', nitProv: '', nrcProv: '9999-9',
      receptor: 'CLIENTE DOS S.A.', comprasIntGravadas: 200, creditoFiscal: 26, totalCompras: 226 },
  ];
}

function pagina(respuestas) {
  return comprasDe(PERFIL, async (url) => {
    const r = (respuestas || {})[url.split('?')[0]] || { resultados: [] };
    return { ok: true, status: 200, json: async () => r };
  });
}

// What the month gives the tax authority from the purchases: the book's documents and credit,
// Anexo 3's documents and credit (field N), and the settlement's taxed base and credit.
function cifras(w) {
  const cent = (v) => Math.round(v * 100) / 100;
  const libro = w.getLibroRows(PERIODO);
  const anexo = w.getA3Rows(PERIODO).rows;
  const liq = w._liqCompras(w.docs, ['2025-03'], false);
  return JSON.parse(JSON.stringify({
    libro: libro.map((f) => f[4]),
    creditoLibro: cent(libro.reduce((s, f) => s + Number(f[16]), 0)),
    anexo: anexo.map((f) => f[3]),
    creditoAnexo: cent(anexo.reduce((s, f) => s + Number(f[13]), 0)),
    credito: cent(liq.C),
    gravado: cent(liq.G),
  }));
}

// The figures of a month whose purchases are these codes, with this credit and taxed base.
function esperado(codigos, credito, gravado) {
  return { libro: codigos, creditoLibro: credito, anexo: codigos.map((c) => c.replace(/-/g, '')), creditoAnexo: credito, credito, gravado };
}

const sinGuiones = (c) => c.replace(/-/g, '');

test('las ventas propias que llegan en la bandeja no entran al libro como compras hasta que el usuario decide', async () => {
  const { window: w, document: d } = await pagina();
  ponerLista(w, 'docs', []);
  ponerLista(w, 'bandejaCorreo', bandeja());
  w.importarDesdeCorreo();
  // One purchase receiver: imported at once, the own documents marked, none silently a purchase.
  assert.notEqual(d.getElementById('valModal').style.display, 'flex');
  const lista = Array.from(w.docs);
  assert.equal(lista.length, 3);
  const [compra, propia1, propia2] = lista;
  assert.equal(compra.proveedor, 'FERRETERIA EL SOL S.A.');
  for (const p of [propia1, propia2]) {
    assert.deepEqual([p.proveedor, p.provEraReceptor, p.provPendiente, p.emisorPropio], ['', true, true, true]);
  }
  assert.equal(propia1.provApartado, PERFIL.nombre);
  assert.equal(propia1.receptor, 'CLIENTE UNO S.A.');
  assert.match(d.getElementById('comprasUploadMsg').textContent, /2 emitidos por usted \(posibles ventas/);
  assert.equal(d.getElementById('btnPosiblesVentas').style.display, '');
  assert.equal(d.getElementById('posiblesVentasN').textContent, '2');
  assert.match(d.getElementById('tbComprasBody').textContent, /¿venta\?/);
  // Neither the book, its annex nor the settlement take the taxpayer's own VAT as credit.
  assert.deepEqual(cifras(w), esperado([C1], 130, 1000));
  // The supplier directory and the receiver names learnt nothing from the own sales.
  const dir = JSON.parse(w.localStorage.getItem('dte_proveedores') || '{}');
  assert.equal(dir['06149999999999'], undefined);
  assert.ok(!JSON.stringify(JSON.parse(w.localStorage.getItem('dte_receptores') || '{}')).includes('CLIENTE'));

  // An excluded-subject invoice is the taxpayer's by nature: it keeps its seller.
  const sujeto = { tipoDte: '14', esSujetoExcluido: true, fecha: '2025-03-12', proveedor: 'JOSE PEREZ', nitProv: PERFIL.nit, totalCompras: 50 };
  w.agregarCompra(sujeto);
  w.renderCompras();
  assert.equal(sujeto.proveedor, 'JOSE PEREZ');
  w.quitarCompra(w.docs.length - 1);

  // A repaint does not mark them twice; "Dejarlos en Compras" gives them back to the book.
  w.renderCompras();
  w.revisarPosiblesVentas();
  assert.match(d.getElementById('valContent').textContent, /2 documento\(s\)/);
  d.getElementById('btnDejarVentas').click();
  assert.deepEqual([propia1.proveedor, propia1.provConfirmado, propia1.provEraReceptor], [PERFIL.nombre, true, false]);
  assert.equal(propia2.proveedor, 'Contribuyente Receptor, S.A.');
  w.renderCompras();
  await new Promise((r) => setTimeout(r, 60));
  assert.equal(propia1.proveedor, PERFIL.nombre, 'kept after a repaint');
  // The taxpayer's name is a remembered receiver name; the rule after a completion keeps the choice.
  w.aprenderReceptorDeDocs([]);
  assert.equal(w.limpiarReceptoresConocidos(w.docs), 0);
  assert.deepEqual(cifras(w), esperado([C1, C2, C3], 221, 1700));
});

test('con varios receptores, la elección muestra solo compras y las ventas propias van aparte, marcadas', async () => {
  const { window: w, document: d } = await pagina();
  ponerLista(w, 'docs', []);
  const otra = { ...bandeja()[0], numDTE: C4, codigoGen: C4, receptor: 'OTRA EMPRESA S.A.' };
  ponerLista(w, 'bandejaCorreo', bandeja().concat([otra]));
  w.importarDesdeCorreo();
  assert.equal(d.getElementById('valModal').style.display, 'flex');
  const nombres = Array.from(d.querySelectorAll('#valContent .impRec'), (c) => c.parentNode.children[1].textContent);
  assert.deepEqual(nombres, [PERFIL.nombre, 'OTRA EMPRESA S.A.']);
  assert.match(d.getElementById('valContent').textContent, /2 documentos los emitió usted mismo: son ventas suyas, no compras/);
  d.querySelectorAll('#valContent .impRec')[1].checked = false;
  w._impConfirmar();
  const lista = Array.from(w.docs);
  assert.deepEqual(lista.map((x) => x.codigoGen), [C1, C2, C3]);
  assert.deepEqual(lista.map((x) => !!x.provEraReceptor), [false, true, true]);
});

test('un JSON propio cargado desde la computadora y la verificación de receptor lo nombran venta', async () => {
  const { window: w, document: d } = await pagina();
  ponerLista(w, 'docs', []);
  const propia = dte({ codigo: C5, gravada: 100, iva: 13, nit: '0614-999999-999-9', nrc: '99999', emisor: PERFIL.nombre });
  const ajena = dte({ codigo: C4, gravada: 10, iva: 1.3 });
  const archivos = [['propia.json', JSON.stringify(propia)], ['ajena.json', JSON.stringify(ajena)]];
  await w.handleFilesCompras({ files: archivos.map(([n, c]) => new w.File([c], n)), value: 'x' });
  const lista = Array.from(w.docs);
  assert.deepEqual(lista.map((x) => [x.codigoGen, x.proveedor, !!x.provEraReceptor]),
    [[C5, '', true], [C4, 'PROVEEDOR DE PRUEBA S.A. DE C.V.', false]]);
  assert.match(d.getElementById('comprasUploadMsg').textContent, /1 emitido por usted/);
  assert.deepEqual(Array.from(w.getA3Rows(PERIODO).rows, (f) => f[3]), [sinGuiones(C4)]);

  // The receiver check of the inbox: the taxpayer's own CCFs are its sales, not "→ va a Compras".
  ponerLista(w, 'bandejaCorreo', bandeja());
  w.verificarReceptor();
  const tarjetas = Array.from(d.querySelectorAll('#valContent .card'), (c) => c.textContent);
  const cliente = tarjetas.find((t) => t.includes('CLIENTE UNO'));
  assert.match(cliente, /es venta suya/);
  assert.doesNotMatch(cliente, /→ va a Compras/);
  const propio = tarjetas.find((t) => t.includes(PERFIL.nombre));
  assert.match(propio, /→ va a Compras/);
  assert.doesNotMatch(propio, /venta suya/);
});

test('una anulación que llega por correo después de importar la compra la saca del libro, del anexo y de la liquidación', async () => {
  const motor = {
    '/api/docs': { docs: [], total: 0, json_count: 0, pdf_count: 0, ret_count: 0, invalidados: [{ codigo: C1.toUpperCase(), nit: '06140101011011' }, { codigo: C5, nit: '06149999999999' }] },
  };
  const { window: w, document: d, avisos } = await pagina(motor);
  const compras = bandeja().slice(0, 1).map((x) => ({ ...x, fromCorreo: true }));
  const otra = { ...bandeja()[0], numDTE: C4, codigoGen: C4, proveedor: 'OTRO SA', comprasIntGravadas: 100, creditoFiscal: 13, totalCompras: 113 };
  ponerLista(w, 'docs', compras.concat([otra]));
  ponerLista(w, 'ventasDocs', [
    { tipoDte: '03', codigoGen: sinGuiones(C5), fecha: '2025-03-11', totalGravadas: 50, debitoFiscal: 6.5, totalVenta: 56.5, nitEmi: '06149999999999' },
  ]);
  assert.deepEqual(cifras(w), esperado([C1, C4], 143, 1100));
  await w._cargarBandejaServidor();
  const lista = w.docs;
  assert.deepEqual([lista[0].anuladoMH, lista[0].estadoMH, !!lista[1].anuladoMH], [true, 'Invalidado', false]);
  assert.equal(w.ventasDocs[0].estadoMH, 'Invalidado');
  assert.deepEqual(cifras(w), esperado([C4], 13, 100));
  assert.equal(w._liqVentas(w.ventasDocs, ['2025-03']).Dt, 0);
  w.renderCompras();
  const fila = Array.from(d.querySelectorAll('#tbComprasBody tr')).find((tr) => tr.textContent.includes(C1));
  assert.match(fila.textContent, /ANULADO/);
  assert.ok(avisos.some((a) => /2 documentos ya importados quedaron ANULADOS/.test(a)), avisos.join('|'));
  // A sale of an annulled code that is loaded later is marked on arrival.
  const tarde = dte({ codigo: C2, gravada: 10, iva: 1.3 });
  motor['/api/docs'].invalidados = [{ codigo: C2, nit: '06140101011011' }];
  await w._cargarBandejaServidor();
  const venta = w._parseVentaJSON(tarde, 'tarde.json');
  importar(w, 'books/ventas_invalidacion.js')._vMarcarSiPendiente(venta);
  assert.equal(venta.estadoMH, 'Invalidado');
});

test('una venta propia que llega por una consulta a Hacienda o por el formulario manual se aparta al entrar; un repintado no cambia los registros', async () => {
  const propia = (extra = {}) => ({ numDTE: C5, codigoGen: C5, tipoDte: '03', fecha: '2025-03-10', proveedor: PERFIL.nombre,
    nitProv: '06149999999999', nrcProv: '99999', receptor: 'CLIENTE UNO S.A.', comprasIntGravadas: 100, creditoFiscal: 13, totalCompras: 113, ...extra });
  async function conHacienda() {
    const pag = await pagina();
    // The engine's look-up: the PDF's key, then the official document, which the taxpayer issued.
    pag.window.fetch = async (url, op) => {
      const cuerpo = op && op.body ? JSON.parse(op.body) : {};
      let j = { resultados: [] };
      if (url === '/api/completar-mh' && cuerpo.soloLlave) {
        j = { llaves: cuerpo.archivos.map((a) => ({ nombre: a.nombre, codigoGen: C5, numControl: '', fechas: ['2025-03-10'], via: 'texto' })) };
      } else if (url === '/api/completar-mh') {
        j = { resultados: (cuerpo.archivos || [{ nombre: 'consulta manual' }]).map((a) => ({ ok: true, archivo: a.nombre, doc: propia({ origenMH: true }) })) };
      }
      return { ok: true, status: 200, json: async () => j };
    };
    return pag;
  }
  const intakes = [
    ['un PDF cargado desde la computadora', async (w) => {
      await w.handleFilesCompras({ value: 'x', files: [new w.File(['%PDF-1.4'], 'propia.pdf')] });
    }],
    ['la consulta manual por código', async (w, d) => {
      // The look-up box is in the dialog of documents with problems: one without a supplier opens it.
      ponerLista(w, 'docs', [{ proveedor: '', totalCompras: 5 }]);
      w.verDocumentosConProblema();
      ponerLista(w, 'docs', []);
      d.getElementById('mhCod').value = C5;
      d.getElementById('mhFec').value = '2025-03-10';
      await w._mhConsultaManual();
    }],
    ['el formulario de compra manual', async (w, d) => {
      for (const [id, v] of [['m_fecha', '2025-03-10'], ['m_codigoGen', C5], ['m_nombre', PERFIL.nombre], ['m_nit', '0614-999999-999-9'],
        ['m_nrc', '99999'], ['m_gravadas', '100'], ['m_iva', '13'], ['m_total', '113']]) d.getElementById(id).value = v;
      d.getElementById('m_tipo').value = '03';
      w.agregarManual();
    }],
  ];
  for (const [nombre, ingresar] of intakes) {
    const { window: w, document: d } = await conHacienda();
    ponerLista(w, 'docs', []);
    await ingresar(w, d);
    const lista = Array.from(w.docs);
    assert.equal(lista.length, 1, nombre);
    const r = lista[0];
    assert.deepEqual([r.proveedor, !!r.provEraReceptor, !!r.provPendiente, !!r.emisorPropio], ['', true, true, true], nombre);
    assert.deepEqual(cifras(w), esperado([], 0, 0), nombre);
  }
  // The file load says so in its message, as the JSON load does.
  const { window: w, document: d } = await conHacienda();
  ponerLista(w, 'docs', []);
  await intakes[0][1](w, d);
  assert.match(d.getElementById('comprasUploadMsg').textContent, /1 emitido por usted/);

  // Drawing the register reads the records; it never changes them.
  const { window: w2 } = await pagina();
  const registro = propia();
  ponerLista(w2, 'docs', [registro]);
  w2.renderCompras();
  await new Promise((r) => setTimeout(r, 60));
  assert.deepEqual([registro.proveedor, !!registro.provEraReceptor, registro.provApartado], [PERFIL.nombre, false, undefined]);
});

// The inbox of the first taxpayer, seen while another profile is active, and purchases
// addressed to another taxpayer among the suppliers' mails.
test('los documentos dirigidos a otro contribuyente van aparte y sin marcar; "Cargar JSON" los nombra', async () => {
  const { window: w, document: d, avisos } = await pagina();
  const base = bandeja()[0];
  const nuestra = { ...base, nitReceptor: '06149999999999' };
  const ajena = { ...base, numDTE: C4, codigoGen: C4, receptor: 'OTRO CONTRIBUYENTE S.A.', nitReceptor: '0614-111111-111-1' };
  // A receiver known only by a DUI, which the profile (a 14-digit NIT) cannot be compared with.
  const porDui = { ...base, numDTE: C5, codigoGen: C5, nitReceptor: '01234567-8' };
  ponerLista(w, 'docs', []);
  ponerLista(w, 'bandejaCorreo', [nuestra, ajena, porDui]);
  w.importarDesdeCorreo();
  // One receiver of its own: the dialog opens all the same, to show the other taxpayer's apart.
  assert.equal(d.getElementById('valModal').style.display, 'flex');
  const filas = (id) => Array.from(d.querySelectorAll('#' + id + ' .impRec'), (c) => [c.parentNode.children[1].textContent, c.checked]);
  assert.deepEqual(filas('impLista'), [[PERFIL.nombre, true]]);
  assert.deepEqual(filas('impListaAjenos'), [['OTRO CONTRIBUYENTE S.A.', false]]);
  assert.match(d.getElementById('impAvisoAjenos').textContent, /1 documento está dirigido a otro contribuyente/);
  w._impToggleTodos(true);
  assert.deepEqual(filas('impListaAjenos'), [['OTRO CONTRIBUYENTE S.A.', false]], '"Marcar todos" leaves them');
  w._impConfirmar();
  assert.deepEqual(Array.from(w.docs, (x) => x.codigoGen), [C1, C5]);

  // The second taxpayer, with nothing loaded: the first one's inbox is all apart, nothing ticked.
  ponerPerfil(w, 'p2', { nombre: 'SEGUNDA EMPRESA S.A.', nit: '0614-222222-222-2', nrc: '2222-2', cfg: {} });
  ponerLista(w, 'docs', []);
  ponerLista(w, 'bandejaCorreo', [nuestra]);
  w.importarDesdeCorreo();
  assert.deepEqual(filas('impLista'), []);
  assert.deepEqual(filas('impListaAjenos'), [[PERFIL.nombre, false]]);
  w._impConfirmar();
  assert.equal(w.docs.length, 0);
  assert.ok(avisos.includes('Marque al menos un receptor para importar.'), avisos.join('|'));
  w.cerrarVal();

  // A JSON addressed to another taxpayer: the message counts it and offers the receiver check.
  ponerPerfil(w, 'p1', PERFIL);
  const otra = dte({ codigo: C2, gravada: 10, iva: 1.3 });
  otra.receptor = { nit: '06141111111111', nrc: '1111', nombre: 'OTRO CONTRIBUYENTE S.A.' };
  const propia = dte({ codigo: C3, gravada: 20, iva: 2.6 });
  const archivos = [['otra.json', otra], ['propia.json', propia]].map(([n, o]) => new w.File([JSON.stringify(o)], n));
  await w.handleFilesCompras({ files: archivos, value: 'x' });
  const msg = d.getElementById('comprasUploadMsg');
  assert.match(msg.textContent, /1 dirigido a otro contribuyente Verificar receptor/);
  Array.from(msg.querySelectorAll('a')).find((a) => a.textContent === 'Verificar receptor').click();
  assert.match(d.getElementById('valContent').textContent, /Receptores encontrados en 2 documentos de Compras/);
  assert.match(d.getElementById('valContent').textContent, /OTRO CONTRIBUYENTE S\.A\./);
  w.cerrarVal();

  // A PDF completed at the tax authority, whose receiver number is another taxpayer's: the same.
  w.fetch = async (url, op) => {
    const cuerpo = op && op.body ? JSON.parse(op.body) : {};
    let j = { resultados: [] };
    if (url === '/api/completar-mh' && cuerpo.soloLlave) {
      j = { llaves: cuerpo.archivos.map((a) => ({ nombre: a.nombre, codigoGen: C4, numControl: '', fechas: ['2025-03-10'], via: 'texto' })) };
    } else if (url === '/api/completar-mh') {
      j = { resultados: cuerpo.archivos.map((a) => ({ ok: true, archivo: a.nombre, doc: { ...ajena, nitReceptor: undefined, docReceptorMH: '06141111111111', origenMH: true } })) };
    }
    return { ok: true, status: 200, json: async () => j };
  };
  ponerLista(w, 'docs', []);
  await w.handleFilesCompras({ value: 'x', files: [new w.File(['%PDF-1.4'], 'ajena.pdf')] });
  assert.equal(w.docs.length, 1);
  assert.match(msg.textContent, /1 dirigido a otro contribuyente/);
});

// The taxpayer's own sale set aside at intake stays out of every count and dialog of supplier
// names: only "Dejarlos en Compras" brings it back.
test('una venta propia no vuelve a Compras por "Completar ahora" ni por "Identificar proveedores"', async () => {
  const { window: w, document: d } = await pagina();
  ponerLista(w, 'docs', []);
  ponerLista(w, 'bandejaCorreo', bandeja().slice(0, 2));
  w.importarDesdeCorreo();
  const [compra, propia] = Array.from(w.docs);
  assert.equal(propia.emisorPropio, true);
  // A purchase whose supplier name is really missing, beside it.
  const sinNombre = { numDTE: C4, codigoGen: C4, tipoDte: '03', fecha: '2025-03-11', proveedor: '', provPendiente: true, nitProv: '06140505050505',
    comprasIntGravadas: 100, creditoFiscal: 13, totalCompras: 113, selloRecep: sello };
  w.agregarCompra(sinNombre);
  d.getElementById('lMes').value = '03';
  d.getElementById('lAnio').value = '2025';
  await w.genLibro();
  const aviso = d.getElementById('avisoExcl_libroPreview').textContent;
  assert.match(aviso, /^1 documento\(s\) NO se incluyeron en este libro:• 1 sin nombre de proveedor/);

  w.identificarProveedores();
  const campos = Array.from(d.querySelectorAll('#valContent .provNombre'));
  assert.equal(campos.length, 1);
  assert.match(d.getElementById('valContent').textContent, /1 documento\(s\) de 1 proveedor\(es\)/);
  campos.forEach((c) => { c.value = 'FERRETERIA LA LUNA'; });
  w._provGuardar();
  assert.deepEqual([propia.proveedor, !!propia.emisorPropio, !!propia.provConfirmado], ['', true, false]);
  assert.equal(sinNombre.proveedor, 'FERRETERIA LA LUNA');
  // Nor does a name typed for the taxpayer's own NIT reach the directory, or the own sale.
  w.dirProvRecordar(PERFIL.nit, 'MI PROPIA EMPRESA', '');
  assert.equal(JSON.parse(w.localStorage.getItem('dte_proveedores') || '{}')['06149999999999'], undefined);
  assert.equal(propia.proveedor, '');
  // Whatever fills its name, it stays out of the book until the user chooses.
  propia.proveedor = 'ESCRITO A MANO';
  assert.deepEqual(cifras(w), esperado([C1, C4], 143, 1100));
  propia.proveedor = '';
  assert.equal(compra.proveedor, 'FERRETERIA EL SOL S.A.');

  // The completion report after a QR photo counts only the suppliers really without a name.
  sinNombre.proveedor = '';
  sinNombre.provConfirmado = false;
  w._mhInforme(1, 1, 0, [], 0);
  assert.match(d.getElementById('valContent').textContent, /1 proveedor\(es\) sin nombre\./);
  ponerLista(w, 'docs', [compra, propia]);
  w._mhInforme(1, 1, 0, [], 0);
  assert.doesNotMatch(d.getElementById('valContent').textContent, /sin nombre\./);
  w.cerrarVal();
});

test('corregir el NIT o el NRC del perfil activo vuelve a marcar lo cargado; el aviso cuenta documentos, no archivos', async () => {
  const { window: w, document: d } = await pagina();
  // The profile was saved with the supplier's NIT by mistake: its purchase was taken for a sale.
  ponerPerfil(w, 'p1', { ...PERFIL, nit: '0614-010101-101-1', nrc: '' });
  ponerLista(w, 'docs', []);
  ponerLista(w, 'bandejaCorreo', bandeja().slice(0, 2));
  w.importarDesdeCorreo();
  const [compra, propia] = Array.from(w.docs);
  assert.deepEqual([compra.proveedor, !!compra.emisorPropio, !!propia.emisorPropio], ['', true, false]);
  w._renderPerfilSelect();
  d.getElementById('perfilSelect').value = 'p1';
  w.cargarPerfil();
  d.getElementById('perfilNIT').value = PERFIL.nit;
  d.getElementById('perfilNRC').value = PERFIL.nrc;
  w.guardarPerfil();
  assert.deepEqual([compra.proveedor, !!compra.emisorPropio, !!compra.provPendiente], ['FERRETERIA EL SOL S.A.', false, false]);
  assert.deepEqual([propia.proveedor, !!propia.emisorPropio], ['', true]);
  assert.deepEqual(cifras(w), esperado([C1], 130, 1000));
  assert.equal(d.getElementById('posiblesVentasN').textContent, '1');

  // Two files of one own sale in one load: one document issued by the taxpayer.
  ponerLista(w, 'docs', []);
  const p = JSON.stringify(dte({ codigo: C5, gravada: 100, iva: 13, nit: '0614-999999-999-9', nrc: '99999', emisor: PERFIL.nombre }));
  await w.handleFilesCompras({ files: [new w.File([p], 'propia.json'), new w.File([p], 'propia (1).json')], value: 'x' });
  assert.equal(w.docs.length, 1);
  assert.match(d.getElementById('comprasUploadMsg').textContent, /1 emitido por usted/);
  assert.doesNotMatch(d.getElementById('comprasUploadMsg').textContent, /2 emitidos por usted|reemplazado/);
  assert.match(d.getElementById('comprasUploadMsg').textContent, /1 duplicado omitido/);
});
