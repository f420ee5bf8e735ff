// What a purchases intake redraws: the panel's load message, the register, the metrics and
// the sales views.

import { _porId, _vaciar } from '../shell/nodos.js';
import { _ceder } from '../shell/porciones.js';
import { ponerVRenderSuspendido } from '../shell/estado.js';
import { _autoSetPeriodo } from '../shell/periodo_auto.js';
import { actualizarMetricasLocal } from '../documents/bandeja.js';
import { renderCompras, renderComprasPorPasos } from './compras_registro.js';
import { actualizarSummVentas, renderVentas } from './ventas_registro.js';

export function _msgCompras(hijos, ms) {
  const el = _porId('comprasUploadMsg');
  if (!el) return;
  _vaciar(el);
  el.style.display = '';
  (hijos || []).forEach((h) => { el.appendChild(typeof h === 'object' ? h : document.createTextNode(String(h))); });
  clearTimeout(el._temporizador);
  if (ms) el._temporizador = setTimeout(() => { el.style.display = 'none'; }, ms);
}

export function _refrescarVentas() {
  actualizarSummVentas();
  renderVentas();
}

export function _refrescarTrasCarga() {
  _autoSetPeriodo();
  renderCompras();
  actualizarMetricasLocal();
}

// The same refresh and the sales views' at the end of a file load, each step a task of its
// own, the first apart from the load's last slice: with a month of tens of thousands of
// documents each one goes over a whole list. The period selectors' own repaints of the sales
// register are left to the last step.
export async function _refrescarPorPasos() {
  await _ceder();
  ponerVRenderSuspendido(true);
  try { _autoSetPeriodo(); } finally { ponerVRenderSuspendido(false); }
  await renderComprasPorPasos();
  await _ceder();
  actualizarMetricasLocal();
  _refrescarVentas();
}
