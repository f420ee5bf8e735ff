// End to end in headless Chromium against the real engine and its data folder, on the sales
// side of a month after an archived one. B's February archived (a consumer invoice of 113.00, a
// CCF of 900.00 + 117.00 and a client's retention receipt), then another client's turn and back
// to B, whose archived months the engine answers again: March's books with "Incluir meses
// anteriores" take none of February's sales or receipts and say where they were declared; two
// receipts addressed to C are named at their load and stay out of B's taxpayer book; the
// annulment of February's CCF names that document and February, in the load, in March's
// settlement and in March's archive question, and never in C's.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { dte } = require('../web/books/compras_dte');
const { conMesEnPagina, archivarMes } = require('./archivo_pasos');

const NIT_B = '06149999999999';
const NIT_C = '06141111111111';
const AGENTE = '06140101011011';
const cod = (c) => `${c.repeat(8)}-${c.repeat(4)}-4${c.repeat(3)}-8${c.repeat(3)}-${c.repeat(12)}`;
const K = (c) => cod(c).toUpperCase().replace(/-/g, '');
const CONTROL_CCF = 'DTE-03-M001P001-000000000000142';

function escribir(dir, nombre, o) {
  const ruta = path.join(dir, nombre);
  fs.writeFileSync(ruta, JSON.stringify(o, null, 2));
  return ruta;
}

// A sale B issued to a client.
function venta(o) {
  return { ...dte({ nit: NIT_B, nrc: '9999', emisor: 'CLIENTE B, S.A.', ...o }), receptor: { nit: '06145555555555', nrc: '5555', nombre: 'COMPRADOR, S.A.' } };
}

// A retention receipt of 1 % that an agent withheld from `receptor`.
function recibo(codigo, fecha, retenido, receptor) {
  return { ...dte({ tipo: '07', codigo, fecha, nit: AGENTE, emisor: 'AGENTE RETENEDOR, S.A.', gravada: retenido * 100 }),
    receptor: { nit: receptor, nrc: receptor === NIT_B ? '9999' : '1111', nombre: receptor === NIT_B ? 'CLIENTE B, S.A.' : 'CLIENTE C, S.A.' },
    resumen: { totalSujetoRetencion: retenido * 100, totalIVAretenido: retenido } };
}

// The consumer invoice of February, as the set-up puts it in the sales register.
const VF = K('a');
const VENTA_FEB = { codigoGen: VF, numControl: 'DTE-01-M001P001-000000000000001', tipoDte: '01', fecha: '2025-02-10', nitEmi: NIT_B,
  nombreRec: 'Consumidor Final', totalGravadas: 100, debitoFiscal: 13, totalExentas: 0, totalNoSuj: 0, totalExport: 0, totalVenta: 113,
  tieneJSON: true, jsonData: { identificacion: { codigoGeneracion: VF } } };

async function cambiarA(pagina, clave) {
  await pagina.evaluate((k) => {
    ponerPerfilActivoKey(k);
    _savePerfiles();
    _limpiarTodoPorCambioContribuyente();
    _refrescarPorContribuyente();
  }, clave);
}

async function cargar(pagina, panel, input, msg, rutas) {
  await pagina.evaluate((p) => sp(p, null), panel);
  await pagina.evaluate((id) => { document.getElementById(id).textContent = ''; }, msg);
  await pagina.setInputFiles('#' + input, rutas);
  await pagina.waitForFunction((id) => /cargad/.test(document.getElementById(id).textContent), msg, { timeout: 30000 });
  return pagina.textContent('#' + msg);
}

// A sales book of March with "Incluir meses anteriores" ticked, generated from its button.
async function libroMarzo(pagina, panel, prefijo, boton) {
  await pagina.evaluate((p) => sp(p, null), panel);
  await pagina.check('#' + prefijo + 'IncluirAnt');
  await pagina.selectOption('#' + prefijo + 'Mes', '03');
  await pagina.fill('#' + prefijo + 'Anio', '2025');
  await pagina.click('#' + boton);
  await pagina.waitForFunction((p) => /MARZO 2025/i.test(document.getElementById(p).textContent),
    prefijo === 'vcsf' ? 'libVcsfPrintable' : 'libVccfPrintable', { timeout: 30000 });
}

function fueraDe(pagina, mes) {
  return pagina.evaluate((m) => {
    document.getElementById('liqMes').value = m;
    document.getElementById('liqAnio').value = '2025';
    calcularLiquidacion();
    return Array.from(document.querySelectorAll('#liqResultado .fuera-cifras .fuera-fila span'), (s) => s.textContent.replace(/^• /, ''));
  }, mes);
}

test('marzo de B no declara otra vez las ventas ni las retenciones de febrero archivado, ni las de C; la anulación de un CCF de febrero lo nombra', { timeout: 600000 }, async () => {
  const [CF, VM, RF, RC1, RC2] = [K('d'), K('b'), cod('1'), cod('3'), cod('4')];
  await conMesEnPagina({ nombre: 'CLIENTE B, S.A.', venta: VENTA_FEB }, async ({ pagina, errores, dir, datos }) => {
    const preguntas = [];
    pagina.on('dialog', (d) => { preguntas.push(d.message()); });
    await pagina.evaluate(() => {
      ponerPerfil('p1', { ..._perfiles.p1, nit: '0614-999999-999-9' });
      ponerPerfil('p2', { nombre: 'CLIENTE C, S.A.', nit: '0614-111111-111-1', nrc: '1111', sucursales: [] });
      _savePerfiles();
      _refrescarPorContribuyente();
    });
    // February: the CCF and B's receipt loaded through their panels, and the month archived.
    await cargar(pagina, 'ventas', 'ventasFileInput', 'ventasUploadMsg', [
      escribir(dir, 'ccf_feb.json', venta({ codigo: cod('d'), control: CONTROL_CCF, fecha: '2025-02-12', gravada: 900, iva: 117 })),
    ]);
    await cargar(pagina, 'retenciones', 'retFile', 'retUploadMsg', [escribir(dir, 'ret_feb.json', recibo(RF, '2025-02-20', 4, NIT_B))]);
    const { carpeta: febrero } = await archivarMes(pagina, datos, 'CLIENTE B', { mes: '02', anio: '2025', nombre: 'Febrero' }, 200000);
    const sesion = JSON.parse(fs.readFileSync(path.join(febrero, '_sesion.json'), 'utf8'));
    assert.deepEqual(sesion.ventas.map((v) => v.codigoGen).sort(), [VF, CF].sort());

    // C's turn, then B again: what February declared is the engine's answer now.
    await cambiarA(pagina, 'p2');
    await cambiarA(pagina, 'p1');
    // March: February's invoice comes again with March's in one folder; two receipts addressed to C.
    const ventas = await cargar(pagina, 'ventas', 'ventasFileInput', 'ventasUploadMsg', [
      escribir(dir, 'cf_feb.json', venta({ tipo: '01', codigo: cod('a'), n: 1, fecha: '2025-02-10', gravada: 113, total: 113 })),
      escribir(dir, 'cf_mar.json', venta({ tipo: '01', codigo: cod('b'), n: 2, fecha: '2025-03-05', gravada: 56.5, total: 56.5 })),
    ]);
    assert.match(ventas, /2 cargados/);
    // The consumer book of March with the earlier months: March's 56.50 alone, and why.
    await libroMarzo(pagina, 'lib-ventas-csf', 'vcsf', 'btnGenLibroVentasCsf');
    assert.deepEqual(await pagina.evaluate(() => getVentasCsfRows().rows.map((r) => [r[4], r[12]])), [[VM, '56.50']]);
    assert.match(await pagina.textContent('#avisoDeclaradas_prevLibVentasCsf'), /• 1 ya declarado en Febrero 2025 \(archivado\) — una venta se declara una sola vez/);
    const retenciones = await cargar(pagina, 'retenciones', 'retFile', 'retUploadMsg', [
      escribir(dir, 'ret_c1.json', recibo(RC1, '2025-03-09', 36, NIT_C)),
      escribir(dir, 'ret_c2.json', recibo(RC2, '2025-03-10', 36, NIT_C)),
      escribir(dir, 'ret_feb_otra_vez.json', recibo(RF, '2025-02-20', 4, NIT_B)),
    ]);
    assert.equal(retenciones.trim(), '3 cargados, 0 duplicados, 0 errores. 2 dirigidos a otro contribuyente: quedan aparte, fuera del anexo (botón «Otro contribuyente» de Compras).');

    // The taxpayer book: no sale line, no receipt of C's and not February's receipt again.
    await libroMarzo(pagina, 'lib-ventas-ccf', 'vccf', 'btnGenLibroVentasCcf');
    const ccf = await pagina.evaluate(() => { const r = getVentasCcfRows(); return { rows: r.rows.length, ret: r.retRows.length }; });
    assert.deepEqual(ccf, { rows: 0, ret: 0 });
    assert.match(await pagina.textContent('#avisoDeclaradas_prevLibVentasCcf'), /1 documento\(s\) NO se incluyeron en este libro:• 1 ya declarado en Febrero 2025 \(archivado\)/);

    // The annulment of February's CCF, loaded in March.
    const evento = {
      identificacion: { version: 2, ambiente: '01', codigoGeneracion: cod('e'), fecAnula: '2025-03-20', horAnula: '10:00:00' },
      emisor: { nit: NIT_B, nombre: 'CLIENTE B, S.A.' },
      documento: { tipoDte: '03', codigoGeneracion: cod('d'), numeroControl: CONTROL_CCF, fecEmi: '2025-02-12', montoIva: 117 },
      motivo: { tipoAnulacion: 2, motivoAnulacion: 'Error en la información' },
    };
    const nota = 'El evento de invalidación D0142589.json anula el documento ' + CONTROL_CCF + ' del 12/02/2025, ya declarado en Febrero 2025 (archivado) — ' +
      'la declaración de Febrero 2025 debe modificarse: reabra Febrero 2025 en Archivos, cargue allí el evento y archívelo de nuevo';
    await pagina.evaluate(() => sp('ventas', null));
    await pagina.setInputFiles('#ventasFileInput', [escribir(dir, 'D0142589.json', evento)]);
    await pagina.waitForFunction(() => /evento de invalidación/.test(document.getElementById('ventasUploadMsg').textContent), null, { timeout: 30000 });
    const msg = await pagina.textContent('#ventasUploadMsg');
    assert.ok(msg.includes(nota + '.'), msg);
    assert.ok(!msg.includes('Sin efecto'), msg);

    // March's settlement and its archive question name it; February's do not.
    await pagina.evaluate(() => { document.getElementById('lIncluirAnt').checked = false; abrirLiquidacionIVA(); });
    assert.ok((await fueraDe(pagina, '03')).includes(nota), (await fueraDe(pagina, '03')).join('|'));
    assert.ok(!(await fueraDe(pagina, '02')).includes(nota));
    await pagina.evaluate(() => cerrarLiquidacionIVA());
    preguntas.length = 0;
    await archivarMes(pagina, datos, 'CLIENTE B', { mes: '03', anio: '2025', nombre: 'Marzo' }, 200000);
    assert.ok(preguntas.some((p) => p.includes(nota)), preguntas.join('\n---\n'));

    // C's settlement names none of B's.
    await cambiarA(pagina, 'p2');
    await pagina.evaluate(() => abrirLiquidacionIVA());
    assert.ok(!(await fueraDe(pagina, '03')).some((l) => l.includes('D0142589')));
    assert.deepEqual(errores, []);
  });
});
