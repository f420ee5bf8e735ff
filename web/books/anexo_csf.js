// The consumer sales annex (AnexoCSF): consumer and export invoices of the declared month, one
// line per record or per day, read from the consumer book's records and its day groups.

import { _capturaAbierta, _entregarEn, _vTieneTexto, dlB } from '../shell/helpers.js';
import { _dinR2, _dinSuma, _dinTexto, _montoDe } from '../shell/dinero.js';
import { _mapaPorPartes, _nuevaPorcion } from '../shell/porciones.js';
import { ventasDocs } from '../shell/estado.js';
import { _rechazarPorNegativos } from './anexos_comun.js';
import { periodoDe } from './periodo.js';
import { _vCfgEfectiva, _vMontoExport, _vNotificar, _vOrdenarEmision, _vTxt, _vValor } from './ventas_comun.js';
import { _vCodigosRenta, ventasDelPeriodo } from './ventas_registro.js';
import { _vCampoAnexo, _vClaseExport, _vFechaDDMMYYYY } from './ventas_libros_comun.js';
import { _vExtremosDia, _vGruposDia, _vTotalCsf } from './libro_csf.js';

function _vCodigoAnexo(v) {
  return _vTxt(v).replace(/[-\s]/g, '');
}

// Q and R of an annex line are the codes the register's selects show for the record: its own,
// else the profile's, else the register's defaults; "0" before the period they exist from.
function _vRegistroAnexoCsf(d, cfg, p) {
  const exp = [0, 0, 0, 0];
  const x = _vMontoExport(d);
  if (x > 0) {
    const clase = parseInt(_vClaseExport(d), 10);
    exp[clase >= 1 && clase <= 4 ? clase - 1 : 0] = _dinSuma(exp[clase >= 1 && clase <= 4 ? clase - 1 : 0], x);
  }
  const ns = _montoDe(d.totalNoSuj);
  const cod = _vCodigoAnexo(d.codigoGen);
  const [q, r] = _vCodigosRenta(d, cfg, p.anio, p.mes);
  return {
    d, fecha: _vTxt(d.fecha), tipo: d.tipoDte === '11' ? '11' : '01', q, r, cod,
    codFin: _vTieneTexto(d.codigoGenFin) ? _vCodigoAnexo(d.codigoGenFin) : cod,
    ex: _montoDe(d.totalExentas), ns92: d.noSujProporc ? ns : 0, ns86: d.noSujProporc ? 0 : ns,
    gr: _dinSuma(d.totalGravadas, d.debitoFiscal), exp, tot: _vTotalCsf(d),
  };
}

// The annex lines of consumer and export sales (every branch), per record or per day ("dia"),
// for the period `periodo` (else the book's): {lineas, negativos}, the sales to correct when a
// line would hold a negative amount. Made in slices (`previa`: the slice of the job they
// belong to).
export async function _vAnexoCsfPorPartes(docs, modo, previa, periodo) {
  const c = _vCfgEfectiva();
  const p = periodo || periodoDe('vcsfMes', 'vcsfAnio');
  const porcion = _nuevaPorcion(previa);
  const regs = await _mapaPorPartes(_vDocsAnexoCsf(docs), (d) => _vRegistroAnexoCsf(d, c, p), null, porcion);
  const grupos = _vAgruparAnexoCsf(regs, modo);
  const negativos = [];
  for (const g of grupos) if (_vRegistroNegativo(g)) negativos.push(...g.docs.filter((r) => _vRegistroNegativo(r)).map((r) => r.d));
  const lineas = await _mapaPorPartes(grupos, _vLineaAnexoCsf, null, porcion);
  return { lineas, negativos };
}

// The consumer and export invoices of the annex, in the order of issue.
function _vDocsAnexoCsf(docs) {
  return _vOrdenarEmision(docs.filter((d) => d.tipoDte === '01' || d.tipoDte === '11'));
}

function _vRegistroNegativo(r) {
  return [r.ex, r.ns92, r.ns86, r.gr, r.tot].concat(r.exp).some((v) => _dinR2(v) < 0);
}

// Each line carries the records it gathers (`docs`); a day line runs from the day's first
// document to its last of one point of sale, and nets the returns typed on that day.
function _vAgruparAnexoCsf(regs, modo) {
  if (modo !== 'dia') return regs.map((r) => Object.assign({}, r, { docs: [r] }));
  const lineas = _vGruposDia(regs, (r) => r.fecha + '|' + r.tipo + '|' + r.q + '|' + r.r, _vRegistroNegativo).map((g) => {
    const [ini, fin] = _vExtremosDia(g);
    const l = Object.assign({}, ini, { codFin: fin.codFin, exp: [0, 0, 0, 0], docs: g.map((i) => i.x) });
    for (const k of ['ex', 'ns92', 'ns86', 'gr', 'tot']) l[k] = _dinSuma(g.map((i) => i.x[k]));
    for (const i of g) i.x.exp.forEach((v, k) => { l.exp[k] = _dinSuma(l.exp[k], v); });
    return l;
  });
  // A day's lines in the order their ranges begin (a return typed without a time does not
  // put its point of sale first).
  return _vOrdenarEmision(lineas, (l) => l.d);
}

function _vLineaAnexoCsf(r) {
  return [_vFechaDDMMYYYY(r.fecha), '4', r.tipo, 'N/A', 'N/A', 'N/A', 'N/A', _vCampoAnexo(r.cod), _vCampoAnexo(r.codFin), '',
    _dinTexto(r.ex), _dinTexto(r.ns92), _dinTexto(r.ns86), _dinTexto(r.gr), _dinTexto(r.exp[0]), _dinTexto(r.exp[1]), _dinTexto(r.exp[2]), _dinTexto(r.exp[3]),
    '0.00', _dinTexto(r.tot), _vCampoAnexo(r.q), _vCampoAnexo(r.r), '2'].join(';');
}

// The annex file of a period: the declared month's sales only (the portal takes dates of that
// month alone), whatever the book's "Incluir meses anteriores" says. Null when it has no line.
export async function _archivoAnexoCsf(periodo) {
  const p = periodo || periodoDe('vcsfMes', 'vcsfAnio');
  const { lineas, negativos } = await _vAnexoCsfPorPartes(ventasDelPeriodo(ventasDocs, p), _vValor('vcsfAgrup', 'doc'), null, p);
  if (!lineas.length) return null;
  const nombre = 'AnexoCSF_F07_' + p.anio + p.mes + '.csv';
  return negativos.length ? { nombre, negativos } : { nombre, texto: lineas.join('\n') };
}

// Made in slices from the sales and selectors of the call: a promise. The file goes where a file
// asked for at the call would have gone.
export async function dlAnexoCsfCSV(periodo) {
  const destino = _capturaAbierta();
  const f = await _archivoAnexoCsf(periodo);
  if (!f) { if (!periodo) _vNotificar('Sin ventas CF'); return; }
  if (f.negativos) { _rechazarPorNegativos(f.nombre, f.negativos, !!destino, _vNotificar); return; }
  _entregarEn(destino, () => dlB(f.texto, 'text/csv', f.nombre));
}
