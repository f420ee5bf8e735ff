// What the archive's screens say is so: the offer under a book after its month is archived, the
// reopening's word on what is not in the archive, and the restore's on mail passwords.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { pagina } = require('./archivo_entorno');
const { importar } = require('../pagina');
const { cambiarRegistro } = require('../books/compras_entorno');

const NIT = '0614-010190-101-1';
const compra = (codigoGen, fecha) => ({ codigoGen, tipoDte: '03', fecha, proveedor: 'PROVEEDOR ' + codigoGen, comprasIntGravadas: 100, creditoFiscal: 13 });
const venta = (codigoGen, fecha) => ({ codigoGen, tipoDte: '01', fecha, totalGravadas: 100, debitoFiscal: 13, totalVenta: 113 });

async function paginaConMes() {
  const febrero = { contribuyente: 'ACME, S.A.', nit: '06140101901011', anio: '2025', mes: '02', docs: [compra('F1', '2025-02-03')], ventas: [] };
  const pag = await pagina({
    '/api/archivo': (c) => {
      if (c.accion === 'existe') return { ok: true, existe: false, archivos: 0 };
      if (c.accion === 'declarados') return { ok: true, carpeta: 'ACME, S.A', meses: [] };
      if (c.accion === 'sesion') return { ok: true, sesion: febrero };
      if (c.accion === 'guardar') return { ok: true, escritos: c.archivos.map((a) => (a.carpeta === '_raiz' ? '' : a.carpeta + '/') + a.nombre), fallos: [], omitidos: 0 };
      return { ok: false, mensaje: 'no' };
    },
    '/api/libro-pdf': () => ({ ok: false, error: 'no' }),
    '/api/respaldo': () => ({ ok: true }),
  });
  const w = pag.window;
  w.ponerPerfiles({ ...w._perfiles, acme: { nombre: 'ACME, S.A.', nit: NIT, sucursales: [] } });
  w.ponerPerfilActivoKey('acme');
  await importar(w, 'shell/archivo_declarados.js')._declaradosCargar();
  w.ponerDocs([compra('M1', '2025-03-04'), compra('M2', '2025-03-05'), compra('M3', '2025-03-06')]);
  w.ponerVentasDocs([venta('V1', '2025-03-07'), venta('V2', '2025-03-08')]);
  for (const [id, v] of [['lMes', '03'], ['lAnio', '2025']]) w.document.getElementById(id).value = v;
  return pag;
}

function oferta(w) {
  const caja = w.document.getElementById('archBtn_lMes');
  return caja ? [Array.from(caja.children, (c) => c.textContent.trim()).filter(Boolean).join(' | '), caja.querySelector('button').textContent.trim()] : null;
}

test('the offer under the book says that its month is archived once it is, and stays saying so when the book is drawn again', async () => {
  const { window: w } = await paginaConMes();
  const { _archBotonEn } = importar(w, 'archive/oferta_archivar.js');
  w.confirm = () => true;
  _archBotonEn('lMes', 'lAnio');
  assert.deepEqual(oferta(w), ['¿Guardar este período en el archivo? | Se archivan los tres libros, los anexos y los documentos que los formaron. | Archivar Marzo 2025',
    'Archivar Marzo 2025']);
  await w.archivarPeriodo('03', '2025');
  const archivado = ['Marzo 2025 está archivado. | Si cambia algo de este período, archívelo de nuevo: se reemplaza lo archivado. | Archivar de nuevo Marzo 2025',
    'Archivar de nuevo Marzo 2025'];
  assert.deepEqual(oferta(w), archivado);
  _archBotonEn('lMes', 'lAnio');
  assert.deepEqual(oferta(w), archivado);
  // Another month's offer is not this one's.
  w.document.getElementById('lMes').value = '04';
  w.ponerDocs(w.docs.concat([compra('A1', '2025-04-02')]));
  _archBotonEn('lMes', 'lAnio');
  assert.equal(oferta(w)[1], 'Archivar Abril 2025');
});

test('reopening another month names as unarchived only what the archive does not hold as it is now', async () => {
  const { window: w } = await paginaConMes();
  const preguntas = [];
  w.confirm = (t) => { preguntas.push(t); return /^¿Guardar/.test(t); };
  const reabrir = () => w._expAbrirPeriodo({ contribuyente: 'ACME, S.A', anio: '2025', mes: '02 Febrero' });
  await reabrir();
  assert.match(preguntas.pop(), /\nDe ellos, 5 no están en el archivo: quedan en el disco como trabajo sin archivar de su período/);
  await w.archivarPeriodo('03', '2025');
  await reabrir();
  const tras = preguntas.pop();
  assert.match(tras, /⚠ Lo que tiene cargado ahora \(3 compra\(s\) y 2 venta\(s\)\) se quita de la pantalla\.\n\nLos PDF/);
  assert.doesNotMatch(tras, /no están en el archivo/);
  // A record changed after the archiving, and one added, are not what the archive holds.
  cambiarRegistro(w, 'docs', 1, { comprasIntGravadas: 250 });
  w.ponerVentasDocs(w.ventasDocs.concat([venta('V3', '2025-03-09')]));
  await reabrir();
  assert.match(preguntas.pop(), /\nDe ellos, 2 no están en el archivo:/);
});

test('the restore\'s question says that mail passwords do not travel and are typed again on a new computer', async () => {
  const pag = await pagina({ '/api/respaldo': () => ({ ok: false }) });
  const w = pag.window;
  const preguntas = [];
  w.confirm = (t) => { preguntas.push(t); return false; };
  const entrada = { files: [new w.File(['x'], 'Velarix_Respaldo_2025-03-01.zip')], value: 'x' };
  await importar(w, 'archive/respaldo.js')._respRestaurar(entrada);
  assert.equal(preguntas.length, 1);
  assert.match(preguntas[0], /\n\nLas contraseñas del correo no van en la copia: en una computadora nueva hay que\nescribirlas otra vez \(y volver a conectar las cuentas de Microsoft 365\) en Correo\.$/);
  assert.equal(entrada.value, '');
  assert.equal(pag.pedidos.length, 0);
});
