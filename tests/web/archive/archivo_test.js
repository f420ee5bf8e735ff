// Archiving a month from the page, reopening it and restoring a backup, against a stand-in
// engine: what is collected for a month, the work state written and read back, the report of
// a partial save, and what a restore writes into local storage.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { respuesta, pagina } = require('./archivo_entorno');
const { importar } = require('../pagina');
const { hasta } = require('../../espera');

const explorador = (w) => importar(w, 'archive/explorador.js');
const respaldo = (w) => importar(w, 'archive/respaldo.js');

const plano = (x) => JSON.parse(JSON.stringify(x));
const b64 = (t) => Buffer.from(t).toString('base64');
const PDF = 'data:application/pdf;base64,' + 'JVBERi0xLjQK'.repeat(10);

function julio() {
  return {
    docs: [
      { codigoGen: 'AAA:1/2', tipoDte: '03', fecha: '2025-07-03', tieneJSON: true, jsonData: { a: 1 }, tienePDF: true, pdfData: PDF, _idxServidor: 9 },
      // Same kind and base name: its in-memory files are not sent twice.
      { codigoGen: 'AAA:1/2', tipoDte: '03', fecha: '2025-07-04', tieneJSON: true, jsonData: { a: 2 } },
      { numDTE: 'R1', tipoDte: '07', fecha: '2025-07-05', tieneJSON: true, jsonData: { r: 1 } },
      // A PDF-only purchase the engine's download holds at position 3; flagged JSON, which answers 404.
      { numControl: 'DTE-03-X', tipoDte: '03', fecha: '2025-07-06', tieneJSON: true, tienePDF: true, _idxServidor: 3, percepcion: '1.5' },
      // Previous month, taken in by no book's option: neither a source document nor in the state.
      { codigoGen: 'JUN', tipoDte: '03', fecha: '2025-06-30', tieneJSON: true, jsonData: { j: 1 } },
      null,
      { tipoDte: '14', fecha: '2025-07-09', tieneJSON: true, jsonData: { s: 1 } },
    ],
    ventas: [
      { codigoGen: 'V1', tipoDte: '01', fecha: '2025-07-10', tieneJSON: true, jsonData: { v: 1 } },
      { codigoGen: 'V2', tipoDte: '03', fecha: '2025-07-11', tieneJSON: true, jsonData: { v: 2 } },
    ],
  };
}

function ponerListas(w, { docs, ventas }) {
  w.ponerDocs(docs.slice());
  w.ponerVentasDocs(ventas.slice());
}

test('lo que se junta de un mes: clase y nombre de cada documento, lo traído del motor y el estado de trabajo primero', async () => {
  let guardado = null;
  const pag = await pagina({
    '/api/archivo': (c) => {
      if (c.accion === 'existe') return { ok: true, existe: true, archivos: 12 };
      guardado = c;
      return { ok: true, escritos: c.archivos.map((a) => (a.carpeta === '_raiz' ? '' : a.carpeta + '/') + a.nombre), fallos: [], omitidos: 0 };
    },
    '/api/json/': () => respuesta({ error: 'JSON no disponible' }, 404),
    '/api/pdfview/': (c, ruta) => (ruta === '/api/pdfview/3' ? respuesta(Buffer.alloc(200, 7)) : respuesta('', 404)),
    '/api/libro-pdf': () => respuesta({ error: 'no' }, 404),
    '/api/respaldo': () => ({ ok: true }),
  });
  const w = pag.window;
  ponerListas(w, julio());
  w.ponerPerfiles({ ...w._perfiles, p1: { nombre: 'Comercial Ñandú, S.A.', nit: '0614-010190-101-1', sucursales: [] } });
  w.ponerPerfilActivoKey('p1');
  w.document.getElementById('lMes').value = '06';
  const preguntas = [];
  w.confirm = (t) => { preguntas.push(t); return true; };
  await w.archivarPeriodo('07', '2025');

  assert.match(preguntas[0], /^¿Guardar el trabajo de este período en el archivo de Velarix\?\n\nContribuyente: Comercial Ñandú, S\.A\. \(NIT 0614-010190-101-1\)\nPeríodo: Julio 2025\n/);
  assert.ok(preguntas[0].endsWith('⚠ ATENCIÓN: Julio 2025 de Comercial Ñandú, S.A. (NIT 0614-010190-101-1) YA está archivado (12 archivos).\nSi continúa, se REEMPLAZA por lo que tiene ahora en pantalla.\n'));
  assert.equal(guardado.accion, 'guardar');
  assert.deepEqual([guardado.contribuyente, guardado.anio, guardado.mes], ['Comercial Ñandú, S.A.', '2025', '07']);
  const items = guardado.archivos;
  assert.deepEqual([items[0].carpeta, items[0].nombre], ['_raiz', '_sesion.json']);
  const soporte = items.filter((i) => i.carpeta.startsWith('Documentos Soporte'))
    .map((i) => i.carpeta.substring(19) + '/' + i.nombre);
  assert.deepEqual(soporte, [
    'Compras/AAA_1_2.json', 'Compras/AAA_1_2.pdf', 'Retenciones/R1.json', 'Sujetos Excluidos/doc.json',
    'Ventas Consumidor Final/V1.json', 'Ventas Contribuyentes/V2.json', 'Percepciones/DTE-03-X.pdf', 'Compras/DTE-03-X.pdf',
  ]);
  const porNombre = Object.fromEntries(items.map((i) => [i.carpeta + '/' + i.nombre, i.datos]));
  assert.equal(Buffer.from(porNombre['Documentos Soporte/Compras/AAA_1_2.json'], 'base64').toString(), '{\n  "a": 1\n}');
  assert.equal(porNombre['Documentos Soporte/Compras/AAA_1_2.pdf'], PDF.split(',')[1]);
  assert.deepEqual(Buffer.from(porNombre['Documentos Soporte/Percepciones/DTE-03-X.pdf'], 'base64'), Buffer.alloc(200, 7));

  const sesion = JSON.parse(Buffer.from(items[0].datos, 'base64').toString('utf8'));
  assert.deepEqual(Object.keys(sesion), ['version', 'guardado', 'contribuyente', 'nit', 'anio', 'mes', 'docs', 'ventas', 'incluirAnteriores']);
  assert.equal(sesion.version, 1);
  assert.match(sesion.guardado, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.equal(sesion.docs.length, 5);
  assert.ok(sesion.docs.every((d) => !('pdfData' in d) && !('_idxServidor' in d)));
  assert.ok(!sesion.docs.some((d) => d.codigoGen === 'JUN'));
  assert.equal(sesion.ventas.length, 2);
  // The book's selectors are shown as before; the report counts books, annexes and documents.
  assert.equal(w.document.getElementById('lMes').value, '06');
  const ok = pag.avisos.find(([m]) => m.startsWith('✓ Archivado'));
  assert.ok(ok, JSON.stringify(pag.avisos));
  assert.ok(pag.pedidos.some((p) => p.ruta === '/api/respaldo' && p.cuerpo.accion === 'auto'));

  // Reopened: the same records come back, marked with the archived month.
  const mesAntes = plano(sesion.docs);
  w.ponerDocs([]);
  w.ponerVentasDocs([]);
  const pag2 = await pagina({ '/api/archivo': () => ({ ok: true, sesion }) });
  const w2 = pag2.window;
  w2.ponerDocs(w2.docs.concat([{ codigoGen: 'SIN ARCHIVAR', fecha: '2025-08-01' }]));
  const preguntas2 = [];
  w2.confirm = (t) => { preguntas2.push(t); return true; };
  await w2._expAbrirPeriodo({ contribuyente: 'Comercial Ñandú, S.A.', anio: '2025', mes: '07 Julio' });
  assert.match(preguntas2[0], /Se cargarán 5 compra\(s\) y 2 venta\(s\)\.\n\n⚠ Lo que tiene cargado ahora \(1 compra\(s\) y 0 venta\(s\)\) se quita de la pantalla\.\nDe ellos, 1 no están en el archivo: quedan en el disco como trabajo sin archivar de su período/);
  const vueltos = plano(w2.docs);
  assert.deepEqual(vueltos.map(({ _archRef, _archVenta, ...r }) => r), mesAntes);
  assert.deepEqual(vueltos[0]._archRef, { contribuyente: 'Comercial Ñandú, S.A.', carpeta: 'Comercial Ñandú, S.A.', anio: '2025', mes: '07 Julio' });
  assert.ok(w2.ventasDocs.every((v) => v._archVenta === true));
  for (const id of ['lMes', 'a3Mes', 'vccfMes', 'liqMes']) assert.equal(w2.document.getElementById(id).value, '07');
  assert.equal(w2.document.getElementById('lAnio').value, '2025');
  assert.ok(pag2.avisos.some(([m]) => m === '✓ Período abierto: 5 compras y 2 ventas de 07 Julio 2025.'));
});

test('cada documento va con su JSON y su PDF bajo cada registro que lo cuenta', async () => {
  let guardado = null;
  const VENTA = 'ABCDEF01-2345-6789-ABCD-EF0123456789';
  const pdfVenta = Buffer.alloc(300, 5);
  const pag = await pagina({
    '/api/archivo': (c) => {
      if (c.accion === 'existe') return { ok: true, existe: false };
      guardado = c;
      return { ok: true, escritos: [], fallos: [], omitidos: 0 };
    },
    // The engine's download holds the PDF of the sale (its code with hyphens), and another
    // document without one.
    '/api/docs': () => ({ docs: [{ codigoGen: 'OTRO', tienePDF: false }, { codigoGen: VENTA, tienePDF: true, pdfFile: 'venta.pdf' }] }),
    '/api/pdfview/': (c, ruta) => (ruta === '/api/pdfview/1' ? respuesta(pdfVenta) : respuesta('', 404)),
    '/api/libro-pdf': () => respuesta({ error: 'no' }, 404),
    '/api/respaldo': () => ({ ok: true }),
  });
  const w = pag.window;
  ponerListas(w, {
    docs: [
      // A tax-credit voucher with a perception counts in the purchases book and Anexo 3 too.
      { codigoGen: 'PERC-1', tipoDte: '03', fecha: '2025-07-03', proveedor: 'P', percepcion: 10, tieneJSON: true, jsonData: { p: 1 }, tienePDF: true, pdfData: PDF },
      // A PDF-only purchase completed from the tax authority: the authority's JSON is its JSON.
      { codigoGen: 'MH-1', tipoDte: '03', fecha: '2025-07-04', proveedor: 'Q', tieneJSON: false, origenMH: true, jsonData: { mh: 1 }, tienePDF: true, pdfData: PDF },
    ],
    ventas: [
      { codigoGen: VENTA.replace(/-/g, ''), tipoDte: '03', fecha: '2025-07-10', tieneJSON: true, tienePDF: false, jsonData: { v: 1 } },
      { codigoGen: 'SINPDF', tipoDte: '01', fecha: '2025-07-11', tieneJSON: true, tienePDF: false, jsonData: { v: 2 } },
    ],
  });
  w.ponerPerfiles({ ...w._perfiles, p1: { nombre: 'X', nit: '0614-010190-101-1', sucursales: [] } });
  w.ponerPerfilActivoKey('p1');
  w.confirm = () => true;
  await w.archivarPeriodo('07', '2025');
  const porNombre = Object.fromEntries(guardado.archivos.filter((i) => i.carpeta.startsWith('Documentos Soporte/'))
    .map((i) => [i.carpeta.substring(19) + '/' + i.nombre, i.datos]));
  const codVenta = VENTA.replace(/-/g, '');
  assert.deepEqual(Object.keys(porNombre), [
    'Percepciones/PERC-1.json', 'Compras/PERC-1.json', 'Percepciones/PERC-1.pdf', 'Compras/PERC-1.pdf',
    'Compras/MH-1.json', 'Compras/MH-1.pdf',
    'Ventas Contribuyentes/' + codVenta + '.json', 'Ventas Consumidor Final/SINPDF.json',
    'Ventas Contribuyentes/' + codVenta + '.pdf',
  ]);
  assert.equal(Buffer.from(porNombre['Compras/MH-1.json'], 'base64').toString(), '{\n  "mh": 1\n}');
  assert.deepEqual(Buffer.from(porNombre['Ventas Contribuyentes/' + codVenta + '.pdf'], 'base64'), pdfVenta);
  // Only the engine's document with a PDF is asked for it.
  assert.deepEqual(pag.pedidos.filter((p) => p.ruta.startsWith('/api/pdfview/')).map((p) => p.ruta), ['/api/pdfview/1']);
  // The work state knows the sale now has its PDF archived, to fetch it back when reopened.
  const sesion = JSON.parse(Buffer.from(guardado.archivos[0].datos, 'base64').toString('utf8'));
  assert.deepEqual(sesion.ventas.map((v) => v.tienePDF), [true, false]);
});

test('reabrir y cancelar no toca las listas; reabierto se vuelve a archivar con lo traído del archivo', async () => {
  const pedidosZip = [];
  const sesion = { contribuyente: 'X', docs: [{ codigoGen: 'K1', tipoDte: '03', fecha: '2025-07-02', tieneJSON: true, tienePDF: true, jsonData: { k: 1 } }], ventas: [] };
  let guardado = null;
  const pag = await pagina({
    '/api/archivo': (c) => {
      if (c.accion === 'sesion') return { ok: true, sesion };
      if (c.accion === 'existe') return { ok: true, existe: false, archivos: 0 };
      guardado = c;
      return { ok: true, escritos: [], fallos: [], omitidos: 0 };
    },
    '/api/archivo-zip': (c) => { pedidosZip.push(c); return c.nombre === 'K1.pdf' ? { ok: true, archivo: b64('%PDF-archivado'), nombre: 'K1.pdf' } : { ok: false }; },
  });
  const w = pag.window;
  w.ponerDocs(w.docs.concat([{ codigoGen: 'Y' }]));
  w.confirm = () => false;
  await w._expAbrirPeriodo({ contribuyente: 'X', anio: '2025', mes: '07 Julio' });
  assert.deepEqual(plano(w.docs), [{ codigoGen: 'Y' }]);
  w.confirm = () => true;
  await w._expAbrirPeriodo({ contribuyente: 'X', anio: '2025', mes: '07 Julio' });
  w.ponerPerfiles({ ...w._perfiles, p: { nombre: 'X', nit: '0614-010190-101-1' } });
  w.ponerPerfilActivoKey('p');
  await w.archivarPeriodo('07', '2025');
  assert.deepEqual(plano(pedidosZip), [{ contribuyente: 'X', anio: '2025', mes: '07 Julio', sub: 'Documentos Soporte', sub2: 'Compras', nombre: 'K1.pdf' }]);
  const pdf = guardado.archivos.find((i) => i.nombre === 'K1.pdf');
  assert.equal(Buffer.from(pdf.datos, 'base64').toString(), '%PDF-archivado');
  const s = JSON.parse(Buffer.from(guardado.archivos[0].datos, 'base64').toString());
  assert.deepEqual(s.docs[0]._archRef, { contribuyente: 'X', carpeta: 'X', anio: '2025', mes: '07 Julio' });
});

test('un guardado a medias o rechazado se informa como error con los nombres, nunca como archivado', async () => {
  const casos = [
    [{ ok: true, escritos: ['Libros/a.xlsx'], fallos: ['b.csv', 'c.pdf'], omitidos: 0 }, /No se guardaron 2 archivo\(s\): b\.csv, c\.pdf/],
    [{ ok: true, escritos: ['Libros/a.xlsx'], fallos: [], omitidos: 3 }, /Quedaron fuera 3 de \d+ archivos/],
    [{ ok: false, mensaje: 'No se pudo escribir en el disco: x.pdf. El archivo quedó como estaba.' }, /^No se pudo guardar: No se pudo escribir en el disco: x\.pdf/],
    [{ ok: false }, /^No se pudo guardar: error desconocido$/],
  ];
  for (const [resp, esperado] of casos) {
    const pag = await pagina({ '/api/archivo': (c) => (c.accion === 'existe' ? { ok: true, existe: false } : resp), '/api/respaldo': () => ({ ok: true }) });
    const w = pag.window;
    ponerListas(w, julio());
    w.ponerPerfiles({ ...w._perfiles, p: { nombre: 'X', nit: '0614-010190-101-1' } });
    w.ponerPerfilActivoKey('p');
    w.confirm = () => true;
    await w.archivarPeriodo('07', '2025');
    assert.ok(pag.avisos.some(([m]) => esperado.test(m)), JSON.stringify(pag.avisos));
    assert.ok(!pag.avisos.some(([m]) => m.startsWith('✓')), JSON.stringify(pag.avisos));
    assert.ok(!pag.pedidos.some((p) => p.ruta === '/api/respaldo'));
  }
});

test('más archivos que el tope del archivo: se avisa con la cuenta, y el estado de trabajo va primero', async () => {
  let guardado = null;
  const pag = await pagina({ '/api/archivo': (c) => { if (c.accion === 'guardar') guardado = c; return { ok: true, existe: false, escritos: [], fallos: [], omitidos: 0 }; } });
  const w = pag.window;
  const docs = [];
  for (let i = 0; i < 1300; i++) docs.push({ codigoGen: 'G' + i, tipoDte: '03', fecha: '2025-07-01', tieneJSON: true, jsonData: { i } });
  ponerListas(w, { docs, ventas: [] });
  w.ponerPerfiles({ ...w._perfiles, p: { nombre: 'X', nit: '0614-010190-101-1' } });
  w.ponerPerfilActivoKey('p');
  w.confirm = () => true;
  await w.archivarPeriodo('07', '2025');
  const n = guardado.archivos.length;
  assert.ok(n > 1300);
  assert.equal(guardado.archivos[0].nombre, '_sesion.json');
  assert.ok(pag.avisos.some(([m]) => m.includes('tiene ' + n + ' archivos') && m.includes((n - 1200) + ' quedarán fuera')), JSON.stringify(pag.avisos));
});

test('un mes archivado aparece en el explorador abierto, que vuelve a pedir la lista; cerrado no la pide', async () => {
  const pag = await pagina({ '/api/archivo': () => ({ ok: true, existe: false, arbol: [], escritos: [], fallos: [], omitidos: 0 }) });
  const w = pag.window;
  ponerListas(w, { docs: [{ codigoGen: 'G1', tipoDte: '03', fecha: '2025-07-01' }], ventas: [] });
  w.ponerPerfiles({ ...w._perfiles, p: { nombre: 'X', nit: '0614-010190-101-1' } });
  w.ponerPerfilActivoKey('p');
  w.confirm = () => true;
  const despuesDeGuardar = async () => {
    pag.pedidos.length = 0;
    await w.archivarPeriodo('07', '2025');
    await new Promise((r) => setTimeout(r, 20));
    const acciones = pag.pedidos.filter((p) => p.ruta === '/api/archivo').map((p) => p.cuerpo.accion);
    return acciones.slice(acciones.indexOf('guardar') + 1).filter((a) => a === 'arbol').length;
  };
  w.abrirExplorador();
  assert.equal(await despuesDeGuardar(), 1);
  w.cerrarExplorador();
  assert.equal(await despuesDeGuardar(), 0);
});

test('sin contribuyente activo no se pregunta ni se envía nada', async () => {
  const pag = await pagina({});
  pag.window.confirm = () => { throw new Error('no debe preguntar'); };
  await pag.window.archivarPeriodo('07', '2025');
  assert.deepEqual(pag.avisos.map((a) => a[0]), ['Seleccione primero el contribuyente en Config → Perfiles de Cliente.\n\nEl archivo se organiza por contribuyente.']);
  assert.deepEqual(pag.pedidos.filter((p) => p.ruta !== '/api/ping'), []);
});

test('tamaños, nombres de descarga y número de mes del explorador', async () => {
  const { window: w } = await pagina({});
  for (const [b, t] of [[0, '0 B'], [1023, '1023 B'], [1024, '1 KB'], [1536, '2 KB'], [1048575, '1024 KB'],
    [1048576, '1.0 MB'], [1310720, '1.3 MB'], [2147483648, '2048.0 MB']]) assert.equal(w._archTam(b), t, String(b));
  assert.equal(explorador(w)._archNombreZip({}), 'Velarix.zip');
  assert.equal(explorador(w)._archNombreZip({ contribuyente: 'Comercial El Sol, S.A. de C.V.', anio: '2025', mes: '07 Julio' }),
    'Velarix_Comercial_El_Sol_S_A_de_C_V__2025_07_Julio.zip');
  assert.equal(explorador(w)._archNombreZip({ contribuyente: 'Ñandú & Cía.' }), 'Velarix__and_C_a_.zip');
  assert.equal(explorador(w)._archNombreZip({ contribuyente: 'x'.repeat(200) }).length, 114);
  assert.equal(explorador(w)._archNumeroMes('07 Julio'), 7);
  assert.equal(explorador(w)._archNumeroMes('Julio'), null);
});

test('el explorador pone los nombres del archivo como texto y sus acciones con el nombre ligado', async () => {
  const nombre = '<img src=x onerror="window.__x=1">';
  const arbol = [{ contribuyente: nombre, anios: [{ anio: '2025', meses: [{ mes: '07 Julio', total: 2, peso: 1536,
    subs: [{ nombre: 'Libros', archivos: [{ nombre: '<b>L</b>.xlsx', tam: 10 }], hijos: [] }, { nombre: 'Anexos', archivos: [], hijos: [] },
      { nombre: 'Documentos Soporte', archivos: [], hijos: [] }] }] }] }];
  const borrados = [];
  const pag = await pagina({ '/api/archivo': (c) => { if (c.accion === 'borrar') borrados.push(c); return { ok: true, arbol }; } });
  const w = pag.window;
  w.abrirExplorador();
  await new Promise((r) => setTimeout(r, 20));
  const lista = w.document.getElementById('expLista');
  assert.equal(lista.querySelector('img'), null);
  assert.ok(lista.textContent.includes(nombre));
  assert.ok(lista.textContent.includes('2 archivos'));
  lista.querySelector('a').click();
  // The year's count agrees with its number: one month is "1 mes".
  assert.ok(w.document.getElementById('expLista').textContent.includes('1 mes · 2 archivos'), w.document.getElementById('expLista').textContent);
  lista.ownerDocument.getElementById('expLista').querySelector('a').click();
  const fila = w.document.getElementById('expLista').querySelector('.exp-fila');
  assert.ok(fila.textContent.includes('07 Julio'));
  assert.ok(fila.textContent.includes('2 archivos · 2 KB'));
  w.confirm = () => true;
  fila.querySelector('a[title="Borrar este período"]').click();
  await new Promise((r) => setTimeout(r, 20));
  assert.deepEqual(plano(borrados), [{ accion: 'borrar', contribuyente: nombre, anio: '2025', mes: 7 }]);
  assert.equal(w.__x, undefined);
});

test('la restauración escribe solo las claves propias con texto y deja cada secreto protegido o fuera', async () => {
  const protegidos = [];
  const pag = await pagina({
    '/api/proteger-secreto': (c) => { protegidos.push(c.secreto); return c.secreto === 'falla' ? { ok: false } : { ok: true, protegido: 'prot1:' + b64('P' + c.secreto) }; },
  });
  const w = pag.window;
  const conf = {
    dte_perfiles: '{"a":{"nombre":"A"}}', dte_perfil_activo: 'a', dte_folio_a_compras: '7', dte_logo: 'data:image/png;base64,AA',
    dte_access_hash: 'h', otra_clave: 'x', dte_folio_: 'y', dte_proveedores: { no: 'texto' },
    dte_cuentas: JSON.stringify([
      { email: 'a@x', passObs: b64('clave uno') },
      { email: 'b@x', passObs: 'prot1:' + b64('ya'), refrObs: b64('falla') },
      { email: 'c@x', passObs: 'no es base64!' },
    ]),
  };
  const r = plano(await respaldo(w)._respConfigRestaurada(conf));
  assert.deepEqual(Object.keys(r).sort(), ['dte_access_hash', 'dte_cuentas', 'dte_folio_a_compras', 'dte_logo', 'dte_perfil_activo', 'dte_perfiles']);
  assert.deepEqual(protegidos, ['clave uno', 'falla']);
  assert.deepEqual(JSON.parse(r.dte_cuentas), [
    { email: 'a@x', passObs: 'prot1:' + b64('Pclave uno') },
    { email: 'b@x', passObs: 'prot1:' + b64('ya') },
    { email: 'c@x' },
  ]);
  assert.ok(!r.dte_cuentas.includes('clave uno'));
  assert.equal((await respaldo(w)._respConfigRestaurada({ dte_cuentas: '{"no":"lista"}' })).dte_cuentas, undefined);

  // The backup's configuration carries every key, the accounts with their protected secrets
  // alone (they open only on this computer): never a plain one.
  w.localStorage.setItem('dte_cuentas', JSON.stringify([{ email: 'a@x', passObs: 'prot1:zz', refrObs: b64('plano'), alias: 'A' }]));
  w.localStorage.setItem('cualquiera', 'v');
  const c = plano(w._respConfig());
  assert.deepEqual(JSON.parse(c.dte_cuentas), [{ email: 'a@x', passObs: 'prot1:zz', alias: 'A' }]);
  assert.equal(c.cualquiera, 'v');
});

test('la restauración conserva el secreto que esta computadora ya tiene para la misma cuenta', async () => {
  const pag = await pagina({ '/api/proteger-secreto': () => ({ ok: true, protegido: 'prot1:' + b64('nuevo') }) });
  const w = pag.window;
  w.localStorage.setItem('dte_cuentas', JSON.stringify([
    { email: 'a@x', provider: 'imap', passObs: 'prot1:aqui' },
    { email: 'm@x', provider: 'm365', refrObs: 'prot1:token-aqui' },
    { email: 'b@x', passObs: 'prot1:de-b' },
  ]));
  const r = plano(await respaldo(w)._respConfigRestaurada({ dte_cuentas: JSON.stringify([
    { email: 'a@x', provider: 'imap', alias: 'A' },
    { email: 'm@x', provider: 'm365', refrObs: 'prot1:viejo' },
    // The same address of another kind is another account.
    { email: 'b@x', provider: 'imap' },
    { email: 'c@x', passObs: 'prot1:de-la-copia' },
  ]) }));
  assert.deepEqual(JSON.parse(r.dte_cuentas), [
    { email: 'a@x', provider: 'imap', alias: 'A', passObs: 'prot1:aqui' },
    { email: 'm@x', provider: 'm365', refrObs: 'prot1:token-aqui' },
    { email: 'b@x', provider: 'imap' },
    { email: 'c@x', passObs: 'prot1:de-la-copia' },
  ]);
});

// A stored secret goes only to the server it was given for: the same address and kind that
// the backup puts on another host, port or kind of server inherits no secret, neither this
// computer's nor one the backup carries, and the restore names it.
test('la restauración no da el secreto guardado a la misma cuenta en otro servidor', async () => {
  const pag = await pagina({ '/api/proteger-secreto': () => ({ ok: true, protegido: 'prot1:' + b64('plano') }) });
  const w = pag.window;
  const aqui = [
    { email: 'a@x', provider: 'imap', host: 'mail.x.test', port: '993', passObs: 'prot1:aqui' },
    { email: 'g@x', provider: 'gmail', host: '', port: '', passObs: 'prot1:gmail' },
    { email: 'm@x', provider: 'm365', clientId: 'app', tenant: 'empresa', refrObs: 'prot1:token' },
  ];
  const casos = [
    { nombre: 'mismo servidor', copia: { email: 'a@x', provider: 'imap', host: 'mail.x.test', port: '993' }, pass: 'prot1:aqui' },
    { nombre: 'puerto vacío es 993', copia: { email: 'a@x', provider: 'imap', host: 'mail.x.test', port: '' }, pass: 'prot1:aqui' },
    { nombre: 'puerto numérico', copia: { email: 'a@x', provider: 'imap', host: 'mail.x.test', port: 993 }, pass: 'prot1:aqui' },
    { nombre: 'otro host', copia: { email: 'a@x', provider: 'imap', host: 'mail.otro.test', port: '993' }, cambiada: 'en la copia mail.otro.test:993, aquí mail.x.test:993' },
    { nombre: 'otro host con mayúsculas', copia: { email: 'a@x', provider: 'imap', host: 'MAIL.x.test', port: '993' }, cambiada: 'en la copia MAIL.x.test:993' },
    { nombre: 'otro puerto', copia: { email: 'a@x', provider: 'imap', host: 'mail.x.test', port: '143' }, cambiada: 'en la copia mail.x.test:143' },
    { nombre: 'sin host va a Google', copia: { email: 'a@x', provider: 'imap', host: '', port: '993' }, cambiada: 'en la copia imap.gmail.com:993' },
    { nombre: 'otro host con su propio secreto', copia: { email: 'a@x', provider: 'imap', host: '127.0.0.1', port: '993', passObs: 'prot1:copia' }, cambiada: 'en la copia 127.0.0.1:993' },
    { nombre: 'otra clase de servidor no es la misma cuenta', copia: { email: 'a@x', provider: 'gmail' } },
    { nombre: 'Gmail va siempre a Google', copia: { email: 'g@x', provider: 'gmail', host: 'mail.otro.test', port: '25' }, pass: 'prot1:gmail' },
    { nombre: 'Microsoft, mismo inquilino', copia: { email: 'm@x', provider: 'm365', clientId: 'app', tenant: 'empresa' }, refr: 'prot1:token' },
    { nombre: 'Microsoft, otro inquilino', copia: { email: 'm@x', provider: 'm365', clientId: 'app', tenant: 'otro' }, cambiada: 'Microsoft 365 (inquilino otro, aplicación app)' },
    { nombre: 'Microsoft, otra aplicación', copia: { email: 'm@x', provider: 'm365', clientId: 'ajena', tenant: 'empresa', refrObs: 'prot1:de-la-copia' }, cambiada: 'aplicación ajena' },
  ];
  for (const c of casos) {
    w.localStorage.setItem('dte_cuentas', JSON.stringify(aqui));
    const cambiadas = [];
    const r = plano(await respaldo(w)._respConfigRestaurada({ dte_cuentas: JSON.stringify([c.copia]) }, cambiadas));
    const [cuenta] = JSON.parse(r.dte_cuentas);
    assert.equal(cuenta.passObs, c.pass, c.nombre);
    assert.equal(cuenta.refrObs, c.refr, c.nombre);
    assert.equal(cambiadas.length, c.cambiada ? 1 : 0, c.nombre);
    if (c.cambiada) {
      assert.equal(cambiadas[0].email, c.copia.email, c.nombre);
      assert.ok(('en la copia ' + cambiadas[0].copia + ', aquí ' + cambiadas[0].aqui).includes(c.cambiada), c.nombre + ': ' + JSON.stringify(cambiadas));
    }
  }
});

test('tras la recarga de una restauración la página dice que se restauró, una sola vez', async () => {
  const pag = await pagina();
  const w = pag.window;
  respaldo(w)._respAnotarRestauracion('Archivos repuestos: 3\nDatos de configuración: 5');
  respaldo(w)._respAvisoTrasRecarga();
  respaldo(w)._respAvisoTrasRecarga();
  const dichos = pag.avisos.filter(([m]) => m.includes('restaurada'));
  assert.equal(dichos.length, 1);
  assert.match(dichos[0][0], /^✓ Copia de seguridad restaurada\.\n\nArchivos repuestos: 3\nDatos de configuración: 5/);
  assert.equal(dichos[0][1], 'ok');
});

test('restaurar: la respuesta del motor se escribe filtrada, las claves ausentes quedan, y se recarga', async () => {
  const pag = await pagina({
    '/api/respaldo': (c) => (c.zip === 'UEsD' ? { ok: true, archivos: 4, configuracion: { dte_perfil_activo: 'b', extraña: 'x' } } : { ok: false, mensaje: 'No es una copia.' }),
  });
  const w = pag.window;
  let recargas = 0;
  respaldo(w)._ponerRecargar(() => { recargas++; });
  w.localStorage.setItem('dte_logo', 'queda');
  w.confirm = () => true;
  const archivo = new w.File([Buffer.from('PK\x03')], 'copia.zip', { type: 'application/zip' });
  const input = { files: [archivo], value: 'C:\\copia.zip' };
  await w._respRestaurar(input);
  assert.equal(input.value, '');
  assert.equal(w.localStorage.getItem('dte_perfil_activo'), 'b');
  assert.equal(w.localStorage.getItem('extraña'), null);
  assert.equal(w.localStorage.getItem('dte_logo'), 'queda');
  assert.equal(recargas, 1);
  assert.ok(pag.avisos.some(([m]) => m.startsWith('✓ Restauración completa.\n\nArchivos repuestos: 4\nDatos de configuración: 1\n')));
  // The reload wipes the notice: the page after it finds the note and says so again.
  assert.deepEqual(JSON.parse(w.sessionStorage.getItem('velarix_restauracion')),
    { resumen: 'Archivos repuestos: 4\nDatos de configuración: 1', completa: true });
});

test('restaurar: una carpeta de la copia que es de otro NIT se dice repuesta aparte, y la nota lo guarda', async () => {
  const aparte = [{ copia: 'EMPRESA S.A', carpeta: 'EMPRESA S.A 06149999991019', nit: '06149999991019', nitEquipo: '06140101901011' }];
  const pag = await pagina({ '/api/respaldo': () => ({ ok: true, archivos: 3, omitidos: 0, motivos: [], aparte, configuracion: {} }) });
  const w = pag.window;
  respaldo(w)._ponerRecargar(() => {});
  w.confirm = () => true;
  await w._respRestaurar({ files: [new w.File([Buffer.from('PK\x03')], 'copia.zip')], value: 'x' });
  const linea = '• «EMPRESA S.A» de la copia es del NIT 06149999991019 y la carpeta de ese nombre en esta computadora es del NIT ' +
    '06140101901011: se repuso aparte, en «EMPRESA S.A 06149999991019».';
  const resumen = 'Archivos repuestos: 3\nCarpetas de otro contribuyente, repuestas aparte sin tocar las de esta computadora:\n' +
    linea + '\nDatos de configuración: 0';
  assert.ok(pag.avisos.some(([m]) => m.startsWith('✓ Restauración completa.\n\n' + resumen + '\n')), JSON.stringify(pag.avisos));
  assert.equal(JSON.parse(w.sessionStorage.getItem('velarix_restauracion')).resumen, resumen);
});

test('restaurar a medias se dice: lo no repuesto con su motivo, y un disco lleno no escribe la configuración', async () => {
  const motivos = [{ motivo: 'dañados o ilegibles en la copia', archivos: 1, ejemplos: ['A/roto.txt'] }];
  const lleno = [{ motivo: 'sin espacio en el disco', archivos: 7, ejemplos: ['A/1.txt', 'A/2.txt'] }];
  const pag = await pagina({
    '/api/respaldo': (c) => (c.zip === 'UEsD'
      ? { ok: true, archivos: 19, omitidos: 1, motivos, configuracion: { dte_perfil_activo: 'b' } }
      : {
        ok: false, mensaje: 'No hay espacio suficiente en el disco: la restauración se detuvo antes de llenarlo.',
        archivos: 0, omitidos: 7, motivos: lleno, configuracion: { dte_perfil_activo: 'c' },
      }),
  });
  const w = pag.window;
  let recargas = 0;
  respaldo(w)._ponerRecargar(() => { recargas++; });
  w.confirm = () => true;
  await w._respRestaurar({ files: [new w.File([Buffer.from('PK\x03')], 'copia.zip')], value: 'x' });
  assert.equal(recargas, 1);
  assert.ok(pag.avisos.some(([m]) => m.startsWith('⚠ Restauración incompleta: 1 archivo no se repuso.\n\nArchivos repuestos: 19\n' +
    '• 1 dañados o ilegibles en la copia: A/roto.txt\nDatos de configuración: 1\n')), JSON.stringify(pag.avisos));
  assert.ok(!pag.avisos.some(([m]) => m.includes('Restauración completa')));

  pag.avisos.length = 0;
  await w._respRestaurar({ files: [new w.File([Buffer.from('PK\x05')], 'otra.zip')], value: 'x' });
  assert.equal(recargas, 1);
  assert.equal(w.localStorage.getItem('dte_perfil_activo'), 'b');
  assert.deepEqual(pag.avisos.map(([m]) => m).filter((m) => m.startsWith('No hay espacio')), [
    'No hay espacio suficiente en el disco: la restauración se detuvo antes de llenarlo.\n\nNo repuestos:\n• 7 sin espacio en el disco: A/1.txt, A/2.txt…',
  ]);
});

test('una copia automática sin respuesta del motor se dice, y una configuración que no cabe en el navegador deja la restauración incompleta', async () => {
  const pag = await pagina({
    '/api/respaldo': (c) => {
      if (c.accion === 'auto') throw new TypeError('Failed to fetch');
      return { ok: true, archivos: 2, omitidos: 0, motivos: [], configuracion: { dte_perfil_activo: 'b', dte_logo: 'L' } };
    },
  });
  const w = pag.window;
  w._respAuto();
  await new Promise((r) => setTimeout(r, 20));
  assert.deepEqual(pag.avisos.pop(), ['⚠ La copia de seguridad automática no se guardó. Velarix no respondió.', 'err']);

  respaldo(w)._ponerRecargar(() => {});
  w.confirm = () => true;
  const escribir = w.Storage.prototype.setItem;
  w.Storage.prototype.setItem = function (k, v) {
    if (k === 'dte_logo') throw new w.DOMException('lleno', 'QuotaExceededError');
    return escribir.call(this, k, v);
  };
  try {
    await w._respRestaurar({ files: [new w.File([Buffer.from('PK\x03')], 'copia.zip')], value: 'x' });
  } finally {
    w.Storage.prototype.setItem = escribir;
  }
  const cabeza = '⚠ Restauración incompleta: 1 dato(s) de configuración no se repusieron.';
  const resumen = 'Archivos repuestos: 2\nDatos de configuración: 1 (1 no cupieron en el almacenamiento del navegador)';
  assert.ok(pag.avisos.some(([m]) => m === cabeza + '\n\n' + resumen + '\n\nLa página se va a recargar para aplicar todo.'), JSON.stringify(pag.avisos));
  assert.deepEqual(JSON.parse(w.sessionStorage.getItem('velarix_restauracion')), { resumen: cabeza + '\n' + resumen, completa: false });
});

test('una copia que no quedó en disco se dice, y la restauración cortada se nombra en la lista de copias', async () => {
  const respuestas = {
    auto: { ok: false, mensaje: 'No hay espacio suficiente en el disco para guardar la copia de seguridad.' },
    crear: { ok: true, zip: 'UEsFBg==', ruta: '', archivos: 3, mensaje: 'No se pudo guardar la copia de seguridad en /d.' },
  };
  const pag = await pagina({
    '/api/archivo': () => ({ ok: true, arbol: [] }),
    '/api/respaldo': (c) => respuestas[c.accion] ||
      { ok: true, carpeta: '/d', respaldos: [], restauracionInterrumpida: { inicio: '2026-12-16 10:00' } },
  });
  const w = pag.window;
  // The downloaded copy is kept by the page instead of handed to the browser.
  w.ponerZipCap([]);
  w._respAuto();
  await new Promise((r) => setTimeout(r, 20));
  assert.deepEqual(pag.avisos.pop(), [
    '⚠ La copia de seguridad automática no se guardó. No hay espacio suficiente en el disco para guardar la copia de seguridad.', 'err']);
  await w._respDescargar();
  assert.deepEqual(pag.avisos.pop(), [
    'Copia descargada con 3 archivos, pero no quedó guardada en su computadora. No se pudo guardar la copia de seguridad en /d.', 'err']);
  w.abrirExplorador();
  await new Promise((r) => setTimeout(r, 20));
  await respaldo(w)._respListar();
  const aviso = w.document.querySelector('#expLista .exp-aviso');
  assert.ok(aviso && aviso.textContent.startsWith('⚠ La restauración de una copia empezada el 2026-12-16 10:00 no terminó'),
    aviso && aviso.textContent);
});

const ABRIL = {
  docs: [{ codigoGen: 'C-ABR', tipoDte: '03', fecha: '2025-04-10', proveedor: 'PROVEEDOR ABRIL', nrcProv: '1', comprasIntGravadas: 100, creditoFiscal: 13, totalCompras: 113 }],
  ventas: [{ codigoGen: 'V-ABR', tipoDte: '01', fecha: '2025-04-11', totalGravadas: 200, debitoFiscal: 26, totalVenta: 226 }],
};
const MARZO = {
  contribuyente: 'X', nit: '06140101901011',
  docs: [{ codigoGen: 'C-MAR', tipoDte: '03', fecha: '2025-03-10', proveedor: 'PROVEEDOR MARZO', nrcProv: '2', comprasIntGravadas: 300, creditoFiscal: 39, totalCompras: 339 }],
  ventas: [{ codigoGen: 'V-MAR', tipoDte: '01', fecha: '2025-03-11', totalGravadas: 400, debitoFiscal: 52, totalVenta: 452 }],
};

test('reabrir un mes rehace los libros en pantalla para ese mes y ninguna oferta queda con otro mes', async () => {
  const pag = await pagina({ '/api/archivo': (c) => (c.accion === 'sesion' ? { ok: true, sesion: plano(MARZO) } : { ok: true, existe: false }) });
  const w = pag.window;
  const d = w.document;
  w.ponerPerfiles({ ...w._perfiles, p: { nombre: 'X', nit: '0614-010190-101-1' } });
  w.ponerPerfilActivoKey('p');
  ponerListas(w, plano(ABRIL));
  for (const [m, a] of [['lMes', 'lAnio'], ['vcsfMes', 'vcsfAnio']]) {
    d.getElementById(m).value = '04';
    d.getElementById(a).value = '2025';
  }
  await w.genLibro();
  await w.genLibroVentasCsf();
  await hasta(() => d.getElementById('archBtn_vcsfMes') && d.getElementById('archBtn_lMes'), 'las ofertas de abril');
  assert.match(d.getElementById('libroPrintable').textContent, /MES: ABRIL 2025/);

  w.confirm = () => true;
  await w._expAbrirPeriodo({ contribuyente: 'X', anio: '2025', mes: '03 Marzo' });
  await hasta(() => /MES: MARZO 2025/.test(d.getElementById('libroPrintable').textContent), 'el libro de compras de marzo');
  await hasta(() => /MES: MARZO 2025/.test(d.getElementById('libVcsfPrintable').textContent), 'el libro de consumidor de marzo');
  assert.doesNotMatch(d.getElementById('libroPrintable').textContent, /ABRIL|PROVEEDOR ABRIL/);
  await hasta(() => d.querySelectorAll('[id^="archBtn_"]').length === 2, 'las ofertas de marzo');
  const ofertas = [...d.querySelectorAll('[id^="archBtn_"] button')].map((b) => b.textContent);
  assert.deepEqual(ofertas.sort(), ['Archivar Marzo 2025', 'Archivar Marzo 2025']);
});

test('archivar sobre un mes archivado con documentos que no están en pantalla dice cuántos se pierden y los guarda si no se confirma', async () => {
  const ABRIL_ARCHIVADO = { contribuyente: 'X', ...plano(ABRIL) };
  for (const [respuestas, guarda] of [[[true, false], false], [[false], false], [[true, true], true]]) {
    let guardado = null;
    const pag = await pagina({
      '/api/archivo': (c) => {
        if (c.accion === 'existe') return { ok: true, existe: true, archivos: 6 };
        if (c.accion === 'sesion') return { ok: true, sesion: plano(ABRIL_ARCHIVADO) };
        guardado = c;
        return { ok: true, escritos: [], fallos: [], omitidos: 0 };
      },
      '/api/respaldo': () => ({ ok: true }),
    });
    const w = pag.window;
    w.ponerPerfiles({ ...w._perfiles, p: { nombre: 'X', nit: '0614-010190-101-1' } });
    w.ponerPerfilActivoKey('p');
    // The page holds March's records and the April purchase only.
    ponerListas(w, { docs: plano(MARZO.docs.concat(ABRIL.docs)), ventas: plano(MARZO.ventas) });
    const preguntas = [];
    const cola = respuestas.slice();
    w.confirm = (t) => { preguntas.push(t); return cola.shift(); };
    await w.archivarPeriodo('04', '2025');
    assert.equal(preguntas.length, respuestas.length);
    assert.match(preguntas[0], /Contribuyente: X \(NIT 0614-010190-101-1\)\n/);
    assert.match(preguntas[0], /De lo archivado, 1 documento\(s\) no están cargados ahora: se perderían\./);
    if (preguntas[1]) assert.match(preguntas[1], /^⚠ Se PERDERÁN 1 documento\(s\) archivados de Abril 2025 de X \(NIT 0614-010190-101-1\) que no están cargados ahora\./);
    assert.equal(!!guardado, guarda, JSON.stringify(respuestas));
    const consultas = pag.pedidos.filter((p) => p.ruta === '/api/archivo' && p.cuerpo.accion !== 'guardar').map((p) => p.cuerpo);
    assert.deepEqual(plano(consultas), ['existe', 'sesion'].map((accion) => ({ accion, contribuyente: 'X', nit: '06140101901011', anio: '2025', mes: '04' })));
    if (guardado) assert.equal(guardado.nit, '06140101901011');
    if (!guarda && respuestas.length === 2) assert.ok(pag.avisos.some(([m]) => /sigue archivado como estaba/.test(m)));
  }
});

test('el explorador nombra el NIT de cada carpeta y reabrir activa el perfil de ese NIT', async () => {
  const arbol = { ok: true, arbol: [
    { contribuyente: 'EMPRESA S.A', nit: '06140101901011', anios: [{ anio: '2025', meses: [{ mes: '03 Marzo', subs: [], total: 1, peso: 1 }] }] },
    { contribuyente: 'EMPRESA S.A 06140202902022', nit: '06140202902022', anios: [{ anio: '2025', meses: [{ mes: '03 Marzo', subs: [], total: 1, peso: 1 }] }] },
    { contribuyente: 'VIEJA', anios: [{ anio: '2024', meses: [{ mes: '01 Enero', subs: [], total: 1, peso: 1 }] }] },
  ] };
  const sesionB = { ...plano(MARZO), contribuyente: 'EMPRESA S.A', nit: '06140202902022' };
  const pag = await pagina({ '/api/archivo': (c) => (c.accion === 'arbol' ? arbol : { ok: true, sesion: sesionB }) });
  const w = pag.window;
  const d = w.document;
  w.abrirExplorador();
  await hasta(() => d.querySelectorAll('#expLista .exp-fila').length === 3, 'el listado');
  assert.deepEqual([...d.querySelectorAll('#expLista .exp-fila')].map((f) => (f.querySelector('.exp-nit') || {}).textContent || ''),
    ['NIT 06140101901011', 'NIT 06140202902022', '']);
  w.ponerPerfil('a', { nombre: 'EMPRESA S.A', nit: '0614-010190-101-1' });
  w.ponerPerfil('b', { nombre: 'EMPRESA S.A', nit: '0614-020290-202-2' });
  w.ponerPerfilActivoKey('a');
  const preguntas = [];
  w.confirm = (t) => { preguntas.push(t); return true; };
  await w._expAbrirPeriodo({ contribuyente: 'EMPRESA S.A 06140202902022', anio: '2025', mes: '03 Marzo' });
  assert.match(preguntas[0], /Contribuyente: EMPRESA S\.A \(NIT 06140202902022\)\n/);
  assert.equal(w._perfilActivoKey, 'b');
  assert.equal(w.docs[0]._archRef.carpeta, 'EMPRESA S.A 06140202902022');
});

test('la oferta bajo el libro archiva el mes con que se generó, aunque el selector se mueva después', async () => {
  const pedidos = [];
  const pag = await pagina({ '/api/archivo': (c) => { pedidos.push(c); return { ok: true, existe: false, escritos: [], fallos: [], omitidos: 0 }; } });
  const w = pag.window;
  w.document.getElementById('lMes').value = '07';
  w.document.getElementById('lAnio').value = '2025';
  // Nothing of July loaded yet: no offer; one July sale is enough for it.
  w._archBotonEn('lMes', 'lAnio');
  assert.equal(w.document.getElementById('archBtn_lMes'), null);
  w.ponerVentasDocs(w.ventasDocs.concat([{ codigoGen: 'V-JUL', tipoDte: '01', fecha: '2025-07-04' }]));
  w._archBotonEn('lMes', 'lAnio');
  w._archBotonEn('lMes', 'lAnio');
  const cajas = w.document.querySelectorAll('#archBtn_lMes');
  assert.equal(cajas.length, 1);
  assert.ok(cajas[0].closest('.card'));
  const boton = cajas[0].querySelector('button');
  assert.equal(boton.textContent, 'Archivar Julio 2025');
  w.document.getElementById('lMes').value = '06';
  w.ponerPerfiles({ ...w._perfiles, p: { nombre: 'X', nit: '0614-010190-101-1' } });
  w.ponerPerfilActivoKey('p');
  w.confirm = () => false;
  boton.click();
  await new Promise((r) => setTimeout(r, 20));
  assert.deepEqual(plano(pedidos), [{ accion: 'existe', contribuyente: 'X', nit: '06140101901011', anio: '2025', mes: '07' }]);
});

test('las copias guardadas en esta computadora se listan como texto', async () => {
  const pag = await pagina({
    '/api/archivo': () => ({ ok: true, arbol: [] }),
    '/api/respaldo': (c) => (c.accion === 'info' ? { ok: true, carpeta: '/datos/Respaldos', respaldos: [
      { nombre: 'Velarix_Respaldo_2026-12-15.zip', tam: 2048, fecha: '2026-12-15 10:00' }, { nombre: '<i>x</i>.zip', tam: 5, fecha: '' }] } : { ok: true }),
  });
  const w = pag.window;
  w.abrirExplorador();
  await new Promise((r) => setTimeout(r, 20));
  assert.ok(w.document.getElementById('expLista').textContent.includes('Todavía no ha archivado ningún período.'));
  await respaldo(w)._respListar();
  const filas = Array.from(w.document.querySelectorAll('#expLista .exp-fila'), (f) => f.textContent);
  assert.deepEqual(filas, ['Velarix_Respaldo_2026-12-15.zip2 KB2026-12-15 10:00', '<i>x</i>.zip5 B']);
});
