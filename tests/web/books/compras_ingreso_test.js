// Local file loads and the inbox import into the purchases register.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarCompras, importar, ponerLista } = require('./compras_entorno');
const { dte, evento } = require('./compras_dte');

const C1 = 'AAAAAAA1-1111-2222-3333-444444444444';
const C2 = 'BBBBBBB2-1111-2222-3333-444444444444';
const C3 = 'CCCCCCC3-1111-2222-3333-444444444444';
const C4 = 'DDDDDDD4-1111-2222-3333-444444444444';

function entrada(w, archivos) {
  return { files: archivos.map(([nombre, contenido]) => new w.File([contenido], nombre)), value: 'x' };
}

async function pagina(respuestaRescate) {
  const pedidos = [];
  const pag = await cargarCompras({
    fetch: async (url, op) => {
      pedidos.push({ url, cuerpo: op && op.body ? JSON.parse(op.body) : null });
      return { ok: true, status: 200, json: async () => respuestaRescate || { resultados: [] } };
    },
  });
  pag.pedidos = pedidos;
  return pag;
}

function textoMensaje(d) {
  return d.getElementById('comprasUploadMsg').textContent;
}

test('carga de archivos: compras, ventas omitidas, eventos, rescate y archivos omitidos', async () => {
  const rescatado = { numDTE: C4, codigoGen: C4, tipoDte: '03', fecha: '2025-03-12', proveedor: 'RESCATADO S.A.', tieneJSON: true,
    comprasIntGravadas: 10, creditoFiscal: 1.3, totalCompras: 11.3 };
  const { window: w, document: d, pedidos } = await pagina({
    resultados: [{ ok: true, archivo: 'roto1.json', doc: rescatado }, { ok: false, archivo: 'roto2.json', mensaje: 'no' }],
  });
  // A purchase and a sale already loaded, both annulled by the event of this load.
  ponerLista(w, 'docs', [{ numDTE: C3, codigoGen: C3.toLowerCase(), tipoDte: '03', fecha: '2025-03-01', proveedor: 'X', nitProv: '06140101011011' }]);
  ponerLista(w, 'ventasDocs', [{ codigoGen: C3.replace(/-/g, ''), tipoDte: '03', fecha: '2025-03-02', nitEmi: '0614-010101-101-1' }]);
  const entradaArchivos = entrada(w, [
    ['compra1.json', JSON.stringify(dte({ codigo: C1, gravada: 100, iva: 13 }))],
    ['Compra1.PDF', '%PDF-1.4 ya viene con su JSON'],
    ['factura_consumidor.json', JSON.stringify(dte({ tipo: '01', codigo: C2, gravada: 10 }))],
    ['anulacion_' + C3 + '.json', JSON.stringify(evento(C3))],
    // A regular document whose name speaks of an annulment enters as a document.
    ['nota_de_anulacion_proveedor.json', JSON.stringify(dte({ tipo: '05', codigo: 'EEEEEEE5-1111-2222-3333-444444444444', gravada: 20, iva: 2.6 }))],
    ['roto1.json', '{"identificacion": {"tipoDte": "03"'],
    ['roto2.json', 'no es json'],
    ['notas.txt', 'texto'],
    ['solo.pdf', '%PDF-1.4 sin JSON'],
  ]);
  await w.handleFilesCompras(entradaArchivos);
  assert.equal(entradaArchivos.value, '');
  const lista = Array.from(w.docs);
  assert.deepEqual(lista.map((x) => x.numDTE), [C3, C1, 'EEEEEEE5-1111-2222-3333-444444444444', C4]);
  assert.equal(lista[0].anuladoMH, true);
  assert.equal(lista[0].estadoMH, 'Invalidado');
  assert.equal(w.ventasDocs[0].estadoMH, 'Invalidado');
  assert.equal(lista[2].tipoDte, '05');
  const rescates = pedidos.filter((p) => p.url === '/api/rescatar-json');
  assert.equal(rescates.length, 1);
  assert.deepEqual(rescates[0].cuerpo.archivos.map((a) => a.nombre), ['roto1.json', 'roto2.json']);
  assert.equal(rescates[0].cuerpo.archivos[1].texto, 'no es json');
  const msg = textoMensaje(d);
  // Each count agrees with its number, and the files not taken are named in the message itself.
  for (const parte of ['✓ 3 docs cargados', '1 JSON con formato irregular, recuperado', '1 factura/exportación omitida',
    '1 evento de invalidación aplicado', '1 JSON no se pudo leer', '1 archivo omitido',
    '1 PDF omitido: ya venía en su JSON', 'No se pudo leer: roto2.json', 'Omitido (no es JSON, PDF ni imagen, o no se pudo leer): notas.txt']) {
    assert.ok(msg.includes(parte), parte + ' en ' + msg);
  }
  // The PDF that came with its JSON is counted once, by the tax authority's intake that ran.
  assert.ok(!msg.includes('ya venian con su JSON'), msg);
  // The PDF without its JSON went to the tax authority's intake: its key first.
  const llaves = pedidos.filter((p) => p.url === '/api/completar-mh' && p.cuerpo.soloLlave);
  assert.deepEqual(llaves.map((p) => p.cuerpo.archivos.map((a) => a.nombre)), [['solo.pdf']]);
  const insignias = Array.from(d.querySelectorAll('#comprasUploadMsg .badge'));
  assert.equal(insignias.find((b) => b.textContent.includes('no se pudo leer')).title, 'roto2.json');
  assert.match(insignias.find((b) => b.textContent.includes('archivo omitido')).title, /notas\.txt/);
  // The register lists the loaded purchases (the annulled one too).
  assert.equal(d.getElementById('cResTotal').textContent, '4');
});

// An event file is never a document: an invalidation the engine's rescue read annuls as one
// read here does, and a contingency event, read here or by the rescue, loads nothing.
test('eventos: ni una invalidación rescatada ni una contingencia entran como documentos', async () => {
  const nit = '06140101011011';
  const { window: w, document: d } = await pagina({
    resultados: [
      { ok: true, archivo: 'anulacion_rota.json', evento: 'invalidacion', codigoInvalidado: C3, nitEmisor: nit },
      { ok: true, archivo: 'contingencia_rota.json', evento: 'contingencia' },
    ],
  });
  ponerLista(w, 'docs', [{ numDTE: C3, codigoGen: C3.toLowerCase(), tipoDte: '03', fecha: '2025-03-01', proveedor: 'X', nitProv: nit }]);
  ponerLista(w, 'ventasDocs', []);
  const contingencia = {
    identificacion: { version: 3, ambiente: '01', codigoGeneracion: C4, fTransmision: '2025-03-24', hTransmision: '11:03:28' },
    emisor: { nit, nombre: 'EMISOR' },
    detalleDTE: [{ noItem: 1, codigoGeneracion: C1, tipoDoc: '03' }],
    motivo: { fInicio: '2025-03-24', fFin: '2025-03-24', tipoContingencia: 1, motivoContingencia: 'Sin conexión' },
  };
  await w.handleFilesCompras(entrada(w, [
    ['anulacion_rota.json', '{"identificacion": '],
    ['contingencia_rota.json', '{"detalleDTE": ['],
    ['contingencia.json', JSON.stringify(contingencia)],
  ]));
  assert.deepEqual(Array.from(w.docs).map((x) => [x.numDTE, x.estadoMH]), [[C3, 'Invalidado']]);
  const msg = textoMensaje(d);
  for (const parte of ['✓ 0 docs cargados', '1 evento de invalidación aplicado', '2 eventos de contingencia (no son documentos)']) {
    assert.ok(msg.includes(parte), parte + ' en ' + msg);
  }
  assert.ok(!msg.includes('no se pudo leer') && !msg.includes('no se pudieron leer'), msg);
});

test('la misma compra dos veces se fusiona, y un JSON conserva el PDF de su registro', async () => {
  const { window: w } = await pagina();
  ponerLista(w, 'docs', [{ numDTE: C1, codigoGen: C1, tipoDte: '03', fecha: '2025-03-10', proveedor: 'P', tienePDF: true, pdfData: 'x'.repeat(80), pdfFile: 'c1.pdf' }]);
  const json = JSON.stringify(dte({ codigo: C1, gravada: 100, iva: 13 }));
  await w.handleFilesCompras(entrada(w, [['c1.json', json]]));
  await w.handleFilesCompras(entrada(w, [['c1-otra-vez.json', json]]));
  const lista = w.docs;
  assert.equal(lista.length, 1);
  assert.equal(lista[0].tienePDF, true);
  assert.equal(lista[0].pdfFile, 'c1.pdf');
  assert.equal(lista[0].tieneJSON, true);
  assert.equal(lista[0].comprasIntGravadas, 100);
  assert.match(w.document.getElementById('comprasUploadMsg').textContent, /✓ 0 docs cargados/);
});

test('una falla del rescate no detiene la carga: los JSON enviados quedan como no legibles', async () => {
  const pag = await cargarCompras({ fetch: async () => { throw new Error('sin motor'); } });
  const w = pag.window;
  ponerLista(w, 'docs', []);
  await w.handleFilesCompras(entrada(w, [['a.json', '{'], ['b.json', JSON.stringify(dte({ codigo: C2, gravada: 5, iva: 0.65 }))]]));
  assert.equal(w.docs.length, 1);
  assert.match(pag.document.getElementById('comprasUploadMsg').textContent, /1 JSON no se pudo leer/);
});

// A rescue the engine did not answer says so of each file, instead of calling the files broken.
test('sin respuesta del rescate cada JSON enviado se nombra como no recuperado, no como roto', async () => {
  const SIN_RESPUESTA = 'No se pudo leer: a.json (no se pudo recuperar: el programa no respondió)';
  const casos = [
    ['el pedido falla', async () => { throw new Error('sin motor'); }, true],
    ['la respuesta no es JSON', async () => ({ ok: false, status: 502, json: async () => { throw new SyntaxError('Unexpected token <'); } }), true],
    ['el motor contesta sin resultado para el archivo', async () => ({ ok: true, status: 200, json: async () => ({ resultados: [] }) }), false],
  ];
  for (const [caso, rescate, sinRespuesta] of casos) {
    const pag = await cargarCompras({
      fetch: async (url, op) => (url === '/api/rescatar-json' ? rescate() : { ok: true, status: 200, json: async () => ({ ok: true }) }),
    });
    const w = pag.window;
    ponerLista(w, 'docs', []);
    await w.handleFilesCompras(entrada(w, [['a.json', '{']]));
    const msg = textoMensaje(pag.document);
    assert.match(msg, /1 JSON no se pudo leer/, caso);
    assert.equal(msg.includes(SIN_RESPUESTA), sinRespuesta, caso + ': ' + msg);
  }
});

test('importar desde la bandeja: aptos, anulados, tipos ajenos, duplicados, sin sello y ya cargados', async () => {
  const { window: w, document: d } = await pagina();
  const base = { tieneJSON: true, fecha: '2025-03-03', selloRecep: '2025SELLOSELLO', receptor: 'ACME S.A.' };
  ponerLista(w, 'docs', [{ numDTE: 'YA-1', codigoGen: 'YA-1', tipoDte: '03', fecha: '2025-03-01', proveedor: 'P' }]);
  ponerLista(w, 'bandejaCorreo', [
    { ...base, numDTE: 'N1', codigoGen: 'CODIGO-000001', tipoDte: '03', proveedor: 'A' },
    { ...base, numDTE: 'N2', codigoGen: 'CODIGO-000001', tipoDte: '03', proveedor: 'A bis' },
    { ...base, numDTE: 'N3', codigoGen: 'CODIGO-000003', tipoDte: '07', proveedor: 'R' },
    { ...base, numDTE: 'N4', codigoGen: 'CODIGO-000004', tipoDte: '03', proveedor: 'B', anuladoMH: true },
    { ...base, numDTE: 'N5', codigoGen: 'CODIGO-000005', tipoDte: '05', proveedor: 'C', selloRecep: '' },
    { numDTE: 'N6', codigoGen: 'CODIGO-000006', tipoDte: '03', proveedor: 'D', tienePDF: true },
    { ...base, numDTE: 'YA-1', codigoGen: 'YA-1', tipoDte: '03', proveedor: 'P' },
  ]);
  const preguntas = [];
  w.confirm = (m) => { preguntas.push(m); return false; };
  w.importarDesdeCorreo();
  assert.match(preguntas[0], /^ATENCIÓN: 1 documento\(s\) están SIN SELLO/);
  assert.deepEqual(Array.from(w.docs, (x) => x.numDTE), ['YA-1', 'N1']);
  assert.equal(w.docs[1].fromCorreo, true);
  assert.equal(w.bandejaCorreo[0].fromCorreo, undefined);
  const msg = d.getElementById('comprasUploadMsg').textContent;
  for (const parte of ['✓ 1 importado', '1 ya estaba en Compras', '1 no-Libro (queda en bandeja)', '1 duplicado omitido',
    '1 sin sello (quedó en bandeja)', '1 anulado en Hacienda (no se importó)', '1 sin JSON (omitido)']) {
    assert.ok(msg.includes(parte), parte + ' en ' + msg);
  }
  // A second import adds nothing.
  w.importarDesdeCorreo();
  assert.equal(w.docs.length, 2);
});

test('importar con dos receptores abre la elección y solo importa los marcados', async () => {
  const { window: w, document: d } = await pagina();
  const base = { tieneJSON: true, fecha: '2025-03-03', selloRecep: '2025SELLOSELLO', tipoDte: '03', proveedor: 'P' };
  ponerLista(w, 'docs', []);
  ponerLista(w, 'bandejaCorreo', [
    { ...base, numDTE: 'M1', codigoGen: 'CODIGO-M1', receptor: 'otra empresa' },
    { ...base, numDTE: 'M2', codigoGen: 'CODIGO-M2', receptor: ' ACME ' },
    { ...base, numDTE: 'M3', codigoGen: 'CODIGO-M3', receptor: 'acme' },
  ]);
  w.importarDesdeCorreo();
  assert.equal(d.getElementById('valModal').style.display, 'flex');
  const marcas = Array.from(d.querySelectorAll('#valContent .impRec'));
  assert.deepEqual(marcas.map((c) => c.parentNode.children[1].textContent), ['ACME', 'OTRA EMPRESA']);
  assert.ok(marcas.every((c) => c.checked));
  const alertas = [];
  w.alert = (m) => alertas.push(m);
  w._impToggleTodos(false);
  w._impConfirmar();
  assert.deepEqual(alertas, ['Marque al menos un receptor para importar.']);
  marcas[1].checked = true;
  w._impConfirmar();
  assert.deepEqual(Array.from(w.docs, (x) => x.numDTE), ['M1']);
  assert.equal(w.bandejaCorreo.length, 3);
});

test('una copia con el mismo código: se dice si reemplazó o era la misma, y si venía de otro período', async () => {
  const { window: w, document: d } = await pagina();
  ponerLista(w, 'docs', []);
  const septiembre = JSON.stringify(dte({ codigo: C1, fecha: '2025-09-10', gravada: 100, iva: 13 }));
  await w.handleFilesCompras(entrada(w, [['sep.json', septiembre]]));
  assert.match(textoMensaje(d), /✓ 1 doc cargado/);

  // The same file again changes nothing and says so.
  await w.handleFilesCompras(entrada(w, [['sep-copia.json', septiembre]]));
  assert.match(textoMensaje(d), /✓ 0 docs cargados/);
  assert.match(textoMensaje(d), /1 duplicado omitido/);
  assert.doesNotMatch(textoMensaje(d), /reemplazad/);

  // Another file with the same code: the rule that decides which copy stays is kept (the later
  // reading), and the message says it replaced a record, from another period.
  const mayo = JSON.stringify(dte({ codigo: C1, fecha: '2022-05-03', gravada: 50, iva: 6.5 }));
  await w.handleFilesCompras(entrada(w, [['may.json', mayo]]));
  const lista = w.docs;
  assert.equal(lista.length, 1);
  assert.equal(lista[0].fecha, '2022-05-03');
  const msg = textoMensaje(d);
  assert.match(msg, /1 reemplazado/);
  assert.match(msg, /otro período/);
  const aviso = Array.from(d.querySelectorAll('#comprasUploadMsg .badge')).find((b) => /otro período/.test(b.textContent));
  assert.match(aviso.title, /10\/09\/2025 → 03\/05\/2022/);
});

test('lo que la carga no deja en el registro dice adónde fue, y lo que no es un DTE no entra', async () => {
  const { window: w, document: d, pedidos } = await pagina();
  ponerLista(w, 'docs', []);
  const sujeto = {
    identificacion: { tipoDte: '14', codigoGeneracion: C3, numeroControl: 'DTE-14-X', fecEmi: '2025-03-20' },
    emisor: { nit: '06140101901011', nombre: 'EMPRESA COMPRADORA S.A.' },
    sujetoExcluido: { nombre: 'JOSÉ PÉREZ', numDocumento: '01234567-8' },
    resumen: { totalCompra: 300, reteRenta: 30, totalPagar: 270 },
  };
  const retencion = dte({ tipo: '07', codigo: C4, gravada: 0 });
  retencion.resumen.totalSujetoRetencion = 1000;
  retencion.resumen.totalIVAretenido = 10;
  await w.handleFilesCompras(entrada(w, [
    ['compra.json', JSON.stringify(dte({ codigo: C1, gravada: 100, iva: 13 }))],
    ['sujeto.json', JSON.stringify(sujeto)],
    ['retencion.json', JSON.stringify(retencion)],
    ['hola.json', JSON.stringify({ hola: 'mundo' })],
  ]));
  const msg = textoMensaje(d);
  assert.match(msg, /✓ 3 docs cargados/);
  assert.match(msg, /1 → Sujetos Excluidos/);
  assert.match(msg, /1 → Retenciones/);
  assert.match(msg, /1 no reconocido como DTE/);
  assert.equal(d.querySelectorAll('#tbComprasBody tr').length, 1);
  // A file that parses but is no DTE is not sent for rescue: there is nothing to rescue.
  assert.equal(pedidos.filter((p) => p.url === '/api/rescatar-json').length, 0);
  const lista = Array.from(w.docs);
  assert.equal(lista.length, 3);
  // The excluded subject is the seller, at the purchase amount, as its own panel reads it.
  const se = lista.find((x) => x.tipoDte === '14');
  assert.deepEqual([se.proveedor, se.totalCompras, se.retencion, se.duiProv, se.esSujetoExcluido], ['JOSÉ PÉREZ', 300, 30, '012345678', true]);
  assert.deepEqual(JSON.parse(JSON.stringify(se)), JSON.parse(JSON.stringify(w._parseSujetoExcluidoJSON(sujeto, 'sujeto.json'))));
  const ret = lista.find((x) => x.tipoDte === '07');
  assert.deepEqual([ret.totalIVAretenido, ret.totalSujetoRetencion], [10, 1000]);
});

test('carga de muchos archivos: la página tiene turnos mientras se ingresan, en su orden', async () => {
  const { window: w } = await pagina();
  // Fewer files than the page reads at once: the turns come from the slices, not the reading.
  const n = 60;
  const lista = [];
  const codigo = (i) => 'EEEEEEE' + String(i % 10) + '-1111-2222-3333-' + String(i).padStart(12, '0');
  for (let i = 0; i < n; i++) lista.push(['c' + i + '.json', JSON.stringify(dte({ codigo: codigo(i), n: i + 1, gravada: 10, iva: 1.3 }))]);
  const reloj = w.performance.now.bind(w.performance);
  let extra = 0;
  w.performance.now = () => { extra += 5; return reloj() + extra; };
  const vistos = [];
  let sigue = true;
  const mirar = () => { vistos.push(w.docs.length); if (sigue) w.setTimeout(mirar, 0); };
  try {
    const carga = w.handleFilesCompras(entrada(w, lista));
    w.setTimeout(mirar, 0);
    await carga;
  } finally {
    sigue = false;
    w.performance.now = reloj;
  }
  assert.ok(vistos.some((k) => k > 0 && k < n), vistos.join(','));
  assert.deepEqual(Array.from(w.docs, (d) => d.codigoGen), lista.map((_, i) => codigo(i)));
});

// Making a Blob is a synchronous call into the browser, which on a busy machine held the page
// for seconds in a month's load: each file is read on its own, none is put in a Blob.
test('una carga lee cada archivo por sí mismo, sin hacer un Blob de ellos', async () => {
  const { window: w } = await pagina();
  ponerLista(w, 'docs', []);
  const codigo = (i) => 'GGGGGGG' + String(i % 10) + '-1111-2222-3333-' + String(i).padStart(12, '0');
  const lista = [];
  for (let i = 0; i < 100; i++) lista.push(['c' + i + '.json', JSON.stringify(dte({ codigo: codigo(i), n: i + 1, gravada: 10, iva: 1.3 }))]);
  const archivos = entrada(w, lista);
  const B = w.Blob;
  let hechos = 0;
  w.Blob = function (...a) { hechos++; return new B(...a); };
  try {
    await w.handleFilesCompras(archivos);
  } finally {
    w.Blob = B;
  }
  assert.equal(hechos, 0);
  assert.deepEqual(Array.from(w.docs, (d) => d.codigoGen), lista.map((_, i) => codigo(i)));
});

// The page's turns and the steps of a load, in the order they happen: a turn as the page asks
// the browser for it, a step as it reads one of the registers (handed in as views that watch
// their reads and restored by `fin()`), named by the innermost of `nombres` on the stack.
function anotarTurnos(w, nombres) {
  const orden = [];
  const estado = importar(w, 'shell/estado.js');
  const porciones = importar(w, 'shell/porciones.js');
  porciones._ponerCeder((turno) => { orden.push('turno'); return turno(); });
  const patron = new RegExp('\\bat (?:[\\w$]+\\.)?(' + nombres.join('|') + ')\\d* ');
  const leida = () => {
    const limite = Error.stackTraceLimit;
    Error.stackTraceLimit = 80;
    const pila = new Error().stack;
    Error.stackTraceLimit = limite;
    const m = patron.exec(pila);
    if (m && orden[orden.length - 1] !== m[1]) orden.push(m[1]);
  };
  const vigilada = (lista) => new w.Proxy(lista, { get: (o, k, r) => { leida(); return Reflect.get(o, k, r); } });
  const listas = { docs: estado.docs, ventasDocs: estado.ventasDocs, bandejaCorreo: estado.bandejaCorreo };
  estado.ponerDocs(vigilada(listas.docs));
  estado.ponerVentasDocs(vigilada(listas.ventasDocs));
  estado.ponerBandejaCorreo(vigilada(listas.bandejaCorreo));
  orden.fin = () => {
    porciones._ponerCeder(null);
    estado.ponerDocs(listas.docs);
    estado.ponerVentasDocs(listas.ventasDocs);
    estado.ponerBandejaCorreo(listas.bandejaCorreo);
  };
  return orden;
}

test('al final de una carga cada repintado de una lista entera es una tarea aparte', async () => {
  const { window: w } = await pagina();
  ponerLista(w, 'docs', []);
  const pasos = ['_autoSetPeriodo', '_pintarRegistroCompras', '_depurarRegistroCompras', '_actualizarBotonIdentProv', '_actualizarBotonFallos', 'renderVentas'];
  const orden = anotarTurnos(w, ['_leerJSONCompra'].concat(pasos));
  try {
    await w.handleFilesCompras(entrada(w, [['a.json', JSON.stringify(dte({ codigo: C1, n: 1, gravada: 10, iva: 1.3 }))]]));
  } finally {
    orden.fin();
  }
  assert.equal(w.docs.length, 1);
  // A month of tens of thousands makes each of these a long task: the browser gets a turn
  // after the last file and before each step, the purchases register's and the sales one's.
  let antes = orden.indexOf('_leerJSONCompra');
  for (const paso of pasos) {
    const i = orden.indexOf(paso, antes + 1);
    assert.ok(i > antes && orden.slice(antes + 1, i).includes('turno'), paso + ': ' + orden.join(','));
    antes = i;
  }
});

// A clock of the page where each look at it costs a millisecond, and so does each look at a
// record of `docs`: the longest stretch between two turns of the browser is the longest task
// of the load. The files, the rescued ones too, come in slices, each found through an index
// of the load, and each step of the end of the load is a task of its own: no stretch holds
// more than a few passes over the list (the longest step, the buttons, makes three).
test('carga en un mes largo: ninguna tarea pasa de una porción o de tres pasadas por la lista', async () => {
  const codigo = (i) => 'FFFFFFF' + String(i % 10) + '-1111-2222-3333-' + String(i).padStart(12, '0');
  const rotos = [];
  for (let i = 0; i < 30; i++) rotos.push({ ok: true, doc: { numDTE: codigo(900 + i), codigoGen: codigo(900 + i), tipoDte: '03', fecha: '2025-03-12', proveedor: 'RESCATADO S.A.', tieneJSON: true } });
  const { window: w } = await pagina({ resultados: rotos });
  const previos = [];
  for (let i = 0; i < 500; i++) previos.push(w.parseJSON(dte({ codigo: codigo(i), n: i + 1, gravada: 10, iva: 1.3 }), 'p' + i + '.json'));
  ponerLista(w, 'docs', previos);
  const archivos = [];
  for (let i = 0; i < 60; i++) archivos.push(['c' + i + '.json', JSON.stringify(dte({ codigo: codigo(500 + i), n: 501 + i, gravada: 10, iva: 1.3 }))]);
  for (let i = 0; i < rotos.length; i++) archivos.push(['roto' + i + '.json', '{"identificacion": {']);
  let t = 0, desdeTurno = 0, mayor = 0;
  const mirar = () => { t += 1; mayor = Math.max(mayor, t - desdeTurno); };
  const lista = w.docs;
  w.ponerDocs(new w.Proxy(lista, { get: (o, k, r) => { if (typeof k === 'string' && /^\d+$/.test(k)) mirar(); return Reflect.get(o, k, r); } }));
  const reloj = Object.getOwnPropertyDescriptor(w.performance, 'now');
  Object.defineProperty(w.performance, 'now', { configurable: true, value: () => { mirar(); return t; } });
  const porciones = importar(w, 'shell/porciones.js');
  porciones._ponerCeder((turno) => turno().then(() => { desdeTurno = t; }));
  const porcion = porciones._PORCION_MS;
  try {
    await w.handleFilesCompras(entrada(w, archivos));
  } finally {
    porciones._ponerCeder(null);
    if (reloj) Object.defineProperty(w.performance, 'now', reloj); else delete w.performance.now;
    w.ponerDocs(lista);
  }
  assert.equal(lista.length, 500 + 60 + rotos.length);
  assert.deepEqual(Array.from(lista.slice(-rotos.length), (d) => d.codigoGen), rotos.map((r) => r.doc.codigoGen));
  assert.ok(mayor <= Math.max(porcion, 3 * lista.length) + 20, `una tarea de ${mayor} ms con ${lista.length} registros`);
});

// A file that neither the page nor the engine can read is named with the engine's reason.
test('carga de archivos: un JSON ilegible se nombra con su motivo', async () => {
  const motivo = 'no es JSON válido: la lectura se detuvo en la línea 1, columna 40';
  const { window: w, document: d } = await pagina({
    resultados: [{ ok: false, archivo: 'roto.json', mensaje: 'El archivo no tiene una estructura DTE reconocible.', motivo }],
  });
  ponerLista(w, 'docs', []);
  await w.handleFilesCompras(entrada(w, [['roto.json', '{"identificacion": {"tipoDte": "03"} "resumen": {}}']]));
  const insignia = Array.from(d.querySelectorAll('#comprasUploadMsg .badge')).find((b) => b.textContent.includes('no se pudo leer'));
  assert.equal(insignia.title, 'roto.json (' + motivo + ')');
});

test('un JSON que no es DTE se nombra en el mensaje, que no se cierra solo ni se da por éxito', async () => {
  const { window: w, document: d } = await pagina();
  ponerLista(w, 'docs', []);
  const temporizadores = [];
  const poner = w.setTimeout.bind(w);
  w.setTimeout = (f, ms, ...a) => { temporizadores.push(ms); return poner(f, ms, ...a); };
  await w.handleFilesCompras(entrada(w, [['lista_de_precios.json', JSON.stringify({ productos: [{ codigo: 1 }] })]]));
  const msg = textoMensaje(d);
  assert.match(msg, /^⚠ 0 docs cargados/);
  assert.match(msg, /1 no reconocido como DTE/);
  assert.match(msg, /No reconocido como DTE: lista_de_precios\.json/);
  assert.ok(!temporizadores.includes(9000), 'el mensaje con un archivo no tomado queda a la vista');
  assert.notEqual(d.getElementById('comprasUploadMsg').style.display, 'none');
});

test('la bandeja vacía pregunta por la cuenta de correo que se va a leer, no por "Gmail"', async () => {
  const casos = [
    [[], /¿Ir al panel Correo para agregar una cuenta y descargar\?$/],
    [[{ id: 1, email: 'compras@empresa.test', provider: 'imap', activa: true }], /¿Ir al correo compras@empresa\.test para descargar\?$/],
    [[{ id: 1, email: 'a@empresa.test', provider: 'imap', activa: true }, { id: 2, email: 'b@otra.test', provider: 'm365', activa: true },
      { id: 3, email: 'c@no.test', provider: 'gmail', activa: false }], /descargar de a@empresa\.test, b@otra\.test\?$/],
  ];
  for (const [cuentas, esperada] of casos) {
    const { window: w } = await pagina();
    ponerLista(w, 'bandejaCorreo', []);
    w.ponerCuentasGuardadas([...cuentas]);
    const preguntas = [];
    w.confirm = (m) => { preguntas.push(m); return false; };
    w.importarDesdeCorreo();
    assert.equal(preguntas.length, 1);
    assert.match(preguntas[0], /^La Bandeja de Entrada está vacía\.\n\n/);
    assert.match(preguntas[0], esperada);
    assert.doesNotMatch(preguntas[0], /Gmail/);
  }
});
