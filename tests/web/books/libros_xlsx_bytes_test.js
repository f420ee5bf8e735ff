// The book workbooks the page writes (its own sheet building, shared style entries, the bytes
// asked as a buffer) are, byte for byte, the files the library gives when used plainly: its
// aoa_to_sheet, every cell addressed through encode_cell and handed its style object, the bytes
// asked as an array; in the first workbook of a page (whose styles the writer has not yet
// touched) and in the ones after it, on texts that need escaping.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarCompras, ponerLista, ponerPeriodo, ponerPerfil } = require('./compras_entorno');
const { mes } = require('./compras_mes_fixture');
const { mesDeVentas, retencionMarzo } = require('./ventas_fixtures');
const { capturar, poner } = require('./ventas_pagina');

const RARO = 'A & B <C> "D" \'E\' ÁÉÍÓÚ ñ Ü © ' + 'TEXTO LARGO '.repeat(30);

// The library used plainly, in the page's window: the workbook functions as they read when
// every cell got its own address and style object.
function usarLibreriaSola(w) {
  const X = w.XLSX;
  w._xHojaDeFilas = (aoa) => X.utils.aoa_to_sheet(aoa);
  w._xput = (ws, r, c, v, st) => {
    const ref = X.utils.encode_cell({ r, c });
    if (!ws[ref]) ws[ref] = typeof v === 'number' ? { t: 'n', v } : { t: 's', v: v === undefined || v === null ? '' : String(v) };
    if (st) ws[ref].s = st;
    return ws[ref];
  };
  const estilos = w.eval('_XSTY');
  w._xstyleData = (ws, r1, c1, r2, c2, txtCols) => {
    for (let r = r1; r <= r2; r++) {
      for (let c = c1; c <= c2; c++) {
        const celda = w._xput(ws, r, c, '');
        celda.s = celda.t === 'n' ? estilos.num : (txtCols || []).indexOf(c) >= 0 ? estilos.cellL : estilos.cellC;
      }
    }
  };
  w._xEscribirLibro = (wb) => X.write(wb, { bookType: 'xlsx', type: 'array', cellStyles: true });
}

// A page with a month of purchases and one of sales whose names, address and line of business
// hold texts to escape.
async function paginaDelMes(plano) {
  const { window: w } = await cargarCompras();
  w.alert = () => {};
  if (plano) usarLibreriaSola(w);
  ponerPerfil(w, 'p', { nombre: 'ACME & HIJOS <S.A.>', direccion: 'CALLE "1", Ñ' + RARO, nit: '0614-010101-101-1', nrc: '12',
    contador: 'LIC. ANA MARÍA', giro: 'VENTA DE ARTÍCULOS & <COSAS>' });
  // Many rows, so that every style is met again and again after its first cell.
  const compras = [];
  for (let k = 0; k < 40; k++) {
    for (const d of mes()) {
      compras.push({ ...d, codigoGen: d.codigoGen ? k + d.codigoGen.slice(String(k).length) : '', numDTE: d.numDTE ? d.numDTE + '-' + k : '',
        proveedor: k % 7 === 3 && d.proveedor.trim() ? RARO + k : d.proveedor });
    }
  }
  ponerLista(w, 'docs', compras);
  ponerPeriodo(w, 'lMes', 'lAnio', '03', '2025');
  const { archivos, manuales } = mesDeVentas();
  await w.cargarVentasJSON({ files: archivos.map(([n, c]) => new w.File([JSON.stringify(c)], n)), value: '' });
  for (const m of manuales) w.ventasDocs.push(JSON.parse(JSON.stringify(m)));
  w.ventasDocs.push({ ...JSON.parse(JSON.stringify(manuales[0])), tipoDte: '03', codigoGen: 'CCF-RARO', esRango: false, codigoGenFin: '',
    nitRec: '0614-222222-222-2', nrcRec: '22-2', nombreRec: RARO, totalGravadas: 10.1, debitoFiscal: 1.31, totalVenta: 11.41, noSujProporc: false, totalNoSuj: 0 });
  w.docs.push(retencionMarzo());
  for (const [id, v] of [['vcsfMes', '03'], ['vcsfAnio', '2025'], ['vccfMes', '03'], ['vccfAnio', '2025'], ['vcsfAgrup', 'doc'],
    ['vcsfIncluirAnt', false], ['vccfIncluirAnt', false]]) poner(w, id, v);
  return w;
}

const LIBROS = ['dlLibroExcel', 'dlLibroVentasCsfExcel', 'dlLibroVentasCcfExcel'];

test('libros en Excel: los mismos bytes que la librería sola, en la primera escritura y en las siguientes', async () => {
  const pagina = await paginaDelMes(false);
  const plana = await paginaDelMes(true);
  for (const vuelta of [1, 2]) {
    for (const libro of LIBROS) {
      const [a] = capturar(pagina, libro);
      const [b] = capturar(plana, libro);
      assert.ok(a && b, libro);
      assert.equal(a.nombre, b.nombre);
      const bytes = Buffer.from(a.content);
      assert.ok(bytes.equals(Buffer.from(b.content)), `${libro}, escritura ${vuelta}: los bytes difieren`);
      // The sheets are stored, not deflated: the escaped texts are there to see.
      assert.ok(bytes.includes('ACME &amp; HIJOS &lt;S.A.&gt;'), `${libro}: el nombre escapado`);
      assert.ok(bytes.includes('<mergeCell '), `${libro}: las celdas combinadas`);
    }
  }
  const [ccf] = capturar(pagina, 'dlLibroVentasCcfExcel');
  assert.ok(Buffer.from(ccf.content).includes('A &amp; B &lt;C&gt; &quot;D&quot; &apos;E&apos; ÁÉÍÓÚ'), 'el cliente escapado en el libro de contribuyentes');
  const [compras] = capturar(pagina, 'dlLibroExcel');
  assert.ok(Buffer.from(compras.content).includes('GIRO: VENTA DE ARTÍCULOS &amp; &lt;COSAS&gt;'), 'la fila del giro');
});

// The cell operations give a dense book sheet the cells they give a sheet keyed by address.
test('operaciones de celda: las mismas celdas en una hoja densa y en una por direcciones', async () => {
  const { window: w } = await cargarCompras();
  const X = w.XLSX;
  const filas = [['t', 1.5, null, ''], [], [undefined, 'x & <y>', 0]];
  const estilos = w.eval('_XSTY');
  const pasos = [
    ['celda nueva con estilo', (ws) => w._xput(ws, 5, 2, 'nuevo', estilos.title)],
    ['celda nueva con número', (ws) => w._xput(ws, 6, 0, 3.25)],
    ['celda existente: conserva su valor, toma el estilo', (ws) => w._xput(ws, 0, 1, 'otro', estilos.hdr)],
    ['sin estilo: conserva el suyo', (ws) => w._xput(ws, 0, 1, '')],
    ['rango', (ws) => w._xstyleRange(ws, 1, 0, 2, 3, estilos.totL)],
    ['datos', (ws) => w._xstyleData(ws, 0, 0, 3, 3, [1])],
  ];
  const denso = w._xHojaDeFilas(filas);
  const porDireccion = X.utils.aoa_to_sheet(filas);
  assert.ok(Array.isArray(denso));
  for (const [nombre, paso] of pasos) {
    const a = paso(denso);
    const b = paso(porDireccion);
    if (a || b) assert.deepEqual(a, b, nombre);
    const celdas = {};
    denso.forEach((fila, r) => (fila || []).forEach((celda, c) => { if (celda) celdas[X.utils.encode_cell({ r, c })] = celda; }));
    const esperadas = Object.fromEntries(Object.entries(porDireccion).filter(([k]) => k[0] !== '!'));
    assert.deepEqual(celdas, esperadas, nombre);
  }
});
