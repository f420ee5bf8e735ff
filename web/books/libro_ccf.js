// Taxpayer sales book: tax-credit vouchers, credit notes (negated) and debit notes of the month,
// followed by the clients' retention receipts, with the twelve-line summary that also carries the
// consumer sales; technical table, printable book and workbook (its annex: anexo_ccf).

import { _mesNombre, _valorPuesto, _vTieneTexto, ffecha, fmt } from '../shell/helpers.js';
import { _dinIva, _dinR2, _dinSuma, _dinTexto, _montoDe } from '../shell/dinero.js';
import { _nodo, _porId, _vaciar } from '../shell/nodos.js';
import { _tablaVentana } from '../shell/tabla_ventana.js';
import { _cederSiToca, _mapaPorPartes, _nuevaPorcion } from '../shell/porciones.js';
import { _enUnPaso } from '../shell/pasos.js';
import { docs, ventasDocs } from '../shell/estado.js';
import { _mesesPeriodo, periodoDe } from './periodo.js';
import { _libroGeneracion, _libroGenerando, _libroPararGeneracion } from './generacion_libro.js';
import { _htmlLibroImpresoPorPartes, _libroEnVentana } from './libro_ventana.js';
import { _xHojaDeFilas, _XSTY, _xstyleData, _xstyleRange } from './celdas_xlsx.js';
import { _xLibroExcel } from './escritura_xlsx.js';
import { _vCfgEfectiva, _vMontoExport, _vNotificar, _vSelloVenta, _vSinGuion, _vTxt } from './ventas_comun.js';
import { _retRetenido, retencionesDelPeriodo } from './retenciones.js';
import { _vCodigosRenta, _vDeclaracionDe, _vDeclaradasDe, _vOrdenarPorFecha, _ventasDelPeriodoConDeclaradas } from './ventas_registro.js';
import {
  _vArchivar, _vAvisoDeclaradas, _vBloqueResumen, _vCabeceraExcel, _vCliente, _vEstiloFirmas, _vEstiloTitulos, _vEstiloTotales,
  _vFilaFiltros, _vFilaSinVentas, _vFilaTotales, _vFilaVacia, _vFirma, _vFirmasAlPie, _vIncluirAnt,
  _vInicioPrintable, _vLibroDeHoja, _vMerge, _vMontoLibro, _vMostrarVista, _vPasaSucursal, _vPrintableSinVentas,
  _vEsperarDeclarados, _vQrst, _vRegistrarGeneradorLibro, _vTd, _vTh, _vTotalesExcel,
} from './ventas_libros_comun.js';

function _vDocsVentaCcf(docs) {
  return _vOrdenarPorFecha(docs.filter((d) => (d.tipoDte === '03' || d.tipoDte === '05' || d.tipoDte === '06') && _vPasaSucursal(d)));
}

function _vFilaVentaCcf(d, i, cfg, p) {
  const s = d.tipoDte === '05' ? -1 : 1;
  const c = _vQrst(d, cfg, p.anio, p.mes);
  const [q, r] = _vCodigosRenta(d, cfg, p.anio, p.mes);
  function m(v) { return _dinTexto(_montoDe(v) * s); }
  const cod = _vTieneTexto(d.codigoGen) ? _vTxt(d.codigoGen) : _vTxt(d.numControl);
  return [i + 1, ffecha(d.fecha || ''), 4, _vTxt(d.tipoDte), cod, _vTxt(d.numControl), _vSelloVenta(d),
    _vSinGuion(_vTieneTexto(d.nitRec) ? d.nitRec : d.nrcRec), _vTxt(d.nombreRec),
    m(d.totalExentas), m(d.totalGravadas), m(d.debitoFiscal), m(d.totalExport), m(d.totalVenta),
    q, r, c.s, c.t, '0.00', m(d.ivaPercibido), _vSinGuion(d.nrcRec), _vSinGuion(d.nitRec), m(d.totalNoSuj)];
}

// The lines of the clients' retention receipts, numbered after `desde` sale lines.
function _vFilasRetencion(recibos, desde) {
  return _vOrdenarPorFecha(recibos).map((d, i) => {
    const cod = _vTieneTexto(d.codigoGen) ? _vTxt(d.codigoGen) : _vTxt(d.numControl);
    return [desde + i + 1, ffecha(d.fecha || ''), 4, '07', cod, _vTxt(d.numControl), _vTxt(d.selloRecep),
      _vSinGuion(_vTieneTexto(d.nitProv) ? d.nitProv : d.nrcProv), _vTxt(d.proveedor),
      '0.00', '0.00', '0.00', '0.00', '0.00', '', '', '', '', _dinTexto(_retRetenido(d)), '0.00',
      _vSinGuion(d.nrcProv), _vSinGuion(d.nitProv), '0.00'];
  });
}

function _vPeriodosCcf(p) {
  return _mesesPeriodo(p.anio, p.mes, p.incluirAnt === undefined ? _vIncluirAnt('vccfIncluirAnt') : !!p.incluirAnt);
}

function _vPeriodoCcf(periodo) {
  const per = periodo || periodoDe('vccfMes', 'vccfAnio', 'vccfIncluirAnt');
  const { docs, declaradas } = _ventasDelPeriodoConDeclaradas(ventasDocs, per);
  return { mes: per.mes, anio: per.anio, incluirAnt: !!per.incluirAnt, docs, yaDeclarados: _vDeclaradasDe(declaradas, ['03', '05', '06']) };
}

// The retention lines of the book's months by the rule of box 162; the receipts another archived
// month declared are counted with the sales in `p.yaDeclarados`.
function _vRetencionesCcf(p, desde) {
  const r = retencionesDelPeriodo(docs, { mes: p.mes, anio: p.anio, incluirAnt: p.incluirAnt });
  p.yaDeclarados = _vSumarPorMes(p.yaDeclarados, r.yaDeclarados);
  return _vFilasRetencion(r.recibos, desde);
}

// Two counts by month ([{mes, n}]) as one, oldest month first.
function _vSumarPorMes(a, b) {
  const n = new Map();
  for (const x of (a || []).concat(b || [])) n.set(x.mes, (n.get(x.mes) || 0) + x.n);
  return Array.from(n.keys()).sort().map((mes) => ({ mes, n: n.get(mes) }));
}

// The book rows of a period {mes, anio, incluirAnt}; without one, of the book's selectors.
export function getVentasCcfRows(periodo) {
  const p = _vPeriodoCcf(periodo);
  const cfg = _vCfgEfectiva();
  const rows = _vDocsVentaCcf(p.docs).map((d, i) => _vFilaVentaCcf(d, i, cfg, p));
  return { p, rows, retRows: _vRetencionesCcf(p, rows.length) };
}

// The book's lines of a period (its sale lines, then the withholding lines), made in slices
// from the sales and purchases as they are at the call, with those sales for the summary; null
// when `sigue()` turns false meanwhile.
async function _vLineasCcfPorPartes(periodo, sigue, previa) {
  const p = _vPeriodoCcf(periodo);
  const cfg = _vCfgEfectiva();
  const docsCcf = _vDocsVentaCcf(p.docs);
  const retRows = _vRetencionesCcf(p, docsCcf.length);
  const ventas = ventasDocs.slice();
  const rows = await _mapaPorPartes(docsCcf, (d, i) => _vFilaVentaCcf(d, i, cfg, p), sigue, previa);
  return rows && { p, rows, retRows, lineas: rows.concat(retRows), ventas };
}

// Summary figures from the book's lines and, for the consumer lines, from every sale of the
// book's months (every branch, annulled ones left out).
function _vResumenCcfDe(rows, ventasMes) {
  const r = { gCn: 0, gCd: 0, eC: 0, nsC: 0, cfn: 0, cfd: 0, eCF: 0, nsCF: 0, exp: 0, rebN: 0, rebD: 0, ret: 0, perc: 0 };
  for (const l of rows) {
    r.ret = _dinSuma(r.ret, _montoDe(l[18]));
    r.perc = _dinSuma(r.perc, _montoDe(l[19]));
    const tipo = l[3];
    const net = _montoDe(l[10]); const iva = _montoDe(l[11]);
    if (tipo === '05' || ((tipo === '03' || tipo === '06') && (net < 0 || iva < 0))) {
      r.rebN = _dinSuma(r.rebN, Math.abs(net));
      r.rebD = _dinSuma(r.rebD, Math.abs(iva));
    } else if (tipo === '03' || tipo === '06') {
      r.gCn = _dinSuma(r.gCn, net); r.gCd = _dinSuma(r.gCd, iva); r.eC = _dinSuma(r.eC, _montoDe(l[9])); r.nsC = _dinSuma(r.nsC, _montoDe(l[22]));
    }
  }
  for (const d of ventasMes) {
    if (d.tipoDte === '01') {
      const gn = _montoDe(d.totalGravadas);
      const dfv = _valorPuesto(d.debitoFiscal) ? _montoDe(d.debitoFiscal) : _dinIva(gn);
      const exv = _montoDe(d.totalExentas);
      const nsv = _montoDe(d.totalNoSuj);
      const tv = _valorPuesto(d.totalVenta) ? _montoDe(d.totalVenta) : _dinSuma(gn, dfv, exv, nsv);
      if (tv < 0) {
        r.rebN = _dinSuma(r.rebN, Math.abs(gn), Math.abs(exv), Math.abs(nsv));
        r.rebD = _dinSuma(r.rebD, Math.abs(dfv));
      } else {
        r.cfn = _dinSuma(r.cfn, gn); r.cfd = _dinSuma(r.cfd, dfv); r.eCF = _dinSuma(r.eCF, exv); r.nsCF = _dinSuma(r.nsCF, nsv);
      }
    } else if (d.tipoDte === '11') {
      r.exp = _dinSuma(r.exp, _vMontoExport(d));
    }
  }
  r.gNetaT = _dinSuma(r.gCn, r.cfn);
  r.gDebT = _dinSuma(r.gCd, r.cfd);
  r.exeT = _dinSuma(r.eC, r.eCF);
  r.nsT = _dinSuma(r.nsC, r.nsCF);
  return r;
}

export function _calcResumenCCF(rows, p) {
  const periodos = _vPeriodosCcf(p);
  return _vResumenCcfDe(rows, ventasDocs.filter((d) => _vVentaDelResumen(d, periodos)));
}

function _vVentaDelResumen(d, periodos) {
  return _vDeclaracionDe(d, periodos) === '';
}

// The same figures with the sales of the book's months picked in slices; null when `sigue()`
// turns false meanwhile.
async function _vResumenCcfPorPartes(rows, p, sigue, previa, lista = ventasDocs) {
  const periodos = _vPeriodosCcf(p);
  const entra = await _mapaPorPartes(lista, (d) => _vVentaDelResumen(d, periodos), sigue, previa);
  return entra && _vResumenCcfDe(rows, lista.filter((d, i) => entra[i]));
}

// The twelve summary lines: concept, net, VAT, withheld, perceived, and whether it is a subtotal
// ('sub') or the final line ('tot').
function _vLineasResumenCcf(r) {
  return [
    ['VENTAS NETAS INTERNAS GRAVADAS A CONTRIBUYENTES', r.gCn, r.gCd, r.ret, r.perc, ''],
    ['VENTAS NETAS INTERNAS GRAVADAS A CONSUMIDOR FINAL', r.cfn, r.cfd, 0, 0, ''],
    ['TOTAL OPERACIONES INTERNAS GRAVADAS', r.gNetaT, r.gDebT, r.ret, r.perc, 'sub'],
    ['VENTAS NETAS INTERNAS EXENTAS A CONTRIBUYENTES', r.eC, 0, 0, 0, ''],
    ['VENTAS NETAS INTERNAS EXENTAS A CONSUMIDOR FINAL', r.eCF, 0, 0, 0, ''],
    ['TOTAL OPERACIONES INTERNAS EXENTAS', r.exeT, 0, 0, 0, 'sub'],
    ['VENTAS NETAS INTERNAS NO SUJETAS A CONTRIBUYENTES', r.nsC, 0, 0, 0, ''],
    ['VENTAS NETAS INTERNAS NO SUJETAS A CONSUMIDOR FINAL', r.nsCF, 0, 0, 0, ''],
    ['TOTAL OPERACIONES INTERNAS NO SUJETAS', r.nsT, 0, 0, 0, 'sub'],
    ['EXPORTACIONES SEGÚN FACTURA DE EXPORTACIONES', r.exp, 0, 0, 0, ''],
    ['REBAJAS O DEVOLUCIONES', -r.rebN, -r.rebD, 0, 0, ''],
    ['TOTAL OPERACIONES', _dinSuma(r.gNetaT, r.exeT, r.nsT, r.exp, -r.rebN), _dinSuma(r.gDebT, -r.rebD), r.ret, r.perc, 'tot'],
  ];
}

// The workbook's twelve summary rows: exempt, non-subject, taxable, VAT, withheld, perceived.
function _vFilasResumenCcfExcel(r) {
  return [
    ['VENTAS NETAS INTERNAS GRAVADAS A CONTRIBUYENTES', 0, 0, r.gCn, r.gCd, r.ret, r.perc],
    ['VENTAS NETAS INTERNAS GRAVADAS A CONSUMIDOR FINAL', 0, 0, r.cfn, r.cfd, 0, 0],
    ['TOTAL OPERACIONES INTERNAS GRAVADAS', 0, 0, r.gNetaT, r.gDebT, r.ret, r.perc],
    ['VENTAS NETAS INTERNAS EXENTAS A CONTRIBUYENTES', r.eC, 0, 0, 0, 0, 0],
    ['VENTAS NETAS INTERNAS EXENTAS A CONSUMIDOR FINAL', r.eCF, 0, 0, 0, 0, 0],
    ['TOTAL OPERACIONES INTERNAS EXENTAS', r.exeT, 0, 0, 0, 0, 0],
    ['VENTAS NETAS INTERNAS NO SUJETAS A CONTRIBUYENTES', 0, r.nsC, 0, 0, 0, 0],
    ['VENTAS NETAS INTERNAS NO SUJETAS A CONSUMIDOR FINAL', 0, r.nsCF, 0, 0, 0, 0],
    ['TOTAL OPERACIONES INTERNAS NO SUJETAS', 0, r.nsT, 0, 0, 0, 0],
    ['EXPORTACIONES SEGÚN FACTURA DE EXPORTACIONES', 0, 0, r.exp, 0, 0, 0],
    ['REBAJAS O DEVOLUCIONES', 0, 0, -r.rebN, -r.rebD, 0, 0],
    ['TOTAL OPERACIONES', 0, r.nsT, _dinSuma(r.gNetaT, r.exeT, r.exp, -r.rebN), _dinSuma(r.gDebT, -r.rebD), r.ret, r.perc],
  ];
}

// Printing the book draws it again.
_vRegistrarGeneradorLibro('libVccfPrintable', genLibroVentasCcf);

// "Generar": the sale lines are made in slices, so the page answers meanwhile; resolves to
// false when a newer generation took over.
// A step the user waits for: the page's work on its own behalf holds back while it runs.
export function genLibroVentasCcf() {
  return _enUnPaso(_generarLibroVentasCcf);
}

async function _generarLibroVentasCcf() {
  const sigue = _libroGeneracion('vccf');
  _vArchivar('vccfMes', 'vccfAnio');
  _libroGenerando('libVccfTit');
  await _vEsperarDeclarados();
  if (!sigue()) return false;
  const hechas = await _vLineasCcfPorPartes(null, sigue);
  if (!hechas) return false;
  const { p, rows, retRows, lineas } = hechas;
  const resumen = await _vResumenCcfPorPartes(lineas, p, sigue, null, hechas.ventas);
  // The totals of the technical table (sale lines) and of the printable book (every line).
  const sum = [0, 0, 0, 0, 0];
  const sumas = _vSumasCcfVacias();
  const sumado = resumen && await _mapaPorPartes(lineas, (l, i) => {
    _vSumarCcf(sumas, l);
    if (i < rows.length) { for (let k = 0; k < 5; k++) sum[k] = _dinSuma(sum[k], _montoDe(l[9 + k])); }
  }, sigue);
  if (!sumado || !sigue()) return false;
  _vMostrarVista('prevLibVentasCcf', 'libVccfTit', _mesNombre(p.mes) + ' ' + p.anio + ' — ' + rows.length + ' reg.');
  _vAvisoDeclaradas('prevLibVentasCcf', p.yaDeclarados);
  const cuerpo = _porId('tbLibVentasCcfBody');
  const pie = _porId('tbLibVentasCcfFoot');
  const summ = _porId('libVccfSumm');
  const cont = _porId('libVccfPrintable');
  // The rows of an earlier generation leave the window, so scrolling cannot bring them back.
  if (cuerpo) _tablaVentana(cuerpo, [], null, 18);
  _vaciar(pie);
  if (rows.length === 0) {
    _vFilaSinVentas(cuerpo, 'Sin ventas a contribuyentes en este período', 18);
    if (retRows.length > 0) genLibroVentasCcfPrintable(retRows, p, null, resumen, sumas);
    else if (cont) _vPrintableSinVentas(cont, 'Sin ventas a Contribuyentes en ' + _mesNombre(p.mes) + ' ' + p.anio);
    if (summ) summ.textContent = '';
    return true;
  }
  if (cuerpo) _tablaVentana(cuerpo, rows, _vFilaTecnicaCcf, 18);
  if (pie) _vFilaTotales(pie, 9, sum);
  if (summ) {
    summ.textContent = 'Registros: ' + rows.length + ' | Total: $' + fmt(sum[4]) + ' | Débito Fiscal: $' + fmt(sum[2]) + ' | Gravadas: $' + fmt(sum[1]);
  }
  genLibroVentasCcfPrintable(lineas, p, null, resumen, sumas);
  return true;
}

function _vFilaTecnicaCcf(l) {
  const tr = _nodo('tr');
  if (l[3] === '05') tr.style.color = '#c0392b';
  tr.appendChild(_vTd(l[0]));
  tr.appendChild(_vTd(l[1]));
  tr.appendChild(_vTd('4'));
  tr.appendChild(_vTd(l[3]));
  for (const k of [4, 5]) {
    const td = _vTd(_vTxt(l[k]).slice(0, 20), 'vt-mono');
    td.title = _vTxt(l[k]);
    tr.appendChild(td);
  }
  const sello = _vTxt(l[6]);
  const ts = _vTd(sello ? sello.slice(0, 16) : '—', sello ? 'vt-mono vt-ok' : 'vt-mono vt-mal');
  if (sello) ts.title = sello;
  tr.appendChild(ts);
  tr.appendChild(_vTd(l[7]));
  const cli = _vTd(_vTxt(l[8]).slice(0, 20));
  cli.title = _vTxt(l[8]);
  tr.appendChild(cli);
  for (const k of [9, 10, 11, 12, 13]) tr.appendChild(_vTd(fmt(l[k]), 'num'));
  for (const k of [14, 15, 16, 17]) tr.appendChild(_vTd(l[k]));
  return tr;
}

// The printable book's row without its texts.
function _vModeloFilaCcf() {
  const tr = _nodo('tr');
  tr.appendChild(_vTd('', null, 'text-align:center'));
  tr.appendChild(_vTd('', null, 'white-space:nowrap'));
  tr.appendChild(_vTd('', null, 'font-family:monospace;font-size:8px'));
  tr.appendChild(_vTd(''));
  tr.appendChild(_vTd(''));
  tr.appendChild(_vTd('', null, 'max-width:140px'));
  for (let k = 0; k < 7; k++) tr.appendChild(_vTd('', 'num'));
  for (const k of [18, 19, 13]) tr.appendChild(_vTd('', 'num', k === 13 ? 'font-weight:bold' : ''));
  return tr;
}

function _vTextosFilaCcf(l) {
  return [l[0], l[1], l[4], _vTieneTexto(l[20]) ? l[20] : l[7], _vTieneTexto(l[21]) ? l[21] : l[7], l[8]].map(_vTxt)
    .concat([9, 22, 10, 11].map((k) => _vMontoLibro(l[k])), ['-', '-', '-'], [18, 19, 13].map((k) => _vMontoLibro(l[k])));
}

// The line fields summed in the totals row, and the total each goes to.
const _V_SUMAS_CCF = [[9, 'ex'], [22, 'ns'], [10, 'gr'], [11, 'iva'], [18, 'ret'], [19, 'per'], [13, 'tot']];

function _vSumasCcfVacias() {
  return { ex: 0, ns: 0, gr: 0, iva: 0, ret: 0, per: 0, tot: 0 };
}

function _vSumarCcf(s, l) {
  for (const [k, c] of _V_SUMAS_CCF) s[c] = _dinSuma(s[c], _montoDe(l[k]));
}

// The printable book into `destino` (the panel's container when none is given); `resumen` and
// `sumas`, the summary figures and the totals row's sums when already made.
export function genLibroVentasCcfPrintable(rows, p, destino, resumen, sumas) {
  const cont = destino || _porId('libVccfPrintable');
  if (!cont) return;
  _vInicioPrintable(cont, 'libVccfPrintable', 'LIBRO DE VENTAS A CONTRIBUYENTES', p);
  const tabla = _nodo('table', { id: 'libVccfTabla', style: 'width:100%' });
  const thead = _nodo('thead');
  let tr = _nodo('tr');
  for (const t of ['N°', 'FECHA', 'CODIGO GENERACIÓN', 'NRC', 'NIT', 'CLIENTE']) tr.appendChild(_vTh(t, 3));
  tr.appendChild(_vTh('OPERACIONES DE VENTAS', 1, 7));
  for (const t of ['IVA RETENIDO', 'IVA PERCIBIDO', 'VENTAS TOTALES']) tr.appendChild(_vTh(t, 3));
  thead.appendChild(tr);
  tr = _nodo('tr');
  tr.appendChild(_vTh('PROPIAS', 1, 4));
  tr.appendChild(_vTh('A CUENTAS DE TERCEROS', 1, 3));
  thead.appendChild(tr);
  tr = _nodo('tr');
  for (const t of ['EXENTAS', 'NO SUJETAS', 'INTERNAS GRAVADAS', 'DEBITO FISCAL', 'EXENTAS', 'INTERNAS GRAVADAS', 'DEBITO FISCAL']) tr.appendChild(_vTh(t));
  thead.appendChild(tr);
  thead.appendChild(_vFilaFiltros('libVccfTabla', 15, { 1: 'fecha', 2: 'código', 3: 'nrc', 4: 'nit', 5: 'cliente' }));
  tabla.appendChild(thead);
  const tbody = _nodo('tbody');
  let s = sumas;
  if (!s) {
    s = _vSumasCcfVacias();
    for (const l of rows) _vSumarCcf(s, l);
  }
  tr = _nodo('tr', { className: 'libro-keep' });
  const t = _vTd('TOTAL', null, 'text-align:right;font-weight:bold');
  t.colSpan = 6;
  tr.appendChild(t);
  for (const v of [s.ex, s.ns, s.gr, s.iva]) tr.appendChild(_vTd(_vMontoLibro(v), 'num', 'font-weight:bold'));
  for (let i = 0; i < 3; i++) tr.appendChild(_vTd('-', 'num'));
  for (const v of [s.ret, s.per, s.tot]) tr.appendChild(_vTd(_vMontoLibro(v), 'num', 'font-weight:bold'));
  const filaTot = tr;
  tabla.appendChild(tbody);
  cont.appendChild(tabla);

  const res = _nodo('table', { style: 'width:66%;margin:12px 0 0 auto;font-size:8px' });
  tr = _nodo('tr');
  tr.appendChild(_vTh('RESUMEN DE OPERACIONES', 2));
  tr.appendChild(_vTh('PROPIAS', 1, 2));
  tr.appendChild(_vTh('A CUENTAS DE TERCEROS', 1, 2));
  for (const h of ['IVA RETENIDO', 'IVA PERCIBIDO', 'VENTAS TOTALES']) tr.appendChild(_vTh(h, 2));
  res.appendChild(tr);
  tr = _nodo('tr');
  for (const h of ['VENTA NETA', 'IVA DÉBITO FISCAL', 'VENTA NETA', 'IVA DÉBITO FISCAL']) tr.appendChild(_vTh(h));
  res.appendChild(tr);
  for (const [concepto, net, iva, ret, per, clase] of _vLineasResumenCcf(resumen || _calcResumenCCF(rows, p))) {
    tr = _nodo('tr');
    if (clase === 'sub') tr.style.cssText = 'font-weight:bold;background:#e8e8e8';
    if (clase === 'tot') tr.style.cssText = 'font-weight:bold;background:#d9e1f2';
    tr.appendChild(_vTd(concepto));
    tr.appendChild(_vTd(_vMontoLibro(net), 'num'));
    tr.appendChild(_vTd(_vMontoLibro(iva), 'num'));
    tr.appendChild(_vTd('-', 'num'));
    tr.appendChild(_vTd('-', 'num'));
    tr.appendChild(_vTd(_vMontoLibro(ret), 'num'));
    tr.appendChild(_vTd(_vMontoLibro(per), 'num'));
    // The operation's total: what the client withheld is shown beside it, never added to it.
    tr.appendChild(_vTd(_vMontoLibro(_dinSuma(net, iva, per)), 'num', 'font-weight:bold'));
    res.appendChild(tr);
  }
  cont.appendChild(_vBloqueResumen(res));
  _vFirma(cont, _vCliente());
  _libroEnVentana(cont, tabla, tbody, filaTot, rows.length, (i) => _vTextosFilaCcf(rows[i]), _vModeloFilaCcf());
}

// The printable book of a period as page text, built apart from the panel; empty without lines.
// Made in slices: a promise.
export async function htmlLibroVentasCcf(periodo) {
  const porcion = _nuevaPorcion();
  const { p, lineas, ventas } = await _vLineasCcfPorPartes(periodo, null, porcion);
  if (!lineas.length) return '';
  const resumen = await _vResumenCcfPorPartes(lineas, p, null, porcion, ventas);
  const sumas = _vSumasCcfVacias();
  await _mapaPorPartes(lineas, (l) => { _vSumarCcf(sumas, l); }, null, porcion);
  const cont = _nodo('div', { id: 'libVccfPrintable' });
  genLibroVentasCcfPrintable(lineas, p, cont, resumen, sumas);
  return _htmlLibroImpresoPorPartes(cont, null, porcion);
}

export function dlLibroVentasCcfExcel(periodo) {
  return _xLibroExcel(periodo, _vNotificar, () => _armarLibroVentasCcf(periodo));
}

// The workbook of the book, or null when the period has no rows.
// The period, the profile and the documents are those of the click; the lines, the summary and
// the sheet are made in slices of one job.
async function _armarLibroVentasCcf(periodo) {
  const cli = _vCliente();
  const porcion = _nuevaPorcion();
  const { p, lineas, ventas } = await _vLineasCcfPorPartes(periodo, null, porcion);
  if (lineas.length === 0) { if (!periodo) _vNotificar('Sin ventas CCF'); return null; }
  const A = 16;
  const aoa = _vCabeceraExcel(cli, 'LIBRO DE VENTAS A CONTRIBUYENTES', p, A);
  aoa.push(_vFilaVacia(A));
  const h1 = ['N°', 'FECHA', 'CODIGO GENERACIÓN', 'NRC', 'NIT', 'CLIENTE', 'OPERACIONES DE VENTAS', '', '', '', '', '', '',
    'IVA RETENIDO', 'IVA PERCIBIDO', 'VENTAS TOTALES'];
  const h2 = _vFilaVacia(A); h2[6] = 'PROPIAS'; h2[10] = 'A CUENTAS DE TERCEROS';
  const h3 = _vFilaVacia(A);
  ['EXENTAS', 'NO SUJETAS', 'INTERNAS GRAVADAS', 'DEBITO FISCAL', 'EXENTAS', 'INTERNAS GRAVADAS', 'DEBITO FISCAL'].forEach((t, i) => { h3[6 + i] = t; });
  aoa.push(h1, h2, h3);
  const r0 = aoa.length;
  const s = new Array(10).fill(0);
  for (const l of lineas) {
    const turno = _cederSiToca(porcion);
    if (turno) await turno;
    const m = [l[9], l[22], l[10], l[11], 0, 0, 0, l[18], l[19], l[13]].map(_dinR2);
    m.forEach((v, k) => { s[k] = _dinSuma(s[k], v); });
    // The sales' codes are kept without hyphens; a retention receipt's code is written alike.
    const cod = l[3] === '07' ? _vSinGuion(l[4]) : _vTxt(l[4]);
    aoa.push([l[0], l[1], cod, _vTxt(l[20]), _vTieneTexto(l[21]) ? l[21] : _vTxt(l[7]), _vTxt(l[8])].concat(m));
  }
  const rTot = _vTotalesExcel(aoa, s, A);
  const rRes = aoa.length;
  const rh1 = _vFilaVacia(A);
  rh1[5] = 'RESUMEN DE OPERACIONES'; rh1[6] = 'PROPIAS'; rh1[10] = 'A CUENTAS DE TERCEROS';
  rh1[13] = 'IVA RETENIDO'; rh1[14] = 'IVA PERCIBIDO'; rh1[15] = 'VENTAS TOTALES';
  const rh2 = h3.slice();
  aoa.push(rh1, rh2);
  const filasRes = _vFilasResumenCcfExcel(await _vResumenCcfPorPartes(lineas, p, null, porcion, ventas));
  for (const [concepto, g, h, i, j, n, o] of filasRes) {
    const f = _vFilaVacia(A);
    const v = [g, h, i, j, n, o].map(_dinR2);
    f[5] = concepto;
    f[6] = v[0]; f[7] = v[1]; f[8] = v[2]; f[9] = v[3]; f[10] = 0; f[11] = 0; f[12] = 0; f[13] = v[4]; f[14] = v[5];
    // The operation's total: the withheld VAT (column N) stands apart and is not added.
    f[15] = _dinSuma(v[0], v[1], v[2], v[3], v[5]);
    aoa.push(f);
  }
  const rFirma = _vFirmasAlPie(aoa, cli, A);

  const ws = await _xHojaDeFilas(aoa, porcion);
  const merges = [];
  for (let r = 0; r < 6; r++) merges.push(_vMerge(r, 0, r, 15));
  merges.push(_vMerge(7, 6, 7, 12), _vMerge(8, 6, 8, 9), _vMerge(8, 10, 8, 12));
  for (const c of [0, 1, 2, 3, 4, 5, 13, 14, 15]) merges.push(_vMerge(7, c, 9, c));
  merges.push(_vMerge(rTot, 0, rTot, 5));
  merges.push(_vMerge(rRes, 5, rRes + 1, 5), _vMerge(rRes, 6, rRes, 9), _vMerge(rRes, 10, rRes, 12));
  for (const c of [13, 14, 15]) merges.push(_vMerge(rRes, c, rRes + 1, c));
  for (let r = rFirma; r < rFirma + 3; r++) merges.push(_vMerge(r, 0, r, 5));
  ws['!merges'] = merges;
  ws['!cols'] = [4, 12, 34, 10, 16, 42, 11, 11, 15, 13, 11, 14, 12, 12, 12, 14].map((w) => ({ wch: w }));
  _vEstiloTitulos(ws, 15);
  _xstyleRange(ws, 7, 0, 9, 15, _XSTY.hdr);
  if (rTot > r0) await _xstyleData(ws, r0, 0, rTot - 1, 15, [2, 5], porcion);
  _vEstiloTotales(ws, rTot, 15);
  _xstyleRange(ws, rRes, 5, rRes + 1, 15, _XSTY.hdr);
  filasRes.forEach((f, i) => {
    const r = rRes + 2 + i;
    const sub = i === 2 || i === 5 || i === 8;
    const ultima = i === filasRes.length - 1;
    _xstyleRange(ws, r, 5, r, 5, ultima ? _XSTY.totL : sub ? _XSTY.subL : _XSTY.resL);
    _xstyleRange(ws, r, 6, r, 15, ultima ? _XSTY.totN : sub ? _XSTY.subN : _XSTY.num);
  });
  _vEstiloFirmas(ws, rFirma);
  return _vLibroDeHoja(ws, 'L Contribuyente', 'LibVentasCCF_' + p.anio + p.mes + '.xlsx');
}

export function limpiarLibroVentasCcf() {
  _libroPararGeneracion('vccf');
  const prev = _porId('prevLibVentasCcf');
  if (prev) prev.style.display = 'none';
  for (const id of ['libVccfPrintable', 'tbLibVentasCcfBody', 'tbLibVentasCcfFoot', 'libVccfTit', 'libVccfSumm']) _vaciar(_porId(id));
}
