// The tests' one wait for a condition: every wait has a limit, and one that runs out says what
// never came.
'use strict';
const assert = require('node:assert/strict');

const PASO_MS = 5;

function _noLlego(ms, que) {
  return 'no llegó en ' + ms + ' ms: ' + (typeof que === 'function' ? que() : que);
}

// Whether `cond()` held within `ms`, looked at every `paso` milliseconds (and once more at the end).
async function seCumple(cond, ms, paso = PASO_MS) {
  for (const fin = Date.now() + ms; Date.now() < fin; await new Promise((r) => setTimeout(r, paso))) if (await cond()) return true;
  return !!(await cond());
}

// Waits until `cond()` holds, at most `ms`, and fails naming `que` (a text, or a function that
// tells the state at that moment) if it never does.
async function hasta(cond, que = 'la condición', ms = 5000, paso = PASO_MS) {
  if (await seCumple(cond, ms, paso)) return;
  assert.fail(_noLlego(ms, que));
}

// What `promesa` gives, if it settles within `ms`; else a failure naming `que` (as in `hasta`).
async function aTiempo(promesa, ms, que) {
  let reloj;
  const plazo = new Promise((listo, fallo) => {
    reloj = setTimeout(() => fallo(new assert.AssertionError({ message: _noLlego(ms, que) })), ms);
  });
  try {
    return await Promise.race([promesa, plazo]);
  } finally {
    clearTimeout(reloj);
  }
}

module.exports = { hasta, seCumple, aTiempo };
