// The verification windows: batches of 4 in parallel, the progress, annulled records marked,
// failures listed with their motive, and another date tried from the list.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina } = require('../pagina');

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
  const barras = [];
  const barra = w._mhBarra;
  w._mhBarra = (a, t, x) => { barras.push(a + '/' + t); barra(a, t, x); };
  for (let i = 0; i < 9; i++) w.docs.push({ numDTE: 'D' + i, codigoGen: 'a'.repeat(32 - String(i).length) + i, fecha: '2024-03-05' });
  w.docs.push({ numDTE: 'M', esManual: true, codigoGen: 'X', fecha: '2024-03-05' });
  w.validarComprasMH();
  assert.ok(doc.getElementById('valContent').textContent.includes('Falta verificar9'));
  await w._ejecutarValidacionMH();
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
