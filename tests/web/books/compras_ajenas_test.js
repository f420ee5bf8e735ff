// Purchases addressed to another taxpayer, whichever way they arrive: set apart from the book,
// the annexes and the settlement, listed with their receiver, back only by the user's choice.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { comprasDe, importar, motorHacienda, ponerLista, ponerPerfil } = require('./compras_entorno');
const { dte } = require('./compras_dte');

const PERFIL = { nombre: 'CONTRIBUYENTE RECEPTOR S.A.', nit: '0614-999999-999-9', nrc: '9999', cfg: {} };
const SEGUNDO = { nombre: 'SEGUNDA EMPRESA S.A.', nit: '0614-222222-222-2', nrc: '2222-2', cfg: {} };
const PERIODO = { mes: '03', anio: '2025', incluirAnt: false };
const NUESTRA = 'AAAAAAA1-1111-2222-3333-444444444444';
const AJENA = 'BBBBBBB2-1111-2222-3333-444444444444';
const RECEPTOR_AJENO = { nit: '06141111111111', nrc: '1111', nombre: 'DISTRIBUIDORA LA UNION S.A.' };
const sello = '2025SELLOSELLOSELLO';

// The stand-in of the engine: the tax authority answers every file with the document `doc`.
const engine = motorHacienda;

function pagina() {
  return comprasDe(PERFIL, engine({}));
}

// The book's codes and credit, Anexo 3's codes, and the settlement's credit.
function cifras(w) {
  const cent = (v) => Math.round(v * 100) / 100;
  const libro = w.getLibroRows(PERIODO);
  return JSON.parse(JSON.stringify({
    libro: libro.map((f) => f[4]),
    credito: cent(libro.reduce((s, f) => s + Number(f[16]), 0)),
    anexo: w.getA3Rows(PERIODO).rows.map((f) => f[3]),
    liquidacion: cent(w._liqCompras(w.docs, ['2025-03'], false).C),
  }));
}

const SOLO_NUESTRA = { libro: [NUESTRA], credito: 130, anexo: [NUESTRA.replace(/-/g, '')], liquidacion: 130 };
const LAS_DOS = { libro: [NUESTRA, AJENA], credito: 221, anexo: [NUESTRA, AJENA].map((c) => c.replace(/-/g, '')), liquidacion: 221 };

function nuestraJSON() {
  return dte({ codigo: NUESTRA, gravada: 1000, iva: 130 });
}

function ajenaJSON() {
  const o = dte({ codigo: AJENA, gravada: 700, iva: 91, n: 2 });
  o.receptor = { ...RECEPTOR_AJENO };
  return o;
}

// The other taxpayer's purchase as the inbox or the tax authority gives it.
function ajenaRegistro(extra) {
  return {
    numDTE: AJENA, codigoGen: AJENA, tipoDte: '03', claseDoc: '4', fecha: '2025-03-10', selloRecep: sello, tieneJSON: true,
    proveedor: 'PROVEEDOR DE PRUEBA S.A. DE C.V.', nitProv: '06140101011011', nrcProv: '1234', receptor: RECEPTOR_AJENO.nombre,
    comprasIntGravadas: 700, creditoFiscal: 91, totalCompras: 791, ...extra,
  };
}

const archivo = (w, nombre, o) => new w.File([typeof o === 'string' ? o : JSON.stringify(o)], nombre);

// Each intake of the Compras panel, bringing the other taxpayer's purchase beside our own one.
const INGRESOS = [
  ['JSON', async (w) => {
    await w.handleFilesCompras({ value: 'x', files: [archivo(w, 'nuestra.json', nuestraJSON()), archivo(w, 'ajena.json', ajenaJSON())] });
  }],
  ['PDF completado en Hacienda', async (w) => {
    w.fetch = engine(ajenaRegistro({ tieneJSON: false, origenMH: true, docReceptorMH: RECEPTOR_AJENO.nit, receptor: '' }));
    await w.handleFilesCompras({ value: 'x', files: [archivo(w, 'nuestra.json', nuestraJSON()), archivo(w, 'ajena.pdf', '%PDF-1.4')] });
  }],
  ['imagen', async (w) => {
    w.fetch = engine(ajenaRegistro({ tieneJSON: false, origenMH: true, docReceptorMH: RECEPTOR_AJENO.nrc, receptor: '' }));
    await w.handleFilesCompras({ value: 'x', files: [archivo(w, 'nuestra.json', nuestraJSON()), archivo(w, 'foto.jpg', 'JPEG')] });
  }],
  ['correo', async (w, d) => {
    const nuestra = ajenaRegistro({ numDTE: NUESTRA, codigoGen: NUESTRA, receptor: PERFIL.nombre, nitReceptor: '06149999999999',
      comprasIntGravadas: 1000, creditoFiscal: 130, totalCompras: 1130 });
    ponerLista(w, 'bandejaCorreo', [nuestra, ajenaRegistro({ nitReceptor: RECEPTOR_AJENO.nit })]);
    w.importarDesdeCorreo();
    // Ticking the other taxpayer's receiver brings its document in, still set apart.
    d.querySelectorAll('#impListaAjenos .impRec').forEach((c) => { c.checked = true; });
    w._impConfirmar();
  }],
];

for (const [via, cargar] of INGRESOS) {
  test('una compra dirigida a otro contribuyente queda fuera del libro, del Anexo 3 y de la liquidación (' + via + ')', async () => {
    const { window: w, document: d } = await pagina();
    ponerLista(w, 'docs', []);
    await cargar(w, d);
    await new Promise((r) => setTimeout(r, 30));
    const lista = Array.from(w.docs);
    assert.deepEqual(lista.map((x) => x.codigoGen).sort(), [NUESTRA, AJENA], 'both are listed in Compras');
    assert.deepEqual(cifras(w), SOLO_NUESTRA);
    assert.match(d.getElementById('comprasUploadMsg').textContent, /1 dirigidos? a otro contribuyente/);
    // The book says what it left out.
    d.getElementById('lMes').value = '03';
    d.getElementById('lAnio').value = '2025';
    await w.genLibro();
    assert.match(d.getElementById('avisoExcl_libroPreview').textContent, /^1 documento\(s\) NO se incluyeron en este libro:• 1 dirigido a otro contribuyente/);
    w.renderCompras();
    await new Promise((r) => setTimeout(r, 30));
    assert.match(d.getElementById('tbComprasBody').textContent, /¿otro contribuyente\?/);
    assert.equal(d.getElementById('btnComprasAjenas').style.display, '');
    assert.equal(d.getElementById('comprasAjenasN').textContent, '1');
    // Listed with its receiver; only "Dejarlos en Compras" brings it into the figures.
    importar(w, 'authority/apartados_compras.js').revisarComprasAjenas();
    const filas = Array.from(d.querySelectorAll('#ajenasLista .ajenaReceptor'), (e) => e.textContent);
    assert.equal(filas.length, 1);
    assert.match(filas[0], /06141111111111|1111/);
    assert.equal(d.getElementById('btnDejarAjenas').textContent, 'Dejarlos en Compras');
    w.cerrarVal();
    w.renderCompras();
    assert.deepEqual(cifras(w), SOLO_NUESTRA, 'a repaint or closing the list changes nothing');
    importar(w, 'authority/apartados_compras.js').revisarComprasAjenas();
    d.getElementById('btnDejarAjenas').click();
    assert.deepEqual(cifras(w), LAS_DOS);
    assert.equal(d.getElementById('btnComprasAjenas').style.display, 'none');
  });
}

test('bajo otro perfil, las compras del primer contribuyente quedan todas aparte, también las que se dejaron en Compras', async () => {
  const { window: w, document: d } = await pagina();
  ponerLista(w, 'docs', []);
  await w.handleFilesCompras({ value: 'x', files: [archivo(w, 'nuestra.json', nuestraJSON()), archivo(w, 'ajena.json', ajenaJSON())] });
  importar(w, 'authority/apartados_compras.js').revisarComprasAjenas();
  d.getElementById('btnDejarAjenas').click();
  assert.deepEqual(cifras(w), LAS_DOS);
  ponerPerfil(w, 'p2', SEGUNDO);
  assert.deepEqual(cifras(w), { libro: [], credito: 0, anexo: [], liquidacion: 0 });
  assert.equal(importar(w, 'authority/apartados_compras.js')._comprasAjenas().length, 2);
  // "Quitarlos de Compras" removes them from the list.
  importar(w, 'authority/apartados_compras.js').revisarComprasAjenas();
  d.getElementById('btnQuitarAjenas').click();
  assert.equal(w.docs.length, 0);
  // Back under the first profile, a copy loaded again is a new record: set apart again.
  ponerPerfil(w, 'p1', PERFIL);
  await w.handleFilesCompras({ value: 'x', files: [archivo(w, 'ajena.json', ajenaJSON())] });
  assert.equal(importar(w, 'authority/apartados_compras.js')._comprasAjenas().length, 1);
});

test('un receptor sin número comparable con el perfil no aparta la compra', async () => {
  const { window: w } = await pagina();
  ponerLista(w, 'docs', []);
  // A receiver known only by a DUI, which the profile (a 14-digit NIT and an NRC) cannot be compared with.
  const o = ajenaJSON();
  o.receptor = { tipoDocumento: '13', numDocumento: '01234567-8', nombre: 'JUAN PEREZ' };
  await w.handleFilesCompras({ value: 'x', files: [archivo(w, 'nuestra.json', nuestraJSON()), archivo(w, 'dui.json', o)] });
  assert.deepEqual(cifras(w), LAS_DOS);
});
