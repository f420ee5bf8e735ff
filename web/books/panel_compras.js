// The handlers of the purchases panel's markup: its toolbar, the branch bar and the column filters.

import { _enlazarManejadores } from '../shell/nodos.js';
import { _sucAsignarMarcadas, abrirAsignarSucursal } from '../shell/sucursales_compras.js';
import { dlTodoJSON, dlTodoPDF } from '../documents/archivos.js';
import { limpiarCompras, limpiarFiltrosCompras, renderCompras } from './compras_registro.js';
import { handleFilesCompras } from './compras_ingreso.js';
import { importarDesdeCorreo } from './compras_bandeja.js';
import { abrirAgregarManual } from './compra_manual.js';
import { revisarComprasAjenas, revisarPosiblesVentas } from '../authority/apartados_compras.js';
import { identificarProveedores } from '../authority/reglas_receptor.js';
import { verDocumentosConProblema } from '../authority/consulta_lote.js';
import { validarComprasMH } from '../authority/verificacion.js';

const _PANEL_COMPRAS_MANEJADORES = [
  ['btnComprasCorreo', 'click', () => { importarDesdeCorreo(); }],
  ['fileCompras', 'change', (ev) => { handleFilesCompras(ev.currentTarget); }],
  ['btnComprasManual', 'click', () => { abrirAgregarManual(); }],
  ['btnComprasValidarMH', 'click', () => { validarComprasMH(); }],
  ['btnIdentProv', 'click', () => { identificarProveedores(); }],
  ['btnDocProblema', 'click', () => { verDocumentosConProblema(); }],
  ['btnAsignarSucursal', 'click', () => { abrirAsignarSucursal(); }],
  ['btnPosiblesVentas', 'click', () => { revisarPosiblesVentas(); }],
  ['btnComprasAjenas', 'click', () => { revisarComprasAjenas(); }],
  ['btnSucAsignarMarcadas', 'click', () => { _sucAsignarMarcadas(); }],
  ['btnComprasLimpiarFiltros', 'click', () => { limpiarFiltrosCompras(); }],
  ['btnComprasTodoJSON', 'click', (ev) => { dlTodoJSON(ev.currentTarget); }],
  ['btnComprasTodoPDF', 'click', (ev) => { dlTodoPDF(ev.currentTarget); }],
  ['btnLimpiarCompras', 'click', () => { limpiarCompras(); }],
];

// Each column filter redraws the table: the text boxes as they are typed in, the lists when one is chosen.
const _PANEL_COMPRAS_FILTROS_TEXTO = ['cFiltFecha', 'cFiltDTE', 'cFiltNIT', 'cFiltNRC', 'cFiltProv', 'cFiltGr', 'cFiltEx',
  'cFiltIva', 'cFiltTot', 'cFiltRecep'];
const _PANEL_COMPRAS_FILTROS_LISTA = ['cFiltTipo', 'cFiltSuc', 'cFiltOrigen'];

_enlazarManejadores(_PANEL_COMPRAS_MANEJADORES);
for (const id of _PANEL_COMPRAS_FILTROS_TEXTO) document.getElementById(id).addEventListener('input', () => { renderCompras(); });
for (const id of _PANEL_COMPRAS_FILTROS_LISTA) document.getElementById(id).addEventListener('change', () => { renderCompras(); });
