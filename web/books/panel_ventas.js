// The handlers of the sales panel's markup.

import { _enlazarManejadores } from '../shell/nodos.js';
import { cargarVentasJSON } from './ventas_ingreso.js';
import { dlVentasExcel, limpiarFiltrosVentas, limpiarVentas, renderVentas } from './ventas_registro.js';
import { agregarVentaManual } from './venta_manual.js';
import { revisarVentasAjenas, verificarEmisor } from './verificacion_receptor.js';
import { validarVentasMH } from '../authority/verificacion.js';

const _MANEJO_PANEL_VENTAS = [
  ['ventasFileInput', 'change', (ev) => cargarVentasJSON(ev.currentTarget)],
  ['btnVentaManual', 'click', () => agregarVentaManual()],
  ['btnValidarVentasMH', 'click', () => validarVentasMH()],
  ['btnVerificarEmisor', 'click', () => verificarEmisor()],
  ['btnVentasAjenas', 'click', () => revisarVentasAjenas()],
  ['btnLimpiarVentas', 'click', () => limpiarVentas()],
  ['vMes', 'change', () => renderVentas()],
  ['vAnio', 'change', () => renderVentas()],
  ['vIncluirAnt', 'change', () => renderVentas()],
  ['btnGenVentas', 'click', () => renderVentas()],
  ['btnLimpiarFiltrosVentas', 'click', () => limpiarFiltrosVentas()],
  ['btnVentasExcel', 'click', () => dlVentasExcel()],
  ['vTipo', 'change', () => renderVentas()],
];
_enlazarManejadores(_MANEJO_PANEL_VENTAS);

// Every typed column filter redraws the list as it is typed.
document.querySelectorAll('#tbVentas tr.colfilter input.colf').forEach((el) => el.addEventListener('input', () => renderVentas()));
