// The steps the user waits for (a book being generated): while one runs, work the page does on
// its own behalf (the unarchived copy written to disk) holds back, so that it takes none of the
// main thread's time from the step, and goes on once no step runs. A step that runs on and on
// (an engine that never answers it) holds nothing back past _PASO_RETIENE_MS from its start, so
// that what waits for it is never lost.

const _PASO_RETIENE_MS = 20000;

const _pasos = new Set();      // the steps under way, each with the time it started
let _esperas = [];             // the looks of those waiting, made again when a step ends

// Runs `fn` (its result awaited) as a step; its result, or its failure, is the step's.
export async function _enUnPaso(fn) {
  const paso = { desde: Date.now() };
  _pasos.add(paso);
  try {
    return await fn();
  } finally {
    _pasos.delete(paso);
    // In a task of its own: what the step's caller does with its result (drawing it) goes first.
    setTimeout(() => { for (const mirar of _esperas.slice()) mirar(); }, 0);
  }
}

// Until when the steps under way hold work back; 0 when none does.
function _retenidoHasta() {
  const ahora = Date.now();
  let hasta = 0;
  for (const p of _pasos) if (p.desde + _PASO_RETIENE_MS > ahora) hasta = Math.max(hasta, p.desde + _PASO_RETIENE_MS);
  return hasta;
}

export function _hayPaso() {
  return _retenidoHasta() > 0;
}

// Null while no step holds work back; else a promise that resolves once none does.
export function _trasLosPasos() {
  if (!_hayPaso()) return null;
  return new Promise((listo) => {
    let reloj = null;
    const mirar = () => {
      clearTimeout(reloj);
      const hasta = _retenidoHasta();
      if (hasta) {
        reloj = setTimeout(mirar, hasta - Date.now());
        return;
      }
      _esperas = _esperas.filter((m) => m !== mirar);
      listo();
    };
    _esperas.push(mirar);
    mirar();
  });
}
