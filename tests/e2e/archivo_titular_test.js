// End to end in headless Chromium against the real engine and its data folder: two taxpayers
// whose names clean to one folder name archive the same month from the page; each gets a
// folder of its own, the confirmation names each by its NIT, the first one's month is not
// replaced, and the explorer shows each folder's NIT.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { dte } = require('../web/books/compras_dte');
const { conMesEnPagina, cargarCompras, archivarMarzo } = require('./archivo_pasos');

const NIT_B = '06140202902022';

test('dos contribuyentes de nombre casi igual archivan el mismo mes, cada uno en su carpeta', { timeout: 500000 }, async () => {
  const venta = { codigoGen: 'V-1', tipoDte: '01', fecha: '2025-03-07', totalGravadas: 200, debitoFiscal: 26, totalVenta: 226 };
  await conMesEnPagina({ nombre: 'EMPRESA S.A.', venta }, async ({ pagina, errores, dir, datos }) => {
    const preguntas = [];
    pagina.on('dialog', (d) => { if (d.type() === 'confirm') preguntas.push(d.message()); });
    const ruta = path.join(dir, 'marzo.json');
    fs.writeFileSync(ruta, JSON.stringify(dte({ codigo: '0A0A0000-0003-4000-8000-000000000003', fecha: '2025-03-10', gravada: 100, iva: 13 })));
    await cargarCompras(pagina, [ruta]);
    const a = await archivarMarzo(pagina, datos, 'EMPRESA', 200000);
    assert.equal(a.contribDir, 'EMPRESA S.A');
    assert.match(preguntas[0], /\nContribuyente: EMPRESA S\.A\. \(NIT 06149999999999\)\n/);
    const sesionA = fs.readFileSync(path.join(a.marzo, '_sesion.json'), 'utf8');

    // The second taxpayer, "EMPRESA S.A" without the final dot, archives its March.
    await pagina.evaluate((nit) => {
      ponerPerfil('p2', { nombre: 'EMPRESA S.A', nit, nrc: '8888', sucursales: [] });
      ponerPerfilActivoKey('p2');
      _savePerfiles();
    }, NIT_B);
    await pagina.evaluate(() => { window.__avisos.length = 0; });
    await archivarMarzo(pagina, datos, 'EMPRESA', 200000);
    assert.match(preguntas[1], /\nContribuyente: EMPRESA S\.A \(NIT 06140202902022\)\n/);
    assert.doesNotMatch(preguntas[1], /YA está archivado/);
    const raiz = path.join(datos, 'Velarix', 'Datos', 'Archivo');
    assert.deepEqual(fs.readdirSync(raiz).sort(), ['EMPRESA S.A', 'EMPRESA S.A ' + NIT_B]);
    assert.equal(fs.readFileSync(path.join(a.marzo, '_sesion.json'), 'utf8'), sesionA);
    const sesionB = JSON.parse(fs.readFileSync(path.join(raiz, 'EMPRESA S.A ' + NIT_B, '2025', '03 Marzo', '_sesion.json'), 'utf8'));
    assert.deepEqual([sesionB.contribuyente, sesionB.nit], ['EMPRESA S.A', NIT_B]);

    await pagina.click('#headerArchBtn');
    await pagina.waitForFunction(() => document.querySelectorAll('#expLista .exp-fila').length === 2, null, { timeout: 30000 });
    assert.deepEqual(await pagina.locator('#expLista .exp-nit').allTextContents(), ['NIT 06149999999999', 'NIT ' + NIT_B]);
    assert.deepEqual(errores, []);
  });
});
