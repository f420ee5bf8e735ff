// The verification windows: batches of 4 in parallel, the progress, annulled records marked,
// failures listed with their motive, and another date tried from the list.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina } = require('../pagina');
const { hasta } = require('../../espera');
const { cambiarRegistro } = require('../books/compras_entorno');

test('verificación por ventana: tandas de 4, anulados, fallidos con motivo y otra fecha', async () => {
  const abiertos = [];
  let enVuelo = 0;
  let maximo = 0;
  const { window: w, document: doc } = await cargarPagina({
    librerias: false,
    fetch: async (url, op) => {
      const c = JSON.parse(op.body);
      enVuelo++;
      maximo = Math.max(maximo, enVuelo);
      abiertos.push(c);
      await new Promise((r) => setTimeout(r, 5));
      enVuelo--;
      const n = parseInt(c.nombre.slice(1), 10);
      if (n === 8 && c.fecha === '2024-04-01') return { ok: true, json: async () => ({ resultados: [{ ok: true, estado: 'PROCESADO', anulado: false, doc: {} }] }) };
      if (n >= 7) return { ok: true, json: async () => ({ resultados: [{ ok: false, motivo: 'no_encontrado', mensaje: 'Hacienda no encontro ese documento.' }] }) };
      return { ok: true, json: async () => ({ resultados: [{ ok: true, estado: 'PROCESADO', anulado: n === 2, doc: { selloRecep: 'S' + n } }] }) };
    },
  });
  // Each drawing of the progress box, as its count ("4 de 9  (44%)") enters the page.
  const barras = [];
  const anotar = (cambios) => {
    for (const c of cambios) {
      for (const n of c.addedNodes) {
        const m = n.className === 'mhBarraCuenta' && /^(\d+) de (\d+)/.exec(n.textContent);
        if (m) barras.push(m[1] + '/' + m[2]);
      }
    }
  };
  const vigia = new w.MutationObserver(anotar);
  vigia.observe(doc.body, { childList: true, subtree: true });
  for (let i = 0; i < 9; i++) w.agregarCompra({ numDTE: 'D' + i, codigoGen: 'a'.repeat(32 - String(i).length) + i, fecha: '2024-03-05' });
  w.agregarCompra({ numDTE: 'M', esManual: true, codigoGen: 'X', fecha: '2024-03-05' });
  w.validarComprasMH();
  assert.ok(doc.getElementById('valContent').textContent.includes('Falta verificar9'));
  await w._ejecutarValidacionMH();
  anotar(vigia.takeRecords());
  vigia.disconnect();
  assert.equal(abiertos.length, 9, 'the manual record is left out');
  assert.equal(maximo, 4);
  assert.deepEqual(barras.filter((b) => b !== '0/9'), ['4/9', '8/9', '9/9']);
  assert.equal(abiertos[0].codigoGen, 'AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAA0');
  assert.equal(abiertos[0].ambiente, '01');
  assert.equal(w.docs[2].anuladoMH, true);
  assert.equal(w.docs[1].selloRecep, 'S1');
  assert.equal(w._valMHFallidos.length, 2);
  assert.equal(w._valMHMotivo, 'Hacienda no encontro ese documento.');
  const texto = doc.getElementById('valContent').textContent;
  assert.ok(texto.includes('DOCUMENTOS SIN VERIFICAR (2)'));
  doc.getElementById('fx_1').value = '2024-04-01';
  await w._probarFechaMH(1);
  assert.equal(w.docs[8].fecha, '2024-04-01');
  assert.equal(w.docs[8].estadoMH, 'PROCESADO');
  assert.ok(doc.getElementById('rx_1').textContent.startsWith('✓ PROCESADO'));
});

// A document's own window: its seal decides the verdict, the portal address carries its code,
// and what the document says is shown as text.
// The inbox summary counts what the inbox holds, offers the pending ones, verifies them by state
// only and reports the outcome; with the inbox empty it speaks of the purchases register.
test('resumen de la bandeja: conteos, verificación de los pendientes y su informe', async () => {
  const pedidos = [];
  const avisos = [];
  const { window: w, document: doc } = await cargarPagina({
    librerias: false,
    fetch: async (url, op) => {
      const c = JSON.parse(op.body);
      pedidos.push(c);
      if (c.nombre === 'P3') throw new Error('sin motor');
      return { ok: true, json: async () => ({ resultados: [{ ok: true, estado: c.nombre === 'P2' ? 'INVALIDADO' : 'PROCESADO', anulado: c.nombre === 'P2', doc: {} }] }) };
    },
  });
  w.alert = (m) => avisos.push(m);
  const texto = () => doc.getElementById('valContent').textContent;
  w.ponerBandejaCorreo([...w.bandejaCorreo,
    { numDTE: 'S1', codigoGen: 'A'.repeat(32), fecha: '2025-03-01', selloRecep: 'X', estadoMH: 'PROCESADO' },
    { numDTE: 'S2', codigoGen: 'B'.repeat(32), fecha: '2025-03-02', sello: 'Y', estadoMH: 'ANULADO', anuladoMH: true },
    { numDTE: 'P1', codigoGen: 'C'.repeat(32), fecha: '2025-03-03' },
    { numDTE: 'P2', codigoGen: 'D'.repeat(32), fecha: '2025-03-04' },
    { numDTE: 'P3', codigoGen: 'E'.repeat(32), fecha: '2025-03-05' },
    { numDTE: 'SF', codigoGen: 'F'.repeat(32) },
  ]);
  w.validarTodosMH();
  for (const t of ['Documentos en la bandeja6', 'Con sello de recepción2', 'Sin sello4', 'Ya verificados con Hacienda2',
    'ANULADOS en Hacienda (no viajan al Libro)1', 'Hay 3 documento(s) que aún no se han verificado']) {
    assert.ok(texto().includes(t), t + ' no está en: ' + texto());
  }
  [...doc.querySelectorAll('#valContent button')].find((b) => b.textContent === 'Verificar los 3 documentos en Hacienda').click();
  await hasta(() => texto().includes('Verificación terminada'), () => 'el fin de la verificación: ' + texto());
  assert.deepEqual(pedidos.map((p) => [p.nombre, p.soloEstado]), [['P1', true], ['P2', true], ['P3', true]]);
  for (const t of ['Verificados correctamente2', 'ANULADOS en Hacienda1', 'No se pudieron verificar1', 'El documento anulado quedó marcado y no viajará al Libro']) {
    assert.ok(texto().includes(t), t + ' no está en: ' + texto());
  }
  assert.equal(w.bandejaCorreo[3].anuladoMH, true);
  assert.equal(w.bandejaCorreo[4].estadoMH, undefined);

  cambiarRegistro(w, 'bandejaCorreo', 4, { estadoMH: 'PROCESADO' });
  w.validarTodosMH();
  assert.ok(texto().includes('Todos los documentos con código y fecha ya fueron verificados con Hacienda.'));
  await w.verificarTodosEnMH();
  assert.deepEqual(avisos, ['No hay documentos pendientes de verificar.']);

  w.vaciarBandeja();
  w.agregarCompra({ numDTE: 'C1', codigoGen: 'A'.repeat(32), fecha: '2025-03-01' });
  w.validarTodosMH();
  assert.ok(texto().includes('Documentos en la bandeja1'), 'sin bandeja cuenta el registro de compras');
});

// "Detener" during a run: the outcome reads as a stop and counts the documents never asked apart
// from those the authority did not confirm, in the per-window run and in the inbox's.
test('una verificación detenida lo dice y cuenta lo que no se consultó', async () => {
  for (const ventana of [true, false]) {
    const pedidos = [];
    const { window: w, document: doc } = await cargarPagina({
      librerias: false,
      fetch: async (url, op) => {
        const c = JSON.parse(op.body);
        pedidos.push(c.nombre);
        // The stop is pressed while the first batch is being asked.
        if (pedidos.length === 1) doc.getElementById('mhDetener').click();
        const ok = c.nombre !== 'D1';
        return { ok: true, json: async () => ({ resultados: [ok ? { ok: true, estado: 'PROCESADO', anulado: false, doc: {} } : { ok: false, mensaje: 'no' }] }) };
      },
    });
    const lista = ventana ? w.docs : w.bandejaCorreo;
    for (let i = 0; i < 10; i++) lista.push({ numDTE: 'D' + i, codigoGen: 'a'.repeat(31) + i, fecha: '2024-03-05' });
    if (ventana) {
      w.validarComprasMH();
      await w._ejecutarValidacionMH();
    } else {
      await w.verificarTodosEnMH();
    }
    const texto = doc.getElementById('valContent').textContent;
    assert.equal(pedidos.length, 4, 'only the batch under way is asked');
    assert.ok(texto.includes('Verificación detenida'), texto);
    assert.ok(!texto.includes('Verificación terminada'), texto);
    assert.ok(texto.includes('6 documentos no se consultaron en Hacienda'), texto);
    assert.ok(texto.includes('Sin consultar (detenida)6'), texto);
    assert.ok(texto.includes(ventana ? 'No verificados1' : 'No se pudieron verificar1'), texto);
  }
});
