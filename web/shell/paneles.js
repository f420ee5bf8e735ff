// The panels that work on a period, one row each, registered by the area that owns them (the
// shell names no panel of its own): the ids of the month and year selectors, which of them the
// start-up sets to today's month and the reopening of an archived month sets to that month, the
// generator and the output it fills (regenerated for a new taxpayer when it holds content),
// the card that shows the result (hidden for a new taxpayer), the printed book (emptied then),
// the exporters with the folder and the name of their file, and whether the archive and the
// settlement ZIP take the panel. Everything that walks the panels reads this table.
//
//   { panel, mes, anio, hoyAlIniciar, alReabrir, archivo, zip, generador, salida, vista,
//     libro: { titulo, pdf, html, caja },
//     exportadores: [{ funcion, carpeta, caja, prefijo, extension }] }
//
// The generator, the printed book's `html` and each exporter's `funcion` are the functions
// themselves, taken from the modules that define them.
const _PANELES = [];

export function _registrarPanel(fila) {
  _PANELES.push(fila);
}

// The rows whose `clave` is set, in the order they were registered; every row without one.
export function _paneles(clave) {
  return _PANELES.filter((p) => !clave || !!p[clave]);
}

// The (month, year) selector id pairs of the rows whose `clave` is set.
export function _selectoresPeriodo(clave) {
  return _paneles(clave).map((p) => [p.mes, p.anio]);
}

// The exporters of the panels the archive ('archivo') or the ZIP ('zip') takes: the books'
// workbooks first, then the annex files, each folder in the order of the panels.
export function _exportadoresPeriodo(destino) {
  const todos = [];
  for (const p of _paneles(destino)) for (const e of p.exportadores || []) todos.push(e);
  return ['Libros', 'Anexos'].flatMap((c) => todos.filter((e) => e.carpeta === c))
    .concat(todos.filter((e) => e.carpeta !== 'Libros' && e.carpeta !== 'Anexos'));
}

// The printed books of the panels the archive or the ZIP takes, with the output that holds each.
export function _librosPeriodo(destino) {
  return _paneles(destino).filter((p) => p.libro).map((p) => ({ ...p.libro, generador: p.generador, salida: p.salida }));
}
