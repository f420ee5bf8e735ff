// Which generation of each VAT book is the latest, so an older one running in slices stops
// and no rows of it reach the page, and the heading badge while a book is generated.

import { _porId } from '../shell/nodos.js';
import { _alCambiarContribuyente } from '../shell/servicios.js';
import { _libroPararEn } from './libro_ventana.js';

// Each book's generation runs in slices: a newer one of the same book, its clearing or a
// taxpayer change stops an older one still running, so no rows of it reach the page.
const _generacionesLibro = { compras: 0, vcsf: 0, vccf: 0 };

const _CONTENEDOR_LIBRO = { compras: 'libroPrintable', vcsf: 'libVcsfPrintable', vccf: 'libVccfPrintable' };

// Starts a generation of `libro`; the function returned says whether it is still the latest.
export function _libroGeneracion(libro) {
  _libroPararLlenado(libro);
  const n = ++_generacionesLibro[libro];
  return () => _generacionesLibro[libro] === n;
}

export function _libroPararGeneracion(libro) {
  _libroPararLlenado(libro);
  _generacionesLibro[libro]++;
}

// The shown book's texts stop being made as soon as another generation starts; any text still
// missing is made when a filter or the print asks for it.
function _libroPararLlenado(libro) {
  _libroPararEn(_porId(_CONTENEDOR_LIBRO[libro]));
}

_alCambiarContribuyente(() => { Object.keys(_generacionesLibro).forEach(_libroPararGeneracion); });

// The heading badge of a book while it is generated.
export function _libroGenerando(idTitulo) {
  const tit = _porId(idTitulo);
  if (tit) tit.textContent = 'Generando…';
}
