// Steps of the period archive in the page that the end-to-end tests share: the registers as
// the work state keeps them, the month's Anexo 3 text, the page's notices, and the explorer.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const os = require('node:os');
const { iniciarMotor } = require('../api/motor');
const { abrirNavegador, captura } = require('./navegador');
const { paginaDentro } = require('./sesion');
const { dte } = require('../web/books/compras_dte');

// The registers as the work state keeps them (no PDF data, no engine index, no archive marks).
function registros(pagina) {
  return pagina.evaluate(() => {
    const limpio = (d) => {
      const r = {};
      for (const k of Object.keys(d).sort()) if (!['pdfData', '_idxServidor', '_archRef', '_archVenta'].includes(k)) r[k] = d[k];
      return r;
    };
    return JSON.parse(JSON.stringify({ docs: docs.map(limpio), ventas: ventasDocs.map(limpio) }));
  });
}

function anexo3(pagina) {
  return pagina.evaluate(async () => {
    document.getElementById('a3Mes').value = '03';
    document.getElementById('a3Anio').value = '2025';
    ponerZipCap([]);
    const lista = _zipCap;
    const hecho = dlA3CSV();
    ponerZipCap(null);
    await hecho;
    return lista[0] ? lista[0].content : null;
  });
}

// Every notice the page shows is kept in window.__avisos as it appears, so a test waits for one
// that may have closed already and a failure shows what the page said.
async function anotarAvisos(pagina) {
  await pagina.evaluate(() => {
    window.__avisos = [];
    new MutationObserver((cambios) => {
      for (const c of cambios) {
        for (const n of c.addedNodes) {
          const textos = n.nodeType === 1 ? n.querySelectorAll('.velarix-toast-msg') : [];
          for (const t of textos) window.__avisos.push(t.textContent);
        }
      }
    }).observe(document.body, { childList: true, subtree: true });
  });
}

async function aviso(pagina, re, espera = 30000) {
  try {
    await pagina.waitForFunction((fuente) => (window.__avisos || []).some((m) => new RegExp(fuente).test(m)), re.source, { timeout: espera });
  } catch (e) {
    throw new Error('no llegó ' + re + '; avisos: ' + JSON.stringify(await pagina.evaluate(() => window.__avisos)));
  }
}

// Generates March 2025's purchases book and archives the month from its offer, for the
// taxpayer whose name holds `contribuyente`, in the data folder `datos`. The three
// books are printed to PDF by the engine's headless browser, one after the other. Answers the
// month's folder and the taxpayer's folder name.
async function archivarMarzo(pagina, datos, contribuyente, espera) {
  const { carpeta, contribDir } = await archivarMes(pagina, datos, contribuyente, { mes: '03', anio: '2025', nombre: 'Marzo' }, espera);
  return { marzo: carpeta, contribDir };
}

// The same for any month {mes: "03", anio: "2025", nombre: "Marzo"}; answers the month's folder
// as `carpeta`.
async function archivarMes(pagina, datos, contribuyente, { mes, anio, nombre }, espera) {
  await pagina.evaluate(() => sp('libro', null));
  await pagina.selectOption('#lMes', mes);
  await pagina.fill('#lAnio', anio);
  await pagina.click('#btnGenLibro');
  await pagina.waitForSelector(`#archBtn_lMes button:has-text("Archivar ${nombre} ${anio}")`);
  await pagina.evaluate(() => { window.__avisos.length = 0; });
  await pagina.click('#archBtn_lMes button');
  await aviso(pagina, /✓ Archivado: \d+ libros, \d+ anexos y \d+ documentos\./, espera);
  const archivo = path.join(datos, 'Velarix', 'Datos', 'Archivo');
  const contribDir = fs.readdirSync(archivo).find((n) => n.includes(contribuyente));
  assert.ok(contribDir, fs.readdirSync(archivo).join(','));
  return { carpeta: path.join(archivo, contribDir, anio, mes + ' ' + nombre), contribDir };
}

// Enters the explorer's folder rows by their names.
async function entrar(pagina, ...nombres) {
  for (const n of nombres) {
    await pagina.locator('#expLista a', { hasText: n }).first().click();
  }
}

async function hayRespaldo(motor) {
  const r = await fetch(motor.url + '/api/respaldo', { method: 'POST', body: '{"accion":"info"}' });
  return r.status !== 404;
}

// From the explorer: a backup downloaded and kept in `dir`, the copies listed, the month at
// `mes` (the folder of `contribDir`'s month "03 Marzo" of 2025) deleted, the backup restored
// (the page reloads and is unlocked again) and the month found again; the taxpayer `nombre`
// is back among the profiles.
async function respaldarBorrarRestaurar(pagina, motor, { dir, contribDir, mes, nombre, captura: conCaptura }) {
  await pagina.click('#headerArchBtn');
  await pagina.waitForSelector('#expLista .exp-fila');
  const [bajada] = await Promise.all([pagina.waitForEvent('download', { timeout: 30000 }),
    pagina.click('#expModal button:has-text("Copia de seguridad")')]);
  assert.match(bajada.suggestedFilename(), /^Velarix_Respaldo_\d{4}-\d\d-\d\d\.zip$/);
  const copia = path.join(dir, bajada.suggestedFilename());
  fs.copyFileSync(await bajada.path(), copia);
  // The copies kept on disk: the latest and the dated one of today.
  await pagina.click('#expModal button:has-text("Copias guardadas")');
  await pagina.waitForSelector('#expLista .exp-fila:has-text("Velarix_Respaldo.zip")');
  assert.equal(await pagina.locator('#expLista .exp-fila').count(), 2);
  if (conCaptura) await captura(pagina, 'archivo_respaldo');
  await pagina.click('#expModal button:has-text("Actualizar")');
  await pagina.waitForSelector('#expLista .exp-fila');

  await entrar(pagina, contribDir, '2025');
  await pagina.click('#expLista .exp-fila:has-text("03 Marzo") a[title="Borrar este período"]');
  await aviso(pagina, /Período borrado del archivo\./);
  assert.ok(!fs.existsSync(mes));

  await pagina.setInputFiles('#expModal input[type="file"]', copia);
  await pagina.waitForEvent('load', { timeout: 30000 });
  assert.ok(fs.existsSync(path.join(mes, '_sesion.json')));
  await pagina.fill('#loginPass', await pagina.evaluate(() => PASS_INICIAL));
  await pagina.evaluate(() => verificarAcceso());
  await anotarAvisos(pagina);
  assert.equal(await pagina.evaluate(() => _perfiles.p1 && _perfiles.p1.nombre), nombre);
  await pagina.click('#headerArchBtn');
  await entrar(pagina, contribDir, '2025');
  await pagina.waitForSelector('#expLista .exp-fila:has-text("03 Marzo")');
}

// Runs `cuerpo` with a real engine whose data folder is a temporary LOCALAPPDATA (`datos`), a
// headless browser and a signed-in page on the purchases panel that accepts every dialog and
// notes its notices, whose active taxpayer is `nombre` and whose sales register holds `venta`;
// `dir` is a temporary folder for the test's files. Everything is stopped and removed after.
async function conMesEnPagina({ nombre, venta }, cuerpo) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-archivo-'));
  const datos = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-localappdata-'));
  const motor = await iniciarMotor({ env: { LOCALAPPDATA: datos } });
  const navegador = await abrirNavegador();
  try {
    const { pagina, errores } = await paginaDentro(navegador, motor, { width: 1300, height: 850 }, 'compras');
    pagina.on('dialog', (d) => d.accept());
    await anotarAvisos(pagina);
    await pagina.evaluate(([n, v]) => {
      ponerPerfil('p1', { nombre: n, nit: '06149999999999', nrc: '9999', sucursales: [] });
      ponerPerfilActivoKey('p1');
      _savePerfiles();
      agregarVenta(v);
    }, [nombre, venta]);
    await cuerpo({ pagina, errores, motor, dir, datos });
  } finally {
    await navegador.close();
    await motor.parar();
    fs.rmSync(dir, { recursive: true, force: true });
    fs.rmSync(datos, { recursive: true, force: true });
  }
}

// A generation code made of one character repeated: cod('a') is "aaaaaaaa-aaaa-4aaa-8aaa-…".
const cod = (c) => `${c.repeat(8)}-${c.repeat(4)}-4${c.repeat(3)}-8${c.repeat(3)}-${c.repeat(12)}`;

// Writes into `dir` as `nombre` the purchase DTE that the page tests' `dte` makes of `o`, and
// answers its path.
function escribirDte(dir, nombre, o) {
  const ruta = path.join(dir, nombre);
  fs.writeFileSync(ruta, JSON.stringify(dte(o), null, 2));
  return ruta;
}

// A consumer sale of 1,000.00 plus VAT on `fecha`, with its JSON.
const ventaDeMes = (codigo, fecha) => ({ codigoGen: codigo, tipoDte: '01', fecha, totalGravadas: 1000, debitoFiscal: 130, totalVenta: 1130,
  tieneJSON: true, jsonData: { identificacion: { codigoGeneracion: codigo } } });

// Loads the files at `rutas` through the purchases panel.
async function cargarCompras(pagina, rutas) {
  await pagina.setInputFiles('#fileCompras', rutas);
  await pagina.waitForFunction(() => /docs? cargados?/.test(document.getElementById('comprasUploadMsg').textContent));
}

module.exports = { cod, escribirDte, ventaDeMes, conMesEnPagina, cargarCompras, registros, archivarMarzo, archivarMes, anexo3, anotarAvisos, aviso, entrar, hayRespaldo, respaldarBorrarRestaurar };
