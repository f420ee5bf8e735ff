// Consumer sales book: consumer and export invoices of the month, per document or per day, as a
// technical table, the printable book with its summary and a workbook (its annex: anexo_csf).

import { _mesNombre, _vTieneTexto, ffecha, fmt } from '../shell/helpers.js';
import { _dinR2, _dinSuma, _dinTexto, _montoDe } from '../shell/dinero.js';
import { _nodo, _porId, _vaciar } from '../shell/nodos.js';
import { _tablaVentana } from '../shell/tabla_ventana.js';
import { _cederSiToca, _mapaPorPartes, _nuevaPorcion } from '../shell/porciones.js';
import { _enUnPaso } from '../shell/pasos.js';
import { ventasDocs } from '../shell/estado.js';
import { periodoDe } from './periodo.js';
import { _libroGeneracion, _libroGenerando, _libroPararGeneracion } from './generacion_libro.js';
import { _htmlLibroImpresoPorPartes, _libroEnVentana } from './libro_ventana.js';
import { _xHojaDeFilas, _XSTY, _xstyleData, _xstyleRange } from './celdas_xlsx.js';
import { _xLibroExcel } from './escritura_xlsx.js';
import {
  _vCfgEfectiva, _vMontoExport, _vNotificar, _vOrdenarEmision, _vPuntoVenta, _vSelloVenta, _vSinGuion, _vTxt, _vValor,
} from './ventas_comun.js';
import { _vCodigosRenta, _vDeclaradasDe, _vOrdenarPorFecha, _ventasDelPeriodoConDeclaradas } from './ventas_registro.js';
import {
  _vArchivar, _vAvisoDeclaradas, _vBloqueResumen, _vCabeceraExcel, _vCliente, _vEstiloFirmas, _vEstiloTitulos, _vEstiloTotales,
  _vFilaFiltros, _vFilaSinVentas, _vFilaTotales, _vFilaVacia, _vFirma, _vFirmasAlPie, _vInicioPrintable,
  _vLibroDeHoja, _vMerge, _vMontoLibro, _vMostrarVista, _vPasaSucursal, _vPrintableSinVentas, _vQrst,
  _vEsperarDeclarados, _vRegistrarGeneradorLibro, _vTd, _vTh, _vTotalesExcel,
} from './ventas_libros_comun.js';

// ---- consumer book rows ----

// The total of a consumer or export sale; a record saved without one (0 or absent) takes the sum
// of its parts, VAT included, as the book's taxable column does.
export function _vTotalCsf(d) {
  const t = _montoDe(d.totalVenta);
  if (t !== 0) return t;
  return _dinSuma(d.totalExentas, d.totalNoSuj, d.totalGravadas, d.debitoFiscal, _vMontoExport(d));
}

function _vFilasCsf(docs, p, cfg) {
  return _vDocsCsf(docs).map((d, i) => _vFilaCsf(d, i, cfg, p));
}

function _vDocsCsf(docs) {
  return _vOrdenarPorFecha(docs.filter((d) => (d.tipoDte === '01' || d.tipoDte === '11') && _vPasaSucursal(d)));
}

function _vFilaCsf(d, i, cfg, p) {
  const c = _vQrst(d, cfg, p.anio, p.mes);
  const [q, r] = _vCodigosRenta(d, cfg, p.anio, p.mes);
  return [i + 1, ffecha(d.fecha || ''), 4, d.tipoDte === '11' ? '11' : 1, _vTxt(d.codigoGen), _vTxt(d.numControl), _vSelloVenta(d),
    _vSinGuion(_vTieneTexto(d.nitRec) ? d.nitRec : d.nrcRec),
    _dinTexto(d.totalExentas), _dinTexto(d.totalGravadas), _dinTexto(d.debitoFiscal), _dinTexto(_vMontoExport(d)), _dinTexto(_vTotalCsf(d)),
    q, r, c.s, c.t, d, _dinTexto(d.totalNoSuj)];
}

function _vPeriodoCsf(periodo) {
  const per = periodo || periodoDe('vcsfMes', 'vcsfAnio', 'vcsfIncluirAnt');
  const { docs, declaradas } = _ventasDelPeriodoConDeclaradas(ventasDocs, per);
  return { mes: per.mes, anio: per.anio, incluirAnt: !!per.incluirAnt, docs, yaDeclarados: _vDeclaradasDe(declaradas, ['01', '11']) };
}

// The book of a period made in slices from the sales and selectors of the call: its rows, the
// display entries as the chosen grouping shows them and the summary figures; null when
// `sigue()` turns false meanwhile. Its generation, its workbook and the ZIP's print use it.
async function _vLibroCsfPorPartes(periodo, sigue, previa) {
  const p = _vPeriodoCsf(periodo);
  const cfg = _vCfgEfectiva();
  const modo = _vValor('vcsfAgrup', 'doc');
  const rows = await _mapaPorPartes(_vDocsCsf(p.docs), (d, i) => _vFilaCsf(d, i, cfg, p), sigue, previa);
  const entradas = rows && await _mapaPorPartes(rows, _vEntradaCsf, sigue, previa);
  const resumen = entradas && await _vResumenCsfPorPartes(rows, sigue, previa);
  return resumen && { p, modo, rows, disp: _vAgruparCsf(rows, entradas, modo), resumen };
}

// The book rows of a period {mes, anio, incluirAnt}; without one, of the book's selectors.
export function getVentasCsfRows(periodo) {
  const p = _vPeriodoCsf(periodo);
  return { p, rows: _vFilasCsf(p.docs, p, _vCfgEfectiva()) };
}

// The display entry of a book row: one document, or the first of a day's group.
function _vEntradaCsf(r) {
  const d = r[17];
  const partes = _vTxt(d.fecha).split('-');
  return {
    dia: partes.length >= 3 ? partes[2] : '', fecha: r[1], tipo: String(r[3]),
    codIni: r[4], codFin: _vTieneTexto(d.codigoGenFin) ? String(d.codigoGenFin) : r[4],
    ctrlIni: r[5], ctrlFin: _vTieneTexto(d.numControlFin) ? String(d.numControlFin) : r[5],
    ex: _montoDe(r[8]), nosuj: _montoDe(r[18]), grNeto: _montoDe(r[9]), df: _montoDe(r[10]), exp: _montoDe(r[11]), tot: _montoDe(r[12]),
    n: 1, q: r[13], r: r[14], s: r[15], t: r[16],
  };
}

function _vDisplayCsf(rows, modo) {
  return _vAgruparCsf(rows, rows.map(_vEntradaCsf), modo);
}

const _V_MONTOS_ENTRADA = ['ex', 'nosuj', 'grNeto', 'df', 'exp', 'tot'];

function _vEntradaNegativa(e) {
  return _V_MONTOS_ENTRADA.some((k) => _dinR2(e[k]) < 0);
}

// Per day ("dia"): one entry per date, type and point of sale, amounts summed, running from the
// day's first document to its last in the order of issue; otherwise the entries as they are.
function _vAgruparCsf(rows, entradas, modo) {
  if (modo !== 'dia') return entradas;
  const items = rows.map((r, i) => ({ d: r[17], e: entradas[i] }));
  return _vGruposDia(items, (x) => x.e.fecha + '|' + x.e.tipo, (x) => _vEntradaNegativa(x.e)).map((g) => {
    const [ini, fin] = _vExtremosDia(g);
    const e = Object.assign({}, ini.e, { codFin: fin.e.codFin, ctrlFin: fin.e.ctrlFin, n: g.length });
    for (const k of _V_MONTOS_ENTRADA) e[k] = _dinSuma(g.map((i) => i.x.e[k]));
    return e;
  });
}

// The day lines of the consumer book and its annex: each covers one date, type (and, in the
// annex, pair of income-tax codes) and point of sale. A negative entry (a return typed by hand)
// without a control number goes to its day's only point of sale of that kind when there is one.
// `items` carry their sale in `d`; `base(x)` is the date-and-type key, `negativo(x)` whether it
// holds a negative amount. Groups of {x, neg} come in the order of their first item.
export function _vGruposDia(items, base, negativo) {
  const info = items.map((x) => ({ x, b: base(x), pv: _vPuntoVenta(x.d), neg: negativo(x) }));
  const puntos = new Map();
  for (const i of info) {
    if (i.neg) continue;
    if (!puntos.has(i.b)) puntos.set(i.b, new Set());
    puntos.get(i.b).add(i.pv);
  }
  const grupos = new Map();
  for (const i of info) {
    const del = puntos.get(i.b);
    const pv = i.neg && i.pv === '' && del && del.size === 1 ? del.values().next().value : i.pv;
    const k = i.b + '|' + pv;
    if (!grupos.has(k)) grupos.set(k, []);
    grupos.get(k).push(i);
  }
  return Array.from(grupos.values());
}

// The first and the last item of a day line in the order of issue; a negative entry marks the
// range only when the line has nothing else.
export function _vExtremosDia(grupo) {
  const conRango = grupo.filter((i) => !i.neg);
  const orden = _vOrdenarEmision((conRango.length ? conRango : grupo).map((i) => i.x), (x) => x.d);
  return [orden[0], orden[orden.length - 1]];
}

// The summary of operations of the consumer book, from its rows (per document).
export function _vResumenCsf(rows) {
  const s = _vResumenCsfVacio();
  for (const r of rows) _vSumarResumenCsf(s, r);
  return _vCerrarResumenCsf(s);
}

// The same figures summed in slices; null when `sigue()` turns false meanwhile.
async function _vResumenCsfPorPartes(rows, sigue, previa) {
  const s = _vResumenCsfVacio();
  const hecho = await _mapaPorPartes(rows, (r) => { _vSumarResumenCsf(s, r); }, sigue, previa);
  return hecho && _vCerrarResumenCsf(s);
}

function _vResumenCsfVacio() {
  return { pN: 0, pD: 0, pE: 0, pNS: 0, pX: 0, rN: 0, rD: 0 };
}

function _vSumarResumenCsf(s, r) {
  const net = _montoDe(r[9]); const iva = _montoDe(r[10]); const ex = _montoDe(r[8]); const ns = _montoDe(r[18]); const xp = _montoDe(r[11]);
  if (_montoDe(r[12]) < 0) {
    s.rN = _dinSuma(s.rN, Math.abs(net), Math.abs(ex), Math.abs(ns));
    s.rD = _dinSuma(s.rD, Math.abs(iva));
  } else {
    s.pN = _dinSuma(s.pN, net); s.pD = _dinSuma(s.pD, iva); s.pE = _dinSuma(s.pE, ex); s.pNS = _dinSuma(s.pNS, ns); s.pX = _dinSuma(s.pX, xp);
  }
}

function _vCerrarResumenCsf(s) {
  s.tN = _dinSuma(s.pN, s.pE, s.pNS, s.pX, -s.rN);
  s.tD = _dinSuma(s.pD, -s.rD);
  return s;
}

// Concept, net and VAT of the six summary lines; null VAT prints "-".
function _vLineasResumenCsf(s) {
  return [
    ['VENTAS INTERNAS GRAVADAS A CONSUMIDORES', s.pN, s.pD],
    ['VENTAS INTERNAS EXENTAS A CONSUMIDORES', s.pE, null],
    ['VENTAS INTERNAS NO SUJETAS A CONSUMIDORES', s.pNS, null],
    ['EXPORTACIONES', s.pX, null],
    ['REBAJAS O DEVOLUCIONES', -s.rN, -s.rD],
    ['TOTAL OPERACIONES', s.tN, s.tD],
  ];
}

// ---- generation ----

// Printing the book draws it again.
_vRegistrarGeneradorLibro('libVcsfPrintable', genLibroVentasCsf);

// "Generar": the rows and their display entries are made in slices, so the page answers
// meanwhile; resolves to false when a newer generation took over.
// A step the user waits for: the page's work on its own behalf holds back while it runs.
export function genLibroVentasCsf() {
  return _enUnPaso(_generarLibroVentasCsf);
}

async function _generarLibroVentasCsf() {
  const sigue = _libroGeneracion('vcsf');
  _vArchivar('vcsfMes', 'vcsfAnio');
  _libroGenerando('libVcsfTit');
  await _vEsperarDeclarados();
  if (!sigue()) return false;
  const libro = await _vLibroCsfPorPartes(null, sigue);
  if (!libro || !sigue()) return false;
  const { p, modo, rows, disp, resumen } = libro;
  _vMostrarVista('prevLibVentasCsf', 'libVcsfTit',
    _mesNombre(p.mes) + ' ' + p.anio + ' — ' + disp.length + ' reg.' + (modo === 'dia' ? ' (por día)' : ''));
  _vAvisoDeclaradas('prevLibVentasCsf', p.yaDeclarados);
  const cuerpo = _porId('tbLibVentasCsfBody');
  const pie = _porId('tbLibVentasCsfFoot');
  const summ = _porId('libVcsfSumm');
  const cont = _porId('libVcsfPrintable');
  // The rows of an earlier generation leave the window, so scrolling cannot bring them back.
  if (cuerpo) _tablaVentana(cuerpo, [], null, 16);
  _vaciar(pie);
  if (disp.length === 0) {
    _vFilaSinVentas(cuerpo, 'Sin ventas CF en este período', 16);
    if (cont) _vPrintableSinVentas(cont, 'Sin ventas de Consumidor Final en ' + _mesNombre(p.mes) + ' ' + p.anio);
    if (summ) summ.textContent = '';
    return true;
  }
  const tot = { ex: 0, gr: 0, exp: 0, tot: 0 };
  for (const e of disp) {
    tot.ex = _dinSuma(tot.ex, e.ex); tot.gr = _dinSuma(tot.gr, e.grNeto, e.df); tot.exp = _dinSuma(tot.exp, e.exp); tot.tot = _dinSuma(tot.tot, e.tot);
  }
  if (cuerpo) _tablaVentana(cuerpo, disp, _vFilaTecnicaCsf, 16);
  if (pie) _vFilaTotales(pie, 7, [tot.ex, tot.gr, tot.exp, 0, tot.tot]);
  if (summ) {
    summ.textContent = 'Registros: ' + disp.length + ' | Total: $' + fmt(tot.tot) + ' | Gravadas: $' + fmt(tot.gr) + ' | Exentas: $' + fmt(tot.ex);
  }
  genLibroVentasCsfPrintable(rows, p, null, disp, resumen);
  return true;
}

function _vFilaTecnicaCsf(e) {
  const tr = _nodo('tr');
  tr.appendChild(_vTd(e.fecha));
  tr.appendChild(_vTd('4'));
  tr.appendChild(_vTd(e.tipo));
  for (const c of [e.codIni, e.codFin, e.ctrlIni, e.ctrlFin]) {
    const td = _vTd(c, 'vt-mono');
    td.title = _vTxt(c);
    tr.appendChild(td);
  }
  for (const v of [e.ex, _dinSuma(e.grNeto, e.df), e.exp, 0, e.tot]) tr.appendChild(_vTd(fmt(v), 'num'));
  for (const v of [e.q, e.r, e.s, e.t]) tr.appendChild(_vTd(v));
  return tr;
}

// The printable book's row without its texts.
function _vModeloFilaCsf() {
  const tr = _nodo('tr');
  tr.appendChild(_vTd('', null, 'text-align:center'));
  tr.appendChild(_vTd('', null, 'white-space:nowrap'));
  for (let k = 0; k < 4; k++) tr.appendChild(_vTd('', null, 'font-family:monospace;font-size:8px'));
  for (let k = 0; k < 6; k++) tr.appendChild(_vTd('', 'num', k === 5 ? 'font-weight:bold' : ''));
  return tr;
}

function _vMontosImpresosCsf(e) {
  return [e.ex, e.nosuj, _dinSuma(e.grNeto, e.df), e.exp, 0, e.tot].map(_dinR2);
}

function _vTextosFilaCsf(e) {
  return [e.dia, e.fecha, e.codIni, e.codFin, e.ctrlIni, e.ctrlFin].map(_vTxt).concat(_vMontosImpresosCsf(e).map(_vMontoLibro));
}

// The printable book into `destino` (the panel's container when none is given); `disp` and
// `resumen`, the display entries and the summary figures when already made.
export function genLibroVentasCsfPrintable(rows, p, destino, disp, resumen) {
  const cont = destino || _porId('libVcsfPrintable');
  if (!cont) return;
  _vInicioPrintable(cont, 'libVcsfPrintable', 'LIBRO DE VENTAS A CONSUMIDORES', p);
  if (!disp) disp = _vDisplayCsf(rows, _vValor('vcsfAgrup', 'doc'));
  const tabla = _nodo('table', { id: 'libVcsfTabla', style: 'width:100%' });
  const thead = _nodo('thead');
  let tr = _nodo('tr');
  tr.appendChild(_vTh('DIA', 2));
  tr.appendChild(_vTh('FECHA', 2));
  tr.appendChild(_vTh('CODIGO DE GENERACION', 1, 2));
  tr.appendChild(_vTh('NUMERO DE CONTROL', 1, 2));
  for (const t of ['EXENTAS', 'NO SUJETAS', 'GRAVADAS', 'EXPORTACION', 'IVA RETENIDO 1%', 'TOTALES']) tr.appendChild(_vTh(t, 2));
  thead.appendChild(tr);
  tr = _nodo('tr');
  for (const t of ['INICIAL', 'FINAL', 'DEL', 'AL']) tr.appendChild(_vTh(t));
  thead.appendChild(tr);
  thead.appendChild(_vFilaFiltros('libVcsfTabla', 11, { 1: 'fecha', 2: 'código', 3: 'código', 4: 'control', 5: 'control' }));
  tabla.appendChild(thead);
  const tbody = _nodo('tbody');
  const s = [0, 0, 0, 0, 0, 0];
  for (const e of disp) _vMontosImpresosCsf(e).forEach((v, k) => { s[k] = _dinSuma(s[k], v); });
  tr = _nodo('tr', { className: 'libro-keep' });
  const t = _vTd('TOTAL', null, 'text-align:right;font-weight:bold');
  t.colSpan = 6;
  tr.appendChild(t);
  for (const v of s) tr.appendChild(_vTd(_vMontoLibro(v), 'num', 'font-weight:bold'));
  const filaTot = tr;
  tabla.appendChild(tbody);
  cont.appendChild(tabla);

  const res = _nodo('table', { style: 'width:62%;margin:12px 0 0 auto;font-size:8px' });
  tr = _nodo('tr');
  tr.appendChild(_vTh('RESUMEN DE OPERACIONES', 1, 3));
  res.appendChild(tr);
  tr = _nodo('tr');
  for (const h of ['CONCEPTO', 'VENTA GRAVADA (NETA)', 'IVA (DÉBITO FISCAL)']) tr.appendChild(_vTh(h));
  res.appendChild(tr);
  const lineas = _vLineasResumenCsf(resumen || _vResumenCsf(rows));
  lineas.forEach(([concepto, net, iva], i) => {
    const ultima = i === lineas.length - 1;
    tr = _nodo('tr');
    if (ultima) tr.style.cssText = 'font-weight:bold;background:#e8e8e8';
    tr.appendChild(_vTd(concepto));
    tr.appendChild(_vTd(_vMontoLibro(net), 'num'));
    tr.appendChild(_vTd(iva === null ? '-' : _vMontoLibro(iva), 'num'));
    res.appendChild(tr);
  });
  cont.appendChild(_vBloqueResumen(res));
  _vFirma(cont, _vCliente());
  _libroEnVentana(cont, tabla, tbody, filaTot, disp.length, (i) => _vTextosFilaCsf(disp[i]), _vModeloFilaCsf());
}

// ---- workbook ----

// The printable book of a period as page text, built apart from the panel; empty without rows.
// Made in slices: a promise.
export async function htmlLibroVentasCsf(periodo) {
  const porcion = _nuevaPorcion();
  const { p, rows, disp, resumen } = await _vLibroCsfPorPartes(periodo, null, porcion);
  if (!rows.length) return '';
  const cont = _nodo('div', { id: 'libVcsfPrintable' });
  genLibroVentasCsfPrintable(rows, p, cont, disp, resumen);
  return _htmlLibroImpresoPorPartes(cont, null, porcion);
}

export function dlLibroVentasCsfExcel(periodo) {
  return _xLibroExcel(periodo, _vNotificar, () => _armarLibroVentasCsf(periodo));
}

// The workbook of the book, or null when the period has no rows.
async function _armarLibroVentasCsf(periodo) {
  // The period, the grouping, the profile and the documents are those of the click; the rows,
  // their entries, the summary and the sheet are made in slices of one job.
  const cli = _vCliente();
  const porcion = _nuevaPorcion();
  const { p, disp, resumen } = await _vLibroCsfPorPartes(periodo, null, porcion);
  if (disp.length === 0) { if (!periodo) _vNotificar('Sin ventas CF'); return null; }
  const A = 12;
  const aoa = _vCabeceraExcel(cli, 'LIBRO DE VENTAS A CONSUMIDORES', p, A);
  aoa.push(_vFilaVacia(A));
  aoa.push(['DIA', 'FECHA', 'COD. GEN. INICIAL', 'COD. GEN. FINAL', 'N° CONTROL DEL', 'N° CONTROL AL', 'EXENTAS', 'NO SUJETAS',
    'GRAVADAS', 'EXPORTACION', 'IVA RETENIDO 1%', 'TOTALES']);
  const r0 = aoa.length;
  const s = [0, 0, 0, 0, 0, 0];
  for (const e of disp) {
    const turno = _cederSiToca(porcion);
    if (turno) await turno;
    const m = _vMontosImpresosCsf(e);
    m.forEach((v, k) => { s[k] = _dinSuma(s[k], v); });
    aoa.push([e.dia, e.fecha, _vTxt(e.codIni), _vTxt(e.codFin), _vTxt(e.ctrlIni), _vTxt(e.ctrlFin)].concat(m));
  }
  const rTot = _vTotalesExcel(aoa, s, A);
  const rRes = aoa.length;
  const cabRes = _vFilaVacia(A);
  cabRes[0] = 'RESUMEN DE OPERACIONES'; cabRes[3] = 'VENTA GRAVADA (NETA)'; cabRes[5] = 'IVA (DÉBITO FISCAL)';
  aoa.push(cabRes);
  const lineas = _vLineasResumenCsf(resumen);
  for (const [concepto, net, iva] of lineas) {
    const f = _vFilaVacia(A);
    f[0] = concepto; f[3] = _dinR2(net); f[5] = iva === null ? 0 : _dinR2(iva);
    aoa.push(f);
  }
  const rFirma = _vFirmasAlPie(aoa, cli, A);

  const ws = await _xHojaDeFilas(aoa, porcion);
  const merges = [];
  for (let r = 0; r < 6; r++) merges.push(_vMerge(r, 0, r, 11));
  merges.push(_vMerge(rTot, 0, rTot, 5));
  for (let r = rRes; r <= rRes + lineas.length; r++) merges.push(_vMerge(r, 0, r, 2), _vMerge(r, 3, r, 4), _vMerge(r, 5, r, 6));
  for (let r = rFirma; r < rFirma + 3; r++) merges.push(_vMerge(r, 0, r, 5));
  ws['!merges'] = merges;
  ws['!cols'] = [6, 12, 26, 26, 22, 22, 13, 13, 15, 15, 14, 14].map((w) => ({ wch: w }));
  _vEstiloTitulos(ws, 11);
  _xstyleRange(ws, 7, 0, 7, 11, _XSTY.hdr);
  if (rTot > r0) await _xstyleData(ws, r0, 0, rTot - 1, 11, [2, 3, 4, 5], porcion);
  _vEstiloTotales(ws, rTot, 11);
  _xstyleRange(ws, rRes, 0, rRes, 6, _XSTY.hdr);
  for (let i = 0; i < lineas.length; i++) {
    const r = rRes + 1 + i;
    const ultima = i === lineas.length - 1;
    _xstyleRange(ws, r, 0, r, 2, ultima ? _XSTY.totL : _XSTY.resL);
    _xstyleRange(ws, r, 3, r, 6, ultima ? _XSTY.totN : _XSTY.num);
  }
  _vEstiloFirmas(ws, rFirma);
  return _vLibroDeHoja(ws, 'L Consumidor Final', 'LibVentasCF_' + p.anio + p.mes + '.xlsx');
}

export function limpiarLibroVentasCsf() {
  _libroPararGeneracion('vcsf');
  const prev = _porId('prevLibVentasCsf');
  if (prev) prev.style.display = 'none';
  for (const id of ['libVcsfPrintable', 'tbLibVentasCsfBody', 'tbLibVentasCsfFoot', 'libVcsfTit', 'libVcsfSumm']) _vaciar(_porId(id));
}

// The presentation select regenerates the book only once it is shown.
export function _vcsfCambioAgrup() {
  const prev = _porId('prevLibVentasCsf');
  if (prev && prev.style.display !== 'none') genLibroVentasCsf();
}
