// The handlers of the final-consumer sales book panel's markup.

const _MANEJO_PANEL_LIBRO_CSF = [
  ['sucSel_vcsfAnio', 'change', (ev) => _sucFiltroCambio(ev.currentTarget.value, genLibroVentasCsf)],
  ['vcsfAgrup', 'change', () => _vcsfCambioAgrup()],
  ['btnGenLibroVentasCsf', 'click', () => genLibroVentasCsf()],
  ['btnLibroVentasCsfExcel', 'click', () => dlLibroVentasCsfExcel()],
  ['btnAnexoCsfCSV', 'click', () => dlAnexoCsfCSV()],
  ['btnImprimirLibroVentasCsf', 'click', () => imprimirLibroGen('libVcsfPrintable', 'Libro Ventas Consumidor Final')],
  ['btnLimpiarLibroVentasCsf', 'click', () => limpiarLibroVentasCsf()],
];
for (const [id, evento, manejador] of _MANEJO_PANEL_LIBRO_CSF) document.getElementById(id).addEventListener(evento, manejador);
