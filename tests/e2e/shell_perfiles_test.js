// End to end: two taxpayer profiles made in Config, one with branches; switching between them
// from the header's quick selector changes the header label and shows or hides the branch
// controls of the books and of the purchases register.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { captura } = require('./navegador');
const { motorYNavegadorPorArchivo } = require('./sesion');

let motor;
let navegador;
motorYNavegadorPorArchivo((m, n) => { motor = m; navegador = n; });

const UNO = 'Comercial Uno, S.A. de C.V.';
const DOS = 'Servicios Dos';

async function nuevoPerfil(pagina, nombre, nit, activo, sucursales) {
  await pagina.click('#panel-config button:has-text("Nuevo")');
  await pagina.fill('#perfilNombre', nombre);
  await pagina.fill('#perfilNIT', nit);
  if (activo) await pagina.check('#perfilActivo');
  for (const [n, c] of sucursales) {
    await pagina.click('button:has-text("Agregar sucursal")');
    await pagina.fill('#sucLista .sucFila:last-child .sucNombre', n);
    await pagina.fill('#sucLista .sucFila:last-child .sucCodigo', c);
  }
  await pagina.click('button:has-text("Guardar perfil")');
  await pagina.waitForFunction(() => document.getElementById('perfilMsg').textContent === '✓ Guardado correctamente');
}

const mostrado = (pagina, id) => pagina.$eval('#' + id, (e) => e.style.display !== 'none');

async function elegir(pagina, nombre) {
  await pagina.click('#headerContribBtn');
  await pagina.waitForSelector('#menuContribuyente', { state: 'visible' });
  await pagina.click(`#menuContribuyente .mc-item:has-text("${nombre}")`);
  await pagina.waitForSelector('#menuContribuyente', { state: 'hidden' });
}

test('two profiles: the header and the branch controls follow the active one', async () => {
  const pagina = await navegador.newPage({ viewport: { width: 1366, height: 800 } });
  const errores = [];
  pagina.on('pageerror', (e) => errores.push(String(e)));
  await pagina.goto(motor.url + '/');
  await pagina.fill('#loginPass', await pagina.textContent('#loginPassInicial'));
  await pagina.press('#loginPass', 'Enter');
  await pagina.waitForSelector('#mainApp', { state: 'visible' });
  assert.equal(await pagina.textContent('#headerContribLabel'), 'Contribuyente');

  await pagina.click('#headerCfgBtn');
  await nuevoPerfil(pagina, UNO, '0614-010190-101-1', true, [['Casa Matriz', 'm001'], ['Santa Ana', 's158-p005']]);
  await nuevoPerfil(pagina, DOS, '0614-020290-102-2', false, []);
  await captura(pagina, 'shell_perfil_editor');

  const guardados = await pagina.evaluate(() => JSON.parse(localStorage.getItem('dte_perfiles')));
  assert.equal(Object.keys(guardados).length, 2);
  const uno = Object.values(guardados).find((p) => p.nombre === UNO);
  assert.deepEqual(uno.sucursales.map((s) => s.codigo), ['M001', 'S158P005']);
  assert.equal(await pagina.textContent('#headerContribLabel'), UNO.substring(0, 22) + '…');
  assert.equal(await mostrado(pagina, 'sucBox_lAnio'), true);
  assert.deepEqual(await pagina.$$eval('#sucSel_lAnio option', (l) => l.map((o) => o.textContent)),
    ['Todas (consolidado)', 'Casa Matriz', 'Santa Ana']);
  assert.equal(await mostrado(pagina, 'btnAsignarSucursal'), true);
  assert.equal(await mostrado(pagina, 'barraSucursal'), true);
  assert.match(await pagina.textContent('#perfilActivoLabel'), /^Perfil activo: Comercial Uno/);

  await pagina.click('#headerContribBtn');
  await pagina.waitForSelector('#menuContribuyente', { state: 'visible' });
  assert.match(await pagina.textContent('#menuContribuyente'), /Seleccionar contribuyente \(2\)/);
  await captura(pagina, 'shell_menu_contribuyente');
  await pagina.click('#headerContribBtn');

  await elegir(pagina, DOS);
  assert.equal(await pagina.textContent('#headerContribLabel'), DOS);
  assert.equal(await mostrado(pagina, 'sucBox_lAnio'), false);
  assert.equal(await mostrado(pagina, 'btnAsignarSucursal'), false);
  assert.equal(await mostrado(pagina, 'barraSucursal'), false);
  assert.equal(await pagina.evaluate(() => localStorage.getItem('dte_perfil_activo')),
    Object.keys(guardados).find((k) => guardados[k].nombre === DOS));

  // With purchases loaded the change asks first and then clears them.
  await pagina.evaluate(() => { agregarCompra({ numDTE: 'X1', fecha: '2026-11-03', proveedor: 'Proveedor' }); });
  const pregunta = new Promise((r) => pagina.once('dialog', async (d) => { r(d.message()); await d.accept(); }));
  await elegir(pagina, UNO);
  assert.match(await pregunta, /^Va a cambiar de contribuyente\.\n\nDe: {2}Servicios Dos\nA: {3}Comercial Uno/);
  assert.equal(await pagina.evaluate(() => docs.length), 0);
  await pagina.waitForSelector('#velarixToasts .velarix-toast');
  assert.match(await pagina.textContent('#velarixToasts'), new RegExp('Espacio limpio para ' + UNO.replace(/\./g, '\\.')));
  assert.equal(await pagina.textContent('#headerContribLabel'), UNO.substring(0, 22) + '…');
  assert.equal(await mostrado(pagina, 'sucBox_lAnio'), true);
  assert.equal(await mostrado(pagina, 'btnAsignarSucursal'), true);
  assert.deepEqual(errores, []);
  await pagina.close();
});
