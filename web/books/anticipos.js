// 2% advance annex, box 161 of the F-07: the 2% VAT advance withheld from card sales,
// documented by the card issuer's settlement (type 09); the records live in `docs`.

import { _mesNombre, estaAnulado, ffecha, fmt } from '../shell/helpers.js';
import { _dinPor, _dinSuma, _dinTexto, _montoDe } from '../shell/dinero.js';
import { _nodo } from '../shell/nodos.js';
import { agregarCompra } from '../shell/estado.js';
import { _alRedibujar, _docsCompras } from '../shell/servicios.js';
import { _jsonDTETolerante, parseJSON } from '../documents/lector_dte.js';
import {
  _anxBotonesDialogo, _anxBotonFila, _anxCabeceraDialogo, _anxCampoDialogo, _anxCeldaAcciones, _anxCeldaCorta,
  _anxDescargarCSV, _anxDescargarExcel, _anxDialogo, _anxFilaPie, _anxFilas, _anxFiltrar, _anxGuardar,
  _anxIniciarVista, _anxLeerArchivos, _anxLeerTexto, _anxPosNumDTE, _anxRegistroBase, _anxSeccion, _anxTrasCambio,
  _anxTrasCarga,
} from './anexos_cuadro.js';
import { _elimDeAnexo, _impAnexo, _limpiarAnexo } from './anexos_bandeja.js';
import { _apartadoDeCompras } from '../authority/titular_documento.js';

function _antEsAnticipo(d) {
  return _montoDe(d.anticipoAcc) > 0 || !!d.esAnticipo;
}

// The amount the advance was computed on: as stated, else the advance / 2%.
function _antSujeto(d) {
  return _montoDe(d.montoSujetoAnticipo) || _dinPor(_montoDe(d.anticipoAcc), 1, 0.02);
}

function _antFila(d) {
  return [
    String(d.nitProv || '').replace(/-/g, ''),
    d.fecha ? ffecha(d.fecha) : '',
    String(d.selloRecep || d.selloRecibido || ''),
    String(d.codigoGen || '').replace(/-/g, '').slice(0, 32),
    _dinTexto(_antSujeto(d)),
    _dinTexto(d.anticipoAcc),
    '',
    6,
  ];
}

// The advances of the declared month, annulled ones and those addressed to another taxpayer
// left out. An advance needs no supplier name (the card issuer goes by its NIT), also when only
// its amount marks it as one.
function _antDelMes(docs, periodo) {
  const prefijo = String(periodo.anio) + '-' + String(periodo.mes);
  return (docs || []).filter((d) => d && d.fecha && String(d.fecha).indexOf(prefijo) === 0 && !estaAnulado(d) && _antEsAnticipo(d) &&
    !_apartadoDeCompras(d));
}

export const ANEXO_ANTICIPOS = {
  mesId: 'antMes', anioId: 'antAnio', vacio: 'Sin anticipos para este período.',
  filas(docs, periodo) {
    return _antDelMes(docs, periodo).map((d) => ({ doc: d, campos: _antFila(d) }));
  },
  nombre(p, ext) { return 'Anticipo2_Cas161_' + p.anio + p.mes + ext; },
  libro(p, filas) {
    const rows = filas.map((f) => f.campos);
    const sumE = _dinSuma(rows.map((r) => r[4]));
    const sumF = _dinSuma(rows.map((r) => r[5]));
    return {
      hoja: 'Anticipo2', anchos: [16, 12, 8, 34, 34, 12, 12, 8, 8],
      aoa: [
        ['ANTICIPO A CUENTA 2% — CASILLA 161 (F-07 V14)'],
        ['Período:', _mesNombre(p.mes).toUpperCase() + ' ' + p.anio],
        [],
        ['NIT AGENTE', 'FECHA', 'SELLO RECEPCION', 'CODIGO GENERACION (32)', 'MONTO SUJETO', 'ANTICIPO 2%', '', 'N° ANEXO (6)'],
      ].concat(rows, [['', '', '', 'TOTALES', _dinTexto(sumE), _dinTexto(sumF)]]),
    };
  },
};

export function getAntRows(periodo) {
  const { p, filas } = _anxFilas(ANEXO_ANTICIPOS, periodo);
  return { p, rows: filas.map((f) => f.campos), recs: filas.map((f) => f.doc) };
}

export function dlAntCSV(periodo) { _anxDescargarCSV(ANEXO_ANTICIPOS, periodo); }

export function dlAntExcel(periodo) { _anxDescargarExcel(ANEXO_ANTICIPOS, periodo); }

// Advances verified at the tax authority: the annex is made again with their states.
_alRedibujar(['anticipos-verificados'], () => { genAnt(); });

export function genAnt() {
  const { p, rows, recs } = getAntRows();
  const vista = _anxIniciarVista({ vista: 'prevAnt', titulo: 'antTit', cuerpo: 'tbAntBody', pie: 'tbAntFoot' },
    p, rows.length, 9, 'Sin anticipos 2% en este período');
  if (!vista) return;
  const { cuerpo, pie } = vista;
  const lista = _docsCompras();
  let sumE = 0;
  let sumF = 0;
  rows.forEach((r, k) => {
    const pos = lista.indexOf(recs[k]);
    sumE = _dinSuma(sumE, _montoDe(r[4]));
    sumF = _dinSuma(sumF, _montoDe(r[5]));
    const tr = _nodo('tr');
    tr.dataset.pos = String(pos);
    tr.appendChild(_nodo('td', { style: 'font-family:monospace;font-size:10px', text: r[0] }));
    tr.appendChild(_nodo('td', { text: r[1] }));
    tr.appendChild(_anxCeldaCorta(r[2], 22, 5));
    tr.appendChild(_anxCeldaCorta(r[3], 22, 10));
    tr.appendChild(_nodo('td', { className: 'num', style: 'text-align:right;font-weight:700', text: fmt(r[4]) }));
    tr.appendChild(_nodo('td', { className: 'num', style: 'text-align:right;font-weight:700;color:#155724', text: fmt(r[5]) }));
    tr.appendChild(_nodo('td'));
    tr.appendChild(_nodo('td', { style: 'text-align:center;font-weight:700', text: '6' }));
    const ed = _anxBotonFila('edit', 'Editar este anticipo', '', () => abrirAgregarAnticipo(pos));
    const qu = _anxBotonFila('trash', 'Quitar del anexo de anticipo', 'btn-danger', () => eliminarAnticipo(pos));
    ed.dataset.pos = qu.dataset.pos = String(pos);
    tr.appendChild(_anxCeldaAcciones(ed, qu));
    cuerpo.appendChild(tr);
  });
  if (pie) _anxFilaPie(pie, 'TOTALES', 4, [fmt(sumE), fmt(sumF)], 3);
  _anxFiltrar('tbAnt');
}

// The advance and its subject amount from a DTE's summary and body (an object for type
// 09, a list of items for other types).
function _antMontosJSON(raiz) {
  const s = (raiz && raiz.resumen) || {};
  let b = raiz && raiz.cuerpoDocumento;
  if (b == null) b = {};
  const esObjeto = typeof b === 'object' && !Array.isArray(b);
  let ant = 0;
  for (const k of ['ivaPerci1', 'anticipoCuenta', 'anticipoAcc', 'anticipo', 'ivaAnticipoCuenta']) {
    ant = _montoDe(s[k]);
    if (ant) break;
  }
  if (!ant && esObjeto) ant = _montoDe(b.ivaPercibido) || _montoDe(b.ivaPerci1);
  if (!ant) {
    const items = Array.isArray(b) ? b : [b];
    ant = items.reduce((t, it) => t + (it ? (_montoDe(it.ivaPercibido) || _montoDe(it.ivaPerci1) || _montoDe(it.ivaPerci)) : 0), 0);
  }
  let suj = esObjeto ? _montoDe(b.montoSujetoPercepcion) : _montoDe(s.totalSujetoPercepcion);
  if (!suj) suj = _dinPor(ant, 1, 0.02);
  return { ant, suj };
}

// An advance file's record: the reader's record with the advance and its subject amount;
// none when the file carries no advance.
export function _anticipoDesdeJSON(raiz, nombre) {
  const d = parseJSON(raiz, nombre);
  const { ant, suj } = _antMontosJSON(raiz);
  if (!d || !(ant > 0)) return null;
  d.anticipoAcc = ant;
  d.montoSujetoAnticipo = suj;
  d.esAnticipo = true;
  if (!d.fecha) d.fecha = (raiz && raiz.identificacion && raiz.identificacion.fecEmi) || '';
  return d;
}

export async function cargarAnticiposJSON(input) {
  const n = await _anxLeerArchivos(input, 'antUploadMsg', async (f) => {
    const d = _anticipoDesdeJSON(_jsonDTETolerante(await _anxLeerTexto(f)), f.name);
    if (!d) return 'error';
    const pos = _anxPosNumDTE(d.numDTE);
    if (pos >= 0) {
      Object.assign(_docsCompras()[pos], { anticipoAcc: d.anticipoAcc, montoSujetoAnticipo: d.montoSujetoAnticipo, esAnticipo: true });
      return 'duplicado';
    }
    agregarCompra(d);
    return 'nuevo';
  });
  if (!n) return;
  _anxTrasCarga('antUploadMsg', n, ' Sin anticipo: ' + (n.archivos - n.nuevos - n.dup) +
    ' (el JSON debe tener ivaPerci1 o anticipoCuenta > 0).', 6000, genAnt);
}

// Keys an advance edit may change on a purchase that carries an advance: its type,
// amounts and coding stay those of the purchase.
const _ANT_CLAVES_EDICION = ['numDTE', 'codigoGen', 'numControl', 'selloRecep', 'fecha', 'nitProv', 'proveedor',
  'montoSujetoAnticipo', 'anticipoAcc', 'esAnticipo'];

export function abrirAgregarAnticipo(idxEditar) {
  const lista = _docsCompras();
  const edita = typeof idxEditar === 'number' && idxEditar >= 0 && idxEditar < lista.length && !!lista[idxEditar];
  const d = edita ? lista[idxEditar] : {};
  const dlg = _anxDialogo('modalAddAnt', 640);
  _anxCabeceraDialogo(dlg, (edita ? 'Editar' : 'Agregar') + ' Anticipo 2%');
  const mono = 'font-family:monospace';
  let fila = _anxSeccion(dlg, 'Identificación del CCF con anticipo');
  _anxCampoDialogo(fila, 'Fecha', 'aa_fecha', 'date', d.fecha || '');
  _anxCampoDialogo(fila, 'NIT Emisor', 'aa_nitProv', 'text', d.nitProv || '', { placeholder: 'NIT del emisor sin guiones', estilo: mono });
  fila = _nodo('div', { className: 'row' });
  dlg.caja.appendChild(fila);
  _anxCampoDialogo(fila, 'N° Control', 'aa_numControl', 'text', d.numControl || '', { placeholder: 'DTE-03-M001P001-...', estilo: mono });
  fila = _nodo('div', { className: 'row' });
  dlg.caja.appendChild(fila);
  _anxCampoDialogo(fila, 'Cód. Generación (sin guiones)', 'aa_codigoGen', 'text', d.codigoGen || '', { placeholder: 'UUID sin guiones' });
  _anxCampoDialogo(fila, 'Sello', 'aa_selloRecep', 'text', d.selloRecep || '', { placeholder: 'Sello de recepción' });
  fila = _nodo('div', { className: 'row' });
  dlg.caja.appendChild(fila);
  _anxCampoDialogo(fila, 'Nombre del emisor', 'aa_proveedor', 'text', d.proveedor || '', { placeholder: 'Nombre del emisor' });
  fila = _anxSeccion(dlg, 'Montos');
  // A stated subject amount is shown as it is, so that saving does not replace it by
  // the advance / 2%.
  const sujIni = edita ? (_montoDe(d.montoSujetoAnticipo) || _dinPor(d.anticipoAcc, 1, 0.02)) : 0;
  const suj = _anxCampoDialogo(fila, 'Monto sujeto (base del CCF)', 'aa_montoSujeto', 'number', _dinTexto(sujIni), { step: '0.01' });
  const ant = _anxCampoDialogo(fila, 'Anticipo 2% (auto)', 'aa_anticipoAcc', 'number', _dinTexto(edita ? d.anticipoAcc : 0), { step: '0.01' });
  suj.addEventListener('input', () => { ant.value = _dinTexto(_dinPor(suj.value, 0.02)); });
  _anxBotonesDialogo(dlg, edita ? 'Guardar' : 'Agregar anticipo', () => {
    function v(id) { return String(document.getElementById(id).value || '').trim(); }
    const sujeto = _montoDe(v('aa_montoSujeto'));
    const anticipo = _montoDe(v('aa_anticipoAcc')) || _dinPor(sujeto, 0.02);
    const rec = _anxRegistroBase('09');
    Object.assign(rec, {
      numDTE: v('aa_codigoGen') || v('aa_numControl') || 'ANT-' + Date.now(),
      codigoGen: v('aa_codigoGen'), numControl: v('aa_numControl'), selloRecep: v('aa_selloRecep'),
      fecha: v('aa_fecha'), nitProv: v('aa_nitProv'), proveedor: v('aa_proveedor') || 'Sin nombre',
      montoSujetoAnticipo: sujeto, anticipoAcc: anticipo, esAnticipo: true,
    });
    if (edita && String(d.tipoDte) !== '09') {
      const parcial = {};
      for (const k of _ANT_CLAVES_EDICION) parcial[k] = rec[k];
      _anxGuardar(idxEditar, parcial);
    } else {
      _anxGuardar(edita ? idxEditar : -1, rec);
    }
    dlg.cerrar();
    _anxTrasCambio('antMes', 'antAnio', rec.fecha, genAnt);
  });
  dlg.abrir();
}

// The card settlements of the mail inbox, taken into this annex.
const _IMP_ANTICIPOS = {
  etiqueta: 'liquidaciones de tarjeta (tipo 09)',
  filtroTxt: '09 Liq.Tarjeta (2%)',
  msgId: 'antUploadMsg',
  esDelTipo: (d) => String(d.tipoDte) === '09',
  refrescar: () => genAnt(),
  preparar: (c) => {
    const ant = _montoDe(c.anticipoAcc) || _montoDe(c.creditoFiscal) || _montoDe(c.percepcion);
    if (!(ant > 0)) return false;
    c.anticipoAcc = ant;
    c.esAnticipo = true;
    if (!_montoDe(c.montoSujetoAnticipo)) c.montoSujetoAnticipo = _montoDe(c.comprasIntGravadas) || _dinPor(ant, 1, 0.02);
    return c;
  },
};

export function importarAnticiposDesdeCorreo() { _impAnexo(_IMP_ANTICIPOS); }

export function eliminarAnticipo(i) {
  _elimDeAnexo(i, 'este anticipo 2%', (d) => _montoDe(d.anticipoAcc), genAnt);
}

export function limpiarAnticipos() {
  _limpiarAnexo((d) => String(d.tipoDte) === '09' || !!d.esAnticipo, 'anticipos 2%', genAnt, 'prevAnt');
}
