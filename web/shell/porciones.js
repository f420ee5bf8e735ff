// Long work in slices: a loop over thousands of files calls `_cederSiToca(porcion)` once per
// item, and gives the browser a turn (input, drawing, the progress message) whenever the slice
// has run for a while. Without it a month's intake is one task of many seconds: a frozen page.

const _PORCION_MS = 40;

function _nuevaPorcion() {
  return { desde: performance.now() };
}

// A turn of the browser's own work: a message to itself runs after the pending input and
// drawing, without the minimum delay of nested timers.
function _ceder() {
  return new Promise((listo) => {
    if (typeof MessageChannel === 'function') {
      const canal = new MessageChannel();
      canal.port1.onmessage = () => { canal.port1.close(); listo(); };
      canal.port2.postMessage(0);
    } else {
      setTimeout(listo, 0);
    }
  });
}

// Resolves at once while the slice is young; after _PORCION_MS it waits for a turn of the
// browser and starts a new slice. Callers await it, so a loop keeps its order.
function _cederSiToca(porcion) {
  if (performance.now() - porcion.desde < _PORCION_MS) return null;
  return _ceder().then(() => { porcion.desde = performance.now(); });
}

// `fn` over a list, in slices; null when `sigue()` says, at a turn of the browser, that a newer
// run has taken over. A short list is mapped in the caller's own task.
async function _mapaPorPartes(lista, fn, sigue) {
  const salida = new Array(lista.length);
  const porcion = _nuevaPorcion();
  for (let i = 0; i < lista.length; i++) {
    const turno = _cederSiToca(porcion);
    if (turno) {
      await turno;
      if (sigue && !sigue()) return null;
    }
    salida[i] = fn(lista[i], i);
  }
  return salida;
}
