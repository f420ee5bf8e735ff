// The three printable books of a long month: on screen only a window of rows, in print, in the
// archive and in the settlement ZIP every row, as the same page text the drawn table gives; the
// header filters work on the whole book.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina, importar, contarPartes } = require('../pagina');

let w;
let d;
before(async () => {
  w = (await cargarPagina()).window;
  d = w.document;
  w.alert = () => {};
});
after(() => { if (w) w.close(); });

// Texts the page must write escaped exactly as the browser does: &, <, > and the no-break
// space as entities, quotes and accents as they are.
const RARO = 'A & B <C> "D" \'E\'\u00a0Ñandú';

const codigo = (i) => `0A1B2C3D-2345-4789-8BCD-${String(i).padStart(12, '0')}`;
const dia = (i) => '2025-03-' + String(1 + (i % 28)).padStart(2, '0');

function compras(n) {
  return Array.from({ length: n }, (x, i) => ({
    fecha: dia(i), claseDoc: '4', tipoDte: i % 7 === 3 ? '05' : '03', codigoGen: codigo(i), numDTE: codigo(i),
    numControl: 'DTE-03-M001P001-' + String(i).padStart(15, '0'), nrcProv: String(1000 + i), nitProv: '0614-' + String(100000 + i) + '-101-1',
    proveedor: i % 3 === 0 ? RARO + ' ' + i : 'PROVEEDOR ' + i, comprasIntGravadas: 1000 + i, creditoFiscal: Number(((1000 + i) * 0.13).toFixed(2)),
    percepcion: i % 5 === 0 ? 10 : 0, totalCompras: Number(((1000 + i) * 1.13).toFixed(2)),
  }));
}

function ventas(n) {
  return Array.from({ length: n }, (x, i) => {
    const tipo = ['01', '03', '01', '05', '03'][i % 5];
    const neto = 100 + i;
    return {
      fecha: dia(i), tipoDte: tipo, claseDoc: '4', codigoGen: codigo(i), numControl: `DTE-${tipo}-M001P001-` + String(i).padStart(15, '0'),
      sello: '2025' + String(i).padStart(8, '0'), nitRec: tipo === '01' ? '' : '0614-123456-' + String(i % 1000).padStart(3, '0') + '-0',
      nrcRec: tipo === '01' ? '' : String(2000 + i), nombreRec: tipo === '01' ? '' : RARO + ' ' + i,
      totalGravadas: neto, debitoFiscal: Number((neto * 0.13).toFixed(2)), totalExentas: 0, totalNoSuj: i % 4 === 0 ? 5 : 0, totalExport: 0,
      totalVenta: Number((neto * 1.13 + (i % 4 === 0 ? 5 : 0)).toFixed(2)),
    };
  });
}

function cargar(nCompras, nVentas) {
  w.ponerDocs([]);
  w.vaciarVentas();
  w.ponerSucFiltroLibro('');
  w.ponerFolioActual('');
  for (const x of compras(nCompras)) w.agregarCompra(x);
  for (const x of ventas(nVentas)) w.agregarVenta(x);
  w.ponerPerfil('p', { nombre: RARO, nit: '0614-111111-111-1', nrc: '999-9', contador: 'LIC. <ANA> & CÍA' });
  w.ponerPerfilActivoKey('p');
  for (const [id, v] of [['lMes', '03'], ['lAnio', '2025'], ['vcsfMes', '03'], ['vcsfAnio', '2025'], ['vccfMes', '03'], ['vccfAnio', '2025']]) {
    d.getElementById(id).value = v;
  }
  for (const id of ['lIncluirAnt', 'vcsfIncluirAnt', 'vccfIncluirAnt']) d.getElementById(id).checked = false;
  d.getElementById('vcsfAgrup').value = 'doc';
}

const MARZO = { mes: '03', anio: '2025', incluirAnt: false };

// The ZIP's builders of the purchases and taxpayers books are not on window: they are reached
// in their modules.
const MODULOS = { htmlLibroCompras: 'books/libro_compras.js', htmlLibroVentasCcf: 'books/libro_ccf.js' };
const llamar = (nombre, ...a) => (MODULOS[nombre] ? importar(w, MODULOS[nombre])[nombre] : w[nombre])(...a);

// Each book: its generator, container, table, print title, the ZIP's builder, the print button,
// its rows for n sales or purchases and the times a row shows its code (a consumer row shows
// the first and the last code of its range).
const LIBROS = [
  { nombre: 'compras', gen: 'genLibro', cont: 'libroPrintable', tabla: 'libroCompTabla', titulo: 'Libro de Compras',
    zip: 'htmlLibroCompras', imprimir: () => w.imprimirLibro(), filas: (n) => n, codigos: 1 },
  { nombre: 'consumidores', gen: 'genLibroVentasCsf', cont: 'libVcsfPrintable', tabla: 'libVcsfTabla', titulo: 'Libro Ventas Consumidor Final',
    zip: 'htmlLibroVentasCsf', imprimir: () => w.imprimirLibroGen('libVcsfPrintable', 'Libro Ventas Consumidor Final'), filas: (n) => Math.ceil(n * 2 / 5), codigos: 2 },
  { nombre: 'contribuyentes', gen: 'genLibroVentasCcf', cont: 'libVccfPrintable', tabla: 'libVccfTabla', titulo: 'Libro Ventas Contribuyentes',
    zip: 'htmlLibroVentasCcf', imprimir: () => w.imprimirLibroGen('libVccfPrintable', 'Libro Ventas Contribuyentes'), filas: (n) => n - Math.ceil(n * 2 / 5), codigos: 1 },
];

// What the print window receives, with the folio prompt answered empty.
async function impreso(libro) {
  let html = null;
  w.prompt = () => '';
  w.open = () => ({ document: { open() {}, write(s) { html = s; }, close() {} }, focus() {} });
  await libro.imprimir();
  return html;
}

const filasDatos = (tabla) => Array.from(tabla.tBodies[0].rows).filter((tr) => !tr.classList.contains('fila-espacio'));
const cuantas = (texto, parte) => texto.split(parte).length - 1;

test('cada libro impreso es, byte a byte, el texto de su tabla dibujada entera', async () => {
  cargar(9, 12);
  for (const libro of LIBROS) {
    await w[libro.gen]();
    const cont = d.getElementById(libro.cont);
    const tabla = d.getElementById(libro.tabla);
    // A short book is drawn whole: its page text is the browser's own serialisation of it.
    assert.equal(filasDatos(tabla).length, libro.filas(libro.nombre === 'compras' ? 9 : 12) + 1, libro.nombre);
    const dibujado = cont.innerHTML;
    assert.match(dibujado, /A &amp; B &lt;C&gt; "D" 'E'&nbsp;Ñandú/, libro.nombre);
    assert.equal(importar(w, 'books/libro_ventana.js')._htmlLibroImpreso(cont), dibujado, libro.nombre);
    assert.equal(w._libroPrintHTML(libro.cont, libro.titulo), w._docImpresion(dibujado, libro.titulo, true), libro.nombre);
    assert.equal(await llamar(libro.zip, MARZO), dibujado, libro.nombre);
    assert.equal(await impreso(libro), w._docImpresion(dibujado, libro.titulo, false), libro.nombre);
  }
});

test('un libro de 500 filas: una ventana en el documento, las 500 en la impresión, el archivo y el ZIP', async () => {
  cargar(500, 500);
  for (const libro of LIBROS) {
    await w[libro.gen]();
    const n = libro.filas(500);
    const tabla = d.getElementById(libro.tabla);
    const dibujadas = filasDatos(tabla);
    assert.ok(dibujadas.length < 150, libro.nombre + ': ' + dibujadas.length + ' filas en el documento');
    // The spacer rows keep the scroll height of the rows left out.
    assert.ok(tabla.querySelector('tr.fila-espacio'), libro.nombre);
    const textos = [w._libroPrintHTML(libro.cont, libro.titulo), await llamar(libro.zip, MARZO), await impreso(libro)];
    for (const html of textos) {
      assert.equal(cuantas(html, '0A1B2C3D-2345-4789-8BCD-'), n * libro.codigos, libro.nombre);
      assert.equal(cuantas(html, 'fila-espacio'), 0, libro.nombre);
      assert.equal(cuantas(html, 'class="libro-keep"'), 1, libro.nombre);
      assert.match(html, /Nombre y firma del contribuyente o contador/);
    }
    // The last rows are in print though not drawn, and so is the totals row that ends the body.
    const ultimo = libro.nombre === 'consumidores' ? codigo(497) : codigo(499);
    assert.ok(textos[0].indexOf(ultimo) > 0, libro.nombre);
    assert.equal(tabla.textContent.indexOf(ultimo), -1, libro.nombre);
    assert.equal(tabla.querySelector('tr.libro-keep'), null, libro.nombre);
  }
  // The technical tables of the sales books are windows too, with the totals of every row.
  for (const [cuerpo, n] of [['tbLibVentasCsfBody', 200], ['tbLibVentasCcfBody', 300]]) {
    const filas = Array.from(d.getElementById(cuerpo).rows).filter((tr) => !tr.classList.contains('fila-espacio'));
    assert.ok(filas.length < 150 && filas.length > 0, cuerpo + ': ' + filas.length);
    assert.ok(n > filas.length);
  }
  assert.match(d.getElementById('libVcsfSumm').textContent, /^Registros: 200 \| /);
  assert.match(d.getElementById('libVccfSumm').textContent, /^Registros: 300 \| /);
});

test('los filtros de un libro en ventana recorren todas sus filas y dejan los totales', async () => {
  cargar(500, 500);
  await w.genLibro();
  const tabla = d.getElementById('libroCompTabla');
  const filaTot = tabla._libro.filaTot;
  const totales = Array.from(filaTot.cells, (c) => c.textContent);
  const filtro = (col, v) => {
    for (const i of tabla.querySelectorAll('tr.libro-colf input')) i.value = '';
    if (col !== null) tabla.querySelector(`input[data-col="${col}"]`).value = v;
    w.filtrarLibroTabla('libroCompTabla');
    return filasDatos(tabla).map((tr) => (tr === filaTot ? 'TOTALES' : tr.cells[5].textContent));
  };
  const nombre = (i) => (i % 3 === 0 ? RARO + ' ' + i : 'PROVEEDOR ' + i);
  const casos = [
    // A row far below the drawn window is found by its code.
    [2, codigo(477).toLowerCase(), [nombre(477)]],
    // Lower-cased text of the cell, accents and entities as text (rows in date order).
    [5, 'ñandú 45', [nombre(45), nombre(450), nombre(453), nombre(456), nombre(459)]],
    // "1476" finds "1,476.00" once the commas are removed.
    [8, '1476', [nombre(476)]],
    // A filter nothing matches leaves the totals row alone.
    [5, 'no existe', []],
  ];
  for (const [col, v, esperado] of casos) {
    const vistas = filtro(col, v);
    assert.equal(vistas.pop(), 'TOTALES');
    assert.deepEqual(vistas.sort(), esperado.sort(), `${col} ${v}`);
    assert.equal(tabla.querySelector('tr.libro-keep'), filaTot);
    assert.deepEqual(Array.from(filaTot.cells, (c) => c.textContent), totales);
    const html = importar(w, 'books/libro_ventana.js')._htmlLibroImpreso(d.getElementById('libroPrintable'));
    assert.equal(cuantas(html, '0A1B2C3D-2345-4789-8BCD-'), esperado.length, `${col} ${v}`);
  }
  // "-" over the perception column keeps the rows without one (400 of 500) and the credit notes
  // with one, which print negative (14).
  const conGuion = filtro(12, '-');
  assert.ok(conGuion.length > 40 && conGuion.length < 150);
  assert.equal(cuantas(importar(w, 'books/libro_ventana.js')._htmlLibroImpreso(d.getElementById('libroPrintable')), '0A1B2C3D-2345-4789-8BCD-'), 414);
  assert.deepEqual(filasDatos(tabla).length, conGuion.length);
  filtro(null);
  assert.deepEqual(filasDatos(tabla).slice(0, 3).map((tr) => tr.cells[0].textContent), ['1', '2', '3']);
  assert.equal(cuantas(importar(w, 'books/libro_ventana.js')._htmlLibroImpreso(d.getElementById('libroPrintable')), '0A1B2C3D-2345-4789-8BCD-'), 500);
  // The sales books filter the same way, on the client's name and on the date.
  await w.genLibroVentasCcf();
  const ccf = d.getElementById('libVccfTabla');
  ccf.querySelector('input[data-col="5"]').value = 'ñandú 451';
  w.filtrarLibroTabla('libVccfTabla');
  assert.deepEqual(filasDatos(ccf).map((tr) => (tr.classList.contains('libro-keep') ? 'TOTAL' : tr.cells[5].textContent)), [RARO + ' 451', 'TOTAL']);
  await w.genLibroVentasCsf();
  const csf = d.getElementById('libVcsfTabla');
  csf.querySelector('input[data-col="1"]').value = '28/03/2025';
  w.filtrarLibroTabla('libVcsfTabla');
  // Days 28 are i % 28 == 27; of those, consumer sales are i % 5 in {0, 2}.
  const esperadas = Array.from({ length: 500 }, (x, i) => i).filter((i) => i % 28 === 27 && (i % 5 === 0 || i % 5 === 2)).length;
  assert.equal(filasDatos(csf).length, esperadas + 1);
});

test('otra generación del libro deja fuera las filas de la anterior', async () => {
  cargar(500, 500);
  await w.genLibro();
  // The texts of the rows are made after the book shows; a newer book stops the older one's
  // as soon as it starts, even when the newer one gives the browser many turns before it shows.
  const anterior = d.getElementById('libroCompTabla')._libro;
  await conPorcionesAgotadas(() => w.genLibro());
  const nuevo = d.getElementById('libroCompTabla')._libro;
  assert.notEqual(nuevo, anterior);
  assert.equal(await anterior.lleno, false);
  assert.equal(await nuevo.lleno, true);
  assert.equal(nuevo.textos.filter(Boolean).length, 500);
  const detalles = d.getElementById('tbLibroBody').closest('details');
  detalles.open = true;
  await w.genLibro();
  assert.ok(d.getElementById('tbLibroBody').rows.length > 0);
  // A month without purchases: the technical table says so, and a scroll redraws nothing old.
  d.getElementById('lMes').value = '04';
  await w.genLibro();
  d.dispatchEvent(new w.Event('scroll'));
  assert.equal(d.getElementById('tbLibroBody').textContent, 'Sin documentos');
  assert.equal(filasDatos(d.getElementById('libroCompTabla')).length, 1);
  detalles.open = false;
});

// Every slice of the page's long loops used up at once: each item gives the browser a turn, so
// a few hundred rows behave as a month of tens of thousands.
async function conPorcionesAgotadas(f) {
  const real = w.performance.now.bind(w.performance);
  let salto = 0;
  w.performance.now = () => real() + (salto += 1000);
  try {
    return await f();
  } finally {
    delete w.performance.now;
  }
}

const MESES = {
  compras: ['lMes', 'libroTit'], consumidores: ['vcsfMes', 'libVcsfTit'], contribuyentes: ['vccfMes', 'libVccfTit'],
};
const PREFIJO = '0A1B2C3D-2345-4789-8BCD-';

test('«Generar» de un libro largo cede turnos al navegador y deja el libro entero', async () => {
  cargar(200, 200);
  await conPorcionesAgotadas(async () => {
    for (const libro of LIBROS) {
      let turnos = 0;
      const reloj = w.setInterval(() => { turnos++; }, 0);
      try {
        const hecho = w[libro.gen]();
        assert.equal(typeof (hecho && hecho.then), 'function', libro.nombre);
        assert.equal(d.getElementById(MESES[libro.nombre][1]).textContent, 'Generando…', libro.nombre);
        assert.equal(await hecho, true, libro.nombre);
      } finally {
        w.clearInterval(reloj);
      }
      assert.ok(turnos > 0, libro.nombre);
      assert.match(d.getElementById(MESES[libro.nombre][1]).textContent, new RegExp('^Marzo 2025 — ' + libro.filas(200) + ' reg\\.'), libro.nombre);
      const cont = d.getElementById(libro.cont);
      assert.equal(cuantas(importar(w, 'books/libro_ventana.js')._htmlLibroImpreso(cont), PREFIJO), libro.filas(200) * libro.codigos, libro.nombre);
      assert.equal(await importar(w, 'books/libro_ventana.js')._htmlLibroImpresoPorPartes(cont), importar(w, 'books/libro_ventana.js')._htmlLibroImpreso(cont), libro.nombre);
      assert.equal(await w._libroPrintHTMLPorPartes(libro.cont, libro.titulo), w._libroPrintHTML(libro.cont, libro.titulo), libro.nombre);
    }
  });
});

test('una generación más nueva, la limpieza o el cambio de contribuyente paran la que sigue en curso', async () => {
  const limpiar = { compras: 'limpiarVistaLibro', consumidores: 'limpiarLibroVentasCsf', contribuyentes: 'limpiarLibroVentasCcf' };
  // What stops the running generation, and the month the book shows afterwards (none: cleared).
  const casos = [
    ['otro mes', (libro) => { d.getElementById(MESES[libro.nombre][0]).value = '04'; return w[libro.gen](); }, 'Abril 2025 — 0 reg.'],
    ['limpiar', (libro) => { w[limpiar[libro.nombre]](); }, ''],
    ['otro contribuyente', () => { importar(w, 'shell/servicios.js')._reiniciarAreas(); }, null],
  ];
  await conPorcionesAgotadas(async () => {
    for (const [caso, parar, titulo] of casos) {
      for (const libro of LIBROS) {
        cargar(200, 200);
        const viejo = w[libro.gen]();
        const nuevo = parar(libro);
        assert.equal(await viejo, false, caso + ' ' + libro.nombre);
        if (nuevo) assert.equal(await nuevo, true, caso + ' ' + libro.nombre);
        const tit = d.getElementById(MESES[libro.nombre][1]).textContent;
        if (titulo !== null) assert.equal(tit.replace(/ \(por día\)$/, ''), titulo, caso + ' ' + libro.nombre);
        // No row of March reaches the book on screen or in print.
        const cont = d.getElementById(libro.cont);
        assert.equal(cuantas(cont.textContent, PREFIJO), 0, caso + ' ' + libro.nombre);
        assert.equal(cuantas(importar(w, 'books/libro_ventana.js')._htmlLibroImpreso(cont), PREFIJO), 0, caso + ' ' + libro.nombre);
        d.getElementById(MESES[libro.nombre][0]).value = '03';
      }
    }
  });
});

test('el archivo, la impresión y el ZIP reciben el libro entero tras esperarlo', async () => {
  cargar(200, 200);
  const enviados = [];
  w.fetch = async (ruta, op) => {
    enviados.push([ruta, JSON.parse(op.body)]);
    return { ok: true, json: async () => ({ ok: true, pdf: 'JVBERi0=' }) };
  };
  // Each caller and the print text it hands on for one book.
  const llamadores = [
    ['archivo', async (libro) => {
      enviados.length = 0;
      const items = await w._archLibrosPDF('03', '2025');
      assert.equal(items.length, 3);
      const envio = enviados.find(([ruta, c]) => ruta === '/api/libro-pdf' && c.nombre === libro.titulo + '.pdf');
      return envio[1].html;
    }],
    // The print button needs a book on screen; it regenerates it before printing.
    ['impresión', async (libro) => { await w[libro.gen](); return impreso(libro); }],
    ['ZIP', (libro) => llamar(libro.zip, MARZO)],
  ];
  await conPorcionesAgotadas(async () => {
    for (const [nombre, llamar] of llamadores) {
      for (const libro of LIBROS) {
        const html = await llamar(libro);
        assert.equal(cuantas(html, PREFIJO), libro.filas(200) * libro.codigos, nombre + ' ' + libro.nombre);
        assert.equal(cuantas(html, 'class="libro-keep"'), 1, nombre + ' ' + libro.nombre);
        assert.match(html, /Nombre y firma del contribuyente o contador/, nombre + ' ' + libro.nombre);
      }
    }
  });
});

// The settlement ZIP's books and its annexes of a long month are made a few rows per turn of the
// browser, and give the same texts as in one go.
test('el ZIP hace los libros impresos, el Anexo 3 y los anexos de ventas por partes, con los mismos textos', async () => {
  cargar(200, 200);
  const pasos = [
    ['htmlLibroCompras', '_libroFila'], ['htmlLibroVentasCsf', '_vFilaCsf'], ['htmlLibroVentasCcf', '_vFilaVentaCcf'],
    ['htmlLibroCompras', '_libroFilaHTML'], ['dlA3CSV', '_a3Fila'], ['dlA3CSV', '_limpiarCampoAnexo'],
    ['dlAnexoCsfCSV', '_vRegistroAnexoCsf'], ['dlAnexoCcfCSV', '_vLineaAnexoCcf'],
  ];
  const hacer = async (f) => {
    w.ponerZipCap([]);
    const lista = w._zipCap;
    const r = await llamar(f, MARZO);
    w.ponerZipCap(null);
    return f.startsWith('dl') ? lista[0].content : r;
  };
  const deUnaVez = {};
  for (const [f] of pasos) deUnaVez[f] = deUnaVez[f] || await hacer(f);
  const porciones = importar(w, 'shell/porciones.js');
  for (const [f, fila] of pasos) {
    let enEsteTurno = 0, mayor = 0, turnos = 0;
    porciones._ponerCeder((turno) => { enEsteTurno = 0; turnos++; return turno(); });
    contarPartes(w, fila, (n) => { enEsteTurno += n; mayor = Math.max(mayor, enEsteTurno); });
    try {
      const texto = await conPorcionesAgotadas(() => hacer(f));
      assert.equal(texto, deUnaVez[f], `${f}: el mismo texto`);
      assert.ok(turnos > 50, `${f}: ${turnos} turnos`);
      assert.ok(mayor <= 21, `${f}: ${mayor} llamadas a ${fila} sin dar un turno`);
    } finally {
      contarPartes(w, fila, null);
      porciones._ponerCeder(null);
    }
  }
});
