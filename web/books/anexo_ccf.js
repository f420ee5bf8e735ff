// The taxpayer sales annex (AnexoCCF): one line per tax-credit voucher, credit note and debit
// note of the declared month.

import { _capturaAbierta, _entregarEn, _vTieneTexto, dlB } from '../shell/helpers.js';
import { _dinR2, _dinSuma, _dinTexto } from '../shell/dinero.js';
import { _mapaPorPartes } from '../shell/porciones.js';
import { ventasDocs } from '../shell/estado.js';
import { _camposConNegativo, _rechazarPorNegativos } from './anexos_comun.js';
import { periodoDe } from './periodo.js';
import { _vCfgEfectiva, _vNotificar, _vSelloVenta, _vSinGuion, _vTxt } from './ventas_comun.js';
import { _vCodigosRenta, ventasDelPeriodo } from './ventas_registro.js';
import { _vCampoAnexo, _vFechaDDMMYYYY } from './ventas_libros_comun.js';

// One line per voucher or note; Q and R as the register's selects show them for the record.
function _vDocsAnexoCcf(docs) {
  return docs.filter((d) => d.tipoDte === '03' || d.tipoDte === '05' || d.tipoDte === '06');
}

// The line's fields; its total is the sum of its own amounts, as the portal checks it.
export function _vCamposAnexoCcf(d, c, p) {
  const montos = [d.totalExentas, d.totalNoSuj, d.totalGravadas, d.debitoFiscal, d.totalExport, 0].map(_dinR2);
  return [
    _vFechaDDMMYYYY(d.fecha), '4', _vTxt(d.tipoDte),
    _vCampoAnexo(_vTxt(d.numControl).replace(/[-\s]/g, '')), _vCampoAnexo(_vSelloVenta(d).replace(/\s/g, '')),
    _vCampoAnexo(_vTxt(d.codigoGen).replace(/[-\s]/g, '')), '',
    _vCampoAnexo(_vSinGuion(_vTieneTexto(d.nitRec) ? d.nitRec : d.nrcRec)), _vCampoAnexo(d.nombreRec),
  ].concat(montos.map(_dinTexto), [_dinTexto(_dinSuma(montos)), ''],
    _vCodigosRenta(d, c, p.anio, p.mes).map(_vCampoAnexo), ['1']);
}

function _vLineaAnexoCcf(d, c, p) {
  return _vCamposAnexoCcf(d, c, p).join(';');
}

// The annex file of a period: the declared month's documents only, as the portal asks.
// Made in slices from the sales of the call. `negativos` lists the documents that hold a
// negative amount, in which case there is no text.
async function _archivoAnexoCcf(periodo) {
  const p = periodo || periodoDe('vccfMes', 'vccfAnio');
  const c = _vCfgEfectiva();
  const docsMes = _vDocsAnexoCcf(ventasDelPeriodo(ventasDocs, p));
  const lineas = await _mapaPorPartes(docsMes, (d) => _vLineaAnexoCcf(d, c, p));
  if (!lineas.length) return null;
  // The fields hold no ";" of their own: a line splits back into them.
  const negativos = docsMes.filter((d, i) => _camposConNegativo(lineas[i].split(';')));
  const nombre = 'AnexoCCF_F07_' + p.anio + p.mes + '.csv';
  return negativos.length ? { nombre, negativos } : { nombre, texto: lineas.join('\n') };
}

// A promise; the file goes where a file asked for at the call would have gone.
export async function dlAnexoCcfCSV(periodo) {
  const destino = _capturaAbierta();
  const f = await _archivoAnexoCcf(periodo);
  if (!f) { if (!periodo) _vNotificar('Sin CCF/NC/ND en este período.'); return; }
  if (f.negativos) { _rechazarPorNegativos(f.nombre, f.negativos, !!destino, _vNotificar); return; }
  _entregarEn(destino, () => dlB(f.texto, 'text/csv', f.nombre));
}
