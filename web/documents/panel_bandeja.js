// The handlers of the inbox panel's markup that belong to the documents: downloads, clearing
// and the column filters, whose fields filter as they are typed in and when they change.

import { _porId } from '../shell/nodos.js';
import { buscarDocs, limpiarDocs, limpiarFiltrosDocs } from './bandeja.js';
import { dlTodoJSONBandeja, dlTodoPDFBandeja } from './descarga_bandeja.js';

_porId('btnBandejaPDF').addEventListener('click', () => { dlTodoPDFBandeja(); });
_porId('btnBandejaJSON').addEventListener('click', () => { dlTodoJSONBandeja(); });
_porId('btnBandejaLimpiar').addEventListener('click', () => { limpiarDocs(); });
_porId('btnLimpiarFiltrosDocs').addEventListener('click', () => { limpiarFiltrosDocs(); });
for (const campo of document.querySelectorAll('#tablaBandeja .colfilter input')) {
  campo.addEventListener('input', () => { buscarDocs(); });
  campo.addEventListener('change', () => { buscarDocs(); });
}
for (const lista of document.querySelectorAll('#tablaBandeja .colfilter select')) {
  lista.addEventListener('change', () => { buscarDocs(); });
}
