// One document gives one record whichever panel loads it, and a file that is no DTE is refused
// wherever it is loaded: the real page and engine, files chosen as the accountant chooses them.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { motorYNavegadorPorArchivo, paginaDentro } = require('./sesion');

let motor;
let navegador;
motorYNavegadorPorArchivo((m, n) => { motor = m; navegador = n; });

const CARPETA = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-ingreso-'));
test.after(() => fs.rmSync(CARPETA, { recursive: true, force: true }));

function archivo(nombre, contenido) {
  const ruta = path.join(CARPETA, nombre);
  fs.writeFileSync(ruta, typeof contenido === 'string' ? contenido : JSON.stringify(contenido));
  return ruta;
}

// An excluded-subject invoice as the taxpayer issues it: the issuer is the buying company,
// the subject is the seller, and the amount paid is the purchase less the income-tax withheld.
const SE = '5E5E5E5E-0001-4000-8000-000000000014';
const SUJETO = {
  identificacion: { version: 1, ambiente: '01', tipoDte: '14', numeroControl: 'DTE-14-M001P001-000000000000007',
    codigoGeneracion: SE, fecEmi: '2025-03-20' },
  emisor: { nit: '06140101901011', nrc: '12345', nombre: 'EMPRESA COMPRADORA, S.A. DE C.V.' },
  sujetoExcluido: { nombre: 'MARÍA LÓPEZ', tipoDocumento: '13', numDocumento: '01234567-8' },
  cuerpoDocumento: [{ numItem: 1, descripcion: 'Cosecha', compra: 400 }],
  resumen: { totalCompra: 400, reteRenta: 40, totalPagar: 360 },
  selloRecibido: '2025SE0000000000000000000000000007',
};

// The record as a plain object with sorted keys, so that two readings compare as values.
function registroDe(pagina, codigo) {
  return pagina.evaluate((c) => {
    const d = docs.find((x) => String(x.codigoGen).replace(/-/g, '').toUpperCase() === c.replace(/-/g, ''));
    if (!d) return null;
    const plano = {};
    for (const k of Object.keys(d).sort()) plano[k] = d[k];
    return JSON.parse(JSON.stringify(plano));
  }, codigo);
}

test('una factura de sujeto excluido da el mismo registro por Compras y por Sujetos Excluidos', { timeout: 90000 }, async () => {
  const ruta = archivo('sujeto_excluido.json', SUJETO);
  const porCompras = await paginaDentro(navegador, motor, { width: 1280, height: 800 }, 'compras');
  const porAnexo = await paginaDentro(navegador, motor, { width: 1280, height: 800 }, 'anexo5');
  try {
    await porCompras.pagina.setInputFiles('#fileCompras', ruta);
    await porCompras.pagina.waitForFunction(() => /docs? cargados?/.test(document.getElementById('comprasUploadMsg').textContent));
    const msg = await porCompras.pagina.textContent('#comprasUploadMsg');
    // The register does not show it, so the message says where it went.
    assert.match(msg, /1 → Sujetos Excluidos/);
    await porAnexo.pagina.setInputFiles('#a5File', ruta);
    await porAnexo.pagina.waitForSelector('#a5UploadMsg:has-text("1 cargado,")');

    const a = await registroDe(porCompras.pagina, SE);
    const b = await registroDe(porAnexo.pagina, SE);
    assert.ok(a && b);
    assert.equal(a.proveedor, 'MARÍA LÓPEZ');
    assert.equal(a.totalCompras, 400);
    assert.equal(a.esSujetoExcluido, true);
    assert.deepEqual(a, b);

    // Loaded again through the other road it is the same document: no second record.
    await porCompras.pagina.evaluate(() => sp('anexo5', null));
    await porCompras.pagina.setInputFiles('#a5File', ruta);
    await porCompras.pagina.waitForSelector('#a5UploadMsg:has-text("1 duplicado,")');
    assert.equal(await porCompras.pagina.evaluate(() => docs.length), 1);
    // The annex names the subject, not the buying company.
    await porCompras.pagina.evaluate(() => { document.getElementById('a5Mes').value = '03'; document.getElementById('a5Anio').value = '2025'; genA5(); });
    assert.match(await porCompras.pagina.textContent('#tbA5Body'), /MARÍA LÓPEZ/);
    assert.deepEqual(porCompras.errores, []);
    assert.deepEqual(porAnexo.errores, []);
  } finally {
    await porCompras.contexto.close();
    await porAnexo.contexto.close();
  }
});

test('un JSON que no es un DTE no entra ni a Compras ni a Ventas', { timeout: 90000 }, async () => {
  const hola = archivo('hola.json', { hola: 'mundo' });
  const { contexto, pagina, errores } = await paginaDentro(navegador, motor, { width: 1280, height: 800 }, 'compras');
  try {
    await pagina.setInputFiles('#fileCompras', hola);
    await pagina.waitForFunction(() => /docs? cargados?/.test(document.getElementById('comprasUploadMsg').textContent));
    // Nothing taken is no success, and the file is named in the message.
    assert.match(await pagina.textContent('#comprasUploadMsg'), /⚠ 0 docs cargados.*1 no reconocido como DTE.*No reconocido como DTE: hola\.json/s);
    assert.equal(await pagina.evaluate(() => docs.length), 0);

    await pagina.evaluate(() => sp('ventas', null));
    await pagina.setInputFiles('#ventasFileInput', hola);
    await pagina.waitForFunction(() => /cargados/.test(document.getElementById('ventasUploadMsg').textContent));
    const msg = await pagina.textContent('#ventasUploadMsg');
    assert.match(msg, /^0 cargados/);
    assert.match(msg, /1 no reconocido como DTE/);
    assert.match(msg, /hola\.json/);
    assert.equal(await pagina.evaluate(() => ventasDocs.length), 0);
    assert.deepEqual(errores, []);
  } finally {
    await contexto.close();
  }
});
