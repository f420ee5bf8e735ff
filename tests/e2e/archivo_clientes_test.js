// End to end in headless Chromium against the real engine and its data folder: one office
// works a taxpayer B whose loads bring documents of another client C (a purchase addressed to
// C and an excluded-subject invoice C issued). B's Anexo 5 and B's archived month hold B's
// documents only, and reopening a month whose work state still names C's gives back B's. A
// profile without a NIT archives nothing, and the question about a month already archived
// names the folder's taxpayer and NIT.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { dte } = require('../web/books/compras_dte');
const { conMesEnPagina, cargarCompras, archivarMarzo, aviso, entrar } = require('./archivo_pasos');

const B = { nombre: 'CLIENTE B S.A.', nit: '06149999999999', nrc: '9999' };
const C = { nombre: 'CLIENTE C S.A.', nit: '06140303030303', nrc: '3333' };
const COMPRA_B = '0B0B0000-0003-4000-8000-000000000001';
const COMPRA_C = '0C0C0000-0003-4000-8000-000000000002';
const SUJETO_B = '0B0B0000-0014-4000-8000-000000000003';
const SUJETO_C = '0C0C0000-0014-4000-8000-000000000004';
// The excluded-subject loader keeps the generation code without hyphens.
const SUJETO_B_CODIGO = SUJETO_B.replace(/-/g, '');

function escribir(dir, nombre, o) {
  const ruta = path.join(dir, nombre);
  fs.writeFileSync(ruta, JSON.stringify(o));
  return ruta;
}

// An excluded-subject invoice issued by `emisor` to a farmer who sells to it.
function sujeto(codigo, emisor, monto) {
  return {
    identificacion: { version: 1, ambiente: '01', tipoDte: '14', numeroControl: 'DTE-14-M001P001-' + codigo.slice(-15), codigoGeneracion: codigo, fecEmi: '2025-03-12' },
    emisor: { nit: emisor.nit, nrc: emisor.nrc, nombre: emisor.nombre },
    sujetoExcluido: { tipoDocumento: '13', numDocumento: '012345678', nombre: 'AGRICULTOR DE PRUEBA' },
    cuerpoDocumento: [{ numItem: 1, descripcion: 'Maíz', compra: monto }],
    resumen: { totalCompra: monto, reteRenta: monto / 10, totalPagar: monto - monto / 10 },
    selloRecibido: '2025SELLO14SELLO14SELLO14SELLO1400',
  };
}

function carpetaSoporte(marzo) {
  const raiz = path.join(marzo, 'Documentos Soporte');
  const r = [];
  for (const k of fs.existsSync(raiz) ? fs.readdirSync(raiz) : []) for (const f of fs.readdirSync(path.join(raiz, k))) r.push(k + '/' + f);
  return r.sort();
}

test('el mes de un cliente guarda y reabre solo lo suyo; sin NIT no se archiva', { timeout: 600000 }, async () => {
  const venta = { codigoGen: 'V-B', tipoDte: '01', fecha: '2025-03-07', totalGravadas: 200, debitoFiscal: 26, totalVenta: 226, nitEmi: B.nit };
  await conMesEnPagina({ nombre: B.nombre, venta }, async ({ pagina, errores, dir, datos }) => {
    const preguntas = [];
    const alertas = [];
    pagina.on('dialog', (d) => { (d.type() === 'confirm' ? preguntas : alertas).push(d.message()); });
    const compraC = dte({ codigo: COMPRA_C, fecha: '2025-03-11', gravada: 500, iva: 65, n: 2 });
    compraC.receptor = { nit: C.nit, nrc: C.nrc, nombre: C.nombre };
    await cargarCompras(pagina, [
      escribir(dir, 'b.json', dte({ codigo: COMPRA_B, fecha: '2025-03-10', gravada: 100, iva: 13 })),
      escribir(dir, 'c.json', compraC),
    ]);
    await pagina.evaluate(() => sp('anexo5', null));
    await pagina.setInputFiles('#a5File', [escribir(dir, 's_b.json', sujeto(SUJETO_B, B, 100)), escribir(dir, 's_c.json', sujeto(SUJETO_C, C, 250))]);
    await pagina.waitForFunction(() => /2 cargados/.test(document.getElementById('a5UploadMsg').textContent), null, { timeout: 30000 });

    // B's box 66 holds B's invoice only; C's is set apart as another taxpayer's.
    const a5 = await pagina.evaluate(() => {
      document.getElementById('a5Mes').value = '03';
      document.getElementById('a5Anio').value = '2025';
      return getA5Rows().rows.map((r) => r.fila[6]);
    });
    assert.deepEqual(a5, [100]);

    const a = await archivarMarzo(pagina, datos, 'CLIENTE B', 300000);
    const sesion = JSON.parse(fs.readFileSync(path.join(a.marzo, '_sesion.json'), 'utf8'));
    assert.deepEqual(sesion.docs.map((d) => d.codigoGen).sort(), [COMPRA_B, SUJETO_B_CODIGO]);
    assert.deepEqual(carpetaSoporte(a.marzo), ['Compras/' + COMPRA_B + '.json', 'Sujetos Excluidos/' + SUJETO_B_CODIGO + '.json']);

    // Archived again, the question names whose month is replaced.
    preguntas.length = 0;
    await pagina.evaluate(() => { window.__avisos.length = 0; });
    await pagina.click('#archBtn_lMes button');
    await aviso(pagina, /✓ Archivado: /, 300000);
    assert.match(preguntas[0], /⚠ ATENCIÓN: Marzo 2025 de CLIENTE B S\.A\. \(NIT 06149999999999\) YA está archivado \(\d+ archivos\)\./);

    // A month archived before holding C's purchase: reopened, it gives back B's documents only.
    const viejo = JSON.parse(fs.readFileSync(path.join(a.marzo, '_sesion.json'), 'utf8'));
    const deC = await pagina.evaluate((cod) => JSON.parse(JSON.stringify(docs.find((d) => d.codigoGen === cod))), COMPRA_C);
    delete deC.pdfData;
    viejo.docs.push(deC);
    fs.writeFileSync(path.join(a.marzo, '_sesion.json'), JSON.stringify(viejo));
    await pagina.evaluate(() => { window.__avisos.length = 0; });
    await pagina.click('#headerArchBtn');
    await entrar(pagina, a.contribDir, '2025');
    await pagina.click('#expLista .exp-fila:has-text("03 Marzo") button:has-text("Abrir")');
    await aviso(pagina, /✓ Período abierto: 2 compras y 1 ventas de 03 Marzo 2025\./);
    assert.deepEqual(await pagina.evaluate(() => docs.map((d) => d.codigoGen).sort()), [COMPRA_B, SUJETO_B_CODIGO]);

    // A profile without a NIT is told so and archives nothing.
    const antes = fs.readdirSync(path.join(datos, 'Velarix', 'Datos', 'Archivo')).sort();
    alertas.length = 0;
    preguntas.length = 0;
    await pagina.evaluate(async () => {
      ponerPerfil('p2', { nombre: 'CLIENTE B S.A', nit: '', nrc: '', sucursales: [] });
      ponerPerfilActivoKey('p2');
      _savePerfiles();
      await archivarPeriodo('03', '2025');
    });
    assert.deepEqual(preguntas, []);
    assert.ok(alertas.concat(await pagina.evaluate(() => window.__avisos)).some((m) => /no tiene NIT: no se archivó nada/.test(m)));
    assert.deepEqual(fs.readdirSync(path.join(datos, 'Velarix', 'Datos', 'Archivo')).sort(), antes);
    assert.deepEqual(errores, []);
  });
});
