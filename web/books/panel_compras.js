// The handlers of the purchases panel's markup: its toolbar, the branch bar and the column filters.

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
  ['btnComprasTodoJSON', 'click', () => { dlTodoJSON(); }],
  ['btnComprasTodoPDF', 'click', () => { dlTodoPDF(); }],
  ['btnLimpiarCompras', 'click', () => { limpiarCompras(); }],
];

// Each column filter redraws the table: the text boxes as they are typed in, the lists when one is chosen.
const _PANEL_COMPRAS_FILTROS_TEXTO = ['cFiltFecha', 'cFiltDTE', 'cFiltNIT', 'cFiltNRC', 'cFiltProv', 'cFiltGr', 'cFiltEx',
  'cFiltIva', 'cFiltTot', 'cFiltRecep'];
const _PANEL_COMPRAS_FILTROS_LISTA = ['cFiltTipo', 'cFiltSuc', 'cFiltOrigen'];

for (const [id, tipo, manejador] of _PANEL_COMPRAS_MANEJADORES) document.getElementById(id).addEventListener(tipo, manejador);
for (const id of _PANEL_COMPRAS_FILTROS_TEXTO) document.getElementById(id).addEventListener('input', () => { renderCompras(); });
for (const id of _PANEL_COMPRAS_FILTROS_LISTA) document.getElementById(id).addEventListener('change', () => { renderCompras(); });
