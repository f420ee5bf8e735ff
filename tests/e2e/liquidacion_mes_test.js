// One month end to end in the real page served by the real engine: purchases and sales, a
// retention receipt, a 2% advance and an excluded-subject invoice loaded through their
// panels give the settlement's figures on screen, and the settlement ZIP holds the very
// files each panel downloads.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const JSZip = require('jszip');
const XLSX = require('xlsx-js-style');
const { iniciarMotor } = require('../api/motor');
const { abrirNavegador, captura, esperarDescarga } = require('./navegador');
const { sinSandboxDeImpresion } = require('../api/sandbox_impresion');

const { SE, ARCHIVOS, COMPRAS, VENTAS } = require('./mes_completo');

// Where each file of the ZIP comes from: its exporter, the panel that offers it and its button there.
const ORIGEN = [
  [/^Anexos\/Percepcion_Cas163_F07_/, 'dlPercepCSV', 'percepciones', '#btnPercepCSV'],
  [/^Anexos\/Retencion_Cas162_F07_/, 'dlRetCSV', 'retenciones', '#btnRetCSV'],
  [/^Anexos\/Anticipo2_Cas161_/, 'dlAntCSV', 'anticipo-cuenta', '#btnAntCSV'],
  [/^Anexos\/SujetosExcluidos_Cas66_/, 'dlA5CSV', 'anexo5', '#btnA5CSV'],
  [/^Anexos\/Anexo3_F07_/, 'dlAnexo3ComprasCSV', 'libro', '#btnLibroAnexo3CSV'],
  [/^Anexos\/AnexoCSF_F07_/, 'dlAnexoCsfCSV', 'lib-ventas-csf', '#btnAnexoCsfCSV'],
  [/^Anexos\/AnexoCCF_F07_/, 'dlAnexoCcfCSV', 'lib-ventas-ccf', '#btnAnexoCcfCSV'],
  [/^Libros\/LibroCompras_/, 'dlLibroExcel', 'libro', '#btnLibroExcel'],
  [/^Libros\/LibVentasCF_/, 'dlLibroVentasCsfExcel', 'lib-ventas-csf', '#btnLibroVentasCsfExcel'],
  [/^Libros\/LibVentasCCF_/, 'dlLibroVentasCcfExcel', 'lib-ventas-ccf', '#btnLibroVentasCcfExcel'],
];

const SELECTORES = [['lMes', 'lAnio'], ['a3Mes', 'a3Anio'], ['a5Mes', 'a5Anio'], ['pMes', 'pAnio'],
  ['retMes', 'retAnio'], ['antMes', 'antAnio'], ['vcsfMes', 'vcsfAnio'], ['vccfMes', 'vccfAnio']];

async function descarga(pagina, accion, espera = 20000) {
  const d = await esperarDescarga(pagina, accion, espera);
  return { nombre: d.suggestedFilename(), datos: fs.readFileSync(await d.path()) };
}

// What a workbook holds: per sheet its cells (type, value, number format), merges and
// column widths. The style table's numbering may differ between two writings of one book.
function hojas(datos) {
  const wb = XLSX.read(datos, { type: 'buffer', cellNF: true });
  return wb.SheetNames.map((n) => {
    const ws = wb.Sheets[n];
    const celdas = Object.keys(ws).filter((k) => k[0] !== '!').sort()
      .map((k) => [k, ws[k].t, ws[k].v, ws[k].z || '']);
    return { n, celdas, merges: ws['!merges'] || [], cols: (ws['!cols'] || []).map((c) => c && c.wch) };
  });
}

test('un mes completo: liquidación en pantalla y ZIP igual a lo que baja cada panel', { skip: sinSandboxDeImpresion(), timeout: 360000 }, async () => {
  const motor = await iniciarMotor();
  const navegador = await abrirNavegador();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-liq-'));
  try {
    const pagina = await navegador.newPage({ acceptDownloads: true });
    const errores = [];
    pagina.on('pageerror', (e) => errores.push(e.message));
    await pagina.goto(motor.url + '/');
    await pagina.fill('#loginPass', await pagina.evaluate(() => PASS_INICIAL));
    await pagina.click('.login-entrar');
    await pagina.waitForSelector('#mainApp', { state: 'visible' });

    await pagina.evaluate(([compras, ventas]) => { ponerDocs([...docs, ...compras]); ponerVentasDocs(ventas); }, [COMPRAS, VENTAS]);
    for (const [nombre, obj] of Object.entries(ARCHIVOS)) fs.writeFileSync(path.join(dir, nombre), JSON.stringify(obj));

    await pagina.click('.nb:has-text("Retenciones")');
    await pagina.setInputFiles('#retFile', path.join(dir, 'retencion.json'));
    await pagina.waitForSelector('#retUploadMsg:has-text("1 cargado,")');
    await pagina.click('.nb:has-text("Anticipo 2%")');
    await pagina.setInputFiles('#antFile', path.join(dir, 'anticipo.json'));
    await pagina.waitForSelector('#antUploadMsg:has-text("1 cargado,")');
    await pagina.click('.nb:has-text("Sujetos Excluidos")');
    await pagina.setInputFiles('#a5File', path.join(dir, 'sujeto.json'));
    await pagina.waitForSelector('#a5UploadMsg:has-text("1 cargado,")');

    // The settlement opens over the current panel and takes the period of the book shown.
    await pagina.click('.nb:has-text("Libro Compras")');
    await pagina.selectOption('#lMes', '03');
    await pagina.fill('#lAnio', '2025');
    await pagina.check('#lIncluirAnt');
    await pagina.evaluate(() => { document.getElementById('liqMes').value = '11'; document.getElementById('liqAnio').value = '2030'; });
    await pagina.click('.nb:has-text("Liquidación IVA")');
    await pagina.waitForSelector('#modalLiqIVA', { state: 'visible' });
    assert.ok(await pagina.isVisible('#panel-libro'));
    assert.equal(await pagina.inputValue('#liqMes'), '03');
    assert.equal(await pagina.inputValue('#liqAnio'), '2025');
    const filas = await pagina.$$eval('#liqResultado .liq-fila, #liqResultado .liq-subtotal, #liqResultado .liq-banda',
      (els) => els.map((e) => e.textContent));
    for (const esperada of [
      'Ventas Gravadas CF (base neta)$2,000.00', 'IVA Débito CCF 13%$130.00', 'Total Débito Fiscal$390.00',
      'Crédito Fiscal 13%$143.00', 'Sujetos Excluidos Cas.66 (informativo, no resta IVA)$300.00',
      '(−) Percepciones 1% Cas.163−$10.00', '(−) Retenciones IVA 1% Cas.162−$10.00', '(−) Anticipo 2% Cas.161−$20.00',
      'IVA por pagar aún$207.00', 'IVA A PAGAR$207.00', 'Pago a Cuenta Renta (1.75%)$52.50',
    ]) assert.ok(filas.includes(esperada), esperada + ' no está en: ' + filas.join(' | '));
    await captura(pagina, 'liquidacion_mes');

    // The engine prints the three books one after the other, each with a browser started cold.
    const zipBajado = await descarga(pagina, () => pagina.click('#btnDescLibAnx'), 200000);
    assert.equal(zipBajado.nombre, 'Liquidacion_202503_libros_anexos.zip');
    const zip = await JSZip.loadAsync(zipBajado.datos);
    // The month was loaded from files and never checked with the tax authority: the ZIP says so
    // in a file of its own, which no panel downloads.
    assert.match(await zip.file('FUERA_DE_LAS_CIFRAS.txt').async('string'), /nunca verificados? en Hacienda \(botón «Validar MH» de Compras\)\r\n/);
    const nombres = Object.keys(zip.files).filter((n) => !n.endsWith('/') && n !== 'FUERA_DE_LAS_CIFRAS.txt');
    for (const n of ['Anexos/Percepcion_Cas163_F07_202503.csv', 'Anexos/Retencion_Cas162_F07_202503.csv',
      'Anexos/Anticipo2_Cas161_202503.csv', 'Anexos/SujetosExcluidos_Cas66_202503.csv']) {
      assert.ok(nombres.includes(n), n + ' falta en el ZIP: ' + nombres.join(', '));
    }
    assert.equal(await zip.file('Anexos/SujetosExcluidos_Cas66_202503.csv').async('string'),
      `2;012345678;José Pérez  jardinero;20/03/2025;2025SE00000000000000000000000000001;${SE.replace(/-/g, '')};300.00;0.00;1;2;2;2;5`);
    assert.match(await zip.file('Anexos/Anticipo2_Cas161_202503.csv').async('string'), /;1000\.00;20\.00;;6$/);
    // Boxes 161 to 163 of the settlement are what these files declare: March only.
    assert.equal(await zip.file('Anexos/Percepcion_Cas163_F07_202503.csv').async('string'),
      '06143333333333;05/03/2025;03;;C1;1000.00;10.00;;8');
    // Anexo 3 takes the February purchase with the book, and a comma in a name needs no quotes.
    assert.match(await zip.file('Anexos/Anexo3_F07_202503.csv').async('string'), /^05\/03\/2025;4;03;C1;3;PROVEEDOR UNO, S\.A\.;.*\n20\/02\/2025;4;03;C0;4;PROVEEDOR CERO;/);
    // Every exporter the page has wrote its file: the month has rows for all of them.
    const presentes = await pagina.evaluate((lista) => lista.filter((f) => typeof window[f] === 'function'), ORIGEN.map((o) => o[1]));
    for (const f of presentes) {
      const [re] = ORIGEN.find((o) => o[1] === f);
      assert.ok(nombres.some((n) => re.test(n)), f + ' no aportó su archivo: ' + nombres.join(', '));
    }
    // The books with rows are printed by the engine: real PDFs, no printable pages, no LEEME.txt.
    const libros = [['LIBRO_Compras', 'dlLibroExcel'], ['LIBRO_Ventas_Consumidor_Final', 'dlLibroVentasCsfExcel'],
      ['LIBRO_Ventas_Contribuyentes', 'dlLibroVentasCcfExcel']].filter(([, f]) => presentes.includes(f));
    assert.ok(libros.length > 0, 'el mes no tiene libros que imprimir');
    for (const [libro] of libros) {
      const pdf = zip.file('PDFs/' + libro + '.pdf');
      assert.ok(pdf, 'falta el PDF de ' + libro + ': ' + nombres.join(', '));
      const bytes = await pdf.async('uint8array');
      assert.equal(Buffer.from(bytes.subarray(0, 5)).toString('latin1'), '%PDF-');
      assert.ok(!zip.file('PDFs/' + libro + '.html'), 'página imprimible de más: ' + libro);
    }
    assert.ok(!zip.file('PDFs/LEEME.txt'), 'LEEME.txt sin libros fallidos');

    // Each file again, downloaded from its own panel for the same month.
    await pagina.click('#modalLiqIVA button[aria-label="Cerrar"]');
    for (const [m, a] of SELECTORES) {
      await pagina.evaluate(([m, a]) => {
        const em = document.getElementById(m);
        const ea = document.getElementById(a);
        if (em) em.value = '03';
        if (ea) ea.value = '2025';
      }, [m, a]);
    }
    for (const n of nombres.filter((x) => !x.startsWith('PDFs/'))) {
      const origen = ORIGEN.find(([re]) => re.test(n));
      assert.ok(origen, 'archivo inesperado en el ZIP: ' + n);
      const [, exportador, panel, selector] = origen;
      const boton = `#panel-${panel} ${selector}`;
      const bajado = await descarga(pagina, async () => {
        if (await pagina.$(boton)) {
          await pagina.evaluate((p) => sp(p, null), panel);
          await pagina.click(boton);
        } else {
          await pagina.evaluate((f) => window[f](), exportador);
        }
      });
      assert.equal(bajado.nombre, path.basename(n));
      const enZip = await zip.file(n).async('nodebuffer');
      if (n.endsWith('.xlsx')) assert.deepEqual(hojas(bajado.datos), hojas(enZip), n);
      else assert.ok(bajado.datos.equals(enZip), n + ' difiere del que baja su panel');
    }
    assert.deepEqual(errores, []);
  } finally {
    await navegador.close();
    await motor.parar();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
