// What the two sales books share: the book form of amounts, the annex text fields and dates, the
// printable book's frame and signature, the workbooks' header and signature rows, and printing.

import { _mesNombre, _vTieneTexto, fmt } from '../shell/helpers.js';
import { _dinR2 } from '../shell/dinero.js';
import { _nodo, _porId, _vaciar } from '../shell/nodos.js';
import { _sucFiltroLibro } from '../shell/estado.js';
import { _redibujarAreas } from '../shell/servicios.js';
import { _limpiarCampoAnexo } from './anexos_comun.js';
import {
  _encabezadoLibroNodo, clasificarExport, getClienteActivo, pasaFiltroSucursal, qrst_ventas,
} from './periodo.js';
import { _abrirImpresion } from './impresion.js';
import { _conFolio } from './folio.js';
import { _htmlLibroImpresoPorPartes } from './libro_ventana.js';
import { _XSTY, _xstyleRange } from './celdas_xlsx.js';
import { _vNotificar, _vTxt } from './ventas_comun.js';
import { filtrarLibroTabla } from './filtros_libro.js';
import { _declaradosPendiente, _textoYaDeclarados } from '../shell/archivo_declarados.js';

// Amounts of the printed books: 0 as "-", otherwise thousands commas and two decimals. The
// test is on the rounded amount, so a sum that cancels out to a float residue prints "-".
export function _vMontoLibro(x) {
  const n = _dinR2(x);
  return n === 0 ? '-' : fmt(n);
}

// A text field of a sales annex, by the cleaning rule all annexes share.
export function _vCampoAnexo(texto) {
  return _limpiarCampoAnexo(_vTxt(texto));
}

// A record's ISO date as the sales annexes write it: DD/MM/YYYY; empty when it is not one.
export function _vFechaDDMMYYYY(fecha) {
  const partes = _vTxt(fecha).split('-');
  return partes.length === 3 ? partes.reverse().join('/') : '';
}

export function _vQrst(d, cfg, anio, mes) {
  return qrst_ventas(d, cfg, anio, mes);
}

export function _vPasaSucursal(d) {
  return pasaFiltroSucursal(d, true);
}

export function _vClaseExport(d) {
  return String(clasificarExport(d));
}

function _vSucursalLibro() {
  return _sucFiltroLibro ? String(_sucFiltroLibro) : '';
}

export function _vCliente() {
  return getClienteActivo();
}

export function _vIncluirAnt(id) {
  const c = _porId(id);
  return !!(c && c.checked);
}

export function _vArchivar(idMes, idAnio) {
  setTimeout(() => { _redibujarAreas('libro-generado', idMes, idAnio); }, 60);
}

// The style block, the header (markup built from the profile by the header function) and what
// follows; the book's table must be the first table of the content.
export function _vInicioPrintable(cont, alcance, titulo, p) {
  _vaciar(cont);
  const estilo = _nodo('style');
  estilo.textContent = '#' + alcance + ' table{border-collapse:collapse;font-family:Arial,sans-serif;font-size:9px}' +
    '#' + alcance + ' th,#' + alcance + ' td{border:1px solid #333;padding:2px 4px}' +
    '#' + alcance + ' th{background:#e8e8e8;text-align:center;font-size:8px}' +
    '#' + alcance + ' td.num{text-align:right;white-space:nowrap}';
  cont.appendChild(estilo);
  const args = [_vCliente(), titulo, _mesNombre(p.mes).toUpperCase(), p.anio, _vSucursalLibro()];
  cont.appendChild(_encabezadoLibroNodo(...args));
}

export function _vTh(texto, filas, columnas, estilo) {
  const th = _nodo('th', { style: estilo || null, text: texto });
  if (filas > 1) th.rowSpan = filas;
  if (columnas > 1) th.colSpan = columnas;
  return th;
}

export function _vTd(texto, clase, estilo) {
  const td = _nodo('td');
  if (clase) td.className = clase;
  if (estilo) td.style.cssText = estilo;
  td.textContent = texto === undefined || texto === null ? '' : String(texto);
  return td;
}

export function _vFilaFiltros(idTabla, columnas, marcadores) {
  const tr = _nodo('tr', { className: 'libro-colf' });
  tr.appendChild(_nodo('th'));
  for (let c = 1; c <= columnas; c++) {
    const th = _nodo('th');
    const i = _nodo('input', { className: 'lcolf', 'data-col': String(c), style: 'width:100%;box-sizing:border-box;font-size:8px' });
    if (marcadores[c]) i.placeholder = marcadores[c];
    i.addEventListener('input', () => { filtrarLibroTabla(idTabla); });
    th.appendChild(i);
    tr.appendChild(th);
  }
  return tr;
}

export function _vFirma(cont, cli) {
  const f = _nodo('div', { style: 'margin-top:45px;font-family:Arial,sans-serif;font-size:10px' });
  const linea = _nodo('div');
  linea.appendChild(document.createTextNode('F: '));
  linea.appendChild(_nodo('span', { style: 'display:inline-block;width:240px;border-bottom:1px solid #000' }));
  f.appendChild(linea);
  if (_vTieneTexto(cli.contador)) f.appendChild(_nodo('div', { style: 'font-weight:bold', text: cli.contador }));
  f.appendChild(_nodo('div', { style: 'font-size:9px', text: 'Nombre y firma del contribuyente o contador' }));
  cont.appendChild(f);
}

// The six header rows of both workbooks.
// The summary table in a block that a printed sheet never splits: when it does not fit below
// the book's last rows it starts the next sheet whole, with its heading.
export function _vBloqueResumen(tabla) {
  return _nodo('div', { className: 'resumen-libro', style: 'break-inside:avoid;page-break-inside:avoid' }, [tabla]);
}

export function _vCabeceraExcel(cli, titulo, p, ancho) {
  function fila(t) { const r = new Array(ancho).fill(''); r[0] = t; return r; }
  return [
    fila(_vTxt(cli.nombre)),
    fila(_vTieneTexto(cli.direccion) ? 'DIRECCION: ' + cli.direccion : ''),
    fila(titulo),
    fila('N.I.T. : ' + (_vTieneTexto(cli.nit) ? cli.nit : '________') + '    N.R.C. : ' + (_vTieneTexto(cli.nrc) ? cli.nrc : '________')),
    fila('MES: ' + _mesNombre(p.mes).toUpperCase() + ' ' + p.anio),
    fila('(VALORES EXPRESADOS EN DOLARES DE LOS ESTADOS UNIDOS DE AMÉRICA)'),
  ];
}

export function _vFilaVacia(ancho) {
  return new Array(ancho).fill('');
}

export function _vMerge(r1, c1, r2, c2) {
  return { s: { r: r1, c: c1 }, e: { r: r2, c: c2 } };
}

const _V_ESTILO_FIRMA_NOMBRE = { font: { name: 'Arial', sz: 10, bold: true }, alignment: { horizontal: 'left' } };

export function _vEstiloTitulos(ws, ultimaCol) {
  [_XSTY.titleB, _XSTY.title, _XSTY.titleB, _XSTY.title, _XSTY.title, _XSTY.titleB].forEach((st, r) => {
    _xstyleRange(ws, r, 0, r, ultimaCol, st);
  });
}

export function _vEstiloFirmas(ws, r0) {
  _xstyleRange(ws, r0, 0, r0, 5, _XSTY.firma);
  _xstyleRange(ws, r0 + 1, 0, r0 + 1, 5, _V_ESTILO_FIRMA_NOMBRE);
  _xstyleRange(ws, r0 + 2, 0, r0 + 2, 5, _XSTY.firma);
}

function _vFirmasExcel(cli, ancho) {
  function f(t) { const r = _vFilaVacia(ancho); r[0] = t; return r; }
  return [f('F: ' + '_'.repeat(43)), f(_vTxt(cli.contador)), f('Nombre y firma del contribuyente o contador')];
}

// The totals row of a workbook (its label in column A, which the row's merge A to F shows: a
// merged cell shows only its first cell, the sums after it) and a blank row; returns the
// totals row's index.
export function _vTotalesExcel(aoa, sumas, ancho) {
  const r = aoa.length;
  aoa.push(['TOTAL', '', '', '', '', ''].concat(sumas));
  aoa.push(_vFilaVacia(ancho));
  return r;
}

// Two blank rows and the signature rows at the end of a workbook; returns the first
// signature row's index.
export function _vFirmasAlPie(aoa, cli, ancho) {
  aoa.push(_vFilaVacia(ancho), _vFilaVacia(ancho));
  const r = aoa.length;
  aoa.push(..._vFirmasExcel(cli, ancho));
  return r;
}

// The totals row's style: its label cells and its amounts up to `ultimaCol`.
export function _vEstiloTotales(ws, rTot, ultimaCol) {
  _xstyleRange(ws, rTot, 0, rTot, 5, _XSTY.totL);
  _xstyleRange(ws, rTot, 6, rTot, ultimaCol, _XSTY.totN);
}

export function _vLibroDeHoja(ws, hoja, nombre) {
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, ws, hoja);
  return { wb, nombre };
}

// The generator of each sales book by its printable container, handed in by the book's file at
// its load: printing draws the book again, and the books are built on this file.
const _vGeneradoresLibro = new Map();

export function _vRegistrarGeneradorLibro(contId, generar) {
  _vGeneradoresLibro.set(contId, generar);
}

export function imprimirLibroGen(contId, titulo) {
  const cont = _porId(contId);
  if (!cont || !cont.innerHTML.trim()) { _vNotificar('Genere el libro primero.'); return; }
  const regenerar = _vGeneradoresLibro.get(contId);
  const libro = contId === 'libVcsfPrintable' ? 'vcsf' : contId === 'libVccfPrintable' ? 'vccf' : 'gen';
  return _conFolio(regenerar, async () => _abrirImpresion(await _htmlLibroImpresoPorPartes(_porId(contId)), titulo), libro);
}

// The on-screen preview of a book: shown, with its heading badge.
export function _vMostrarVista(prevId, titId, titulo) {
  const prev = _porId(prevId);
  if (prev) prev.style.display = '';
  const tit = _porId(titId);
  if (tit) tit.textContent = titulo;
}

// The one row of a preview table with no sales in the period.
export function _vFilaSinVentas(cuerpo, texto, columnas) {
  if (!cuerpo) return;
  const tr = _nodo('tr');
  const td = _vTd(texto, null, 'text-align:center;color:#888');
  td.colSpan = columnas;
  tr.appendChild(td);
  cuerpo.appendChild(tr);
}

// The printable book of a period with no sales: only the notice.
export function _vPrintableSinVentas(cont, texto) {
  _vaciar(cont);
  cont.appendChild(_nodo('div', { style: 'text-align:center;color:#888;padding:20px', text: texto }));
}

// The totals row of a preview table: the label over `antes` columns, the amounts, and the
// four code columns empty.
export function _vFilaTotales(pie, antes, valores) {
  const tr = _nodo('tr');
  const t = _vTd('TOTALES', null, 'font-weight:bold;text-align:right');
  t.colSpan = antes;
  tr.appendChild(t);
  for (const v of valores) tr.appendChild(_vTd(fmt(v), 'num', 'text-align:right;font-weight:bold'));
  for (let i = 0; i < 4; i++) tr.appendChild(_vTd(''));
  pie.appendChild(tr);
}

// What the archived months declared is known before a book's sales are chosen.
export async function _vEsperarDeclarados() {
  if (_declaradosPendiente()) await _declaradosPendiente();
}

// The note first in a book's preview on the sales another archived month declared, by month
// ([{mes, n}]): they are not declared again; none when there are none.
export function _vAvisoDeclaradas(prevId, cuenta) {
  const id = 'avisoDeclaradas_' + prevId;
  const previo = _porId(id);
  if (previo && previo.parentNode) previo.parentNode.removeChild(previo);
  const prev = _porId(prevId);
  const n = (cuenta || []).reduce((s, x) => s + x.n, 0);
  if (!prev || !n) return;
  const caja = _nodo('div', { id, className: 'alert aw' }, [_nodo('b', { text: n + ' documento(s) NO se incluyeron en este libro:' })]);
  for (const x of cuenta) {
    caja.appendChild(_nodo('div', { className: 'aviso-declarados' }, ['• ', _nodo('b', { text: _textoYaDeclarados(x) }),
      ' — una venta se declara una sola vez; reabra ese mes en Archivos para revisarla.']));
  }
  prev.insertBefore(caja, prev.firstChild);
}
