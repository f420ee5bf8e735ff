// The purchases register, the manual entry form, the editable list and the edit dialog.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarCompras, ponerLista, ponerPerfil } = require('./compras_entorno');
const { simularVistaTabla, filasTabla, espaciosTabla } = require('../pagina');

const compra = (n, extra = {}) => ({ numDTE: 'N' + n, codigoGen: 'COD-' + n, tipoDte: '03', fecha: '2025-03-0' + (n % 9 + 1),
  proveedor: 'PROV ' + n, nitProv: '06140101011011', nrcProv: '12', comprasIntGravadas: 100, creditoFiscal: 13, totalCompras: 113, ...extra });

function filasVisibles(d) {
  return Array.from(d.getElementById('tbComprasBody').rows).map((tr) => tr.cells[3] && tr.cells[3].textContent);
}

test('registro: población, tarjetas, filtros por columna y vacío', async () => {
  const { window: w, document: d } = await cargarCompras();
  ponerLista(w, 'docs', [
    compra(1, { totalCompras: 1200, tieneJSON: true, selloRecep: 'SELLO12345' }),
    compra(2, { nitProv: '0614-222222-101-1', tienePDF: true, fromCorreo: true, receptor: 'ACME <b>' }),
    compra(3, { tipoDte: '07' }), compra(4, { tipoDte: '09' }), compra(5, { esAnticipo: true }),
    compra(6, { tipoDte: '14' }), compra(7, { esSujetoExcluido: true }),
    compra(8, { tipoDte: '05', esManual: true, tieneJSON: true }),
  ]);
  w.renderCompras();
  assert.deepEqual(['cResTotal', 'cResJSON', 'cResPDF', 'cResCorreo'].map((id) => d.getElementById(id).textContent), ['3', '2', '1', '1']);
  assert.deepEqual(filasVisibles(d), ['COD-1', 'COD-2', 'COD-8']);
  const casos = [
    ['cFiltTot', '1200', ['COD-1']], ['cFiltTot', '1,200', ['COD-1']], ['cFiltNIT', '0614-2222', ['COD-2']],
    ['cFiltTipo', '05', ['COD-8']], ['cFiltOrigen', 'correo', ['COD-2']], ['cFiltOrigen', 'manual', ['COD-8']],
    ['cFiltOrigen', 'local', ['COD-1']], ['cFiltOrigen', 'sinsello', ['COD-8']], ['cFiltRecep', 'acme', ['COD-2']],
    ['cFiltDTE', 'cod-8', ['COD-8']], ['cFiltProv', 'prov 2', ['COD-2']], ['cFiltFecha', '2025-03-03', ['COD-2']],
  ];
  for (const [id, valor, esp] of casos) {
    w.limpiarFiltrosCompras();
    d.getElementById(id).value = valor;
    w.renderCompras();
    assert.deepEqual(filasVisibles(d), esp, `${id}=${valor}`);
  }
  d.getElementById('cFiltProv').value = 'nadie';
  w.renderCompras();
  assert.match(d.getElementById('tbComprasBody').textContent, /Sin compras para mostrar/);
  assert.equal(d.getElementById('cResTotal').textContent, '3');
  w.limpiarFiltrosCompras();
  // Names from documents are text, never markup.
  assert.equal(d.querySelector('#tbComprasBody b'), null);
  assert.ok(d.getElementById('tbComprasBody').textContent.includes('ACME <b>'));
});

test('registro: códigos en línea, borrado de una fila y limpiar compras', async () => {
  const { window: w, document: d } = await cargarCompras();
  ponerPerfil(w, 'p', { nombre: 'P', cq: '1', cr: '2', cs: '3', ct: '4' });
  ponerLista(w, 'docs', [compra(1), compra(2, { tipoDte: '07' }), compra(3, { tipoDte: '14' }), compra(4, { esAnticipo: true })]);
  w.renderCompras();
  const selects = d.getElementById('tbComprasBody').rows[0].querySelectorAll('select.qrst-sel');
  assert.deepEqual(Array.from(selects, (s) => s.value), ['1', '2', '3', '4']);
  // A select gets all its options when the user reaches it, keeping its value.
  assert.equal(selects[0].options.length, 1);
  selects[0].dispatchEvent(new w.Event('mousedown', { bubbles: true }));
  assert.deepEqual(Array.from(selects[0].options, (o) => o.value), ['1', '2', '3', '4', '8', '9', '0']);
  assert.equal(selects[0].value, '1');
  selects[0].value = '1';
  selects[0].dispatchEvent(new w.Event('change', { bubbles: true }));
  assert.equal(w.docs[0].tipoOp, '1');
  const preguntas = [];
  w.confirm = (m) => { preguntas.push(m); return true; };
  w.alert = (m) => preguntas.push(m);
  w.limpiarCompras();
  assert.match(preguntas[0], /^¿Limpiar panel Compras\? \(2 compras regulares\)/);
  assert.match(preguntas[0], /Se CONSERVAN 2 registro\(s\)/);
  assert.deepEqual(Array.from(w.docs, (x) => x.numDTE), ['N3', 'N4']);
  w.limpiarCompras();
  assert.match(preguntas[1], /^No hay compras regulares que limpiar\.\n\nSe conservan 2 registro/);
  ponerLista(w, 'docs', [compra(5), compra(6)]);
  w.renderCompras();
  d.getElementById('tbComprasBody').rows[1].querySelector('.btn-danger').click();
  assert.equal(preguntas[2], '¿Eliminar este documento de compras?');
  assert.deepEqual(Array.from(w.docs, (x) => x.numDTE), ['N5']);
  assert.equal(d.getElementById('cResTotal').textContent, '1');
});

test('formulario manual: IVA al 13 %, IVA corregido, validación y sobreescritura', async () => {
  const { window: w, document: d } = await cargarCompras();
  ponerLista(w, 'docs', [{ numDTE: 'MAN-1', codigoGen: 'MAN-1', proveedor: 'PDF', tienePDF: true, pdfData: 'p'.repeat(80), pdfFile: 'm.pdf' }]);
  const poner = (id, v) => { d.getElementById(id).value = v; };
  poner('m_gravadas', '100.00');
  poner('m_exentas', '10.00');
  w.calcTotalesManual(false);
  assert.deepEqual([d.getElementById('m_iva').value, d.getElementById('m_total').value], ['13.00', '123.00']);
  poner('m_iva', '12.99');
  w.calcTotalesManual(true);
  assert.deepEqual([d.getElementById('m_iva').value, d.getElementById('m_total').value], ['12.99', '122.99']);
  poner('m_impExentas', '0.00');
  w.calcTotalesManual(false);
  assert.equal(d.getElementById('m_iva').value, '13.00');
  // Cent rounding of the dialog: 2.675 (as the gravadas give it) goes up to 2.68 here.
  poner('m_gravadas', '20.576923076923077');
  poner('m_exentas', '0');
  w.calcTotalesManual(false);
  assert.equal(d.getElementById('m_iva').value, (Math.round(20.576923076923077 * 0.13 * 100) / 100).toFixed(2));
  w.agregarManual();
  assert.equal(d.getElementById('msgManual').textContent, 'Ingrese la fecha.');
  poner('m_fecha', '2025-03-15');
  w.agregarManual();
  assert.equal(d.getElementById('msgManual').textContent, 'Ingrese el proveedor.');
  poner('m_nombre', ' FERRETERIA ');
  w.agregarManual();
  assert.equal(d.getElementById('msgManual').textContent, 'Ingrese el código de generación.');
  poner('m_codigoGen', ' MAN-1 ');
  poner('m_nit', '0614-010101-101-1');
  poner('m_gravadas', '100');
  w.calcTotalesManual(false);
  w.confirm = () => true;
  w.agregarManual();
  const r = w.docs[0];
  assert.equal(w.docs.length, 1);
  assert.equal(r.proveedor, 'FERRETERIA');
  assert.equal(r.nitProv, '06140101011011');
  assert.equal(r.comprasIntGravadas, 100);
  assert.equal(r.creditoFiscal, 13);
  assert.equal(r.tienePDF, true);
  assert.equal(r.pdfFile, 'm.pdf');
  assert.equal(r.esManual, true);
  assert.equal(d.getElementById('msgManual').textContent, 'Documento agregado.');
  assert.equal(d.getElementById('m_nombre').value, '');
  assert.equal(d.getElementById('m_gravadas').value, '0.00');
});

test('eliminar seleccionados borra solo las filas marcadas que se ven', async () => {
  const { window: w, document: d } = await cargarCompras();
  ponerLista(w, 'docs', [compra(1, { proveedor: 'ALFA' }), compra(2, { proveedor: 'BETA' }), compra(3, { proveedor: 'ALFA DOS' }), compra(4, { proveedor: 'GAMMA' })]);
  w.renderEdit();
  // Tick BETA while everything shows, then filter on ALFA and tick all the rows shown.
  w.toggleSelEdit(1, true);
  d.getElementById('eFProv').value = 'alfa';
  w.renderEdit();
  assert.equal(d.getElementById('editCount').textContent, '2/4 docs');
  w.seleccionarTodosEdit();
  const preguntas = [];
  w.confirm = (m) => { preguntas.push(m); return true; };
  w.eliminarSeleccionados();
  assert.deepEqual(preguntas, ['¿Eliminar 2 documento(s)?']);
  assert.deepEqual(Array.from(w.docs, (x) => x.proveedor), ['BETA', 'GAMMA']);
  assert.equal(w.editSeleccionados.size, 0);
  // A tick survives a deletion elsewhere: it follows its record, not a position.
  w.limpiarFiltrosEdit();
  w.toggleSelEdit(1, true);
  w.quitarCompra(0);
  w.eliminarSeleccionados();
  assert.deepEqual(Array.from(w.docs, (x) => x.proveedor), []);
  const alertas = [];
  w.alert = (m) => alertas.push(m);
  w.eliminarSeleccionados();
  assert.deepEqual(alertas, ['Seleccione al menos uno.']);
});

test('diálogo de edición: conserva valores que sus listas no tienen y guarda lo escrito', async () => {
  const { window: w, document: d } = await cargarCompras();
  ponerLista(w, 'docs', [compra(1, { tipoDte: '08', tipoOp: '8', clasif: '9', sector: '', tipoCG: '0', claseDoc: '4',
    comprasIntGravadas: 1.005, tienePDF: true, pdfFile: 'x.pdf', _archRef: { anio: 2025 } })]);
  w.editarDoc(0);
  assert.equal(d.getElementById('editModal').style.display, 'flex');
  const val = (id) => d.getElementById(id).value;
  assert.deepEqual(['em_tipo', 'em_tipoOp', 'em_clasif', 'em_sector', 'em_tipoCG', 'em_clase'].map(val), ['08', '8', '9', '', '0', '4']);
  assert.equal(d.getElementById('em_tipo').options[0].textContent, '08 (valor actual)');
  d.getElementById('em_nombre').value = 'NUEVO <i>NOMBRE</i>';
  d.getElementById('em_total').value = '200.50';
  d.getElementById('em_guardar').click();
  const r = w.docs[0];
  assert.deepEqual([r.tipoDte, r.tipoOp, r.clasif, r.sector, r.tipoCG], ['08', '8', '9', '', '0']);
  assert.equal(r.proveedor, 'NUEVO <i>NOMBRE</i>');
  assert.equal(r.totalCompras, 200.5);
  assert.equal(r.comprasIntGravadas, 1.005);
  assert.equal(r.pdfFile, 'x.pdf');
  assert.deepEqual(r._archRef, { anio: 2025 });
  assert.equal(d.getElementById('editModal').style.display, 'none');
  // Changing a select stores the choice.
  w.editarDoc(0);
  d.getElementById('em_tipoOp').value = '2';
  w.guardarEdicionDoc(0);
  assert.equal(w.docs[0].tipoOp, '2');
  assert.ok(d.getElementById('tbComprasBody').textContent.includes('NUEVO <i>NOMBRE'));
});

test('registro de un mes grande: solo las filas a la vista, el resto en el alto y en las acciones', async () => {
  const { window: w, document: d } = await cargarCompras();
  const n = 5000;
  const lista = [];
  for (let i = 1; i <= n; i++) lista.push(compra(i, { tieneJSON: i % 2 === 0, codigoGen: 'COD-' + i, numDTE: 'N' + i }));
  ponerLista(w, 'docs', lista);
  const cuerpo = d.getElementById('tbComprasBody');
  simularVistaTabla(w, cuerpo, n, 0);
  w.renderCompras();
  const filas = () => filasTabla(cuerpo);
  const espacios = () => espaciosTabla(cuerpo);
  // The cards count the whole list; the body holds a window of rows, the rest stands as height.
  assert.equal(d.getElementById('cResTotal').textContent, String(n));
  assert.equal(d.getElementById('cResJSON').textContent, String(n / 2));
  assert.ok(filas().length > 20 && filas().length < 120, 'filas dibujadas: ' + filas().length);
  assert.equal(filas()[0].cells[0].textContent, '1');
  assert.equal(filas()[0].cells[3].textContent, 'COD-1');
  assert.deepEqual(espacios(), [(n - filas().length) * 30]);
  assert.equal(espacios()[0] + filas().length * 30, n * 30);
  // Scrolled to row 3,000: the rows around it are drawn, numbered by their place in the list,
  // and the two spacers keep the scroll height of every row.
  simularVistaTabla(w, cuerpo, n, 2999 * 30);
  cuerpo.closest('.tabla-scroll').dispatchEvent(new w.Event('scroll'));
  await new Promise((r) => setTimeout(r, 60));
  const vistas = filas().map((tr) => tr.cells[0].textContent);
  assert.ok(vistas.includes('3000') && vistas.includes('3020') && !vistas.includes('1'), vistas.join(','));
  const [arriba, abajo] = espacios();
  assert.equal(arriba + abajo + filas().length * 30, n * 30);
  assert.equal(arriba, (Number(vistas[0]) - 1) * 30);
  // A select and the delete button of a far row reach its own record.
  const fila = filas().find((tr) => tr.cells[0].textContent === '3005');
  const sel = fila.querySelector('select.qrst-sel');
  sel.dispatchEvent(new w.Event('mousedown', { bubbles: true }));
  sel.value = '4';
  sel.dispatchEvent(new w.Event('change', { bubbles: true }));
  assert.equal(w.docs[3004].tipoOp, '4');
  const preguntas = [];
  w.confirm = (m) => { preguntas.push(m); return true; };
  fila.querySelector('.btn-danger').click();
  assert.equal(preguntas[0], '¿Eliminar este documento de compras?');
  assert.equal(w.docs.length, n - 1);
  assert.ok(!w.docs.some((x) => x.numDTE === 'N3005'));
  assert.equal(d.getElementById('cResTotal').textContent, String(n - 1));
  // The repaint after the delete keeps the place: row 3,005 now shows the next record.
  assert.equal(filas().find((tr) => tr.cells[0].textContent === '3005').cells[3].textContent, 'COD-3006');
  // A filter works on the whole list, not on the rows drawn: the last record is found.
  d.getElementById('cFiltDTE').value = 'COD-5000';
  w.renderCompras();
  assert.deepEqual(filas().map((tr) => tr.cells[3].textContent), ['COD-5000']);
  assert.deepEqual(espacios(), []);
  w.limpiarFiltrosCompras();
  assert.ok(filas().length < 120);
});
