// Services of other areas that the purchases panels use, each imported where it is used:
//
//   supplier directory and receiver names: aprenderReceptorDeDocs, dirProvAprender,
//     _provPendientes, revisarPosiblesVentas
//   receiver rules and supplier identification: depurarPorReceptoresConocidos,
//     identificarProveedores
//   completion report and verification: _actualizarBotonFallos, _contarProblemas,
//     verDocumentosConProblema, validarComprasMH
//   receiver check: _recNorm (a local fallback below, should it fail), verificarReceptor
//   sales list: ventasDocs, esEventoInvalidacion, _codigoInvalidadoDe (a local fallback in
//     compras_invalidacion.js), actualizarSummVentas, renderVentas
//   QR codes of image files: _leerQRImagen, _llaveDeQR
//   PDF and image intake after a file load: _continuarIngresoPDF
//   page shell: sp, _autoSetPeriodo, actualizarMetricasLocal, renderDocs,
//     _actualizarBotonSucursales, _celdaSucursal
// The engine routes used: "/api/rescatar-json" (unreadable JSON files). The PDF books of
// "/api/libro-pdf" are printed by the archive from _libroPrintHTML; nothing here posts there.

import { _recNorm } from '../documents/archivos.js';

// The receiver name of a record, trimmed and upper-cased.
export function _recNormCompras(d) {
  try { return String(_recNorm(d) || ''); } catch (e) { /* a record of another shape: its own name fields below */ }
  return String((d && (d.receptor || d.nombreRec)) || '').trim().toUpperCase();
}
