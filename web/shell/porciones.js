// Long work in slices: a loop over thousands of files calls `_cederSiToca(porcion)` once per
// item, and gives the browser a turn (input, drawing, the progress message) whenever the slice
// has run for a while. Without it a month's intake is one task of many seconds: a frozen page.

export const _PORCION_MS = 40;

// A step of a longer job passes on the slice it was given (`previa`), so the steps that follow
// one another in a task share its time instead of each taking a full slice.
export function _nuevaPorcion(previa) {
  return previa || { desde: performance.now() };
}

// A turn of the browser's own work: a message to itself runs after the pending input and
// drawing, without the minimum delay of nested timers.
function _turnoDelNavegador() {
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

let _cederCon = _turnoDelNavegador;

// Where a test hands in its stand-in for the browser's turns (null: the browser's own again);
// the stand-in is given the browser's own turn.
export function _ponerCeder(f) { _cederCon = f || _turnoDelNavegador; }

export function _ceder() {
  return _cederCon(_turnoDelNavegador);
}

// Resolves at once while the slice is young; after _PORCION_MS it waits for a turn of the
// browser and starts a new slice. Callers await it, so a loop keeps its order.
export function _cederSiToca(porcion) {
  if (performance.now() - porcion.desde < _PORCION_MS) return null;
  return _cederYa(porcion);
}

// A turn of the browser now, and a new slice after it: before and after a step that cannot
// be cut (the library writing a file), so that it is a task of its own.
export function _cederYa(porcion) {
  return _ceder().then(() => { porcion.desde = performance.now(); });
}

// `fn` over a list, in slices; null when `sigue()` says, at a turn of the browser, that a newer
// run has taken over. A short list is mapped in the caller's own task. `previa`: the caller's
// slice, when the mapping is a step of a longer job.
// Where a test hands in an observer of each item a loop in slices makes: called with the function
// that made it and the item (null: none).
let _observarParte = null;

export function _ponerObservadorPartes(f) {
  _observarParte = f || null;
}

export function _parteHecha(fn, item) {
  if (_observarParte) _observarParte(fn, item);
}

export async function _mapaPorPartes(lista, fn, sigue, previa) {
  const salida = new Array(lista.length);
  const porcion = _nuevaPorcion(previa);
  for (let i = 0; i < lista.length; i++) {
    const turno = _cederSiToca(porcion);
    if (turno) {
      await turno;
      if (sigue && !sigue()) return null;
    }
    salida[i] = fn(lista[i], i);
    if (_observarParte) _observarParte(fn, lista[i]);
  }
  return salida;
}
