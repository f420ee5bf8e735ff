// Archiving a month from the page against a stand-in engine: the copy of the books for every
// branch, the warning when the books could be kept in Excel but not in PDF, and the
// explanation when the engine no longer answers.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const entorno = require('./archivo_entorno');
const { reemplazarEnPaneles } = require('../pagina');

// Archiving asks before it writes; these tests say yes unless they watch the question.
async function pagina(rutas) {
  const pag = await entorno.pagina(rutas);
  pag.window.confirm = () => true;
  return pag;
}

function compra(n, sucursal, proveedor) {
  const g = 100 * n;
  return { numDTE: `AAAAAAA${n}-1111-2222-3333-444444444444`, codigoGen: `AAAAAAA${n}-1111-2222-3333-444444444444`, numControl: `DTE-03-M00${n}P001-00000000000000${n}`,
    tipoDte: '03', claseDoc: '4', fecha: '2025-07-0' + n, proveedor, nitProv: '0614010101101' + n, nrcProv: '12' + n,
    comprasIntGravadas: g, creditoFiscal: g * 0.13, totalCompras: g * 1.13, sucursal };
}

function ponerMes(w, sucursales) {
  w.ponerDocs([compra(1, 'Centro', 'PROVEEDOR DEL CENTRO'), compra(2, 'Norte', 'PROVEEDOR DEL NORTE'), compra(3, '', 'PROVEEDOR SIN SUCURSAL')]);
  w.ponerVentasDocs([]);
  w.ponerPerfiles({ ...w._perfiles, p1: { nombre: 'Comercial Prueba, S.A.', nit: '06140101011011', nrc: '1', sucursales } });
  w.ponerPerfilActivoKey('p1');
}

// The excluded-subjects annex's exporter, as the panel table holds it, fails outright.
function fallaAnexo5(w) {
  reemplazarEnPaneles(w, { dlA5CSV: () => { throw new Error('disco lleno'); } });
}

const guardarOk = (guardados) => (c) => {
  if (c.accion === 'existe') return { ok: true, existe: false };
  guardados.push(c);
  return { ok: true, escritos: c.archivos.map((a) => (a.carpeta === '_raiz' ? '' : a.carpeta + '/') + a.nombre), fallos: [], omitidos: 0 };
};

test('archivar con sucursales: una copia de los libros por sucursal, cada una con sus compras', async () => {
  const guardados = [];
  const impresos = [];
  const pag = await pagina({
    '/api/archivo': guardarOk(guardados),
    '/api/libro-pdf': (c) => {
      const filtro = pag.window._sucFiltroLibro;
      impresos.push({ nombre: c.nombre, filtro, html: c.html });
      return { ok: true, pdf: Buffer.from('%PDF ' + c.nombre + ' ' + filtro).toString('base64') };
    },
    '/api/respaldo': () => ({ ok: true }),
  });
  const w = pag.window;
  ponerMes(w, [{ nombre: 'Centro', codigo: 'M001' }, { nombre: 'Norte', codigo: 'M002' }]);
  w.ponerSucFiltroLibro('Norte');
  const preguntas = [];
  w.confirm = (t) => { preguntas.push(t); return true; };
  await w.archivarPeriodo('07', '2025');

  assert.match(preguntas[0], / {2}· Además, una copia de los libros por cada sucursal \(2\)\n/);
  assert.equal(guardados.length, 1);
  const items = guardados[0].archivos;
  const libros = items.filter((i) => i.carpeta.startsWith('Libros')).map((i) => i.carpeta + '/' + i.nombre);
  for (const carpeta of ['Libros', 'Libros/Centro', 'Libros/Norte']) {
    assert.ok(libros.includes(carpeta + '/LibroCompras_202507.xlsx'), carpeta + ': ' + libros.join(', '));
    assert.ok(libros.includes(carpeta + '/Libro de Compras.pdf'), carpeta + ': ' + libros.join(', '));
  }
  // The annexes go once, consolidated.
  assert.ok(!items.some((i) => /^Libros\/.+/.test(i.carpeta) && /anexo|\.csv$/i.test(i.nombre)));
  // Each branch's books were made with that branch's filter, and hold that branch's purchases.
  const compras = impresos.filter((p) => p.nombre === 'Libro de Compras.pdf');
  assert.deepEqual(compras.map((p) => p.filtro), ['', 'Centro', 'Norte']);
  assert.ok(compras[0].html.includes('PROVEEDOR DEL CENTRO') && compras[0].html.includes('PROVEEDOR DEL NORTE'));
  assert.ok(compras[1].html.includes('PROVEEDOR DEL CENTRO') && !compras[1].html.includes('PROVEEDOR DEL NORTE'));
  assert.ok(compras[2].html.includes('PROVEEDOR DEL NORTE') && !compras[2].html.includes('PROVEEDOR DEL CENTRO'));
  const pdfCentro = items.find((i) => i.carpeta === 'Libros/Centro' && i.nombre === 'Libro de Compras.pdf');
  assert.equal(Buffer.from(pdfCentro.datos, 'base64').toString(), '%PDF Libro de Compras.pdf Centro');
  // The branch's own workbooks differ from the consolidated one.
  const xlsx = (c) => items.find((i) => i.carpeta === c && i.nombre === 'LibroCompras_202507.xlsx').datos;
  assert.notEqual(xlsx('Libros/Centro'), xlsx('Libros'));
  assert.notEqual(xlsx('Libros/Centro'), xlsx('Libros/Norte'));
  // The filter the user had is back.
  assert.equal(w._sucFiltroLibro, 'Norte');
  const ok = pag.avisos.find(([m]) => m.startsWith('✓ Archivado: '));
  const libroCount = items.filter((i) => i.carpeta.startsWith('Libros')).length;
  assert.ok(ok && ok[0].startsWith('✓ Archivado: ' + libroCount + ' libros, '), JSON.stringify(pag.avisos));
});

test('archivar sin sucursales no hace copias por sucursal', async () => {
  const guardados = [];
  const pag = await pagina({ '/api/archivo': guardarOk(guardados), '/api/libro-pdf': () => ({ ok: true, pdf: 'JVBERg==' }), '/api/respaldo': () => ({ ok: true }) });
  ponerMes(pag.window, []);
  await pag.window.archivarPeriodo('07', '2025');
  assert.ok(guardados[0].archivos.every((i) => !/^Libros\//.test(i.carpeta)));
});

test('sin navegador para los PDF: se archiva en Excel y el aviso llega una vez, después del éxito', async () => {
  const guardados = [];
  let sinNavegador = true;
  const pag = await pagina({
    '/api/archivo': guardarOk(guardados),
    '/api/libro-pdf': () => (sinNavegador ? { ok: false, error: 'no-browser' } : { ok: true, pdf: 'JVBERg==' }),
    '/api/respaldo': () => ({ ok: true }),
  });
  const w = pag.window;
  ponerMes(w, [{ nombre: 'Centro', codigo: 'M001' }]);
  await w.archivarPeriodo('07', '2025');
  const nombres = guardados[0].archivos.map((i) => i.carpeta + '/' + i.nombre);
  assert.ok(nombres.includes('Libros/LibroCompras_202507.xlsx') && nombres.includes('Libros/Centro/LibroCompras_202507.xlsx'));
  assert.ok(!nombres.some((n) => n.endsWith('.pdf') && n.startsWith('Libros')));
  const textos = pag.avisos.map(([m]) => m);
  const exito = textos.findIndex((m) => m.startsWith('✓ Archivado: '));
  const aviso = textos.findIndex((m) => m.startsWith('Aviso: los libros se guardaron en Excel, pero NO en PDF.'));
  assert.ok(exito >= 0 && aviso > exito, JSON.stringify(textos));
  assert.equal(textos[aviso], 'Aviso: los libros se guardaron en Excel, pero NO en PDF.\n\n' +
    'Para generar los PDF, Velarix necesita Microsoft Edge o Google Chrome\ninstalado en esta computadora, y no se encontró ninguno.\n\n' +
    'Todo lo demás quedó archivado correctamente.');
  assert.equal(textos.filter((m) => m.startsWith('Aviso: los libros')).length, 1);
  // The next archiving, with the browser found, says nothing of it.
  sinNavegador = false;
  pag.avisos.length = 0;
  await w.archivarPeriodo('07', '2025');
  assert.ok(!pag.avisos.some(([m]) => m.startsWith('Aviso: los libros')), JSON.stringify(pag.avisos));
});

test('un libro o anexo que no se pudo hacer: el mes se archiva con lo demás y el aviso nombra cada archivo con su motivo', async () => {
  const guardados = [];
  const pag = await pagina({ '/api/archivo': guardarOk(guardados), '/api/libro-pdf': () => ({ ok: true, pdf: 'JVBERg==' }), '/api/respaldo': () => ({ ok: true }) });
  const w = pag.window;
  ponerMes(w, [{ nombre: 'Centro', codigo: 'M001' }]);
  // The purchases book's workbook cannot be written (consolidated and for the branch alike), and
  // the excluded-subjects annex fails outright.
  w.XLSX.write = () => { throw new Error('sin memoria'); };
  fallaAnexo5(w);
  await w.archivarPeriodo('07', '2025');

  assert.equal(guardados.length, 1);
  const nombres = guardados[0].archivos.map((i) => i.carpeta + '/' + i.nombre);
  assert.ok(nombres.includes('Anexos/Anexo3_F07_202507.csv') && nombres.includes('Libros/Centro/Libro de Compras.pdf'), JSON.stringify(nombres));
  assert.ok(!nombres.some((n) => n.endsWith('.xlsx') || n.includes('SujetosExcluidos')), JSON.stringify(nombres));
  assert.ok(!pag.avisos.some(([m]) => m.startsWith('✓')), JSON.stringify(pag.avisos));
  const informe = pag.avisos.find(([m]) => m.startsWith('Archivado en parte: '));
  assert.ok(informe, JSON.stringify(pag.avisos));
  assert.equal(informe[1], 'aviso');
  assert.match(informe[0], /^Archivado en parte: \d+ libros, 1 anexos y \d+ documentos\.\nNo se pudieron hacer 3 archivo\(s\):\n/);
  assert.deepEqual(informe[0].split('\n').slice(2), [
    '· Libros/LibroCompras_202507.xlsx: El libro de Excel no se pudo escribir: sin memoria',
    '· Anexos/SujetosExcluidos_Cas66_202507.csv: disco lleno',
    '· Libros/Centro/LibroCompras_202507.xlsx: El libro de Excel no se pudo escribir: sin memoria',
  ]);
  // The month is archived: the backup follows.
  assert.ok(pag.pedidos.some((p) => p.ruta === '/api/respaldo'));
});

test('un anexo que falla y sin navegador para los PDF: un solo aviso dice qué quedó y qué no', async () => {
  const guardados = [];
  const pag = await pagina({
    '/api/archivo': guardarOk(guardados),
    '/api/libro-pdf': () => ({ ok: false, error: 'no-browser' }),
    '/api/respaldo': () => ({ ok: true }),
  });
  const w = pag.window;
  ponerMes(w, []);
  fallaAnexo5(w);
  await w.archivarPeriodo('07', '2025');
  assert.equal(guardados.length, 1);
  const textos = pag.avisos.map(([m]) => m);
  const cierre = pag.avisos.filter(([m]) => m.startsWith('Archivado en parte: '));
  assert.equal(cierre.length, 1, JSON.stringify(textos));
  assert.equal(cierre[0][1], 'aviso');
  assert.deepEqual(cierre[0][0].split('\n').slice(1), [
    'No se pudieron hacer 1 archivo(s):',
    '· Anexos/SujetosExcluidos_Cas66_202507.csv: disco lleno',
    'Los libros tampoco se guardaron en PDF: Velarix necesita Microsoft Edge o Google Chrome instalado en esta computadora, y no se encontró ninguno.',
  ]);
  assert.ok(!textos.some((m) => m.includes('Todo lo demás quedó archivado correctamente.')), JSON.stringify(textos));
});

test('el motor ya no responde: la explicación una vez cada 15 s; con el motor vivo, el fallo mismo', async () => {
  let vivo = false;
  let existeFalla = false;
  const pag = await pagina({
    '/api/archivo': (c) => {
      if (c.accion === 'existe' && !existeFalla) return { ok: true, existe: false };
      throw new TypeError('Failed to fetch');
    },
    '/api/libro-pdf': () => ({ ok: true, pdf: 'JVBERg==' }),
    '/api/ping': () => { if (!vivo) throw new TypeError('Failed to fetch'); return { ok: true }; },
  });
  const w = pag.window;
  // The page's 15-second timers, kept to be run when the test lets that time pass.
  const quinceSegundos = [];
  const programar = w.setTimeout;
  w.setTimeout = (f, ms, ...resto) => {
    if (ms === 15000) { quinceSegundos.push(f); return 0; }
    return programar(f, ms, ...resto);
  };
  ponerMes(w, []);
  w.ponerSucFiltroLibro('Norte');
  await w.archivarPeriodo('07', '2025');
  await w.archivarPeriodo('07', '2025');
  const explicaciones = pag.avisos.filter(([m]) => m.startsWith('⚠ Velarix perdió la conexión con su propio programa.'));
  assert.equal(explicaciones.length, 1, JSON.stringify(pag.avisos));
  assert.match(explicaciones[0][0], /CÓMO SOLUCIONARLO:\n {2}1\. Cierre esta pestaña del navegador\.\n {2}2\. Abra Velarix desde el acceso directo del Escritorio\.\n {2}3\. Trabaje en la pestaña NUEVA que se abre sola\.\n\nSu información archivada está intacta\.$/);
  assert.ok(!pag.avisos.some(([m]) => m.startsWith('✓ Archivado')));
  assert.equal(w._sucFiltroLibro, 'Norte');
  // An engine that answers its ping: the failure's own message, and no explanation.
  vivo = true;
  pag.avisos.length = 0;
  await w.archivarPeriodo('07', '2025');
  assert.deepEqual(pag.avisos.filter(([, t]) => t === 'alert').map(([m]) => m), ['No se pudo archivar: Failed to fetch']);
  // The question whether the month is archived fails with the engine gone, once the 15 s are
  // over: the explanation again, and nothing is sent.
  vivo = false;
  existeFalla = true;
  quinceSegundos.splice(0).forEach((f) => f());
  pag.avisos.length = 0;
  pag.pedidos.length = 0;
  await w.archivarPeriodo('07', '2025');
  assert.equal(pag.avisos.filter(([m]) => m.startsWith('⚠ Velarix perdió la conexión')).length, 1, JSON.stringify(pag.avisos));
  assert.ok(!pag.pedidos.some((p) => p.cuerpo && p.cuerpo.accion === 'guardar'));
});

test('lo que falla mientras se archiva sin detener el archivo se le dice al contador, con su motivo', async () => {
  const casos = [
    {
      caso: 'the list of what the books leave out cannot be made',
      preparar: (w) => { w.ponerBandejaCorreo([{ get tipoDte() { throw new Error('registro dañado'); } }]); },
      aviso: 'No se pudo revisar qué deja fuera de sus libros este período: registro dañado',
      conSesion: true,
    },
    {
      caso: 'a book cannot be generated for its PDF',
      preparar: (w) => { reemplazarEnPaneles(w, { genLibro: async () => { throw new Error('sin memoria'); } }); },
      aviso: 'El Libro de Compras no se pudo generar para el archivo; su PDF es el que estaba en pantalla: sin memoria',
      conSesion: true,
    },
    {
      caso: 'the work state cannot be written',
      preparar: (w) => { w.ponerDocs(w.docs.map((d, i) => (i ? d : { ...d, extra: 10n }))); },
      aviso: 'Este período se archiva sin su estado de trabajo: no se podrá abrir desde Archivos. Do not know how to serialize a BigInt',
      conSesion: false,
    },
  ];
  for (const { caso, preparar, aviso, conSesion } of casos) {
    const guardados = [];
    const pag = await pagina({ '/api/archivo': guardarOk(guardados), '/api/libro-pdf': () => ({ ok: true, pdf: 'JVBERg==' }), '/api/respaldo': () => ({ ok: true }) });
    const w = pag.window;
    ponerMes(w, []);
    preparar(w);
    await w.archivarPeriodo('07', '2025');
    assert.equal(guardados.length, 1, caso);
    assert.equal(guardados[0].archivos.some((i) => i.nombre === '_sesion.json'), conSesion, caso);
    assert.ok(pag.avisos.some(([m, t]) => m === aviso && t === 'err'), caso + ': ' + JSON.stringify(pag.avisos));
  }
});
