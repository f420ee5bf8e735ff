// End to end in headless Chromium against the real engine and its data folder: a December
// voucher declared in January through "Incluir meses anteriores" is archived with January
// (in the work state, marked as such, and with its JSON among the supporting files); the
// reopened January gives back the same records, Anexo 3 and settlement figures, and archiving
// it again keeps the voucher.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { dte } = require('../web/books/compras_dte');
const { conMesEnPagina, cargarCompras, registros, aviso, entrar } = require('./archivo_pasos');

const CONTRIB = 'FERRETERIA ENERO, S.A.';
const DIC = '0D1C0000-0000-4000-8000-000000000012';

function archivos(dir) {
  const docs = {
    'ene_1.json': dte({ codigo: '0E0E0000-0001-4000-8000-000000000001', fecha: '2025-01-08', emisor: 'PROVEEDOR UNO, S.A.', gravada: 4000, iva: 520 }),
    'ene_2.json': dte({ codigo: '0E0E0000-0002-4000-8000-000000000002', fecha: '2025-01-20', emisor: 'PROVEEDOR DOS, S.A.', nrc: '77-7', gravada: 3042.33, iva: 395.5 }),
    'dic.json': dte({ codigo: DIC, fecha: '2024-12-28', emisor: 'PROVEEDOR DE DICIEMBRE, S.A.', nrc: '88-8', gravada: 1200, iva: 156 }),
  };
  return Object.entries(docs).map(([nombre, obj]) => {
    const ruta = path.join(dir, nombre);
    fs.writeFileSync(ruta, JSON.stringify(obj, null, 2));
    return ruta;
  });
}

// What the month declares, read from the page: the Anexo 3 file of January as its panel
// makes it, and the settlement's figures.
function declarado(pagina) {
  return pagina.evaluate(async () => {
    ponerZipCap([]);
    const lista = _zipCap;
    await dlA3CSV({ mes: '01', anio: '2025', incluirAnt: _anxMarcado('lIncluirAnt') });
    ponerZipCap(null);
    const r = _liqCalcular({ docs, ventas: ventasDocs, mes: '01', anio: '2025', incluirAnt: _anxMarcado('lIncluirAnt'), recibeExport: false,
      adj: 0, rem: 0, exc: 0, ir: 0, tasa: 0 });
    return { anexo3: lista[0] ? lista[0].content : null, credito: r.C, debito: r.D, aPagar: r.aPagar, caja: _anxMarcado('lIncluirAnt') };
  });
}

async function archivarEnero(pagina) {
  await pagina.evaluate(() => sp('libro', null));
  await pagina.selectOption('#lMes', '01');
  await pagina.fill('#lAnio', '2025');
  await pagina.click('#btnGenLibro');
  await pagina.waitForSelector('#archBtn_lMes button:has-text("Archivar Enero 2025")');
  await pagina.evaluate(() => { window.__avisos.length = 0; });
  await pagina.click('#archBtn_lMes button');
  await aviso(pagina, /✓ Archivado: \d+ libros, \d+ anexos y \d+ documentos\./, 200000);
}

test('un mes archivado guarda lo que declaró de meses anteriores y reabierto da las mismas cifras', { timeout: 500000 }, async () => {
  const venta = { codigoGen: 'V-ENE', tipoDte: '01', fecha: '2025-01-15', totalGravadas: 20000, debitoFiscal: 2600, totalVenta: 22600,
    tieneJSON: true, jsonData: { identificacion: { codigoGeneracion: 'V-ENE' } } };
  await conMesEnPagina({ nombre: CONTRIB, venta }, async ({ pagina, errores, dir, datos }) => {
    await cargarCompras(pagina, archivos(dir));
    await pagina.evaluate(() => sp('libro', null));
    await pagina.check('#lIncluirAnt');
    const antes = await declarado(pagina);
    assert.equal(antes.anexo3.trim().split('\n').length, 3, antes.anexo3);
    assert.ok(antes.anexo3.includes(DIC.replace(/-/g, '')));
    assert.equal(antes.credito, 1071.5);
    const regAntes = await registros(pagina);

    await archivarEnero(pagina);
    const contribDir = fs.readdirSync(path.join(datos, 'Velarix', 'Datos', 'Archivo')).find((n) => n.startsWith('FERRETERIA ENERO'));
    const enero = path.join(datos, 'Velarix', 'Datos', 'Archivo', contribDir, '2025', '01 Enero');
    const sesion = JSON.parse(fs.readFileSync(path.join(enero, '_sesion.json'), 'utf8'));
    assert.equal(sesion.docs.length, 3);
    assert.deepEqual(sesion.docs.filter((d) => d._mesAnterior).map((d) => d.codigoGen), [DIC]);
    assert.equal(sesion.incluirAnteriores.lIncluirAnt, true);
    assert.ok(fs.existsSync(path.join(enero, 'Documentos Soporte', 'Compras', DIC + '.json')));
    assert.equal(fs.readFileSync(path.join(enero, 'Anexos', 'Anexo3_F07_202501.csv'), 'utf8'), antes.anexo3);

    // A new start: nothing loaded, the box as the page starts. January reopened from the explorer.
    await pagina.evaluate(() => {
      ponerDocs([]); ponerVentasDocs([]); renderCompras();
      document.getElementById('lIncluirAnt').checked = false;
      document.getElementById('a3IncluirAnt').checked = false;
    });
    await pagina.click('#headerArchBtn');
    await entrar(pagina, contribDir, '2025');
    await pagina.click('#expLista .exp-fila:has-text("01 Enero") button:has-text("Abrir")');
    await aviso(pagina, /✓ Período abierto: 3 compras y 1 ventas de 01 Enero 2025\./);
    const reabierto = await registros(pagina);
    assert.deepEqual(reabierto.docs.map(({ _mesAnterior, ...d }) => d), regAntes.docs);
    assert.deepEqual(reabierto.ventas, regAntes.ventas);
    assert.deepEqual(await declarado(pagina), antes);

    // Archived again, the month keeps the voucher, its file (fetched back from the archive) and
    // the same Anexo 3.
    await archivarEnero(pagina);
    const otra = JSON.parse(fs.readFileSync(path.join(enero, '_sesion.json'), 'utf8'));
    assert.equal(otra.docs.length, 3);
    assert.ok(fs.existsSync(path.join(enero, 'Documentos Soporte', 'Compras', DIC + '.json')));
    assert.equal(fs.readFileSync(path.join(enero, 'Anexos', 'Anexo3_F07_202501.csv'), 'utf8'), antes.anexo3);
    assert.deepEqual(errores, []);
  });
});
