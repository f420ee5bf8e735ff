// Functions of other areas that the shell calls. They are written in other files of the page,
// some of which may not be part of it yet, so the shell reaches each one through _llamar: a
// missing function is skipped and a failing one is ignored, without a message.
//
//   books and annexes:   renderCompras, renderEdit, renderVentas, actualizarSummVentas,
//                        limpiarVistasVentas, genLibro, genLibroVentasCsf, genLibroVentasCcf,
//                        genA3, genA5, genPercep, genRet, genAnt, abrirLiquidacionIVA,
//                        getClienteActivo, _sucRefrescarSelectores, _sucFiltroCambio
//   supplier directory:  _actualizarBotonFallos, _actualizarBotonVentas
//   mail accounts:       cargarCuentasGuardadas
//   inbox table:         actualizarMetricasLocal, renderDocs, cerrarPDF
//   period archive:      abrirExplorador
//
// Page-wide values of other areas read or reset: ventasDocs, _serverDocsIndex,
// _sucFiltroLibro, _folioActual, editSeleccionados.

function _llamar(nombre, ...args) {
  try {
    const f = window[nombre];
    if (typeof f === 'function') return f.apply(window, args);
  } catch (e) { /* a failing redraw leaves the others to run */ }
  return undefined;
}

// The handler of a button whose feature may not be part of this version yet: calls the
// function when the page has it, else says that the feature is not available yet.
function _siDisponible(nombre, etiqueta, ...args) {
  const f = window[nombre];
  if (typeof f === 'function') return f.apply(window, args);
  if (typeof velarixNotify === 'function') {
    velarixNotify('«' + etiqueta + '» todavía no está disponible en esta versión de Velarix.', 'info');
  }
  return undefined;
}

// A count with its noun: "1 error", "2 errores".
function _contar(n, uno, varios) {
  return n + ' ' + (n === 1 ? uno : varios);
}

function _hayFuncion(nombre) {
  return typeof window[nombre] === 'function';
}

// The purchases list of web/shell/listas.js, and the sales list of the sales register (empty
// until that is part of the page).
function _docsCompras() {
  return typeof docs !== 'undefined' && Array.isArray(docs) ? docs : [];
}

function _ventasLista() {
  return typeof ventasDocs !== 'undefined' && Array.isArray(ventasDocs) ? ventasDocs : [];
}
