// The folio a printed book starts at: asked when printing, proposed as the next after the one
// used before, remembered per taxpayer and book.

import { velarixNotify } from '../shell/avisos.js';
import { _perfilActivoKey, ponerFolioActual } from '../shell/estado.js';

export function _folioKey(libro) {
  const perfil = _perfilActivoKey;
  return 'dte_folio_' + (perfil || 'global') + '_' + (libro || 'gen');
}

export function _folioSiguiente(libro) {
  try {
    const n = parseInt(localStorage.getItem(_folioKey(libro)), 10);
    return n > 0 ? n + 1 : 1;
  } catch (e) {
    // Storage refused: the proposal starts again at 1, which the user may change.
    return 1;
  }
}

export function _folioRecordar(libro, n) {
  try {
    const v = parseInt(n, 10);
    localStorage.setItem(_folioKey(libro), String(isNaN(v) ? 0 : v));
  } catch (e) { /* storage refused: next time the proposal starts again at 1 */ }
}

export async function _conFolio(regenerar, imprimir, libro) {
  libro = libro || 'gen';
  const respuesta = prompt('Número de folio para este libro.\n\n' +
    'Se imprime en la esquina superior derecha.\n' +
    'Puede cambiarlo por el que necesite: el mes siguiente se propondrá\n' +
    'el correlativo a partir del que use ahora.\n\n' +
    'Déjelo vacío si no desea numerarlo.', String(_folioSiguiente(libro)));
  if (respuesta === null || respuesta === undefined) return;
  const texto = String(respuesta).trim();
  if (texto === '') {
    ponerFolioActual('');
  } else {
    const n = parseInt(texto, 10);
    if (isNaN(n) || n < 0) { alert('El folio debe ser un número.'); return; }
    ponerFolioActual(n);
    _folioRecordar(libro, n);
  }
  // The generators work in slices: the print waits for the whole book.
  // A book that could not be made whole is still printed as it stands, and the user is told.
  try {
    if (typeof regenerar === 'function') await regenerar();
  } catch (e) {
    velarixNotify('No se pudo generar el libro completo: ' + (e && e.message ? e.message : String(e)) +
      '. Lo que se imprime puede estar incompleto; genérelo de nuevo antes de imprimir.', 'err');
  }
  try {
    if (typeof imprimir === 'function') await imprimir();
  } finally {
    ponerFolioActual('');
  }
}
