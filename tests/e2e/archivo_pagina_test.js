// End to end in headless Chromium against the real engine, with the data folder in a
// temporary LOCALAPPDATA: a month loaded through the purchases panel is archived from the
// book's offer, everything is cleared, the month is reopened from the explorer with the same
// records and the same Anexo 3 bytes; then a backup is made, the month deleted, the backup
// restored and the month found again.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { captura } = require('./navegador');
const { dte } = require('../web/books/compras_dte');
const { conMesEnPagina, cargarCompras, registros, archivarMarzo, anexo3, aviso, entrar, hayRespaldo, respaldarBorrarRestaurar } = require('./archivo_pasos');

const CONTRIB = 'COMERCIAL <b>EL SOL</b>, S.A.';

function archivosDelMes(dir) {
  const docs = {
    'ccf_1.json': dte({ codigo: '0A1B2C3D-0001-4000-8000-000000000001', fecha: '2025-03-03', emisor: 'FERRETERIA EL CLAVO, S.A.', gravada: 1000, iva: 130 }),
    'ccf_2.json': dte({ codigo: '0A1B2C3D-0002-4000-8000-000000000002', fecha: '2025-03-05', emisor: 'PAPELERIA; LA PLUMA', nrc: '55-5', gravada: 250, iva: 32.5 }),
    'ccf_3.json': dte({ codigo: '0A1B2C3D-0006-4000-8000-000000000006', fecha: '2025-03-09', emisor: 'DISTRIBUIDORA S.A.', gravada: 1000, iva: 130, percepcion: 10 }),
  };
  return Object.entries(docs).map(([nombre, obj]) => {
    const ruta = path.join(dir, nombre);
    fs.writeFileSync(ruta, JSON.stringify(obj, null, 2));
    return ruta;
  });
}

test('archivar un mes, limpiar, reabrirlo desde Archivos; copia, borrar, restaurar', { timeout: 400000 }, async () => {
  const venta = { codigoGen: 'V-1', tipoDte: '01', fecha: '2025-03-07', totalGravadas: 200, debitoFiscal: 26, totalVenta: 226,
    tieneJSON: true, jsonData: { identificacion: { codigoGeneracion: 'V-1' } } };
  await conMesEnPagina({ nombre: CONTRIB, venta }, async ({ pagina, errores, motor, dir, datos }) => {
    await cargarCompras(pagina, archivosDelMes(dir));
    const antes = await registros(pagina);
    assert.equal(antes.docs.length, 3);
    const anexoAntes = await anexo3(pagina);
    assert.ok(anexoAntes && anexoAntes.split('\n').length === 3, String(anexoAntes));

    // The purchases book of March offers to archive the month.
    const { marzo, contribDir } = await archivarMarzo(pagina, datos, 'EL SOL', 200000);
    assert.ok(fs.existsSync(path.join(marzo, '_sesion.json')));
    assert.ok(fs.readdirSync(path.join(marzo, 'Anexos')).includes('Anexo3_F07_202503.csv'));
    // The voucher with a perception is a purchase as well: it is under both registers.
    assert.deepEqual(fs.readdirSync(path.join(marzo, 'Documentos Soporte', 'Compras')).sort(), [
      '0A1B2C3D-0001-4000-8000-000000000001.json', '0A1B2C3D-0002-4000-8000-000000000002.json',
      '0A1B2C3D-0006-4000-8000-000000000006.json']);
    assert.ok(fs.existsSync(path.join(marzo, 'Documentos Soporte', 'Percepciones', '0A1B2C3D-0006-4000-8000-000000000006.json')));
    assert.ok(fs.existsSync(path.join(marzo, 'Documentos Soporte', 'Ventas Consumidor Final', 'V-1.json')));

    // Everything cleared, then the month reopened from the explorer.
    await pagina.evaluate(() => { ponerDocs([]); ponerVentasDocs([]); renderCompras(); });
    await pagina.click('#headerArchBtn');
    await pagina.waitForSelector('#expLista');
    assert.equal(await pagina.locator('#expLista img').count(), 0);
    await entrar(pagina, contribDir, '2025');
    await pagina.waitForSelector('#expLista .exp-fila:has-text("03 Marzo")');
    await captura(pagina, 'archivo_explorador');
    await pagina.click('#expLista .exp-fila:has-text("03 Marzo") button:has-text("Abrir")');
    await aviso(pagina, /✓ Período abierto: 3 compras y 1 ventas de 03 Marzo 2025\./);
    assert.ok(!(await pagina.isVisible('#expModal')));
    assert.deepEqual(await registros(pagina), antes);
    assert.equal(await anexo3(pagina), anexoAntes);
    assert.equal(await pagina.inputValue('#lMes'), '03');

    if (await hayRespaldo(motor)) await respaldarBorrarRestaurar(pagina, motor, { dir, contribDir, mes: marzo, nombre: CONTRIB, captura: true });
    assert.deepEqual(errores, []);
  });
});
