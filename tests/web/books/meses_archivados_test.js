// A month after an archived one: what an archived month declared (the engine lists each
// month's keys) is never taken again by "Incluir meses anteriores", the book, Anexo 3, the
// settlement, an import from the inbox or a file load, and each says how many and which month
// declared them; a document dated in an archived month that it never declared is named as
// late by the months after it; the archived month itself, reopened, still takes all it declared.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { comprasDe, importar, ponerLista } = require('./compras_entorno');
const { dte } = require('./compras_dte');

const PERFIL = { nombre: 'CONTRIBUYENTE RECEPTOR S.A.', nit: '0614-999999-999-9', nrc: '9999', cfg: {} };
const cod = (c) => `${c.repeat(8)}-${c.repeat(4)}-4${c.repeat(3)}-8${c.repeat(3)}-${c.repeat(12)}`;

// February is archived and declared A (its generation code) and B (by its control number);
// January is archived and declared nothing of these; December is not archived.
const A = cod('a'), B = cod('b'), C = cod('c'), D = cod('d'), E = cod('e'), F = cod('f');
const CONTROL_B = 'DTE-03-M001P001-000000000000022';
const DECLARADOS = { ok: true, carpeta: 'CONTRIBUYENTE RECEPTOR S.A', meses: [
  { anio: '2025', mes: '02', carpeta: '02 Febrero', claves: [A, CONTROL_B] },
  { anio: '2025', mes: '01', carpeta: '01 Enero', claves: [] },
] };

function compra(c, fecha, gravada, extra) {
  return {
    numDTE: c, codigoGen: c, tipoDte: '03', claseDoc: '4', fecha, proveedor: 'PROVEEDOR ' + c.slice(0, 1).toUpperCase() + ' S.A.',
    nitProv: '06140101011011', nrcProv: '1234', receptor: PERFIL.nombre, comprasIntGravadas: gravada, creditoFiscal: gravada * 0.13,
    totalCompras: gravada * 1.13, selloRecep: '2025SELLOSELLOSELLO', estadoMH: 'PROCESADO', tieneJSON: true, ...extra,
  };
}

// The register of March with February's records still loaded: A and B (declared in February,
// B known there only by its control number), C (March), D (February, arrived after February
// was archived), E (January, arrived after January was archived), F (December, never archived).
function registro() {
  return [
    compra(A, '2025-02-05', 1000),
    compra(B, '2025-02-07', 2000, { codigoGen: B.toUpperCase(), numControl: CONTROL_B }),
    compra(C, '2025-03-10', 100),
    compra(D, '2025-02-27', 300),
    compra(E, '2025-01-20', 50),
    compra(F, '2024-12-15', 10),
  ];
}

// The page of the taxpayer, its engine answering `declarados` for the archive's question; every
// request is kept.
async function pagina(declarados = DECLARADOS) {
  const pedidos = [];
  const pag = await comprasDe(PERFIL, async (url, op) => {
    const cuerpo = op && op.body ? JSON.parse(op.body) : null;
    pedidos.push({ url, cuerpo });
    // A PDF's key, read by the engine: February's A.
    const llaves = { llaves: [{ codigoGen: A, fechas: ['2025-02-05'], ambiente: '01', via: 'texto' }] };
    const r = cuerpo && cuerpo.accion === 'declarados' ? declarados : cuerpo && cuerpo.soloLlave ? llaves : { resultados: [] };
    return { ok: true, status: 200, json: async () => r, text: async () => JSON.stringify(r) };
  });
  await importar(pag.window, 'shell/archivo_declarados.js')._declaradosCargar();
  pag.pedidos = pedidos;
  return pag;
}

function marcar(d, incluir) {
  for (const id of ['lIncluirAnt', 'a3IncluirAnt']) d.getElementById(id).checked = incluir;
}

// What a month declares from the purchases: the book's codes, Anexo 3's and the settlement's credit.
function cifras(w, mes, incluirAnt) {
  const p = { mes, anio: '2025', incluirAnt };
  const r = w._liqCalcular({ docs: w.docs, ventas: [], mes, anio: '2025', incluirAnt, recibeExport: false, adj: 0, rem: 0, exc: 0, ir: 0, tasa: 0 });
  return {
    libro: w.getLibroRows(p).map((f) => f[4].slice(0, 1).toLowerCase()).sort().join(''),
    anexo: w.getA3Rows(p).rows.length,
    credito: r.C,
  };
}

test('lo que declaró un mes archivado no entra otra vez en el libro, el anexo ni la liquidación; reabierto, ese mes lo tiene todo', async () => {
  const { window: w } = await pagina();
  ponerLista(w, 'docs', registro());
  const casos = [
    // [month, "Incluir meses anteriores", book codes, annex rows, credit]
    ['03', true, 'cdef', 4, 59.8],
    ['03', false, 'c', 1, 13],
    ['02', false, 'abd', 3, 429],
    ['02', true, 'abdef', 5, 436.8],
    ['01', false, 'e', 1, 6.5],
  ];
  for (const [mes, incl, libro, anexo, credito] of casos) {
    assert.deepEqual(cifras(w, mes, incl), { libro, anexo, credito }, mes + (incl ? ' + meses anteriores' : ''));
  }
  // Another taxpayer's answer never counts for this one.
  const estado = importar(w, 'shell/estado.js');
  estado.ponerPerfiles({ ...estado._perfiles, p2: { nombre: 'OTRO S.A.', nit: '0614-111111-111-1' } });
  estado.ponerPerfilActivoKey('p2');
  assert.deepEqual(cifras(w, '03', true), { libro: 'abcdef', anexo: 6, credito: 449.8 });
});

test('el libro y «Fuera de estas cifras» dicen cuántos ya se declararon y en qué mes, y nombran los que llegaron tarde', async () => {
  const { window: w, document: d } = await pagina();
  ponerLista(w, 'docs', registro());
  // In the inbox: A again (declared), a March purchase not imported, and G, of January, late.
  const G = cod('9');
  ponerLista(w, 'bandejaCorreo', [compra(A, '2025-02-05', 1000), compra(cod('8'), '2025-03-20', 40), compra(G, '2025-01-25', 70)]);
  const fuera = importar(w, 'books/fuera_de_cifras.js');
  const lineas = (mes) => Array.from(fuera.fueraDeCifrasLineas(fuera.fueraDeCifras(mes, '2025')));
  const SIN_PASAR = '1 documento de la Bandeja de Entrada sin pasar a Compras (botón «Importar desde correo» de Compras)';
  marcar(d, true);
  assert.deepEqual(lineas('03'), [
    SIN_PASAR,
    '2 ya declarados en Febrero 2025 (archivado)',
    '1 documento de Enero 2025 llegó después de archivarlo (tómelo con «Incluir meses anteriores» de este mes o reabra Enero 2025 en Archivos)',
  ]);
  marcar(d, false);
  assert.deepEqual(lineas('03'), [
    SIN_PASAR,
    '2 documentos de Enero 2025 llegaron después de archivarlo (tómelos con «Incluir meses anteriores» de este mes o reabra Enero 2025 en Archivos)',
    '1 documento de Febrero 2025 llegó después de archivarlo (tómelo con «Incluir meses anteriores» de este mes o reabra Febrero 2025 en Archivos)',
  ]);
  // Beyond the three months "Incluir meses anteriores" reaches, only the reopening takes them.
  assert.deepEqual(lineas('06').slice(-1), ['1 documento de Febrero 2025 llegó después de archivarlo (reabra Febrero 2025 en Archivos)']);
  // February itself: its own records are its own, neither declared elsewhere nor late; only
  // January's late ones are named.
  assert.deepEqual(lineas('02'), [
    '2 documentos de Enero 2025 llegaron después de archivarlo (tómelos con «Incluir meses anteriores» de este mes o reabra Enero 2025 en Archivos)',
  ]);

  // The book of March with the box ticked names what it left out and why.
  marcar(d, true);
  d.getElementById('lMes').value = '03';
  d.getElementById('lAnio').value = '2025';
  await w.genLibro();
  const aviso = d.getElementById('avisoExcl_libroPreview');
  assert.ok(aviso, 'the book warns');
  assert.match(aviso.textContent, /2 documento\(s\) NO se incluyeron en este libro:/);
  assert.match(aviso.textContent, /• 2 ya declarados en Febrero 2025 \(archivado\)/);

  // The settlement's box: one line per month, the late ones with their two ways in.
  d.getElementById('liqMes').value = '03';
  d.getElementById('liqAnio').value = '2025';
  w.abrirLiquidacionIVA();
  const filas = Array.from(d.querySelectorAll('#liqResultado .fuera-cifras .fuera-fila'), (f) => [f.querySelector('span').textContent,
    Array.from(f.querySelectorAll('button'), (b) => b.textContent)]);
  assert.deepEqual(filas.slice(1), [
    ['• 2 ya declarados en Febrero 2025 (archivado) — un crédito se toma una sola vez', []],
    ['• 1 documento de Enero 2025 llegó después de archivarlo (tómelo con «Incluir meses anteriores» de este mes o reabra Enero 2025 en Archivos)',
      ['Incluir meses anteriores', 'Reabrir Enero 2025']],
  ]);
  // "Reabrir" announces that month's archive, by its folders, to the archive that reopens it.
  const reabiertos = [];
  importar(w, 'shell/servicios.js')._alRedibujar(['reabrir-mes-archivado'], (args) => { reabiertos.push(JSON.parse(JSON.stringify(args))); });
  d.querySelector('#liqResultado .fuera-cifras button[data-accion="reabrirMesArchivado"]').click();
  assert.deepEqual(reabiertos, [{ contribuyente: 'CONTRIBUYENTE RECEPTOR S.A', anio: '2025', mes: '01 Enero' }]);
});

test('«Incluir meses anteriores» desde «Fuera de estas cifras» toma el documento que llegó tarde', async () => {
  const { window: w, document: d } = await pagina();
  ponerLista(w, 'docs', [compra(C, '2025-03-10', 100), compra(D, '2025-02-27', 300)]);
  marcar(d, false);
  d.getElementById('lMes').value = '03';
  d.getElementById('lAnio').value = '2025';
  const fuera = importar(w, 'books/fuera_de_cifras.js');
  await fuera._fueraIncluirAnteriores(false);
  assert.equal(d.getElementById('lIncluirAnt').checked, true);
  assert.deepEqual(cifras(w, '03', true), { libro: 'cd', anexo: 2, credito: 52 });
  assert.equal(fuera.fueraDeCifras('03', '2025').total, 0);
});

test('importar desde el correo y cargar archivos no toman otra vez lo que declaró un mes archivado', async () => {
  const { window: w, document: d, avisos, pedidos } = await pagina();
  ponerLista(w, 'docs', []);
  const otroReceptor = compra(cod('7'), '2025-03-12', 20, { receptor: 'SUCURSAL NORTE' });
  ponerLista(w, 'bandejaCorreo', [compra(A, '2025-02-05', 1000), compra(B, '2025-02-07', 2000, { numControl: CONTROL_B }), compra(C, '2025-03-10', 100)]);
  // One receiver: imported at once; the badges say what stayed in the inbox and why.
  w.importarDesdeCorreo();
  assert.deepEqual(Array.from(w.docs, (x) => x.codigoGen), [C]);
  assert.match(d.getElementById('comprasUploadMsg').textContent, /2 ya declarados en Febrero 2025 \(archivado\)/);
  // Two receivers: the dialog says it before anything is chosen.
  ponerLista(w, 'docs', []);
  w.ponerBandejaCorreo([...w.bandejaCorreo, otroReceptor]);
  w.importarDesdeCorreo();
  assert.equal(d.getElementById('valModal').style.display, 'flex');
  assert.match(d.getElementById('impAvisoDeclarados').textContent, /^2 ya declarados en Febrero 2025 \(archivado\): se quedan en la bandeja/);
  importar(w, 'shell/navegacion.js').cerrarVal();
  // Nothing else to import: the alert says so.
  ponerLista(w, 'bandejaCorreo', [compra(A, '2025-02-05', 1000)]);
  w.importarDesdeCorreo();
  assert.match(avisos[avisos.length - 1], /^No hay documentos aptos para el Libro de Compras en la bandeja\.\n• 1 ya declarado en Febrero 2025 \(archivado\): un crédito se toma una sola vez\.$/);
  // A record already in the register (February reopened) is the register's: no new copy, no
  // claim that another month declared it.
  ponerLista(w, 'docs', [compra(A, '2025-02-05', 1000)]);
  ponerLista(w, 'bandejaCorreo', [compra(A, '2025-02-05', 1000)]);
  w.importarDesdeCorreo();
  assert.equal(w.docs.length, 1);
  assert.doesNotMatch(d.getElementById('comprasUploadMsg').textContent, /ya declarado/);

  // Loading February's JSON files again in March: the declared one stays out, the late one enters.
  ponerLista(w, 'docs', []);
  const archivos = [['a.json', dte({ codigo: A, n: 5, fecha: '2025-02-05', gravada: 1000, iva: 130 })],
    ['d.json', dte({ codigo: D, n: 6, fecha: '2025-02-27', gravada: 300, iva: 39 })]];
  await w.handleFilesCompras({ files: archivos.map(([n, o]) => new w.File([JSON.stringify(o)], n)), value: 'x' });
  assert.deepEqual(Array.from(w.docs, (x) => x.codigoGen), [D]);
  assert.match(d.getElementById('comprasUploadMsg').textContent, /1 ya declarado en Febrero 2025 \(archivado\)/);
  // Its PDF alone: its key is known before the tax authority is asked, and it is not asked.
  await w.handleFilesCompras({ files: [new w.File(['%PDF-1.4 a'], 'a.pdf')], value: 'x' });
  assert.deepEqual(Array.from(w.docs, (x) => x.codigoGen), [D]);
  assert.match(d.getElementById('comprasUploadMsg').textContent, /1 ya declarado en Febrero 2025 \(archivado\)/);
  assert.equal(pedidos.filter((p) => p.cuerpo && Array.isArray(p.cuerpo.archivos) && !p.cuerpo.soloLlave && /completar-mh/.test(p.url)).length, 0);
});

test('la pregunta al motor es una por contribuyente y sin nombre no se hace', async () => {
  const { window: w, pedidos } = await pagina();
  assert.deepEqual(pedidos.filter((p) => p.cuerpo && p.cuerpo.accion === 'declarados').map((p) => [p.url, p.cuerpo]),
    [['/api/archivo', { accion: 'declarados', contribuyente: PERFIL.nombre, nit: '06149999999999' }]]);
  importar(w, 'shell/estado.js').ponerPerfilActivoKey('');
  await importar(w, 'shell/archivo_declarados.js')._declaradosCargar();
  assert.equal(pedidos.filter((p) => p.cuerpo && p.cuerpo.accion === 'declarados').length, 1);
});

test('un mes guardado en otra carpeta del mismo NIT se reabre desde ella, también después de archivarlo de nuevo', async () => {
  // January lies in the taxpayer's folder of before (renamed by hand, or left by the profile's
  // former name); new months go to the first one.
  const declarados = { ...DECLARADOS, meses: [DECLARADOS.meses[0], { ...DECLARADOS.meses[1], contribuyente: 'RECEPTOR (2024)' }] };
  const { window: w, document: d } = await pagina(declarados);
  const dec = importar(w, 'shell/archivo_declarados.js');
  // "Reabrir Enero 2025" of a late January document announces January's own folder.
  ponerLista(w, 'docs', [compra(C, '2025-03-10', 100), compra(E, '2025-01-20', 50)]);
  marcar(d, false);
  d.getElementById('liqMes').value = '03';
  d.getElementById('liqAnio').value = '2025';
  w.abrirLiquidacionIVA();
  const reabiertos = [];
  importar(w, 'shell/servicios.js')._alRedibujar(['reabrir-mes-archivado'], (args) => { reabiertos.push(JSON.parse(JSON.stringify(args))); });
  d.querySelector('#liqResultado .fuera-cifras button[data-accion="reabrirMesArchivado"]').click();
  assert.deepEqual(reabiertos, [{ contribuyente: 'RECEPTOR (2024)', anio: '2025', mes: '01 Enero' }]);
  // Archived again, a month stays where the archive holds it; a new one is the first folder's.
  dec._declaradosAnotarMes('2025-01', [compra(E, '2025-01-20', 50)]);
  dec._declaradosAnotarMes('2025-03', [compra(C, '2025-03-10', 100)]);
  assert.deepEqual(['2025-01', '2025-02', '2025-03'].map((id) => dec._mesArchivado(id).contribuyente),
    ['RECEPTOR (2024)', 'CONTRIBUYENTE RECEPTOR S.A', 'CONTRIBUYENTE RECEPTOR S.A']);
});
