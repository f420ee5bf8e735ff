// The book workbooks the page writes (its own sheet building, shared style entries, the bytes
// asked as a buffer) are, byte for byte, the files the library gives when used plainly: its
// aoa_to_sheet, every cell addressed through encode_cell and handed its style object, the bytes
// asked as an array; in the first workbook of a page (whose styles the writer has not yet
// touched) and in the ones after it, on texts that need escaping. They are written in parts with
// turns of the browser between them, one at a time, and every caller gets them whole.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarCompras, ponerLista, ponerPeriodo, ponerPerfil } = require('./compras_entorno');
const { importar, contarPartes } = require('../pagina');
const { mes } = require('./compras_mes_fixture');
const { mesDeVentas, retencionMarzo } = require('./ventas_fixtures');
const { capturar, descargas, poner } = require('./ventas_pagina');

const RARO = 'A & B <C> "D" \'E\' ÁÉÍÓÚ ñ Ü © ' + 'TEXTO LARGO '.repeat(30);
// Names the writer escapes or marks to keep their spaces: tabs and spaces at either end, a
// no-break space, control characters, a line feed.
const ESPACIADOS = ['\tTAB AL INICIO', 'FIN CON ESPACIO ', 'NBSP\u00a0', 'CTRL\u0001\u001fX\u000b', 'A\nB', ' ', '0.50'];
// The fixtures: the names of the profile and of the providers of every fifth copy of the month.
const VARIANTES = [
  { nombre: 'textos a escapar', perfil: 'ACME & HIJOS <S.A.>', proveedores: [RARO].concat(ESPACIADOS), propias: true },
  // A text beyond the basic plane (here, in every book) leaves the file to the library.
  { nombre: 'texto fuera del plano básico', perfil: 'ACME 😀 & HIJOS', proveedores: ['EMOJI 😀'], propias: false },
];

// The library used plainly, in the page's window: the page's workbook written as it reads when
// every cell got its own address and style object, the bytes asked as an array.
function usarLibreriaSola(w) {
  const X = w.XLSX;
  const aDirecciones = (ws) => {
    if (!Array.isArray(ws)) return ws;
    const plano = {};
    for (const k of Object.keys(ws)) if (k[0] === '!') plano[k] = ws[k];
    ws.forEach((fila, r) => (fila || []).forEach((celda, c) => { if (celda) plano[X.utils.encode_cell({ r, c })] = celda; }));
    return plano;
  };
  importar(w, 'books/escritura_xlsx.js')._ponerEscritorLibro((wb) => {
    const Sheets = Object.fromEntries(wb.SheetNames.map((n) => [n, aDirecciones(wb.Sheets[n])]));
    return X.write({ ...wb, Sheets }, { bookType: 'xlsx', type: 'array', cellStyles: true });
  });
}

// Files whose rows the page wrote itself, by page: the library then wrote only the sheet's
// skeleton, so the file differs from the last bytes the library gave.
const filasPropias = new Map();
const anotarFilasPropias = new Map();
function contarFilasPropias(w) {
  const X = w.XLSX, escribir = X.write;
  let ultimo = null;
  X.write = (...a) => (ultimo = escribir(...a));
  filasPropias.set(w, 0);
  return (archivo) => {
    if (archivo && !Buffer.from(archivo.content).equals(Buffer.from(ultimo))) filasPropias.set(w, filasPropias.get(w) + 1);
  };
}

// A page with a month of purchases and one of sales whose names, address and line of business
// hold texts to escape.
async function paginaDelMes(plano, variante) {
  const { window: w } = await cargarCompras();
  w.alert = () => {};
  if (plano) usarLibreriaSola(w);
  else anotarFilasPropias.set(w, contarFilasPropias(w));
  ponerPerfil(w, 'p', { nombre: variante.perfil, direccion: 'CALLE "1", Ñ' + RARO, nit: '0614-010101-101-1', nrc: '12',
    contador: 'LIC. ANA MARÍA', giro: 'VENTA DE ARTÍCULOS & <COSAS>' });
  // Many rows, so that every style is met again and again after its first cell.
  const compras = [];
  for (let k = 0; k < 40; k++) {
    for (const d of mes()) {
      compras.push({ ...d, codigoGen: d.codigoGen ? k + d.codigoGen.slice(String(k).length) : '', numDTE: d.numDTE ? d.numDTE + '-' + k : '',
        proveedor: k % 5 === 3 && d.proveedor.trim() ? variante.proveedores[Math.floor(k / 5) % variante.proveedores.length] + k : d.proveedor });
    }
  }
  ponerLista(w, 'docs', compras);
  ponerPeriodo(w, 'lMes', 'lAnio', '03', '2025');
  const { archivos, manuales } = mesDeVentas();
  await w.cargarVentasJSON({ files: archivos.map(([n, c]) => new w.File([JSON.stringify(c)], n)), value: '' });
  for (const m of manuales) w.agregarVenta(JSON.parse(JSON.stringify(m)));
  w.agregarVenta({ ...JSON.parse(JSON.stringify(manuales[0])), tipoDte: '03', codigoGen: 'CCF-RARO', esRango: false, codigoGenFin: '',
    nitRec: '0614-222222-222-2', nrcRec: '22-2', nombreRec: variante.proveedores[0], totalGravadas: 10.1, debitoFiscal: 1.31, totalVenta: 11.41, noSujProporc: false, totalNoSuj: 0 });
  w.agregarCompra(retencionMarzo());
  for (const [id, v] of [['vcsfMes', '03'], ['vcsfAnio', '2025'], ['vccfMes', '03'], ['vccfAnio', '2025'], ['vcsfAgrup', 'doc'],
    ['vcsfIncluirAnt', false], ['vccfIncluirAnt', false]]) poner(w, id, v);
  return w;
}

const LIBROS = ['dlLibroExcel', 'dlLibroVentasCsfExcel', 'dlLibroVentasCcfExcel'];

test('libros en Excel: los mismos bytes que la librería sola, en la primera escritura y en las siguientes', async () => {
  for (const variante of VARIANTES) {
    const pagina = await paginaDelMes(false, variante);
    const plana = await paginaDelMes(true, variante);
    let escritos = 0;
    for (const vuelta of [1, 2]) {
      for (const libro of LIBROS) {
        const [a] = await capturar(pagina, libro);
        anotarFilasPropias.get(pagina)(a);
        const [b] = await capturar(plana, libro);
        const caso = `${variante.nombre}, ${libro}, escritura ${vuelta}`;
        assert.ok(a && b, caso);
        assert.equal(a.nombre, b.nombre);
        if (variante.propias) escritos++;
        assert.equal(filasPropias.get(pagina), escritos, `${caso}: filas escritas por la página`);
        const bytes = Buffer.from(a.content);
        assert.ok(bytes.equals(Buffer.from(b.content)), `${caso}: los bytes difieren`);
        assert.ok(bytes.includes('<mergeCell '), `${caso}: las celdas combinadas`);
      }
    }
    if (!variante.propias) continue;
    // The sheets are stored, not deflated: the escaped texts are there to see.
    const texto = async (libro) => Buffer.from((await capturar(pagina, libro))[0].content).toString('utf8');
    for (const libro of LIBROS) assert.ok((await texto(libro)).includes('ACME &amp; HIJOS &lt;S.A.&gt;'), `${libro}: el nombre escapado`);
    assert.ok((await texto('dlLibroVentasCcfExcel')).includes('A &amp; B &lt;C&gt; &quot;D&quot; &apos;E&apos; ÁÉÍÓÚ'), 'el cliente escapado');
    const compras = await texto('dlLibroExcel');
    assert.ok(compras.includes('GIRO: VENTA DE ARTÍCULOS &amp; &lt;COSAS&gt;'), 'la fila del giro');
    assert.ok(compras.includes('<v xml:space="preserve">\tTAB AL INICIO'), 'un tab al inicio');
    assert.ok(compras.includes('CTRL_x0001__x001f_X_x000b_'), 'los caracteres de control');
    assert.ok(compras.includes('<row r="') && /<row r="\d+" xml:space="preserve">/.test(compras), 'una fila con salto de línea');
  }
});

// The cell operations give a dense book sheet the cells they give a sheet keyed by address.
test('operaciones de celda: las mismas celdas en una hoja densa y en una por direcciones', async () => {
  const { window: w } = await cargarCompras();
  const X = w.XLSX;
  const filas = [['t', 1.5, null, ''], [], [undefined, 'x & <y>', 0]];
  const estilos = w._XSTY;
  const pasos = [
    ['celda nueva con estilo', (ws) => w._xput(ws, 5, 2, 'nuevo', estilos.title)],
    ['celda nueva con número', (ws) => w._xput(ws, 6, 0, 3.25)],
    ['celda existente: conserva su valor, toma el estilo', (ws) => w._xput(ws, 0, 1, 'otro', estilos.hdr)],
    ['sin estilo: conserva el suyo', (ws) => w._xput(ws, 0, 1, '')],
    ['rango', (ws) => w._xstyleRange(ws, 1, 0, 2, 3, estilos.totL)],
    ['datos', (ws) => w._xstyleData(ws, 0, 0, 3, 3, [1])],
  ];
  const denso = await importar(w, 'books/celdas_xlsx.js')._xHojaDeFilas(filas);
  const porDireccion = X.utils.aoa_to_sheet(filas);
  assert.ok(Array.isArray(denso));
  for (const [nombre, paso] of pasos) {
    const a = await paso(denso);
    const b = await paso(porDireccion);
    if (a || b) assert.deepEqual(a, b, nombre);
    const celdas = {};
    denso.forEach((fila, r) => (fila || []).forEach((celda, c) => { if (celda) celdas[X.utils.encode_cell({ r, c })] = celda; }));
    const esperadas = Object.fromEntries(Object.entries(porDireccion).filter(([k]) => k[0] !== '!'));
    assert.deepEqual(celdas, esperadas, nombre);
  }
});

// Every check of the page's slices finds its slice spent: the writing gives the browser a turn
// wherever it can, and the turns are counted (by page).
const turnosDe = new Map();
function trocearSiempre(w) {
  let t = 0;
  Object.defineProperty(w.performance, 'now', { configurable: true, value: () => (t += 1000) });
  const porciones = importar(w, 'shell/porciones.js');
  turnosDe.set(w, 0);
  porciones._ponerCeder((turno) => { turnosDe.set(w, turnosDe.get(w) + 1); return turno(); });
}

const bytesDe = (archivo) => Buffer.from(archivo.content);

// The first workbooks of a page enter the shared styles, which the writer changes: the files
// after them are alike, and those are compared.
async function escribirUnaVez(w) {
  for (const libro of LIBROS) await capturar(w, libro);
}
const PERIODO = { mes: '03', anio: '2025', incluirAnt: false };

test('libros en Excel: escritos por partes, con turnos del navegador entre ellas, y los mismos bytes', async () => {
  const plana = await paginaDelMes(true, VARIANTES[0]);
  const pagina = await paginaDelMes(false, VARIANTES[0]);
  trocearSiempre(pagina);
  for (const libro of LIBROS) {
    const antes = turnosDe.get(pagina);
    const pendiente = capturar(pagina, libro);
    assert.equal(typeof pendiente.then, 'function', `${libro}: una promesa del archivo`);
    const [a] = await pendiente;
    const [b] = await capturar(plana, libro);
    assert.ok(turnosDe.get(pagina) - antes > 20, `${libro}: turnos del navegador mientras se escribe (${turnosDe.get(pagina) - antes})`);
    assert.ok(bytesDe(a).equals(bytesDe(b)), `${libro}: los bytes difieren`);
  }
});

// A click on a month's file makes none of its rows in the click's own task: they are made in
// slices, from the documents, the period and the profile of the click.
test('libros en Excel y Anexo 3: ninguna fila se hace en la tarea del clic', async () => {
  const pagina = await paginaDelMes(false, VARIANTES[0]);
  trocearSiempre(pagina);
  for (const [archivo, fila] of [['dlLibroExcel', '_libroFila'], ['dlLibroVentasCsfExcel', '_vFilaCsf'], ['dlAnexo3ComprasCSV', '_a3Fila']]) {
    let hechas = 0;
    contarPartes(pagina, fila, (n) => { hechas += n; });
    try {
      const pendiente = capturar(pagina, archivo);
      assert.ok(hechas <= 1, `${archivo}: ${hechas} filas hechas en la tarea del clic`);
      const lista = await pendiente;
      assert.equal(lista.length, 1, `${archivo}: un archivo`);
      assert.ok(hechas > 1, `${archivo}: ${hechas} filas`);
    } finally {
      contarPartes(pagina, fila, null);
    }
  }
});

// A clock of the page where every look at it costs a millisecond of work and the library's
// writing of a file costs thirty: the longest stretch between two turns of the browser is the
// longest task the click gives. The steps of one file share one slice, and the library's
// writing is a task of its own, so no stretch is much longer than one slice.
test('libros en Excel y Anexo 3: ninguna tarea pasa de una porción', async () => {
  const pagina = await paginaDelMes(false, VARIANTES[0]);
  await escribirUnaVez(pagina);
  let t = 0, desdeTurno = 0, mayor = 0;
  const medir = () => { mayor = Math.max(mayor, t - desdeTurno); };
  Object.defineProperty(pagina.performance, 'now', { configurable: true, value: () => { t += 1; medir(); return t; } });
  const porciones = importar(pagina, 'shell/porciones.js');
  porciones._ponerCeder((turno) => turno().then(() => { desdeTurno = t; }));
  const X = pagina.XLSX, escribir = X.write;
  X.write = (...a) => { t += 30; medir(); return escribir(...a); };
  const porcion = importar(pagina, 'shell/porciones.js')._PORCION_MS;
  try {
    for (const archivo of LIBROS.concat(['dlAnexo3ComprasCSV'])) {
      desdeTurno = t;
      mayor = 0;
      const lista = await capturar(pagina, archivo);
      assert.equal(lista.length, 1, `${archivo}: un archivo`);
      assert.ok(mayor <= porcion + 5, `${archivo}: una tarea de ${mayor} ms`);
    }
  } finally {
    X.write = escribir;
    porciones._ponerCeder(null);
  }
});

// The Anexo 3 file of a long month: its text is written a line or so per turn of the browser,
// and is the very text written with no turn forced.
test('Anexo 3: el texto se escribe por partes y es el mismo sin turnos forzados', async () => {
  const pagina = await paginaDelMes(false, VARIANTES[0]);
  const [sinTurnos] = await capturar(pagina, 'dlAnexo3ComprasCSV');
  trocearSiempre(pagina);
  let enEsteTurno = 0, mayor = 0;
  const porciones = importar(pagina, 'shell/porciones.js');
  porciones._ponerCeder((turno) => { enEsteTurno = 0; return turno(); });
  contarPartes(pagina, '_limpiarCampoAnexo', (n) => { enEsteTurno += n; mayor = Math.max(mayor, enEsteTurno); });
  let archivo;
  try {
    [archivo] = await capturar(pagina, 'dlAnexo3ComprasCSV');
  } finally {
    contarPartes(pagina, '_limpiarCampoAnexo', null);
    porciones._ponerCeder(null);
  }
  const filas = pagina.getA3Rows().rows;
  assert.ok(filas.length > 100, `${filas.length} filas`);
  assert.equal(archivo.content, sinTurnos.content);
  assert.ok(mayor <= 2 * 21, `${mayor} campos escritos sin dar un turno`);
});

// Clicks while a workbook is being written: each file is whole and holds the page as it was at
// its own click (a later change of the profile does not reach an earlier file).
test('libros en Excel: varios pedidos a la vez dan cada uno su archivo entero, del momento del pedido', async () => {
  const pagina = await paginaDelMes(false, VARIANTES[0]);
  trocearSiempre(pagina);
  const perfil = (nombre) => ponerPerfil(pagina, 'p', { ...pagina._perfiles.p, nombre });
  await escribirUnaVez(pagina);
  const solos = [];
  for (const [nombre, libro] of [['UNO', 'dlLibroExcel'], ['DOS', 'dlLibroExcel'], ['DOS', 'dlLibroVentasCsfExcel'], ['TRES', 'dlLibroVentasCcfExcel']]) {
    perfil(nombre);
    solos.push(bytesDe((await capturar(pagina, libro))[0]));
  }
  perfil('UNO');
  const a = capturar(pagina, 'dlLibroExcel');
  perfil('DOS');
  const b = capturar(pagina, 'dlLibroExcel');
  const c = capturar(pagina, 'dlLibroVentasCsfExcel');
  perfil('TRES');
  const d = capturar(pagina, 'dlLibroVentasCcfExcel');
  const juntos = (await Promise.all([a, b, c, d])).map((lista) => { assert.equal(lista.length, 1); return bytesDe(lista[0]); });
  juntos.forEach((bytes, i) => assert.ok(bytes.equals(solos[i]), `pedido ${i + 1}: otro archivo que el pedido solo`));
  assert.ok(!solos[0].equals(solos[1]), 'el perfil cambia el archivo');
});

// Every caller takes the workbooks once written: the download buttons, the settlement ZIP and
// the archive get the very bytes the capture gives.
test('libros en Excel: la descarga, el ZIP y el archivo reciben los archivos enteros', async () => {
  const pagina = await paginaDelMes(false, VARIANTES[0]);
  trocearSiempre(pagina);
  await escribirUnaVez(pagina);
  const esperados = new Map();
  for (const libro of LIBROS) {
    const [f] = await capturar(pagina, libro);
    esperados.set(f.nombre, bytesDe(f));
  }
  const casos = [
    ['descarga', () => descargas(pagina, async () => {
      for (const libro of LIBROS) assert.ok(await pagina[libro](), `${libro}: los bytes entregados`);
    })],
    ['ZIP del período', async () => (await importar(pagina, 'books/zip_periodo.js')._zipRecolectar('03', '2025')).capturados.filter((c) => c.carpeta === 'Libros')],
    ['archivo del período', async () => (await pagina._archRecolectar('03', '2025')).filter((c) => c.carpeta === 'Libros')
      .map((c) => ({ nombre: c.nombre, content: Buffer.from(c.datos, 'base64') }))],
  ];
  for (const [caso, recibir] of casos) {
    const recibidos = await recibir();
    assert.deepEqual(Array.from(recibidos, (c) => c.nombre).sort(), [...esperados.keys()].sort(), caso);
    for (const c of recibidos) assert.ok(bytesDe(c).equals(esperados.get(c.nombre)), `${caso}: ${c.nombre} difiere`);
  }
});

// A workbook that cannot be written gives no file: asked by its button, the reason in a notice;
// asked with a period (the settlement ZIP), a failed promise. The next workbook is written.
test('libros en Excel: si no se puede escribir, ningún archivo y un error claro', async () => {
  const w = await paginaDelMes(false, VARIANTES[0]);
  trocearSiempre(w);
  const avisos = [];
  w.alert = (m) => { avisos.push(String(m)); };
  const escribir = w.XLSX.write;
  const Codificador = w.TextEncoder;
  const fallas = [
    ['archivo de otra forma', () => { w.XLSX.write = (wb, op) => escribir(wb, Object.assign({}, op, { compression: true })); },
      /^El libro de Excel no se pudo escribir: hoja inesperada\.$/],
    // The page's writing of the rows runs out of memory after the sheet's head.
    ['falla a mitad de las filas', () => {
      w.TextEncoder = class extends Codificador {
        encodeInto(...a) {
          this.escritos = (this.escritos || 0) + 1;
          if (this.escritos > 1) throw new Error('sin memoria');
          return super.encodeInto(...a);
        }
      };
    }, /^El libro de Excel no se pudo escribir: sin memoria$/],
  ];
  const console_error = w.console.error;
  w.console.error = () => {};
  try {
    for (const [falla, provocar, mensaje] of fallas) {
      for (const libro of LIBROS) {
        provocar();
        avisos.length = 0;
        const boton = await capturar(w, libro);
        assert.equal(boton.length, 0, `${falla}, ${libro}: sin archivo desde el botón`);
        assert.equal(avisos.length, 1, `${falla}, ${libro}: un aviso`);
        assert.match(avisos[0], mensaje, `${falla}, ${libro}`);
        w.ponerZipCap([]);
        const lista = w._zipCap;
        const conPeriodo = w[libro](PERIODO);
        w.ponerZipCap(null);
        await assert.rejects(conPeriodo, { message: mensaje }, `${falla}, ${libro}: con período`);
        assert.equal(lista.length, 0, `${falla}, ${libro}: sin archivo con período`);
        w.XLSX.write = escribir;
        w.TextEncoder = Codificador;
        const [bien] = await capturar(w, libro);
        assert.ok(bien && bien.content.length > 1000, `${falla}, ${libro}: el siguiente se escribe`);
      }
    }
  } finally {
    w.console.error = console_error;
  }
});
