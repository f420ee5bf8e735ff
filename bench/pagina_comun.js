// What the page benchmarks share: the engine and a headless page on it, and the report of
// the timed steps.
'use strict';
const { iniciarMotor } = require('../tests/api/motor');
const { abrirNavegador } = require('../tests/e2e/navegador');

// Starts the engine, opens its page once the page function `lista` exists, runs
// `medir(pagina)` and stops the browser and the engine, whatever happens.
async function enPagina(lista, medir) {
  const motor = await iniciarMotor();
  const navegador = await abrirNavegador();
  try {
    const pagina = await navegador.newPage({ viewport: { width: 1400, height: 900 } });
    await pagina.goto(motor.url + '/');
    await pagina.waitForFunction((f) => typeof window[f] === 'function', lista);
    await medir(pagina);
  } finally {
    await navegador.close();
    await motor.parar();
  }
}

// One line per timed step of the rounds: median, min and max in ms; the keys in `otras`
// are counts, not times.
function imprimirMedianas(rondas, otras) {
  for (const k of Object.keys(rondas[0]).filter((k) => !otras.includes(k))) {
    const v = rondas.map((x) => x[k]).sort((a, b) => a - b);
    console.log(`  ${k.padEnd(42)} ${v[Math.floor(v.length / 2)].toFixed(0).padStart(7)}  (min ${v[0].toFixed(0)}, max ${v[v.length - 1].toFixed(0)})`);
  }
}

module.exports = { enPagina, imprimirMedianas };
