// Anexo 3 of the F-07 return (purchases from taxpayers): one line of 21 fields A to U per
// purchase document of the annex period, declared for the whole taxpayer (no branch filter).

import { _A3_TIPOS, _capturaAbierta, _entregarEn, _impGravVal, _recibeExportaciones, dlB, ffecha } from '../shell/helpers.js';
import { _dinIva, _dinR2, _dinSuma, _dinTexto, _montoDe } from '../shell/dinero.js';
import { _nodo, _porId } from '../shell/nodos.js';
import { _mapaPorPartes, _nuevaPorcion } from '../shell/porciones.js';
import { _docsCompras } from '../shell/servicios.js';
import {
  _camposConNegativo, _codigoAnexo, _quitarGuiones, _rechazarPorNegativos, _textoAnexoPorPartes,
} from './anexos_comun.js';
import { _cfgEfectiva, getPeriodo, mhClase, mhQ, mhR, mhS, mhT, mhTipo, periodoDeDocs, qrst } from './periodo.js';

export function _esImportacion(d) {
  const t = String(d.tipoDte || '');
  return t === '12' || t === '13';
}

// A sale to this taxpayer documented at 0%: an export invoice, or, for a free-zone profile, a
// tax-credit voucher with taxed amount and no VAT. It gives no tax credit.
export function _esExportRecibida(d) {
  const t = String(d.tipoDte || '');
  if (t === '11') return true;
  return _recibeExportaciones() && t === '03' && _montoDe(d.comprasIntGravadas) > 0 && _montoDe(d.creditoFiscal) === 0;
}

// Key of the duplicate rule: generation code, else the DTE number, upper-cased.
function _claveDuplicado(d) {
  const k = d.codigoGen || d.numDTE || '';
  return String(k).toUpperCase();
}

export function _sinDuplicados(lista) {
  const vistos = new Set();
  return lista.filter((d) => {
    const k = _claveDuplicado(d);
    if (!k) return true;
    if (vistos.has(k)) return false;
    vistos.add(k);
    return true;
  });
}

// 13% of the absolute local taxed amount, rounded to two decimals, with the amount's sign.
export function _credito13(gravado) {
  const g = _montoDe(gravado);
  const c = _dinIva(Math.abs(g));
  return g < 0 ? -c : c;
}

function _a3Fila(d, cfg, p) {
  const imp = _esImportacion(d), exp = _esExportRecibida(d);
  const g = _dinSuma(d.comprasIntExentas, d.comprasIntNoSuj, exp ? d.comprasIntGravadas : 0);
  const j = imp || exp ? 0 : _montoDe(d.comprasIntGravadas);
  const l = imp ? _impGravVal(d) : _montoDe(d.importacionesGravadas);
  // The annex states the credit positive, whatever the sign the taxed amount is stored with.
  const n = imp ? _montoDe(d.creditoFiscal) : exp ? 0 : Math.abs(_credito13(d.comprasIntGravadas));
  const c = qrst(d, cfg, p.anio, p.mes);
  const montos = [g, d.internacionesExentas, d.importacionesExentas, j, d.internacionesGravadas, l, d.importacionesServicios].map(_dinR2);
  return [
    ffecha(d.fecha),
    mhClase(d.claseDoc),
    mhTipo(d.tipoDte),
    _codigoAnexo(d.codigoGen || d.numControl || d.numDTE || ''),
    d.duiProv ? '' : _quitarGuiones(d.nrcProv || d.nitProv || ''),
    d.proveedor === undefined || d.proveedor === null ? '' : String(d.proveedor),
  ].concat(montos.map(_dinTexto), [
    _dinTexto(n),
    // The purchases before their tax credit: the total of G to M.
    _dinTexto(_dinSuma(montos)),
    d.duiProv ? String(d.duiProv) : '',
    mhQ(c.q),
    mhR(c.r),
    mhS(c.s),
    mhT(c.t),
    3,
  ]);
}

// The annex rows of a period {mes, anio, incluirAnt}; without one, of the annex's own selectors.
export function getA3Rows(periodo) {
  const a = _a3Docs(periodo);
  return { p: a.p, rows: a.docs.map((d) => _a3Fila(d, a.cfg, a.p)) };
}

// The same rows made in slices; null when `sigue()` turns false meanwhile.
export async function _a3RowsPorPartes(periodo, sigue, previa) {
  const a = _a3Docs(periodo);
  const rows = await _mapaPorPartes(a.docs, (d) => _a3Fila(d, a.cfg, a.p), sigue, previa);
  return rows && { p: a.p, rows: rows, docs: a.docs };
}

function _a3Docs(periodo) {
  const p = periodo ? periodoDeDocs(_docsCompras(), periodo) : getPeriodo('a3Mes', 'a3Anio');
  const cfg = _cfgEfectiva();
  const entran = p.fdocs.filter((d) => {
    return !d.esSujetoExcluido && _A3_TIPOS.indexOf(String(d.tipoDte || '')) >= 0;
  });
  return { p: p, cfg: cfg, docs: _sinDuplicados(entran) };
}

// The book's period (month, year, include-previous box) becomes the annex period.
export function _a3DesdeLibro() {
  [['lMes', 'a3Mes'], ['lAnio', 'a3Anio']].forEach((par) => {
    const de = _porId(par[0]), a = _porId(par[1]);
    if (de && a) a.value = de.value;
  });
  const c1 = _porId('lIncluirAnt'), c2 = _porId('a3IncluirAnt');
  if (c1 && c2) c2.checked = c1.checked;
}

function _nombreAnexo3(p) {
  return 'Anexo3_F07_' + p.anio + p.mes + '.csv';
}

// The annex text of the rows `r` made in slices of the caller's job, delivered where a file
// asked for when `destino` was taken would have gone.
async function _entregarAnexo3(destino, r, porcion) {
  const negativos = r.docs.filter((d, i) => _camposConNegativo(r.rows[i]));
  if (negativos.length) { _rechazarPorNegativos(_nombreAnexo3(r.p), negativos, !!destino, alert); return; }
  const texto = await _textoAnexoPorPartes(r.rows, porcion);
  _entregarEn(destino, () => dlB(texto, 'text/csv', _nombreAnexo3(r.p)));
}

// The rows and the text are made in slices from the documents of the click; the file goes where a file
// asked for then would have gone.
export async function dlAnexo3ComprasCSV() {
  const destino = _capturaAbierta();
  _a3DesdeLibro();
  const porcion = _nuevaPorcion();
  const r = await _a3RowsPorPartes(null, null, porcion);
  if (!r.rows.length) { alert('Sin documentos para el Anexo 3 en este período.'); return; }
  await _entregarAnexo3(destino, r, porcion);
}

// The writer the archive and the settlement ZIP call, rows and text in slices: a promise. The
// file goes where a file asked for at the call would have gone.
export async function dlA3CSV(periodo) {
  const destino = _capturaAbierta();
  const porcion = _nuevaPorcion();
  const r = await _a3RowsPorPartes(periodo, null, porcion);
  if (!r.rows.length) { if (!periodo) alert('Sin documentos en este periodo'); return; }
  const sinNombre = r.rows.filter((f) => !String(f[5]).trim()).length;
  if (sinNombre > 0) {
    const ok = confirm('ATENCIÓN: ' + sinNombre + ' documento(s) de este período NO tienen nombre de proveedor.\n\n' +
      'El portal del Ministerio de Hacienda RECHAZA los registros sin nombre, así que el archivo dará error al cargarlo.\n\n' +
      'Recomendación: cancele, use el botón "Proveedores" en la pestaña Compras para completarlos (se guardan para siempre) y vuelva a generar el anexo.\n\n' +
      '• Cancelar = completar primero (recomendado)\n' +
      '• Aceptar = generar el archivo igual');
    if (!ok) return;
  }
  await _entregarAnexo3(destino, r, porcion);
}

// The book's records the annex leaves out, by reason, so the book and the file can be
// reconciled: [count, reason] pairs of the period `periodo`, only those that occur.
function _a3FueraDelAnexo(periodo) {
  const p = periodoDeDocs(_docsCompras(), periodo);
  let liq = 0, se = 0, ant = 0;
  for (const d of _sinDuplicados(p.fdocs)) {
    const t = String(d.tipoDte || '');
    if (d.esSujetoExcluido || t === '14') se++;
    else if (t === '08') liq++;
    else if (_A3_TIPOS.indexOf(t) < 0 && d.esAnticipo && _montoDe(d.anticipoAcc) > 0) ant++;
  }
  return [
    [liq, 'de tipo 08 (liquidación): el Anexo 3 de Hacienda solo admite los tipos 03, 05, 06, 11, 12 y 13.'],
    [se, 'de sujetos excluidos (tipo 14): van al Anexo 5 (casilla 66).'],
    [ant, 'anticipo(s) del 2%: van al anexo de la casilla 161.'],
  ].filter((r) => r[0] > 0);
}

// The book panel's note of the records that are in the book and not in its Anexo 3.
export function _a3AvisoFueraDelAnexo(idContenedor, periodo) {
  const cont = _porId(idContenedor);
  const previo = _porId('avisoA3_' + idContenedor);
  if (previo && previo.parentNode) previo.parentNode.removeChild(previo);
  if (!cont) return;
  const fuera = _a3FueraDelAnexo(periodo);
  if (!fuera.length) return;
  const total = fuera.reduce((a, r) => a + r[0], 0);
  const caja = _nodo('div', { id: 'avisoA3_' + idContenedor, className: 'alert ai' }, [
    _nodo('b', { text: total + ' registro(s) del libro no van al Anexo 3:' }),
  ]);
  for (const [n, motivo] of fuera) caja.appendChild(_nodo('div', null, ['• ', _nodo('b', { text: String(n) }), ' ' + motivo]));
  cont.insertBefore(caja, cont.firstChild);
}
