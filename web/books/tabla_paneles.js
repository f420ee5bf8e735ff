// The books' panels that work on a period, each described once for the shell's panel table:
// its selectors, its generator and what it fills, the card that shows it, its printed book, its
// exporters with their files, and whether the archive and the settlement ZIP take it. The exporters of the ZIP and
// the archive run in the table's order, books before annexes.

import { _registrarPanel } from '../shell/paneles.js';
import { dlA3CSV } from './anexo3.js';
import { dlLibroExcel, genLibro, htmlLibroCompras } from './libro_compras.js';
import { dlLibroVentasCsfExcel, genLibroVentasCsf, htmlLibroVentasCsf } from './libro_csf.js';
import { dlLibroVentasCcfExcel, genLibroVentasCcf, htmlLibroVentasCcf } from './libro_ccf.js';
import { dlAnexoCsfCSV } from './anexo_csf.js';
import { dlAnexoCcfCSV } from './anexo_ccf.js';
import { dlPercepCSV, genPercep } from './percepciones.js';
import { dlRetCSV, genRet } from './retenciones.js';
import { dlAntCSV, genAnt } from './anticipos.js';
import { dlA5CSV, genA5 } from './sujetos_excluidos.js';

const _CARPETA_LIBROS = 'Libros';
const _CARPETA_ANEXOS = 'Anexos';

function _exportador(funcion, carpeta, caja, prefijo, extension) {
  return { funcion, carpeta, caja, prefijo, extension };
}

[
  {
    panel: 'libro', mes: 'lMes', anio: 'lAnio', hoyAlIniciar: true, alReabrir: true, archivo: true, zip: true,
    generador: genLibro, salida: 'libroPrintable', vista: 'libroPreview',
    libro: { titulo: 'Libro de Compras', pdf: 'LIBRO_Compras.pdf', html: htmlLibroCompras, caja: 'lIncluirAnt' },
    exportadores: [_exportador(dlLibroExcel, _CARPETA_LIBROS, 'lIncluirAnt', 'LibroCompras_', '.xlsx')],
  },
  {
    // The purchases annex follows the purchases book's box for earlier months.
    panel: 'anexo3', mes: 'a3Mes', anio: 'a3Anio', hoyAlIniciar: true, alReabrir: true, archivo: true, zip: true,
    exportadores: [_exportador(dlA3CSV, _CARPETA_ANEXOS, 'lIncluirAnt', 'Anexo3_F07_', '.csv')],
  },
  {
    panel: 'anexo5', mes: 'a5Mes', anio: 'a5Anio', hoyAlIniciar: true, alReabrir: true, archivo: true, zip: true,
    generador: genA5, salida: 'tbA5Body', vista: 'prevA5',
    exportadores: [_exportador(dlA5CSV, _CARPETA_ANEXOS, '', 'SujetosExcluidos_Cas66_', '.csv')],
  },
  {
    panel: 'percepciones', mes: 'pMes', anio: 'pAnio', hoyAlIniciar: true, alReabrir: true, archivo: true, zip: true,
    generador: genPercep, salida: 'tbPercepBody', vista: 'prevPercep',
    exportadores: [_exportador(dlPercepCSV, _CARPETA_ANEXOS, '', 'Percepcion_Cas163_F07_', '.csv')],
  },
  {
    panel: 'retenciones', mes: 'retMes', anio: 'retAnio', alReabrir: true, archivo: true, zip: true,
    generador: genRet, salida: 'tbRetBody', vista: 'prevRet',
    exportadores: [_exportador(dlRetCSV, _CARPETA_ANEXOS, '', 'Retencion_Cas162_F07_', '.csv')],
  },
  {
    panel: 'anticipo-cuenta', mes: 'antMes', anio: 'antAnio', alReabrir: true, archivo: true, zip: true,
    generador: genAnt, salida: 'tbAntBody', vista: 'prevAnt',
    exportadores: [_exportador(dlAntCSV, _CARPETA_ANEXOS, '', 'Anticipo2_Cas161_', '.csv')],
  },
  // The settlement dialog: its period is set with the panels' and reopened with them.
  { panel: 'liquidacion', mes: 'liqMes', anio: 'liqAnio', alReabrir: true },
  {
    panel: 'lib-ventas-csf', mes: 'vcsfMes', anio: 'vcsfAnio', alReabrir: true, archivo: true, zip: true,
    generador: genLibroVentasCsf, salida: 'libVcsfPrintable', vista: 'prevLibVentasCsf',
    libro: { titulo: 'Libro Ventas Consumidor Final', pdf: 'LIBRO_Ventas_Consumidor_Final.pdf', html: htmlLibroVentasCsf, caja: 'vcsfIncluirAnt' },
    exportadores: [
      _exportador(dlLibroVentasCsfExcel, _CARPETA_LIBROS, 'vcsfIncluirAnt', 'LibVentasCF_', '.xlsx'),
      _exportador(dlAnexoCsfCSV, _CARPETA_ANEXOS, '', 'AnexoCSF_F07_', '.csv'),
    ],
  },
  {
    panel: 'lib-ventas-ccf', mes: 'vccfMes', anio: 'vccfAnio', alReabrir: true, archivo: true, zip: true,
    generador: genLibroVentasCcf, salida: 'libVccfPrintable', vista: 'prevLibVentasCcf',
    libro: { titulo: 'Libro Ventas Contribuyentes', pdf: 'LIBRO_Ventas_Contribuyentes.pdf', html: htmlLibroVentasCcf, caja: 'vccfIncluirAnt' },
    exportadores: [
      _exportador(dlLibroVentasCcfExcel, _CARPETA_LIBROS, 'vccfIncluirAnt', 'LibVentasCCF_', '.xlsx'),
      _exportador(dlAnexoCcfCSV, _CARPETA_ANEXOS, '', 'AnexoCCF_F07_', '.csv'),
    ],
  },
  // The sales register keeps its own period when an archived month is reopened.
  { panel: 'ventas', mes: 'vMes', anio: 'vAnio', vista: 'prevVentas' },
].forEach(_registrarPanel);
