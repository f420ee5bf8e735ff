// Start-up defaults and the automatic period: the month most documents belong to.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina, importar } = require('../pagina');

const MESES_ID = ['lMes', 'a3Mes', 'a5Mes', 'pMes', 'retMes', 'antMes', 'liqMes', 'vcsfMes', 'vccfMes', 'vMes'];
const ANIOS_ID = ['lAnio', 'a3Anio', 'a5Anio', 'pAnio', 'retAnio', 'antAnio', 'liqAnio', 'vcsfAnio', 'vccfAnio', 'vAnio'];

async function abrir(t) {
  const p = await cargarPagina({ librerias: false });
  t.after(() => p.window.close());
  return p.window;
}

const docsDe = (lista) => lista.map(([fecha, n]) => Array.from({ length: n }, () => ({ fecha }))).flat();

test('_periodoMasFrecuente: highest count, ties to the period seen first, undated records skipped', async (t) => {
  const w = await abrir(t);
  const casos = [
    [[docsDe([['2024-05-02', 5], ['2024-06-10', 5]])], '2024-05'],
    [[docsDe([['2024-06-10', 5]]), docsDe([['2024-05-02', 5]])], '2024-06'],
    [[docsDe([['2024-05-02', 2]]), docsDe([['2024-06-10', 3]]), []], '2024-06'],
    [[[{ fecha: '' }, { fecha: null }, {}], null, undefined], null],
    [[[]], null],
    [[docsDe([['2023-12-31', 1]]), [], docsDe([['2024-01-01', 1], ['2023-12-01', 1]])], '2023-12'],
  ];
  for (const [listas, esperado] of casos) assert.equal(importar(w, 'shell/periodo_auto.js')._periodoMasFrecuente(listas), esperado, JSON.stringify(listas));
});

test('_autoSetPeriodo sets every selector and sends one change event each', async (t) => {
  const w = await abrir(t);
  const d = w.document;
  const eventos = [];
  for (const id of MESES_ID.concat(ANIOS_ID)) {
    const el = d.getElementById(id);
    assert.ok(el, id);
    el.addEventListener('change', (e) => eventos.push([id, e.bubbles]));
  }
  w.ponerDocs([{ fecha: '2024-05-03' }, { fecha: '2024-05-04' }, { fecha: '2024-06-01' }]);
  w.ponerBandejaCorreo([{ fecha: '2024-06-05' }, { fecha: '2024-06-06' }, { fecha: '2024-06-07' }]);
  w._autoSetPeriodo();
  for (const id of MESES_ID) assert.equal(d.getElementById(id).value, '06', id);
  for (const id of ANIOS_ID) assert.equal(d.getElementById(id).value, '2024', id);
  assert.deepEqual(eventos.map((e) => e[0]), MESES_ID.concat(ANIOS_ID));
  assert.ok(eventos.every((e) => e[1] === false));
});

test('_autoSetPeriodo without dated documents changes nothing', async (t) => {
  const w = await abrir(t);
  const d = w.document;
  const antes = MESES_ID.map((id) => d.getElementById(id).value);
  let eventos = 0;
  for (const id of MESES_ID.concat(ANIOS_ID)) d.getElementById(id).addEventListener('change', () => eventos++);
  w.ponerDocs([{ numDTE: 'a' }, { fecha: '' }]);
  w._autoSetPeriodo();
  assert.deepEqual(MESES_ID.map((id) => d.getElementById(id).value), antes);
  assert.equal(eventos, 0);
});

test('start-up: month lists, current period on four selectors, mail window in the local calendar', async (t) => {
  const w = await abrir(t);
  const d = w.document;
  for (const id of MESES_ID) {
    const sel = d.getElementById(id);
    assert.equal(sel.options.length, 12, id);
    assert.equal(sel.options[8].textContent, 'Septiembre');
    assert.equal(sel.options[0].value, '01');
  }
  // A select still holding the placeholder is filled at start-up.
  const suelto = d.createElement('select');
  suelto.textContent = 'MESES';
  d.body.appendChild(suelto);
  // 22:00 on the last day of a month: the window ends that day.
  importar(w, 'shell/inicio.js')._inicioPagina(new w.Date(2025, 0, 31, 22, 0, 0));
  assert.equal(suelto.options.length, 12);
  assert.equal(suelto.value, '01');
  assert.equal(d.getElementById('correoDesde').value, '2025-01-01');
  assert.equal(d.getElementById('correoHasta').value, '2025-01-31');
  for (const id of ['lMes', 'a3Mes', 'a5Mes', 'pMes']) assert.equal(d.getElementById(id).value, '01', id);
  for (const id of ['lAnio', 'a3Anio', 'a5Anio', 'pAnio']) assert.equal(d.getElementById(id).value, '2025', id);
  assert.equal(d.activeElement && d.activeElement.id, 'loginPass');
});

test('_autoSetPeriodo names the month it moves the selectors to, and says nothing when they stay', async (t) => {
  const w = await abrir(t);
  const d = w.document;
  const avisos = () => Array.from(d.querySelectorAll('#velarixToasts .velarix-toast'), (n) => n.textContent);
  for (const [m, a] of [['lMes', 'lAnio'], ['liqMes', 'liqAnio']]) { d.getElementById(m).value = '08'; d.getElementById(a).value = '2025'; }
  w.ponerDocs([{ fecha: '2025-08-03' }]);
  w._autoSetPeriodo();
  assert.deepEqual(avisos(), []);
  w.ponerDocs([{ fecha: '2025-08-03' }]);
  w.ponerVentasDocs([{ fecha: '2025-07-10' }, { fecha: '2025-07-11' }]);
  w._autoSetPeriodo();
  assert.equal(d.getElementById('lMes').value, '07');
  assert.equal(d.getElementById('liqMes').value, '07');
  const dichos = avisos();
  assert.equal(dichos.length, 1);
  assert.match(dichos[0], /Período cambiado a Julio 2025 \(antes Agosto 2025\)/);
});
