// Every dialog of the page lets the user out: its "×", the Escape key and, where nothing typed
// would be lost, a click on the dim area around its box. A dialog layer carries the attribute
// `data-dialogo` ("fuera": a click outside closes it; "lectura": it does while its box holds
// no field to type into) and its close control `data-cerrar`, which does what "×" does.

import { _icono, _nodo } from './nodos.js';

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
export function _marcarDialogo(capa, modo) {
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

// Asks for a password in a field that hides what is typed (the browser's prompt shows it):
// resolves with the text typed, or null when the user cancels.
export function pedirContrasena(pregunta, detalle) {
  return new Promise((resolver) => {
    const anterior = document.activeElement;
    const caja = _nodo('input', { type: 'password', id: 'pedirPassCaja', autocomplete: 'new-password', className: 'pedir-pass-caja' });
    const ojo = _nodo('button', { type: 'button', className: 'btn', title: 'Mostrar u ocultar', 'aria-label': 'Mostrar u ocultar la contraseña' },
      [_icono('eye')]);
    const aceptar = _nodo('button', { type: 'button', className: 'btn btn-success', text: 'Guardar' });
    const cancelar = _nodo('button', { type: 'button', className: 'btn', text: 'Cancelar' });
    const cruz = _nodo('button', { type: 'button', className: 'btn btn-sm', text: '×', title: 'Cerrar', 'aria-label': 'Cerrar', 'data-cerrar': '',
      style: 'position:absolute;top:8px;right:8px' });
    const etiqueta = _nodo('label', { htmlFor: 'pedirPassCaja', text: pregunta });
    const caja2 = _nodo('div', {
      role: 'dialog', 'aria-modal': 'true',
      style: 'position:relative;background:#fff;border-radius:10px;padding:18px 40px 18px 22px;min-width:320px;max-width:440px;font-size:14px',
    }, [cruz, etiqueta, detalle ? _nodo('div', { style: 'font-weight:600;margin:4px 0 10px', text: detalle }) : null,
      _nodo('div', { style: 'display:flex;gap:6px' }, [caja, ojo]),
      _nodo('div', { style: 'display:flex;gap:8px;justify-content:flex-end;margin-top:14px' }, [cancelar, aceptar])]);
    const capa = _marcarDialogo(_nodo('div', {
      id: 'pedirPassModal',
      style: 'position:fixed;top:0;right:0;bottom:0;left:0;background:rgba(12,20,35,.55);z-index:600;' +
        'display:flex;align-items:center;justify-content:center;padding:18px',
    }, [caja2]), '');
    let hecho = false;
    function terminar(valor) {
      if (hecho) return;
      hecho = true;
      capa.remove();
      try { if (anterior && anterior.focus) anterior.focus(); } catch (e) { /* the opener is gone */ }
      resolver(valor);
    }
    ojo.addEventListener('click', () => {
      const ver = caja.type === 'password';
      caja.type = ver ? 'text' : 'password';
      ojo.firstChild.className = 'ti ti-' + (ver ? 'eye-off' : 'eye');
    });
    aceptar.addEventListener('click', () => terminar(caja.value));
    cancelar.addEventListener('click', () => terminar(null));
    cruz.addEventListener('click', () => terminar(null));
    caja.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter') { ev.preventDefault(); terminar(caja.value); }
      if (ev.key === 'Escape') { ev.preventDefault(); terminar(null); }
    });
    document.body.appendChild(capa);
    caja.focus();
  });
}
