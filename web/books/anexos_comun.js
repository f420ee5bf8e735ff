// Steps shared by every book and annex writer: reading and rounding amounts, and turning a
// value into a field of an F-07 portal file.

import { ffecha } from '../shell/helpers.js';
import { _mapaPorPartes } from '../shell/porciones.js';

// Amounts are read with the page helper _montoDe (the number a value begins with, else 0).

// The one rule for the text fields of every annex file: the portal's files are read field by
// field at each ";" and line by line, and a reader that honours quotes joins two lines at a
// stray double quote; so no separator, quote or line break of a name, a seal or a code reaches
// the file: each becomes a blank. Only the file text is cleaned, never the record.
export function _limpiarCampoAnexo(texto) {
  const s = texto === null || texto === undefined ? '' : String(texto);
  return s.replace(/[\r\n;"]/g, ' ');
}

export function _lineaAnexo(fila) {
  return fila.map(_limpiarCampoAnexo).join(';');
}

// The text of an annex file: fields joined with ";", rows with a line feed, no header line
// and no line feed after the last row. The lines are written in slices (a month of tens of
// thousands of rows took a task of a few hundred milliseconds) and joined once at the end.
export async function _textoAnexoPorPartes(filas, previa) {
  const lineas = await _mapaPorPartes(filas, _lineaAnexo, null, previa);
  return lineas.join('\n');
}

// A value from a document (NIT, NRC) as text with every hyphen removed.
export function _quitarGuiones(v) {
  return v === null || v === undefined ? '' : String(v).replace(/-/g, '');
}

// A generation code or control number as the annex files write it: no hyphens, no blanks.
export function _codigoAnexo(v) {
  return v === null || v === undefined ? '' : String(v).replace(/[-\s]/g, '');
}

// The portal refuses a negative amount in any annex file (annulled documents, the one
// exception its manual names, are never in these annexes): whether a file line holds one.
export function _camposConNegativo(campos) {
  return campos.some((v) => /^-\d+\.\d{2}$/.test(String(v)));
}

// How a refused file names an entry for the accountant to find it: date, type, code, name.
function _entradaDeAnexo(d) {
  const codigo = d.codigoGen || d.numControl || d.numDTE || 'sin código';
  const nombre = d.nombreRec || d.proveedor || '';
  return [d.fecha ? ffecha(d.fecha) : 'sin fecha', 'tipo ' + (d.tipoDte || '--'), String(codigo), String(nombre)]
    .filter((t) => t !== '').join(' · ');
}

function _mensajeNegativos(anexo, entradas) {
  const mas = entradas.length > 10 ? ' y ' + (entradas.length - 10) + ' más' : '';
  return 'No se generó ' + anexo + ': el portal de Hacienda no acepta montos negativos. Corrija ' +
    (entradas.length === 1 ? 'esta entrada' : 'estas ' + entradas.length + ' entradas') + ': ' +
    entradas.slice(0, 10).map(_entradaDeAnexo).join('; ') + mas + '.';
}

// A file refused for its negative amounts: while a capture is open (the period archive, the
// settlement ZIP) the refusal is an error for the collector to report; otherwise the
// accountant is told.
export function _rechazarPorNegativos(anexo, entradas, capturando, avisar) {
  const mensaje = _mensajeNegativos(anexo, entradas);
  if (capturando) throw new Error(mensaje);
  avisar(mensaje);
}
