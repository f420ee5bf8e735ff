// The Anexo 3 lines and the purchases book (rows, printable book, technical table, workbook)
// of one month with every kind of purchase.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const XLSX = require('xlsx-js-style');
const { cambiarRegistro, cargarCompras, capturar, ponerLista, ponerPeriodo, ponerPerfil } = require('./compras_entorno');
const { mes, ANEXO3_LIBRO } = require('./compras_mes_fixture');

async function paginaMarzo() {
  const pag = await cargarCompras();
  const w = pag.window;
  ponerLista(w, 'docs', mes());
  ponerPeriodo(w, 'lMes', 'lAnio', '03', '2025');
  ponerPeriodo(w, 'a3Mes', 'a3Anio', '01', '2020');
  w.alert = (m) => { pag.alertas.push(m); };
  pag.alertas = [];
  return pag;
}

test('Anexo 3: una línea por compra del período, sin encabezado, sin salto final', async () => {
  const { window: w, alertas } = await paginaMarzo();
  const [libro] = await capturar(w, () => w.dlAnexo3ComprasCSV());
  assert.equal(libro.nombre, 'Anexo3_F07_202503.csv');
  assert.equal(libro.mime, 'text/csv');
  assert.equal(libro.content, ANEXO3_LIBRO);
  // The book panel's download copied its period into the annex selectors.
  assert.equal(w.document.getElementById('a3Mes').value, '03');
  // The archive's and the ZIP's writer reads the annex period as it stands and writes the very
  // same bytes under the same name: a comma in a ";" file is not quoted by either. The advance
  // without name never reaches it (type 09), so there is no question.
  w.confirm = () => { throw new Error('no debe preguntar'); };
  const [archivo] = await capturar(w, () => w.dlA3CSV());
  assert.equal(archivo.nombre, libro.nombre);
  assert.equal(archivo.content, libro.content);
  assert.ok(archivo.content.includes(';1234;DISTRIBUIDORA, S.A.;'));
  const [delZip] = await capturar(w, () => w.dlA3CSV({ mes: '03', anio: '2025', incluirAnt: false }));
  assert.equal(delZip.content, libro.content);
  ponerPeriodo(w, 'lMes', 'lAnio', '04', '2025');
  assert.equal((await capturar(w, () => w.dlAnexo3ComprasCSV())).length, 0);
  assert.deepEqual(alertas, ['Sin documentos para el Anexo 3 en este período.']);
});

test('Anexo 3: antes de febrero 2024 Q/R/S/T en 0, meses anteriores y exportación de zona franca', async () => {
  const pag = await paginaMarzo();
  const w = pag.window;
  ponerLista(w, 'docs', [
    { fecha: '2024-01-15', claseDoc: '4', tipoDte: '03', codigoGen: 'A-1', proveedor: 'P', comprasIntGravadas: 500, creditoFiscal: 0, totalCompras: 500, tipoOp: '4' },
    { fecha: '2023-12-15', claseDoc: '4', tipoDte: '03', numDTE: 'B 2', proveedor: 'Q', comprasIntGravadas: 10, creditoFiscal: 1.3, totalCompras: 11.3 },
    // Typed negative by hand: the portal takes no negative amount, so no file is written and
    // the entry to correct is named (in the archive and the ZIP, the collector gets the error).
    { fecha: '2024-01-20', claseDoc: '4', tipoDte: '05', codigoGen: 'C-3', proveedor: 'R', comprasIntGravadas: -100, creditoFiscal: -13, totalCompras: -113 },
  ]);
  ponerPeriodo(w, 'lMes', 'lAnio', '01', '2024');
  w.document.getElementById('lIncluirAnt').checked = true;
  const negativo = /^No se generó Anexo3_F07_202401\.csv: el portal de Hacienda no acepta montos negativos\. Corrija esta entrada: 20\/01\/2024 · tipo 05 · C-3 · R\.$/;
  await assert.rejects(capturar(w, () => w.dlAnexo3ComprasCSV()), (e) => negativo.test(e.message));
  // A download would go through the browser's link to a Blob: none is made.
  const descargas = [];
  const clic = w.HTMLAnchorElement.prototype.click;
  const url = w.URL.createObjectURL;
  w.URL.createObjectURL = () => 'blob:x';
  w.HTMLAnchorElement.prototype.click = function () { if (this.download) descargas.push(this.download); };
  try { await w.dlAnexo3ComprasCSV(); } finally { w.HTMLAnchorElement.prototype.click = clic; w.URL.createObjectURL = url; }
  assert.deepEqual([descargas.length, pag.alertas.length], [0, 1]);
  assert.match(pag.alertas[0], negativo);
  w.quitarCompra(w.docs.length - 1);
  let [f] = await capturar(w, () => w.dlAnexo3ComprasCSV());
  assert.equal(f.content, [
    '15/01/2024;4;03;A1;;P;0.00;0.00;0.00;500.00;0.00;0.00;0.00;65.00;500.00;;0;0;0;0;3',
    '15/12/2023;4;03;B2;;Q;0.00;0.00;0.00;10.00;0.00;0.00;0.00;1.30;10.00;;0;0;0;0;3',
  ].join('\n'));
  // A free-zone taxpayer: the zero-rate CCF goes whole to the exempt column, no credit.
  ponerPerfil(w, 'zf', { nombre: 'ZF', recibeExport: true });
  [f] = await capturar(w, () => w.dlAnexo3ComprasCSV());
  assert.equal(f.content.split('\n')[0], '15/01/2024;4;03;A1;;P;500.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;500.00;;0;0;0;0;3');
});

test('filas del libro: signos, importaciones, exportaciones, anticipos y sujetos excluidos', async () => {
  const { window: w } = await paginaMarzo();
  const filas = Array.from(w.getLibroRows(), (f) => Array.from(f));
  assert.deepEqual(filas.map((f) => [f[0], f[3], f[8]]), [
    [1, '03', 'MARIA; LOPEZ'], [2, '03', 'DISTRIBUIDORA, S.A.'], [3, '05', 'NOTAS "EL SOL"'], [4, '06', 'LINEA\r\nDOS'],
    [5, '12', 'ADUANA'], [6, '11', 'ZONA FRANCA SA'], [7, '09', ''], [8, '14', 'JUAN PEREZ'],
  ]);
  const porTipo = Object.fromEntries(filas.map((f) => [f[3], f]));
  const campos = (f, ids) => ids.map((i) => f[i]);
  assert.deepEqual(campos(porTipo['05'], [9, 12, 16, 17, 18, 29]), ['0.00', '-100.00', '-13.00', '0.00', '-118.00', '-5.00']);
  assert.deepEqual(campos(porTipo['12'], [12, 14, 16, 18]), ['0.00', '200.00', '26.00', '226.00']);
  assert.deepEqual(campos(porTipo['11'], [9, 12, 16, 29]), ['520.00', '0.00', '0.00', '5.00']);
  assert.deepEqual(campos(porTipo['09'], [9, 12, 16, 18, 25, 29]), ['0.00', '0.00', '0.00', '0.00', '20.00', '0.00']);
  assert.deepEqual(campos(filas[0], [7, 19, 26, 27, 20, 21, 22, 23, 24, 28]),
    ['', '01234567-8', '88', '06141234561011', '1', '2', '2', '2', 3, '0.00']);
  assert.deepEqual(campos(filas[1], [1, 2, 4, 5, 6, 7, 16, 17]),
    ['05/03/2025', '4', '11111111-2222-3333-4444-555555555555', 'DTE-03-M001P001-000000000000011', '2025ABCDEF', '1234', '130.00', '10.00']);
  assert.equal(filas[0].length, 30);
});

test('libro impreso: columnas, ceros como "-", totales y firma', async () => {
  const { window: w, document: d } = await paginaMarzo();
  ponerPerfil(w, 'p', { nombre: 'CONTRIBUYENTE <X>', nit: '0614-111111-111-1', nrc: '999-9', contador: 'LIC. ANA' });
  await w.genLibro();
  const tabla = d.getElementById('libroCompTabla');
  const filas = Array.from(tabla.tBodies[0].rows, (tr) => Array.from(tr.cells, (c) => c.textContent));
  assert.equal(filas.length, 9);
  assert.deepEqual(filas[1], ['2', '05/03/2025', '11111111-2222-3333-4444-555555555555', '1234', '06140101011011', 'DISTRIBUIDORA, S.A.',
    '-', '-', '1,000.00', '-', '-', '130.00', '10.00', '-', '-', '-', '1,140.00']);
  assert.deepEqual(filas[2].slice(6), ['-5.00', '-', '-100.00', '-', '-', '-13.00', '-', '-', '-', '-', '-118.00']);
  assert.deepEqual(filas[4].slice(6), ['-', '-', '-', '-', '200.00', '26.00', '-', '-', '-', '-', '226.00']);
  assert.deepEqual(filas[6].slice(6), ['-', '-', '-', '-', '-', '-', '-', '20.00', '-', '-', '-']);
  assert.deepEqual(filas[7].slice(4), ['01234567-8', 'JUAN PEREZ', '-', '-', '-', '-', '-', '-', '-', '-', '-', '50.00', '50.00']);
  assert.deepEqual(filas[8], ['TOTALES', '-', '520.00', '969.50', '-', '200.00', '152.04', '10.00', '20.00', '-', '50.00', '1,901.54']);
  assert.deepEqual(Array.from(tabla.tHead.rows[0].cells, (c) => c.textContent).slice(0, 3), ['N° CORR.', 'FECHA', 'CÓDIGO GENERACIÓN / N° CORRELATIVO']);
  const cont = d.getElementById('libroPrintable');
  assert.match(cont.textContent, /CONTRIBUYENTE <X>/);
  assert.match(cont.textContent, /MES: MARZO 2025/);
  assert.match(cont.textContent, /N\.R\.C\. : 999-9/);
  assert.match(cont.querySelector('.libro-firma').textContent, /LIC\. ANA/);
  // The annulled and the nameless documents are reported above the book.
  assert.match(d.getElementById('avisoExcl_libroPreview').textContent, /2 documento\(s\) NO se incluyeron/);
  assert.equal(d.getElementById('libroTit').textContent, 'Marzo 2025 — 8 reg.');
  // Header filters hide rows in place and keep the totals row.
  const filtro = tabla.querySelector('input[data-col="8"]');
  filtro.value = '1000';
  w.filtrarLibroTabla('libroCompTabla');
  const visibles = Array.from(tabla.tBodies[0].rows).filter((tr) => tr.style.display !== 'none');
  assert.deepEqual(visibles.map((tr) => tr.cells[0].textContent), ['2', 'TOTALES']);
  // "-" keeps the zero amounts (and the negative ones), and the totals row.
  filtro.value = '-';
  w.filtrarLibroTabla('libroCompTabla');
  const conGuion = Array.from(tabla.tBodies[0].rows).filter((tr) => tr.style.display !== 'none');
  assert.deepEqual(conGuion.map((tr) => tr.cells[0].textContent), ['3', '5', '6', '7', '8', 'TOTALES']);
});

test('tabla técnica: las filas del Anexo 3 del período del libro y sus totales', async () => {
  const { window: w, document: d } = await paginaMarzo();
  const seccion = d.getElementById('tbLibroBody').closest('details');
  seccion.open = false;
  await w.genLibro();
  // Its rows wait until the collapsed section is opened; the totals do not.
  assert.equal(d.getElementById('tbLibroBody').rows.length, 0);
  assert.match(d.getElementById('libroSumm').textContent, /^Registros \(anexo\): 6/);
  seccion.open = true;
  await new Promise((r) => setTimeout(r, 20));
  const filas = Array.from(d.getElementById('tbLibroBody').rows);
  assert.equal(filas.length, 6);
  assert.equal(filas[1].style.color, 'rgb(192, 57, 43)');
  assert.equal(filas[1].cells[9].textContent, '100.00');
  const pie = Array.from(d.getElementById('tbLibroFoot').rows[0].cells, (c) => c.textContent);
  // The credit note shows positive on its row, as the annex writes it, and counts negative in
  // the totals, as the printed book does.
  assert.deepEqual(pie, ['TOTALES — Marzo 2025', '520.00', '0.00', '0.00', '969.50', '0.00', '200.00', '0.00', '152.04', '1,689.50', '']);
  assert.equal(d.getElementById('libroSumm').textContent, 'Registros (anexo): 6 | Total: $1,689.50 | IVA CF: $152.04 | Gravadas: $1,169.50');
  ponerPeriodo(w, 'lMes', 'lAnio', '04', '2025');
  await w.genLibro();
  assert.equal(d.getElementById('tbLibroBody').textContent, 'Sin documentos');
  assert.equal(d.getElementById('libroCompTabla').tBodies[0].rows.length, 1);
  // A long table still being drawn in parts stops when the book is generated again.
  const muchos = Array.from({ length: 600 }, (_, i) => ({ fecha: '2025-03-05', claseDoc: '4', tipoDte: '03',
    codigoGen: 'LARGO-' + i, proveedor: 'P' + i, comprasIntGravadas: 10, creditoFiscal: 1.3, totalCompras: 11.3 }));
  ponerLista(w, 'docs', muchos);
  ponerPeriodo(w, 'lMes', 'lAnio', '03', '2025');
  await w.genLibro();
  assert.ok(d.getElementById('tbLibroBody').rows.length < 600);
  ponerPeriodo(w, 'lMes', 'lAnio', '04', '2025');
  await w.genLibro();
  await new Promise((r) => setTimeout(r, 100));
  assert.equal(d.getElementById('tbLibroBody').rows.length, 1);
  assert.equal(d.getElementById('tbLibroBody').textContent, 'Sin documentos');
});

test('libro en Excel: encabezado, filas como números, totales, firma y estilos', async () => {
  const { window: w, alertas } = await paginaMarzo();
  ponerPerfil(w, 'p', { nombre: 'ACME', direccion: 'CALLE 1', nit: '', nrc: '12', contador: 'LIC. ANA' });
  const [f] = await capturar(w, () => w.dlLibroExcel());
  assert.equal(f.nombre, 'LibroCompras_202503.xlsx');
  assert.equal(f.mime, 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet');
  const wb = XLSX.read(Buffer.from(f.content), { type: 'buffer', cellStyles: true, cellNF: true });
  assert.deepEqual(wb.SheetNames, ['LIBRO DE COMPRAS']);
  const ws = wb.Sheets['LIBRO DE COMPRAS'];
  const v = (ref) => (ws[ref] ? ws[ref].v : undefined);
  assert.deepEqual(['A1', 'A2', 'A3', 'A4', 'A5', 'A6'].map(v), ['ACME', 'DIRECCION: CALLE 1', 'LIBRO DE COMPRAS',
    'N.I.T. : ________    N.R.C. : 12', 'MES: MARZO 2025', '(VALORES EXPRESADOS EN DOLARES DE LOS ESTADOS UNIDOS DE AMÉRICA)']);
  assert.equal(v('A8'), 'N° CORR.');
  assert.equal(v('Q8'), 'TOTAL COMPRAS');
  assert.deepEqual(['A10', 'B10', 'C10', 'D10', 'E10', 'F10', 'I10', 'L10', 'M10', 'Q10'].map(v),
    [2, '05/03/2025', '11111111-2222-3333-4444-555555555555', '1234', '06140101011011', 'DISTRIBUIDORA, S.A.', 1000, 130, 10, 1140]);
  assert.deepEqual(['G11', 'I11', 'L11', 'Q11'].map(v), [-5, -100, -13, -118]);
  assert.deepEqual(['G16', 'H16', 'P16', 'Q16'].map(v), [0, 0, 50, 50]);
  assert.deepEqual(['F17', 'H17', 'I17', 'L17', 'P17', 'Q17'].map(v), ['TOTALES', 520, 969.5, 152.04, 50, 1901.54]);
  assert.deepEqual(['A20', 'A21', 'A22'].map(v), ['F: ___________________________________________', 'LIC. ANA', 'Nombre y firma del contribuyente o contador']);
  const merges = ws['!merges'].map((m) => XLSX.utils.encode_range(m));
  for (const m of ['A1:Q1', 'A6:Q6', 'A20:F20', 'A22:F22']) assert.ok(merges.includes(m), m);
  assert.equal(ws['!cols'][2].wch, 34);
  assert.equal(ws.I10.z, '#,##0.00');
  assert.equal(ws.A10.z, '#,##0.00');
  assert.equal(ws.A8.s.fgColor.rgb, 'E7E6E6');
  assert.equal(ws.I17.s.fgColor.rgb, 'D9E1F2');
  ponerPeriodo(w, 'lMes', 'lAnio', '05', '2025');
  assert.equal((await capturar(w, () => w.dlLibroExcel())).length, 0);
  assert.deepEqual(alertas, ['Sin documentos en este periodo']);
});

test('libro en Excel con giro: la línea GIRO bajo la dirección, como en pantalla, y todo lo demás una fila más abajo', async () => {
  const { window: w } = await paginaMarzo();
  ponerPerfil(w, 'p', { nombre: 'ACME', direccion: 'CALLE 1', giro: 'VENTA DE <b>FERRETERÍA</b>', nit: '', nrc: '12', contador: 'LIC. ANA' });
  const [f] = await capturar(w, () => w.dlLibroExcel());
  const ws = XLSX.read(Buffer.from(f.content), { type: 'buffer', cellStyles: true }).Sheets['LIBRO DE COMPRAS'];
  const v = (ref) => (ws[ref] ? ws[ref].v : undefined);
  assert.deepEqual(['A1', 'A2', 'A3', 'A4', 'A5', 'A6', 'A7'].map(v), ['ACME', 'DIRECCION: CALLE 1', 'GIRO: VENTA DE <b>FERRETERÍA</b>',
    'LIBRO DE COMPRAS', 'N.I.T. : ________    N.R.C. : 12', 'MES: MARZO 2025', '(VALORES EXPRESADOS EN DOLARES DE LOS ESTADOS UNIDOS DE AMÉRICA)']);
  assert.deepEqual(['A9', 'Q9', 'A11', 'Q11', 'F18', 'Q18', 'A21', 'A22'].map(v),
    ['N° CORR.', 'TOTAL COMPRAS', 2, 1140, 'TOTALES', 1901.54, 'F: ___________________________________________', 'LIC. ANA']);
  const merges = ws['!merges'].map((m) => XLSX.utils.encode_range(m));
  for (const m of ['A1:Q1', 'A3:Q3', 'A7:Q7', 'A21:F21', 'A23:F23']) assert.ok(merges.includes(m), m);
  assert.equal(ws.A9.s.fgColor.rgb, 'E7E6E6');
  assert.equal(ws.I18.s.fgColor.rgb, 'D9E1F2');
  // The screen and the print show the same line.
  await w.genLibro();
  assert.match(w.document.getElementById('libroPrintable').textContent, /GIRO: VENTA DE <b>FERRETERÍA<\/b>/);
});

test('filtro de sucursal: el libro se filtra, el Anexo 3 se declara completo', async () => {
  const { window: w, document: d } = await paginaMarzo();
  ponerPerfil(w, 'p', { nombre: 'ACME', sucursales: [{ nombre: 'Centro' }, { nombre: 'Norte' }] });
  cambiarRegistro(w, 'docs', 0, { sucursal: 'Centro' });
  cambiarRegistro(w, 'docs', 1, { sucursal: 'Norte' });
  await w._sucFiltroCambio('Centro', w.genLibro);
  assert.equal(d.getElementById('sucSel_lAnio').value, 'Centro');
  assert.deepEqual(Array.from(w.getLibroRows(), (f) => f[8]), ['DISTRIBUIDORA, S.A.']);
  assert.equal(d.getElementById('libroCompTabla').tBodies[0].rows.length, 2);
  assert.match(d.getElementById('libroPrintable').textContent, /SUCURSAL: Centro/);
  // Every row, whatever the branch; a profile without codes gives 1 for R, S and T.
  const [f] = await capturar(w, () => w.dlAnexo3ComprasCSV());
  assert.equal(f.content, ANEXO3_LIBRO.replace(/;2;2;2;3(\n|$)/g, ';1;1;1;3$1'));
  await w._sucFiltroCambio('');
  assert.equal(w.getLibroRows().length, 8);
});

test('Anexo 3 lleva solo los tipos que Hacienda admite y el libro dice cuántos registros dejó fuera y por qué', async () => {
  const { window: w, document: d } = await paginaMarzo();
  w.agregarCompra({ fecha: '2025-03-15', claseDoc: '4', tipoDte: '08', codigoGen: '77777777-2222-3333-4444-555555555555', nrcProv: '999',
    proveedor: 'LIQUIDADORA SA', comprasIntGravadas: 200, creditoFiscal: 26, totalCompras: 226 });
  await w.genLibro();
  assert.ok(Array.from(w.getLibroRows(), (f) => f[3]).includes('08'), 'the book keeps the liquidation');
  ponerPeriodo(w, 'a3Mes', 'a3Anio', '03', '2025');
  assert.ok(!Array.from(w.getA3Rows().rows, (f) => f[2]).includes('08'));
  const [f] = await capturar(w, () => w.dlA3CSV());
  assert.equal(f.content, ANEXO3_LIBRO);
  const aviso = d.getElementById('avisoA3_libroPreview');
  assert.ok(aviso, 'the book panel says what the annex left out');
  assert.deepEqual(Array.from(aviso.children, (c) => c.textContent), [
    '3 registro(s) del libro no van al Anexo 3:',
    '• 1 de tipo 08 (liquidación): el Anexo 3 de Hacienda solo admite los tipos 03, 05, 06, 11, 12 y 13.',
    '• 1 de sujetos excluidos (tipo 14): van al Anexo 5 (casilla 66).',
    '• 1 anticipo(s) del 2%: van al anexo de la casilla 161.',
  ]);
  // A month with nothing left out has no such note.
  w.ponerDocs([]);
  await w.genLibro();
  assert.equal(d.getElementById('avisoA3_libroPreview'), null);
});

// An empty month says nothing of other months: March's annulled and nameless purchases make no
// note above April's book, and April, with nothing in it, is not offered for archiving; March,
// generated again, keeps both.
test('un mes vacío no muestra lo apartado de otro mes ni se ofrece para archivar', async () => {
  const { window: w, document: d } = await paginaMarzo();
  ponerPerfil(w, 'p', { nombre: 'CONTRIBUYENTE S.A.', nit: '0614-111111-111-1', nrc: '999-9' });
  const oferta = async () => {
    for (let i = 0; i < 40 && !d.getElementById('archBtn_lMes'); i++) await new Promise((r) => setTimeout(r, 5));
    return d.getElementById('archBtn_lMes');
  };
  ponerPeriodo(w, 'lMes', 'lAnio', '04', '2025');
  await w.genLibro();
  assert.equal(d.getElementById('libroTit').textContent, 'Abril 2025 — 0 reg.');
  assert.equal(d.getElementById('avisoExcl_libroPreview'), null);
  if (w.archivarPeriodo) assert.equal(await oferta(), null);
  ponerPeriodo(w, 'lMes', 'lAnio', '03', '2025');
  await w.genLibro();
  assert.match(d.getElementById('avisoExcl_libroPreview').textContent, /2 documento\(s\) NO se incluyeron/);
  if (w.archivarPeriodo) assert.match((await oferta()).textContent, /Archivar Marzo 2025/);
});
