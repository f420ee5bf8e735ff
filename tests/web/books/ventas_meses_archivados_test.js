// A month after an archived one, on the sales side: a sale or a retention receipt an archived
// month declared is never taken again by the sales books, their annexes or the month's work
// state, and each says how many and where; the taxpayer book's retention lines
// follow the rule of box 162 (another taxpayer's, annulled, declared elsewhere left out), and a
// receipt load names the receipts addressed to another taxpayer; an invalidation event whose
// document an archived month declared names that document and month, in the load and in the
// "Fuera de estas cifras" of the months after it, until the month is archived again with it
// annulled.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { comprasDe, importar, ponerLista } = require('./compras_entorno');
const { dte, evento } = require('./compras_dte');

const NIT_B = '06149999999999';
const NIT_C = '06141111111111';
const PERFIL = { nombre: 'CLIENTE B, S.A.', nit: '0614-999999-999-9', nrc: '9999', cfg: {} };
const cod = (c) => `${c.repeat(8)}-${c.repeat(4)}-4${c.repeat(3)}-8${c.repeat(3)}-${c.repeat(12)}`;
const K = (c) => cod(c).toUpperCase().replace(/-/g, '');
// A value of the page's window as this realm's (its arrays are another realm's).
const plano = (x) => JSON.parse(JSON.stringify(x));

// February is archived: it declared the consumer invoice VF, the CCF CF and the receipt RF, and
// kept the CCF CX annulled.
const [VF, VM, VT, CF, CM, CX] = ['a', 'b', 'c', 'd', 'e', 'f'].map(K);
const [RF, RM, RC1, RC2, RA] = ['1', '2', '3', '4', '5'].map(K);
const DECLARADOS = { ok: true, carpeta: 'CLIENTE B, S.A', meses: [
  { anio: '2025', mes: '02', carpeta: '02 Febrero', claves: [RF], ventas: [VF, CF, CX], anulados: [CX] },
] };

async function pagina(declarados = DECLARADOS) {
  const pag = await comprasDe(PERFIL, async (url, op) => {
    const cuerpo = op && op.body ? JSON.parse(op.body) : null;
    const r = cuerpo && cuerpo.accion === 'declarados' ? declarados : { resultados: [] };
    return { ok: true, status: 200, json: async () => r, text: async () => JSON.stringify(r) };
  });
  await importar(pag.window, 'shell/archivo_declarados.js')._declaradosCargar();
  return pag;
}

function venta(codigo, tipo, fecha, neto) {
  return { codigoGen: codigo, numControl: 'DTE-' + tipo + '-M001P001-' + codigo.slice(0, 15), tipoDte: tipo, fecha, nitEmi: NIT_B, nombreRec: 'CLIENTE',
    totalGravadas: neto, debitoFiscal: neto * 0.13, totalExentas: 0, totalNoSuj: 0, totalExport: 0, totalVenta: neto * 1.13, tieneJSON: true };
}

// A retention receipt a client withheld from the receiver `receptor`.
function recibo(codigo, fecha, retenido, receptor = NIT_B, extra = {}) {
  return { numDTE: codigo, codigoGen: codigo, tipoDte: '07', claseDoc: '4', fecha, proveedor: 'AGENTE ' + codigo.slice(0, 1), nitProv: '06140101011011',
    nitReceptor: receptor, totalIVAretenido: retenido, totalSujetoRetencion: retenido * 100, selloRecep: '2025SELLO' + codigo.slice(0, 6), ...extra };
}

function ventasMarzo() {
  return [venta(VF, '01', '2025-02-10', 100), venta(VM, '01', '2025-03-05', 50), venta(VT, '01', '2025-02-25', 20),
    venta(CF, '03', '2025-02-12', 1000), venta(CM, '03', '2025-03-12', 200)];
}

function periodo(mes, incluirAnt) {
  return { mes, anio: '2025', incluirAnt };
}

test('las ventas que declaró febrero archivado no entran otra vez en marzo con «Incluir meses anteriores», y el libro lo dice', async () => {
  const { window: w, document: d } = await pagina();
  ponerLista(w, 'ventasDocs', ventasMarzo());
  ponerLista(w, 'docs', []);
  const codigos = (filas, k) => plano(filas.map((f) => f[k]).sort());
  // [month, "Incluir meses anteriores", consumer book, taxpayer book, consumer VAT, taxpayer VAT]
  const casos = [
    // The settlement declares the month's sales only.
    ['03', true, [VM, VT], [CM], 6.5, 26],
    ['03', false, [VM], [CM], 6.5, 26],
    // February's own book keeps what it declared.
    ['02', false, [VF, VT], [CF], 15.6, 130],
  ];
  for (const [mes, incl, csf, ccf, dc, dt] of casos) {
    const etiqueta = mes + (incl ? ' + meses anteriores' : '');
    assert.deepEqual(codigos(w.getVentasCsfRows(periodo(mes, incl)).rows, 4), csf.sort(), etiqueta);
    assert.deepEqual(codigos(w.getVentasCcfRows(periodo(mes, incl)).rows, 4), ccf, etiqueta);
    const r = w._liqCalcular({ docs: [], ventas: w.ventasDocs, mes, anio: '2025', incluirAnt: incl, recibeExport: false, adj: 0, rem: 0, exc: 0, ir: 0, tasa: 0 });
    assert.deepEqual([r.Dc, r.Dt], [dc, dt], etiqueta);
  }
  // The taxpayer book's summary carries the consumer sales by the same rule.
  const ccf = w.getVentasCcfRows(periodo('03', true));
  assert.equal(w._calcResumenCCF(ccf.rows, ccf.p).cfn, 70);
  // The annexes of March hold March's sales only; the work state of March keeps none of February's.
  const sesion = importar(w, 'archive/sesion_periodo.js')._archDeclarados('03', '2025', { vcsfIncluirAnt: true, vccfIncluirAnt: true });
  assert.deepEqual(plano(sesion.ventas.map((v) => v.codigoGen).sort()), [VM, VT, CM].sort());

  // Each book, generated, names what it left out and where it was declared.
  for (const [caja, mes, anio, gen, prev, texto] of [
    ['vcsfIncluirAnt', 'vcsfMes', 'vcsfAnio', 'genLibroVentasCsf', 'prevLibVentasCsf', '1 ya declarado en Febrero 2025 (archivado)'],
    ['vccfIncluirAnt', 'vccfMes', 'vccfAnio', 'genLibroVentasCcf', 'prevLibVentasCcf', '1 ya declarado en Febrero 2025 (archivado)'],
  ]) {
    d.getElementById(caja).checked = true;
    d.getElementById(mes).value = '03';
    d.getElementById(anio).value = '2025';
    await w[gen]();
    const aviso = d.getElementById('avisoDeclaradas_' + prev);
    assert.ok(aviso, gen + ' warns');
    assert.equal(aviso.textContent, '1 documento(s) NO se incluyeron en este libro:• ' + texto +
      ' — una venta se declara una sola vez; reabra ese mes en Archivos para revisarla.');
    d.getElementById(caja).checked = false;
    await w[gen]();
    assert.equal(d.getElementById('avisoDeclaradas_' + prev), null, gen + ' without the box');
  }
});

test('las retenciones del libro de contribuyentes siguen la regla de la casilla 162, y la carga nombra las de otro contribuyente', async () => {
  const { window: w, document: d } = await pagina();
  ponerLista(w, 'ventasDocs', [venta(CM, '03', '2025-03-12', 200)]);
  ponerLista(w, 'docs', [
    recibo(RM, '2025-03-08', 10), recibo(RC1, '2025-03-09', 36, NIT_C), recibo(RC2, '2025-03-10', 36, NIT_C),
    recibo(RA, '2025-03-11', 5, NIT_B, { anuladoMH: true }), recibo(RF, '2025-02-20', 4),
  ]);
  const retRows = (incl) => plano(w.getVentasCcfRows(periodo('03', incl)).retRows.map((f) => [f[4], f[18]]));
  assert.deepEqual(retRows(false), [[RM, '10.00']]);
  assert.deepEqual(retRows(true), [[RM, '10.00']], 'February\'s receipt was declared in February');
  assert.deepEqual(plano(w.getRetRows({ mes: '03', anio: '2025' }).rows.map((r) => r[4])), [RM]);
  const r = w._liqCalcular({ docs: w.docs, ventas: w.ventasDocs, mes: '03', anio: '2025', incluirAnt: false, recibeExport: false, adj: 0, rem: 0, exc: 0, ir: 0, tasa: 0 });
  assert.equal(r.R, 10);
  // The book's summary and its printed lines carry B's own receipt alone.
  d.getElementById('vccfIncluirAnt').checked = true;
  d.getElementById('vccfMes').value = '03';
  d.getElementById('vccfAnio').value = '2025';
  await w.genLibroVentasCcf();
  const impreso = d.getElementById('libVccfPrintable').textContent;
  assert.ok(!impreso.includes(RC1) && !impreso.includes(RC2) && !impreso.includes(RA), 'no other taxpayer\'s or annulled receipt');
  assert.match(d.getElementById('avisoDeclaradas_prevLibVentasCcf').textContent, /• 1 ya declarado en Febrero 2025 \(archivado\)/);

  // C's receipt loaded under B: loaded set apart, and the message says so.
  const json = { ...dte({ tipo: '07', codigo: cod('6'), fecha: '2025-03-14', gravada: 3600 }),
    receptor: { nit: NIT_C, nrc: '1111', nombre: 'CLIENTE C, S.A.' }, resumen: { totalSujetoRetencion: 3600, totalIVAretenido: 36 } };
  await w.cargarRetencionesJSON({ files: [new w.File([JSON.stringify(json)], 'ret_c.json')], value: 'x' });
  assert.equal(d.getElementById('retUploadMsg').textContent,
    '1 cargado, 0 duplicados, 0 errores. 1 dirigido a otro contribuyente: queda aparte, fuera del anexo (botón «Otro contribuyente» de Compras).');
  assert.deepEqual(plano(w.getRetRows({ mes: '03', anio: '2025' }).rows.map((f) => f[4])), [RM]);
});

const NOTA_FEB = (archivo, doc) => 'El evento de invalidación ' + archivo + ' anula el documento ' + doc + ', ya declarado en Febrero 2025 (archivado) — ' +
  'la declaración de Febrero 2025 debe modificarse: reabra Febrero 2025 en Archivos, cargue allí el evento y archívelo de nuevo';

test('la anulación de un documento que declaró febrero archivado nombra ese documento y ese mes, en la carga y en los meses siguientes', async () => {
  const { window: w, document: d } = await pagina();
  ponerLista(w, 'ventasDocs', [venta(CM, '03', '2025-03-12', 200)]);
  ponerLista(w, 'docs', []);
  const archivos = (lista) => ({ files: lista.map(([n, o]) => new w.File([JSON.stringify(o)], n)), value: 'x' });
  const propio = (codigo, doc) => ({ ...evento(codigo), emisor: { nit: PERFIL.nit, nombre: PERFIL.nombre }, documento: { tipoDte: '03', codigoGeneracion: codigo, ...doc } });
  // The annulment of CF (declared), of CX (kept annulled in February) and of a stranger's CF.
  await w.cargarVentasJSON(archivos([
    ['D0142589.json', propio(cod('d'), { numeroControl: 'DTE-03-M001P001-000000000000142', fecEmi: '2025-02-12' })],
    ['x.json', propio(cod('f'))],
    ['ajeno.json', { ...propio(cod('d')), emisor: { nit: NIT_C } }],
  ]));
  const msg = d.getElementById('ventasUploadMsg').textContent;
  assert.ok(msg.includes(NOTA_FEB('D0142589.json', 'DTE-03-M001P001-000000000000142 del 12/02/2025') + '.'), msg);
  assert.ok(!/Sin efecto: D0142589/.test(msg), msg);
  assert.ok(msg.includes('Sin efecto: x.json — su documento no está en esta lista.'), msg);
  assert.ok(msg.includes('Sin efecto: ajeno.json — su documento no está en esta lista.'), msg);

  // The annulment of a declared sale whose record is loaded here marks it, and names February too.
  ponerLista(w, 'ventasDocs', [venta(CM, '03', '2025-03-12', 200), venta(VF, '01', '2025-02-10', 100)]);
  await w.cargarVentasJSON(archivos([['vf.json', propio(cod('a'), { tipoDte: '01' })]]));
  const marcado = d.getElementById('ventasUploadMsg').textContent;
  assert.ok(marcado.includes('marcó 1 documento como ANULADOS.' + NOTA_FEB('vf.json', VF) + '.'), marcado);
  assert.equal(w.ventasDocs[1].estadoMH, 'Invalidado');

  // A supplier's annulment of a purchase February declared, in the purchases load.
  await w.handleFilesCompras(archivos([['anula_rf.json', { ...evento(cod('1')), documento: { tipoDte: '07', codigoGeneracion: cod('1') } }]]));
  const compras = d.getElementById('comprasUploadMsg').textContent;
  assert.ok(compras.includes(NOTA_FEB('anula_rf.json', RF) + '.'), compras);

  // The months after February name both; February itself does not.
  const fuera = importar(w, 'books/fuera_de_cifras.js');
  const notas = (mes) => plano(fuera.fueraDeCifrasLineas(fuera.fueraDeCifras(mes, '2025')).filter((l) => l.startsWith('El evento de invalidación')));
  const esperadas = [NOTA_FEB('D0142589.json', 'DTE-03-M001P001-000000000000142 del 12/02/2025'), NOTA_FEB('vf.json', VF), NOTA_FEB('anula_rf.json', RF)];
  assert.deepEqual(notas('03'), esperadas);
  assert.deepEqual(notas('04'), esperadas);
  assert.deepEqual(notas('02'), []);
  // The settlement's line reopens February.
  d.getElementById('liqMes').value = '03';
  d.getElementById('liqAnio').value = '2025';
  w.abrirLiquidacionIVA();
  const fila = Array.from(d.querySelectorAll('#liqResultado .fuera-cifras .fuera-fila')).find((f) => f.textContent.includes('D0142589.json'));
  assert.deepEqual(Array.from(fila.querySelectorAll('button'), (b) => b.textContent), ['Reabrir Febrero 2025']);

  // February archived again with CF annulled: CF is no longer named; another
  // taxpayer active sees none of them.
  importar(w, 'shell/archivo_declarados.js')._declaradosAnotarMes('2025-02', [{ codigoGen: RF }],
    [{ codigoGen: VF }, { codigoGen: CF, anuladoMH: true, estadoMH: 'Invalidado' }]);
  // (VF stays: February was archived again without its annulment.)
  assert.deepEqual(notas('03'), [NOTA_FEB('vf.json', VF), NOTA_FEB('anula_rf.json', RF)]);
  const estado = importar(w, 'shell/estado.js');
  estado.ponerPerfiles({ ...estado._perfiles, p2: { nombre: 'CLIENTE C, S.A.', nit: '0614-111111-111-1', nrc: '1111' } });
  estado.ponerPerfilActivoKey('p2');
  assert.deepEqual(notas('03'), []);
});
