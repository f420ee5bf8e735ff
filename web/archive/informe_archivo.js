// What an archiving tells the accountant once the store has answered: what was written, and
// what was not, with its reason.

import { _textoFallosPeriodo } from '../books/zip_periodo.js';

// Items the store writes from one request; the rest are left out.
export const _ARCH_MAX_ITEMS = 1200;

// The report of a "guardar" reply: {ok, texto, tipo}. A partial save is a failure with the
// names of what was not written, never a success; a month archived without some of its files
// (`sinHacer`: the exporters that failed) is told in the warning colour, naming each with its
// reason, and with `sinPDF` (no browser printed the PDF books) saying that too, in the same
// notice.
export function _archInforme(j, enviados, sinHacer, sinPDF) {
  let faltan = Array.isArray(sinHacer) && sinHacer.length ? '\n' + _textoFallosPeriodo(sinHacer) : '';
  if (faltan && sinPDF) faltan += '\n' + _ARCH_SIN_PDF_PARTE;
  if (!j || j.ok !== true) {
    const fallos = j && Array.isArray(j.fallos) && j.fallos.length && !(j && j.mensaje) ? ' (' + _archListaCorta(j.fallos) + ')' : '';
    return { ok: false, texto: 'No se pudo guardar: ' + ((j && j.mensaje) || 'error desconocido') + fallos + faltan };
  }
  const fallos = Array.isArray(j.fallos) ? j.fallos : [];
  const omitidos = Number(j.omitidos) || 0;
  if (fallos.length || omitidos > 0) {
    const partes = ['Error: el período quedó archivado solo en parte.'];
    if (fallos.length) partes.push('No se guardaron ' + fallos.length + ' archivo(s): ' + _archListaCorta(fallos) + '.');
    if (omitidos > 0) partes.push('Quedaron fuera ' + omitidos + ' de ' + enviados + ' archivos: el archivo guarda hasta ' + _ARCH_MAX_ITEMS + ' por período.');
    return { ok: false, texto: partes.join('\n') + faltan };
  }
  let libros = 0;
  let anexos = 0;
  let documentos = 0;
  for (const e of Array.isArray(j.escritos) ? j.escritos : []) {
    const t = String(e);
    if (t.indexOf('Libros/') === 0) libros++;
    else if (t.indexOf('Anexos/') === 0) anexos++;
    else documentos++;
  }
  const cuenta = libros + ' libros, ' + anexos + ' anexos y ' + documentos + ' documentos.';
  if (faltan) return { ok: true, tipo: 'aviso', texto: 'Archivado en parte: ' + cuenta + faltan };
  return { ok: true, tipo: 'ok', texto: '✓ Archivado: ' + cuenta };
}

function _archListaCorta(nombres) {
  const primeros = nombres.slice(0, 10).map(String).join(', ');
  return nombres.length > 10 ? primeros + '… (' + nombres.length + ' en total)' : primeros;
}

// What a month archived without its PDF books, and nothing else missing, is told after the report.
export const _ARCH_SIN_PDF = [
  'Aviso: los libros se guardaron en Excel, pero NO en PDF.', '',
  'Para generar los PDF, Velarix necesita Microsoft Edge o Google Chrome',
  'instalado en esta computadora, y no se encontró ninguno.', '',
  'Todo lo demás quedó archivado correctamente.',
].join('\n');

// The same, as a line of a notice that already names other files not archived.
const _ARCH_SIN_PDF_PARTE = 'Los libros tampoco se guardaron en PDF: Velarix necesita Microsoft Edge o Google Chrome ' +
  'instalado en esta computadora, y no se encontró ninguno.';
