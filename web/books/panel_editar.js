// The handlers of the manual-entry and edit panel's markup: the entry form, the list's toolbar,
// its filters and its select-all box.

import { _enlazarManejadores } from '../shell/nodos.js';
import {
  agregarManual, calcTotalesManual, deseleccionarTodosEdit, eliminarSeleccionados, limpiarFiltrosEdit,
  limpiarFormManual, renderEdit, seleccionarTodosEdit, toggleTodosEdit,
} from './compra_manual.js';

const _PANEL_EDITAR_MANEJADORES = [
  ['btnManualAgregar', 'click', () => { agregarManual(); }],
  ['btnManualLimpiar', 'click', () => { limpiarFormManual(); }],
  ['btnEditEliminar', 'click', () => { eliminarSeleccionados(); }],
  ['btnEditTodos', 'click', () => { seleccionarTodosEdit(); }],
  ['btnEditNinguno', 'click', () => { deseleccionarTodosEdit(); }],
  ['btnEditLimpiarFiltros', 'click', () => { limpiarFiltrosEdit(); }],
  ['chkTodos', 'change', (ev) => { toggleTodosEdit(ev.currentTarget.checked); }],
];

// The amounts of the entry form recompute its totals as they are typed; the VAT box, typed in by
// hand, is kept as written.
const _PANEL_EDITAR_MONTOS = ['m_exentas', 'm_gravadas', 'm_intExentas', 'm_intGravadas', 'm_impExentas', 'm_impGravadas',
  'm_impServ', 'm_retencion', 'm_percepcion'];

// The list's filters redraw it: the text and amount boxes as they are typed in, the dates and
// lists when one is chosen.
const _PANEL_EDITAR_FILTROS_TEXTO = ['eFProv', 'eFNIT', 'eFMin', 'eFMax'];
const _PANEL_EDITAR_FILTROS_LISTA = ['eFDesde', 'eFHasta', 'eFTipo', 'eFOrigen'];

_enlazarManejadores(_PANEL_EDITAR_MANEJADORES);
for (const id of _PANEL_EDITAR_MONTOS) document.getElementById(id).addEventListener('input', () => { calcTotalesManual(false); });
document.getElementById('m_iva').addEventListener('input', () => { calcTotalesManual(true); });
for (const id of _PANEL_EDITAR_FILTROS_TEXTO) document.getElementById(id).addEventListener('input', () => { renderEdit(); });
for (const id of _PANEL_EDITAR_FILTROS_LISTA) document.getElementById(id).addEventListener('change', () => { renderEdit(); });
