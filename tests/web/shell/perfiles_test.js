// Taxpayer profiles: effective codes and their fallbacks, the header label, the quick selector,
// the change of taxpayer and the editor's save.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina, reemplazarEnPaneles } = require('../pagina');

async function abrir(t, almacen, antes) {
  const p = await cargarPagina({ librerias: false, localStorage: almacen || {}, antes });
  t.after(() => p.window.close());
  return p.window;
}

const perfilesDe = (mapa, activo) => ({ dte_perfiles: JSON.stringify(mapa), dte_perfil_activo: activo || '' });

test('getCfgEfectiva: fallback codes without an active profile', async (t) => {
  for (const almacen of [{}, perfilesDe({ perfil_1: { nombre: 'A', cq: '3' } }, 'perfil_9'), { dte_perfiles: '[1,2]' },
    { dte_perfiles: 'no es json' }, { dte_perfiles: 'null' }]) {
    const w = await abrir(t, almacen);
    assert.deepEqual({ ...w.getCfgEfectiva() }, { q: '1', r: '2', s: '2', t: '2' }, JSON.stringify(almacen));
    assert.equal(w.document.getElementById('headerContribLabel').textContent, 'Contribuyente');
  }
});

test('getCfgEfectiva: codes of the active profile, read as whole numbers with their defaults', async (t) => {
  const casos = [
    [{ cq: '0', cr: '', cs: 'x', ct: '12abc' }, { q: 1, r: 1, s: 1, t: 12, vq: '01', vr: '03', vt: '', eq: '', er: '', es: '', et: '' }],
    [{ cq: '3', cr: '2', cs: '4', ct: '7', vq: '02', vr: '10', vt: '5', eq: '1', er: '2', es: '', et: '6' },
      { q: 3, r: 2, s: 4, t: 7, vq: '02', vr: '10', vt: '5', eq: '1', er: '2', es: '', et: '6' }],
    [{ cq: 2, cr: -1, vq: '0' }, { q: 2, r: 1, s: 1, t: 1, vq: '0', vr: '03', vt: '', eq: '', er: '', es: '', et: '' }],
  ];
  for (const [campos, esperado] of casos) {
    const w = await abrir(t, perfilesDe({ perfil_1: { nombre: 'Uno', ...campos } }, 'perfil_1'));
    assert.deepEqual({ ...w.getCfgEfectiva() }, esperado, JSON.stringify(campos));
    assert.notEqual(w.getCfgEfectiva(), w.getCfgEfectiva());
  }
});

test('header label and status line of the active profile', async (t) => {
  const largo = 'Distribuidora Centroamericana SA de CV';
  const w = await abrir(t, perfilesDe({ perfil_1: { nombre: largo, cq: '0', cr: '1', cs: '2', ct: '3', vq: '01', vr: '03' } }, 'perfil_1'));
  const d = w.document;
  assert.equal(d.getElementById('headerContribLabel').textContent, largo.substring(0, 22) + '…');
  assert.equal(d.getElementById('perfilActivoLabel').textContent,
    'Perfil activo: ' + largo + ' | Compras: Q0/R1/S2/T3 | Ventas: Q01/R03/T');
  assert.equal(d.getElementById('perfilSelect').value, 'perfil_1');
  assert.equal(d.getElementById('perfilSelect').selectedOptions[0].textContent, largo + ' ★');
});

test('quick selector: empty state, search box from seven profiles on, filtering by name, NIT or accountant', async (t) => {
  let w = await abrir(t);
  w.toggleMenuContribuyente();
  let m = w.document.getElementById('menuContribuyente');
  assert.match(m.textContent, /No hay perfiles creados\./);
  assert.doesNotMatch(m.textContent, /Sin perfil/);

  const seis = {};
  for (let i = 1; i <= 6; i++) seis['perfil_' + i] = { nombre: 'Cliente ' + i, nit: '0614-00000' + i, contador: 'Contador ' + i };
  w = await abrir(t, perfilesDe(seis, 'perfil_2'));
  w.toggleMenuContribuyente();
  m = w.document.getElementById('menuContribuyente');
  assert.equal(w.document.getElementById('mcBuscar'), null);
  assert.match(m.textContent, /Seleccionar contribuyente \(6\)/);
  assert.match(m.textContent, /Sin perfil/);
  assert.match(m.querySelector('.mc-item.activo').textContent, /Cliente 2/);
  w.toggleMenuContribuyente();
  assert.equal(m.style.display, 'none');

  const siete = { ...seis, perfil_7: { nombre: 'Ferretería "El Martillo"', nit: '0614-777', contador: 'Ana Pérez' } };
  w = await abrir(t, perfilesDe(siete));
  w.toggleMenuContribuyente();
  const buscar = w.document.getElementById('mcBuscar');
  assert.ok(buscar);
  const visibles = () => [...w.document.querySelectorAll('#mcLista .mc-item')].filter((e) => e.style.display !== 'none')
    .map((e) => e.querySelector('.mc-nombre').textContent);
  for (const [texto, esperado] of [['martillo', ['Ferretería "El Martillo"']], ['0614-777', ['Ferretería "El Martillo"']],
    ['  ana pérez ', ['Ferretería "El Martillo"']], ['cliente 3', ['Cliente 3']]]) {
    buscar.value = texto;
    w._filtrarContribuyentes();
    assert.deepEqual(visibles(), esperado, texto);
  }
  buscar.value = 'nadie';
  w._filtrarContribuyentes();
  assert.equal(w.document.getElementById('mcNinguno').style.display, 'block');
  // A click outside closes it.
  w.document.body.click();
  assert.equal(w.document.getElementById('menuContribuyente').style.display, 'none');
});

test('changing the taxpayer asks when work is loaded, clears it, regenerates and notifies', async (t) => {
  const mapa = { perfil_1: { nombre: 'Primero' }, perfil_2: { nombre: 'Segundo' } };
  const preguntas = [];
  let respuesta = false;
  const w = await abrir(t, perfilesDe(mapa, 'perfil_1'), (win) => { win.confirm = (q) => { preguntas.push(q); return respuesta; }; });
  const d = w.document;
  // The panel table's generators are called from its rows; the sales books' body shows whether
  // their views were emptied.
  const llamadas = [];
  reemplazarEnPaneles(w, { genA5: () => llamadas.push('genA5'), genLibro: () => llamadas.push('genLibro') });
  const libroVentas = d.getElementById('tbLibVentasCsfBody');

  // Only the inbox loaded: nothing is asked or cleared.
  w.ponerBandejaCorreo([{ numDTE: 'b1' }]);
  w.seleccionarContribuyente('perfil_2');
  assert.equal(preguntas.length, 0);
  assert.equal(w.bandejaCorreo.length, 1);
  assert.equal(w._perfilActivoKey, 'perfil_2');
  assert.equal(w.localStorage.getItem('dte_perfil_activo'), 'perfil_2');
  assert.equal(d.getElementById('headerContribLabel').textContent, 'Segundo');
  assert.equal(d.querySelectorAll('#velarixToasts .velarix-toast').length, 0);

  // The same taxpayer again: nothing at all.
  w.seleccionarContribuyente('perfil_2');
  assert.equal(preguntas.length, 0);

  w.ponerDocs([{ numDTE: 'c1' }, { numDTE: 'c2' }]);
  let tabla = d.getElementById('tbA5Body');
  if (!tabla) { tabla = d.createElement('tbody'); tabla.id = 'tbA5Body'; d.body.appendChild(tabla); }
  tabla.innerHTML = '<tr><td>contenido generado antes del cambio</td></tr>';
  respuesta = false;
  w.seleccionarContribuyente('perfil_1');
  assert.equal(preguntas.length, 1);
  assert.equal(preguntas[0], ['Va a cambiar de contribuyente.', '', 'De:  Segundo', 'A:   Primero', '',
    'Se BORRARÁN de la pantalla 2 documento(s) de Compras y 0 de Ventas,',
    'junto con los libros y anexos que estén en pantalla, para que no se mezclen entre clientes.',
    'La Bandeja de Entrada no se borra: vuelve a mostrar el correo ya descargado.', '',
    w.abrirExplorador ? 'Lo que ya archivó no se toca: sigue guardado en Archivos.'
      : 'Esta versión todavía no archiva períodos: descargue antes lo que necesite conservar.', '', '¿Continuar?'].join('\n'));
  assert.equal(w._perfilActivoKey, 'perfil_2');
  assert.equal(w.docs.length, 2);

  respuesta = true;
  llamadas.length = 0;
  libroVentas.innerHTML = '<tr><td>libro de ventas del contribuyente anterior</td></tr>';
  w.seleccionarContribuyente('');
  assert.equal(w._perfilActivoKey, '');
  assert.equal(w.docs.length, 0);
  assert.equal(w.bandejaCorreo.length, 0);
  assert.ok(llamadas.includes('genA5'));
  assert.ok(!llamadas.includes('genLibro'));
  assert.ok(libroVentas.childNodes.length === 0);
  const aviso = d.querySelector('#velarixToasts .velarix-toast');
  assert.equal(aviso.dataset.tipo, 'ok');
  assert.match(aviso.textContent, /Espacio limpio para el nuevo contribuyente\./);
});

// The office's one mailbox serves every taxpayer: a switch that clears the registers shows the
// inbox again from what the engine holds, whichever of the two ways the switch is made.
test('a change of taxpayer reads the inbox again from the engine and says so', async (t) => {
  const motor = [{ numDTE: 'm1', codigoGen: 'M1', fecha: '2025-03-02', proveedor: 'Uno' },
    { numDTE: 'm2', codigoGen: 'M2', fecha: '2025-03-05', proveedor: 'Dos' }];
  const mapa = { perfil_1: { nombre: 'Primero' }, perfil_2: { nombre: 'Segundo' } };
  const cambios = [
    (w) => w.seleccionarContribuyente('perfil_2'),
    (w) => {
      w.document.getElementById('perfilSelect').value = 'perfil_2';
      w.cargarPerfil();
      w.document.getElementById('perfilActivo').checked = true;
      w.guardarPerfil();
    },
  ];
  for (const cambiar of cambios) {
    const preguntas = [];
    const w = await abrir(t, perfilesDe(mapa, 'perfil_1'), (win) => {
      win.confirm = (q) => { preguntas.push(q); return true; };
      win.fetch = async (url) => ({
        ok: true, status: 200,
        json: async () => (url === '/api/docs' ? { docs: motor.map((d) => ({ ...d })), total: 2 } : { ok: true }),
      });
    });
    w.ponerBandejaCorreo([{ numDTE: 'viejo' }]);
    w.ponerDocs([{ numDTE: 'c1' }, { numDTE: 'c2' }, { numDTE: 'c3' }]);
    cambiar(w);
    assert.equal(preguntas.length, 1);
    assert.match(preguntas[0], /3 documento\(s\) de Compras y 0 de Ventas/);
    assert.match(preguntas[0], /La Bandeja de Entrada no se borra/);
    assert.equal(w._perfilActivoKey, 'perfil_2');
    assert.equal(w.docs.length, 0);
    for (let i = 0; i < 200 && w.bandejaCorreo.length !== 2; i++) await new Promise((r) => setTimeout(r, 5));
    assert.deepEqual(Array.from(w.bandejaCorreo, (d) => d.numDTE), ['m1', 'm2']);
    assert.deepEqual(Array.from(w.bandejaCorreo, (d) => d._idxServidor), [0, 1]);
    assert.match(w.document.getElementById('tbDocs').textContent, /Uno/);
  }
});

test('editor: new profile, re-save keeps key and place and drops vt, empty name refused', async (t) => {
  const w = await abrir(t, perfilesDe({ perfil_5: { nombre: 'Viejo', vt: '9', cq: '2' } }));
  const d = w.document;
  const val = (id, v) => { d.getElementById(id).value = v; };

  w.abrirNuevoPerfil();
  assert.equal(d.getElementById('perfilEditor').style.display, 'block');
  assert.equal(d.getElementById('cfgCQ').value, '1');
  assert.equal(d.getElementById('cfgVR').value, '03');
  assert.equal(d.getElementById('cfgEQ').value, '');
  w.guardarPerfil();
  assert.match(d.querySelector('#velarixToasts .velarix-toast').textContent, /Ingrese un nombre para el perfil\./);

  val('perfilNombre', '  Nueva SA  ');
  val('perfilNIT', ' 0614-150380-101-5 ');
  d.getElementById('perfilActivo').checked = true;
  w._sucAgregarFila({ nombre: ' Centro ', codigo: 's158-p005 ', direccion: ' Calle 1 ' });
  w._sucAgregarFila({ nombre: '   ', codigo: 'X1' });
  w.guardarPerfil();
  const guardado = JSON.parse(w.localStorage.getItem('dte_perfiles'));
  const claves = Object.keys(guardado);
  assert.equal(claves.length, 2);
  assert.equal(claves[0], 'perfil_5');
  assert.match(claves[1], /^perfil_\d+$/);
  const nuevo = guardado[claves[1]];
  assert.deepEqual(Object.keys(nuevo), ['nombre', 'nit', 'nrc', 'direccion', 'contador', 'giro', 'recibeExport', 'sucursales',
    'cq', 'cr', 'cs', 'ct', 'vq', 'vr', 'eq', 'er', 'es', 'et']);
  assert.equal(nuevo.nombre, 'Nueva SA');
  assert.equal(nuevo.nit, ' 0614-150380-101-5 ');
  assert.deepEqual(nuevo.sucursales, [{ nombre: 'Centro', codigo: 'S158P005', direccion: 'Calle 1' }]);
  assert.equal(w.localStorage.getItem('dte_perfil_activo'), claves[1]);
  assert.equal(d.getElementById('perfilMsg').textContent, '✓ Guardado correctamente');

  d.getElementById('perfilSelect').value = 'perfil_5';
  w.cargarPerfil();
  assert.equal(d.getElementById('perfilNombre').value, 'Viejo');
  assert.equal(d.getElementById('perfilActivo').checked, false);
  assert.equal(d.getElementById('cfgCQ').value, '2');
  w.guardarPerfil();
  const otra = JSON.parse(w.localStorage.getItem('dte_perfiles'));
  assert.deepEqual(Object.keys(otra), claves);
  assert.equal('vt' in otra.perfil_5, false);

  // Unticking the active profile's box leaves no profile active, without a question.
  d.getElementById('perfilSelect').value = claves[1];
  w.cargarPerfil();
  assert.equal(d.getElementById('perfilActivo').checked, true);
  d.getElementById('perfilActivo').checked = false;
  w.guardarPerfil();
  assert.equal(w.localStorage.getItem('dte_perfil_activo'), '');
});

test('a refused profile write keeps the change in memory and shows an error notice', async (t) => {
  const w = await abrir(t, perfilesDe({ perfil_1: { nombre: 'Uno' } }));
  const original = w.Storage.prototype.setItem;
  w.Storage.prototype.setItem = function () { throw new Error('QuotaExceededError'); };
  try {
    w.seleccionarContribuyente('perfil_1');
  } finally {
    w.Storage.prototype.setItem = original;
  }
  assert.equal(w._perfilActivoKey, 'perfil_1');
  const aviso = w.document.querySelector('#velarixToasts .velarix-toast');
  assert.equal(aviso.dataset.tipo, 'err');
});

test('editor: a NIT that is not 14 digits (or a 9-digit DUI) or an NRC that is not digits is refused, nothing stored changes',
  async (t) => {
    const casos = [
      // [NIT, NRC, what the refusal must say]
      ['0614-150380-10-5', '', /NIT «0614-150380-10-5» tiene 13 dígitos: debe tener 14 dígitos, o 9 si es el DUI/],
      ['0614-ABC', '', /NIT «0614-ABC» solo puede llevar dígitos y guiones/],
      ['06141503801015', '12A45', /NRC «12A45» solo puede llevar dígitos/],
      ['1', '', /tiene 1 dígito:/],
      ['0614-150380-101-5', '123456789', /NRC «123456789» tiene 9 dígitos/],
    ];
    for (const [nit, nrc, mensaje] of casos) {
      const almacen = perfilesDe({ perfil_1: { nombre: 'Uno', nit: '06141503801015', nrc: '12345' } }, 'perfil_1');
      const w = await abrir(t, almacen);
      const d = w.document;
      w.agregarCompra({ codigoGen: 'A' });
      const antes = w.localStorage.getItem('dte_perfiles');
      let preguntas = 0;
      w.confirm = () => { preguntas++; return true; };
      d.getElementById('perfilSelect').value = 'perfil_1';
      w.cargarPerfil();
      d.getElementById('perfilNIT').value = nit;
      d.getElementById('perfilNRC').value = nrc;
      w.guardarPerfil();
      const msg = d.getElementById('perfilMsg');
      assert.match(msg.textContent, mensaje, nit + ' / ' + nrc);
      assert.doesNotMatch(msg.textContent, /Guardado/);
      assert.ok(msg.classList.contains('error'));
      assert.match(d.querySelector('#velarixToasts .velarix-toast').textContent, /No se guardó el perfil/);
      assert.equal(w.localStorage.getItem('dte_perfiles'), antes);
      assert.equal(w._perfiles.perfil_1.nit, '06141503801015');
      assert.equal(w.docs.length, 1);
      assert.equal(preguntas, 0);

      // A new profile with the same numbers is not created either.
      w.abrirNuevoPerfil();
      d.getElementById('perfilNombre').value = 'Otro';
      d.getElementById('perfilNIT').value = nit;
      d.getElementById('perfilNRC').value = nrc;
      w.guardarPerfil();
      assert.equal(w.localStorage.getItem('dte_perfiles'), antes);
    }

    // Accepted: a NIT with its hyphens, a 9-digit DUI, an NRC with its check-digit hyphen, empty numbers.
    for (const [nit, nrc] of [['0614-150380-101-5', '12345-6'], ['01234567-8', '123'], ['', '']]) {
      const w = await abrir(t, perfilesDe({}));
      w.abrirNuevoPerfil();
      const d = w.document;
      d.getElementById('perfilNombre').value = 'Bien';
      d.getElementById('perfilNIT').value = nit;
      d.getElementById('perfilNRC').value = nrc;
      w.guardarPerfil();
      assert.equal(d.getElementById('perfilMsg').textContent, '✓ Guardado correctamente', nit);
      const guardado = Object.values(JSON.parse(w.localStorage.getItem('dte_perfiles')));
      assert.equal(guardado[0].nit, nit);
    }
  });

// What the screen holds for one taxpayer's month does not reach the next: the books' "Incluir
// meses anteriores" and the files the last completion could not obtain.
test('a change of taxpayer clears the last one\'s choices and problem documents', async (t) => {
  const mapa = { perfil_1: { nombre: 'Primero' }, perfil_2: { nombre: 'Segundo' } };
  const w = await abrir(t, perfilesDe(mapa, 'perfil_1'), (win) => {
    win.confirm = () => true;
    win.fetch = async () => ({ ok: true, status: 200, json: async () => ({ docs: [], total: 0 }) });
  });
  const d = w.document;
  const cajas = ['lIncluirAnt', 'a3IncluirAnt', 'vcsfIncluirAnt', 'vccfIncluirAnt', 'vIncluirAnt'];
  for (const id of cajas) d.getElementById(id).checked = true;
  w.ponerDocs([{ numDTE: 'c1', fecha: '2025-08-02' }]);
  w._mhInforme(1, 0, 0, [{ ok: false, archivo: 'factura_junio.pdf', mensaje: 'No se pudo leer el archivo.' }], 0);
  w.cerrarVal();
  assert.equal(w._mhFallosGuardados.length, 1);
  w.seleccionarContribuyente('perfil_2');
  assert.equal(w._perfilActivoKey, 'perfil_2');
  assert.deepEqual(cajas.filter((id) => d.getElementById(id).checked), []);
  assert.equal(w._mhFallosGuardados.length, 0);
  assert.equal(d.getElementById('btnDocProblema').style.display, 'none');
  w.verDocumentosConProblema();
  assert.doesNotMatch(d.getElementById('valContent').textContent, /factura_junio/);
  assert.match(d.getElementById('valContent').textContent, /Sin documentos pendientes/);
});
