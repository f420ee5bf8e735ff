// Every dialog of the page lets the user out: its "×", the Escape key and, where nothing typed
// would be lost, a click on the dim area around its box. A dialog layer carries the attribute
// `data-dialogo` ("fuera": a click outside closes it; "lectura": it does while its box holds
// no field to type into) and its close control `data-cerrar`, which does what "×" does.

function _dialogoVisible(capa) {
  return capa.isConnected && getComputedStyle(capa).display !== 'none' && capa.getClientRects().length > 0;
}

// The open dialog on top: the highest stacking order, the later one in the page on a tie.
function _dialogoSuperior() {
  let arriba = null;
  let zArriba = -Infinity;
  for (const capa of document.querySelectorAll('[data-dialogo]')) {
    if (!_dialogoVisible(capa)) continue;
    const z = parseInt(getComputedStyle(capa).zIndex, 10) || 0;
    if (z >= zArriba) {
      arriba = capa;
      zArriba = z;
    }
  }
  return arriba;
}

function cerrarDialogo(capa) {
  const cerrar = capa.querySelector('[data-cerrar]');
  if (cerrar) cerrar.click();
  else capa.style.display = 'none';
}

function _cierraConClicFuera(capa) {
  const modo = capa.getAttribute('data-dialogo');
  if (modo === 'fuera') return true;
  if (modo !== 'lectura') return false;
  return !capa.querySelector('textarea, select, input:not([type=checkbox]):not([type=radio]):not([type=button])');
}

// Marks an overlay as a dialog of the page (see above); returns it.
function _marcarDialogo(capa, modo) {
  capa.setAttribute('data-dialogo', modo || '');
  return capa;
}

let _dialogoPulsado = null;

document.addEventListener('keydown', (ev) => {
  if (ev.key !== 'Escape' || ev.defaultPrevented) return;
  const capa = _dialogoSuperior();
  if (!capa) return;
  ev.preventDefault();
  cerrarDialogo(capa);
});

// A press that starts inside the box and ends on the dim area (selecting text, dragging a
// scroll bar) is not a click outside.
document.addEventListener('pointerdown', (ev) => { _dialogoPulsado = ev.target; }, true);
document.addEventListener('click', (ev) => {
  const capa = ev.target;
  const pulsado = _dialogoPulsado;
  _dialogoPulsado = null;
  if (!capa || pulsado !== capa || typeof capa.hasAttribute !== 'function' || !capa.hasAttribute('data-dialogo')) return;
  if (_cierraConClicFuera(capa)) cerrarDialogo(capa);
});
