// Branches: establishment codes, the branch of a document, the editor rows, and the purchases
// register's marks, bar and dialog (marks follow the record, not its row position).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina } = require('../pagina');

// Values of the page's realm, as plain values of this one.
const plano = (v) => JSON.parse(JSON.stringify(v));

const SUCURSALES = [
  { nombre: 'Centro', codigo: 'S158P005', direccion: '' },
  { nombre: 'Larga', codigo: 'ABCDEFGHIJK', direccion: '' },
  { nombre: 'Repetida', codigo: 'S158P005', direccion: '' },
  { nombre: 'Sin código', codigo: '', direccion: '' },
  { nombre: '  ', codigo: 'M001', direccion: '' },
];

async function abrir(t, sucursales) {
  const almacen = sucursales === null ? {} : {
    dte_perfiles: JSON.stringify({ perfil_1: { nombre: 'Con sucursales', sucursales: sucursales || SUCURSALES },
      perfil_2: { nombre: 'Sin sucursales', sucursales: [] } }),
    dte_perfil_activo: 'perfil_1',
  };
  const p = await cargarPagina({ librerias: false, localStorage: almacen });
  t.after(() => p.window.close());
  return p.window;
}

test('_sucNormCodigo', async (t) => {
  const w = await abrir(t, null);
  // Accented letters are dropped, not transliterated.
  const casos = [['s158-p005 ', 'S158P005'], ['Ñandú-01', 'AND01'], ['ABCDEFGHIJKLMN', 'ABCDEFGHIJKL'],
    [undefined, ''], [null, ''], [1234, '1234']];
  for (const [entrada, esperado] of casos) assert.equal(w._sucNormCodigo(entrada), esperado, String(entrada));
});

test('sucursalDe: own branch first, sales by establishment code, purchases never by code', async (t) => {
  const w = await abrir(t);
  const casos = [
    [null, true, ''],
    [{ sucursal: 'Norte', numControl: 'DTE-01-S158P005-000000000000001' }, true, 'Norte'],
    [{ numControl: 'DTE-01-S158P005-000000000000001' }, false, ''],
    [{ numControl: 'DTE-01-S158P005-000000000000001' }, true, 'Centro'],
    [{ numControl: '  DTE-03-s158p005-000000000023177' }, true, 'Centro'],
    [{ numControl: 'DTE-01-S15-000000000000001' }, true, ''],
    [{ numControl: 'DTE-01-ABCDEFGHIJK-000000000000001' }, true, ''],
    [{ numControl: 'DTE-01-M001-000000000000001' }, true, ''],
    [{ numControl: '' }, true, ''],
    [{}, true, ''],
  ];
  for (const [d, venta, esperado] of casos) assert.equal(w.sucursalDe(d, venta), esperado, JSON.stringify(d));
  assert.deepEqual(plano(w.sucursalesActivas().map((s) => s.nombre)), ['Centro', 'Larga', 'Repetida', 'Sin código']);
  w.seleccionarContribuyente('perfil_2');
  assert.deepEqual(plano(w.sucursalesActivas()), []);
});

test('editor rows: drawn as text, read back trimmed and normalised, blank names dropped', async (t) => {
  const w = await abrir(t);
  w._sucRender([{ nombre: '<b>x</b>', codigo: 'q1', direccion: 'd' }]);
  const fila = w.document.querySelector('#sucLista .sucFila');
  assert.equal(fila.querySelector('.sucNombre').value, '<b>x</b>');
  assert.equal(fila.querySelector('.sucCodigo').placeholder, 'Código (S158P005)');
  w._sucAgregarFila();
  w._sucAgregarFila({ nombre: ' Sur ', codigo: ' s-2 ', direccion: ' Av. 3 ' });
  assert.deepEqual(plano(w._sucLeer()), [{ nombre: '<b>x</b>', codigo: 'Q1', direccion: 'd' }, { nombre: 'Sur', codigo: 'S2', direccion: 'Av. 3' }]);
  fila.querySelector('button').click();
  assert.equal(w.document.querySelectorAll('#sucLista .sucFila').length, 2);
});

test('"Asignar" assigns the marked records even after the list changed under the marks', async (t) => {
  const w = await abrir(t);
  const d = w.document;
  w.ponerDocs([
    { numDTE: 'A', proveedor: 'Uno', totalCompras: 10 },
    { numDTE: 'B', proveedor: 'Dos', totalCompras: 20 },
    { numDTE: 'C', proveedor: 'Tres', totalCompras: 30 },
    { numDTE: 'D', proveedor: 'Cuatro', totalCompras: 40, sucursal: 'Larga' },
  ]);
  w._sucMarcar(1, true);
  w._sucMarcar(3, true);
  assert.equal(d.getElementById('sucMarcadasN').textContent, '2 marcadas');
  // The first purchase is deleted and the third is re-imported as a new record.
  w.quitarCompra(0);
  w.ponerDocs(w.docs.map((d, i) => (i === 1 ? { numDTE: 'C', proveedor: 'Tres', totalCompras: 30 } : d)));
  d.getElementById('sucAsignarSel').value = 'Centro';
  w._sucAsignarMarcadas();
  assert.deepEqual(plano(w.docs.map((x) => x.sucursal || '')), ['Centro', '', 'Larga']);
  assert.equal(d.getElementById('sucMarcadasN').textContent, 'ninguna marcada');

  // Only already-assigned purchases marked: nothing changes and the marks stay.
  w._sucMarcar(0, true);
  w._sucAsignarMarcadas();
  assert.match([...d.querySelectorAll('#velarixToasts .velarix-toast')].pop().textContent,
    /Marque primero las compras que pertenecen a esa sucursal\./);
  assert.equal(d.getElementById('sucMarcadasN').textContent, '1 marcada');

  // A taxpayer change clears the marks.
  w.confirm = () => true;
  w.seleccionarContribuyente('perfil_2');
  w.seleccionarContribuyente('perfil_1');
  assert.equal(d.getElementById('sucMarcadasN').textContent, 'ninguna marcada');
});

test('branch column cell, bar, filter and badge follow the active taxpayer', async (t) => {
  const w = await abrir(t);
  const d = w.document;
  w.ponerDocs([{ numDTE: 'A', sucursal: 'Un nombre de sucursal largo' }, { numDTE: 'B' }, { numDTE: 'C' }]);
  w._actualizarBotonSucursales();
  const celda = w._celdaSucursal(w.docs[0], 0);
  assert.equal(celda.className, 'colSuc');
  assert.equal(celda.querySelector('.suc-etq').title, 'Un nombre de sucursal largo');
  assert.equal(celda.querySelector('.suc-etq').firstChild.textContent, 'Un nombre de suc');
  const caja = w._celdaSucursal(w.docs[1], 1).querySelector('input');
  caja.checked = true;
  caja.dispatchEvent(new w.Event('change'));
  assert.equal(d.getElementById('sucMarcadasN').textContent, '1 marcada');
  assert.equal(d.getElementById('sucSinAsignarN').textContent, '2 sin asignar');
  assert.equal(d.getElementById('btnAsignarSucursal').style.display, '');
  assert.equal(d.getElementById('barraSucursal').style.display, '');
  assert.deepEqual([...d.getElementById('sucAsignarSel').options].map((o) => o.value), ['Centro', 'Larga', 'Repetida', 'Sin código']);
  const filtro = d.getElementById('cFiltSuc');
  if (filtro) assert.deepEqual([...filtro.options].map((o) => o.value), ['', '__SIN__', 'Centro', 'Larga', 'Repetida', 'Sin código']);
  celda.querySelector('.suc-quitar').click();
  assert.equal(w.docs[0].sucursal, '');

  w.confirm = () => true;
  w.seleccionarContribuyente('perfil_2');
  w.ponerDocs([{ numDTE: 'A' }]);
  assert.equal(w._celdaSucursal(w.docs[0], 0), undefined);
  assert.equal(d.getElementById('barraSucursal').style.display, 'none');
  assert.equal(d.getElementById('btnAsignarSucursal').style.display, 'none');
  for (const c of d.querySelectorAll('thead .colSuc')) assert.equal(c.style.display, 'none');
});

test('assignment dialog: view, ticks by identity, records without identity ticked alone', async (t) => {
  const w = await abrir(t);
  const d = w.document;
  w.ponerDocs([
    { numDTE: 'A', fecha: '2025-01-02', proveedor: '<i>Uno</i>', totalCompras: 1234.5 },
    { numDTE: 'A', fecha: '2025-01-03', proveedor: 'Uno bis', totalCompras: 1 },
    { fecha: '2025-01-04', proveedor: '', totalCompras: 2 },
    { fecha: '2025-01-05', proveedor: 'Sin clave', totalCompras: 3 },
  ]);
  w.abrirAsignarSucursal();
  assert.equal(d.getElementById('valModal').style.display, 'flex');
  const filas = () => [...d.querySelectorAll('#sucDlgLista .suc-dlg-fila')];
  assert.equal(filas().length, 4);
  assert.equal(filas()[0].textContent, '2025-01-02<i>Uno</i>$1,234.50sin asignar');
  assert.equal(filas()[2].querySelector('.suc-dlg-prov').textContent, '(sin proveedor)');
  const marcar = (i) => { const c = filas()[i].querySelector('input'); c.checked = true; c.dispatchEvent(new w.Event('change')); };
  marcar(0);
  marcar(2);
  d.getElementById('sucDestino').value = 'Larga';
  [...d.querySelectorAll('#valContent button')].find((b) => b.textContent === 'Asignar a las marcadas').click();
  assert.deepEqual(plano(w.docs.map((x) => x.sucursal || '')), ['Larga', 'Larga', 'Larga', '']);

  const vista = d.getElementById('sucVista');
  vista.value = '__SIN__';
  vista.dispatchEvent(new w.Event('change'));
  assert.equal(filas().length, 1);
  [...d.querySelectorAll('#valContent button')].find((b) => b.textContent === 'Quitar sucursal').click();
  assert.match([...d.querySelectorAll('#velarixToasts .velarix-toast')].pop().textContent, /No hay compras marcadas\./);
  [...d.querySelectorAll('#valContent button')].find((b) => b.textContent === 'Cerrar').click();
  assert.equal(d.getElementById('valModal').style.display, 'none');

  w.confirm = () => true;
  w.seleccionarContribuyente('perfil_2');
  w.abrirAsignarSucursal();
  assert.match([...d.querySelectorAll('#velarixToasts .velarix-toast')].pop().textContent,
    /Este contribuyente no tiene sucursales configuradas\.\n\nAgréguelas en Config → Perfiles de Cliente\./);
});
